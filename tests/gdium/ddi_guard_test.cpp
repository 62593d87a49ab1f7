// The exception guard of the DDI entries: an exception below a guarded entry gives exactly one
// error record in the Application log, with the entry's category (DDI index + 1), the exception
// code as event id and the fixed text naming the faulting module, and the entry returns its
// failure value. The guard leaves RenderLock free.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <seh.h>
#include <winspool.h>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "advapi/eventlog.h"
#include "ddi/ddi_entries.h"
#include "device/render_model.h"
#include "device/renderer_state.h"
#include "engine/engine.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// A surface pointer that no process maps: the entries fault when they read the surface.
SURFOBJ* const kBadSurface = reinterpret_cast<SURFOBJ*>(static_cast<ULONG_PTR>(0x10));
const DHPDEV kBadDevice = reinterpret_cast<DHPDEV>(static_cast<ULONG_PTR>(0x10));

// The records the renderer wrote since the start of the test.
std::vector<platform::EventRecord> RendererRecords() {
  std::vector<platform::EventRecord> out;
  for (const auto& r : platform::ReadEventLog()) {
    if (r.source == u"KELV_UM") out.push_back(r);
  }
  return out;
}

class DdiGuard : public ::testing::Test {
 protected:
  void SetUp() override { AttachRenderer(GetModuleHandleW(NULL)); }
  void TearDown() override {
    SetRenderModelLoadHook(nullptr);
    FreeRenderModelTable();
    DetachRenderer();
  }

  // The record's text, checked field by field against the module that holds the address.
  void ExpectRecordText(const platform::EventRecord& record, DWORD code, int guardId, bool addressKnown) {
    ASSERT_EQ(record.strings.size(), 1u);
    const std::string text = Narrow(record.strings[0]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex("CODE 0x([0-9A-F]{8}) / DLL (.+) / BASEADDR 0x([0-9A-F]{16}) / EXCEPTIONADDR "
                   "0x([0-9A-F]{16}) /ID (-?[0-9]+)")))
        << text;
    EXPECT_EQ(std::stoul(m[1], nullptr, 16), code);
    EXPECT_EQ(std::stoi(m[5]), guardId);
    // The module: the test program holds both the guarded code and the faulting read.
    WCHAR ownName[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(NULL), ownName, MAX_PATH), 0u);
    EXPECT_EQ(m[2].str(), Narrow(ownName));
    MODULEINFO info;
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), GetModuleHandleW(NULL), &info, sizeof(info)));
    const ULONGLONG base = std::stoull(m[3], nullptr, 16);
    const ULONGLONG address = std::stoull(m[4], nullptr, 16);
    EXPECT_EQ(base, reinterpret_cast<ULONGLONG>(info.lpBaseOfDll));
    if (addressKnown) {
      EXPECT_GE(address, base);
      EXPECT_LT(address, base + info.SizeOfImage);
    } else {
      EXPECT_EQ(address, 0u);
    }
  }

  TestMachine machine_;
};

// One guarded entry called with an argument it reads first.
struct GuardCase {
  const char* entry;
  WORD category;
  int guardId;
  std::function<LONG_PTR()> call;
};

TEST_F(DdiGuard, EveryGuardedEntryReportsAFaultOnceAndFails) {
  const GuardCase cases[] = {
      {"DrvResetPDEV", 8, 103, [] { return LONG_PTR(DrvResetPDEV(kBadDevice, kBadDevice)); }},
      {"DrvDisablePDEV", 3, 102, [] { DrvDisablePDEV(kBadDevice); return LONG_PTR(0); }},
      {"DrvEnableSurface", 4, 104, [] { return reinterpret_cast<LONG_PTR>(DrvEnableSurface(kBadDevice)); }},
      {"DrvDisableSurface", 5, 105, [] { DrvDisableSurface(kBadDevice); return LONG_PTR(0); }},
      {"DrvStartDoc", 36, 106, [] { return LONG_PTR(DrvStartDoc(kBadSurface, nullptr, 1)); }},
      {"DrvEndDoc", 35, 107, [] { return LONG_PTR(DrvEndDoc(kBadSurface, 0)); }},
      {"DrvStartPage", 34, 108, [] { return LONG_PTR(DrvStartPage(kBadSurface)); }},
      {"DrvSendPage", 33, 109, [] { return LONG_PTR(DrvSendPage(kBadSurface)); }},
      {"DrvBitBlt", 19, 110,
       [] { return LONG_PTR(DrvBitBlt(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, 0xCCCC)); }},
      {"DrvCopyBits", 20, 111,
       [] { return LONG_PTR(DrvCopyBits(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr)); }},
      {"DrvStretchBlt", 21, 112,
       [] { return LONG_PTR(DrvStretchBlt(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0)); }},
      {"DrvStretchBltROP", 70, 113,
       [] { return LONG_PTR(DrvStretchBltROP(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, 0, nullptr, 0xCCCC)); }},
      {"DrvTextOut", 24, 114,
       [] { return LONG_PTR(DrvTextOut(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, 0)); }},
      {"DrvStrokePath", 15, 115,
       [] { return LONG_PTR(DrvStrokePath(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0)); }},
      {"DrvFillPath", 16, 116,
       [] { return LONG_PTR(DrvFillPath(kBadSurface, nullptr, nullptr, nullptr, nullptr, 0, FP_ALTERNATEMODE)); }},
      {"DrvStrokeAndFillPath", 17, 117,
       [] { return LONG_PTR(DrvStrokeAndFillPath(kBadSurface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, 0, 0)); }},
      {"DrvPaint", 18, 118, [] { return LONG_PTR(DrvPaint(kBadSurface, nullptr, nullptr, nullptr, 0)); }},
      {"DrvEscape", 25, 119,
       [] {
         DWORD copies = 2;  // SETCOPYCOUNT needs the surface's device
         return LONG_PTR(DrvEscape(kBadSurface, 17, sizeof(copies), &copies, 0, nullptr));
       }},
      {"DrvRealizeBrush", 13, 120,
       [] { return LONG_PTR(DrvRealizeBrush(nullptr, kBadSurface, nullptr, nullptr, nullptr, 0)); }},
  };
  size_t seen = 0;
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(c.call(), 0);
    auto records = RendererRecords();
    ASSERT_EQ(records.size(), seen + 1);
    const auto& record = records.back();
    EXPECT_EQ(record.type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(record.category, c.category);
    EXPECT_EQ(record.eventId, EXCEPTION_ACCESS_VIOLATION);
    ExpectRecordText(record, EXCEPTION_ACCESS_VIOLATION, c.guardId, true);
    seen = records.size();
  }
}

// A C++ exception thrown while DrvEnablePDEV holds RenderLock (the model load): one record, NULL
// from the entry, and the lock free for another thread afterwards.
TEST_F(DdiGuard, ThrowWhileRenderLockIsHeldLeavesTheLockFree) {
  std::string error;
  ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleSmallModel, u"Guarded", &error))
      << error;
  HANDLE printer = NULL;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Guarded"), &printer, nullptr));
  HDEV hdev = platform::engine::CreateDevice();

  static std::atomic<int> hookCalls{0};
  hookCalls = 0;
  SetRenderModelLoadHook([](LPCWSTR) {
    ++hookCalls;
    throw std::runtime_error("model load interrupted");
  });
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  DHPDEV device = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdiInfo), reinterpret_cast<ULONG*>(&gdiInfo),
                                sizeof(devInfo), &devInfo, hdev, const_cast<LPWSTR>(u"Guarded"), printer);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(hookCalls.load(), 1);

  auto records = RendererRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].category, 1);
  EXPECT_EQ(records[0].eventId, EXCEPTION_CPP_THROW);
  // A C++ exception has no address: the renderer's own module is named.
  ExpectRecordText(records[0], EXCEPTION_CPP_THROW, 101, false);

  BOOL entered = FALSE;
  std::thread other([&] {
    entered = TryEnterCriticalSection(GetRenderLock());
    if (entered) LeaveCriticalSection(GetRenderLock());
  });
  other.join();
  EXPECT_TRUE(entered);

  // Without the hook the same call gets as far as the missing model caches and fails quietly.
  SetRenderModelLoadHook(nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdiInfo), reinterpret_cast<ULONG*>(&gdiInfo),
                          sizeof(devInfo), &devInfo, hdev, const_cast<LPWSTR>(u"Guarded"), printer),
            nullptr);
  EXPECT_EQ(RendererRecords().size(), 1u);
  platform::engine::DeleteDevice(hdev);
  ClosePrinter(printer);
}

// With no module of its own and an exception without an address there is nothing to name: no
// record, and the entry still fails.
TEST_F(DdiGuard, NoRecordWithoutAModuleToName) {
  DetachRenderer();
  AttachRenderer(NULL);
  std::string error;
  ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleSmallModel, u"Nameless", &error))
      << error;
  HANDLE printer = NULL;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Nameless"), &printer, nullptr));
  HDEV hdev = platform::engine::CreateDevice();
  SetRenderModelLoadHook([](LPCWSTR) { throw 7; });
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdiInfo), reinterpret_cast<ULONG*>(&gdiInfo),
                          sizeof(devInfo), &devInfo, hdev, const_cast<LPWSTR>(u"Nameless"), printer),
            nullptr);
  EXPECT_TRUE(RendererRecords().empty());
  platform::engine::DeleteDevice(hdev);
  ClosePrinter(printer);
}

// The shell cases the entries answer themselves, before any worker.
TEST_F(DdiGuard, FillPathLeavesWindingFillsThroughComplexClipsToGdi) {
  // A winding fill through a complex clip is refused before the surface is even looked at.
  CLIPOBJ complex{};
  complex.iFComplexity = FC_COMPLEX;
  EXPECT_FALSE(DrvFillPath(kBadSurface, nullptr, &complex, nullptr, nullptr, 0, FP_WINDINGMODE));
  EXPECT_TRUE(RendererRecords().empty());
  // The alternate mode goes on to the worker, which reads the (bad) surface.
  EXPECT_FALSE(DrvFillPath(kBadSurface, nullptr, &complex, nullptr, nullptr, 0, FP_ALTERNATEMODE));
  EXPECT_EQ(RendererRecords().size(), 1u);
}

}  // namespace
