// The built KELV_UM library, loaded from a machine's driver folder as GDI loads it: its exports,
// the DDI table DrvEnableDriver hands out, and a device created, given a surface and released
// through that table, in both render modes. The library reads the model caches that the
// printer-interface library wrote, with its own copy of the model code.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <seh.h>
#include <winspool.h>

#include <map>
#include <regex>
#include <string>

#include "advapi/eventlog.h"
#include "kernel/memory.h"
#include "kernel/modules.h"
#include "renderer_machine.h"

namespace {

using renderer_test::kColourPrinter;
using renderer_test::kDriverFolder;
using renderer_test::kSmallPrinter;
using renderer_test::Narrow;
using renderer_test::RendererMachine;

template <class Fn>
Fn As(void* address) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

using EnableDriverFn = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
using QueryDriverInfoFn = BOOL(APIENTRY*)(DWORD, PVOID, DWORD, PDWORD);
using DisableDriverFn = VOID(APIENTRY*)(VOID);
using EnablePdevFn = DHPDEV(APIENTRY*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                       HANDLE);
using CompletePdevFn = VOID(APIENTRY*)(DHPDEV, HDEV);
using DisablePdevFn = VOID(APIENTRY*)(DHPDEV);
using EnableSurfaceFn = HSURF(APIENTRY*)(DHPDEV);
using DisableSurfaceFn = VOID(APIENTRY*)(DHPDEV);
using TextOutFn = BOOL(APIENTRY*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                  MIX);

class KelvUmLibrary : public RendererMachine {
 public:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    // What the renderer of the test program itself knew is gone: only the library's own copy of
    // the model code works from here on.
    FreeRenderModelTable();
    mark_ = platform::TakeMemoryMark();
    library_ = LoadLibraryW((kDriverFolder + u"KELV_UM.DLL").c_str());
    ASSERT_NE(library_, nullptr) << platform::LastLoaderMessage();
    enableDriver_ = As<EnableDriverFn>(reinterpret_cast<void*>(GetProcAddress(library_, "DrvEnableDriver")));
    queryDriverInfo_ = As<QueryDriverInfoFn>(reinterpret_cast<void*>(GetProcAddress(library_, "DrvQueryDriverInfo")));
    disableDriver_ = As<DisableDriverFn>(reinterpret_cast<void*>(GetProcAddress(library_, "DrvDisableDriver")));
    ASSERT_NE(enableDriver_, nullptr);
    ASSERT_NE(queryDriverInfo_, nullptr);
    ASSERT_NE(disableDriver_, nullptr);
    hdev_ = platform::engine::CreateDevice();
  }

  void TearDown() override {
    if (hdev_ != NULL) platform::engine::DeleteDevice(hdev_);
    if (library_ != NULL) FreeLibrary(library_);
    if (!HasFailure()) {
      EXPECT_TRUE(platform::BlocksAllocatedSince(mark_).empty()) << "blocks left behind";
    }
    RendererMachine::TearDown();
  }

  // The table entry of a DDI index.
  void* Entry(ULONG index) const {
    for (ULONG i = 0; i < enabled_.c; ++i) {
      if (enabled_.pdrvfn[i].iFunc == index) return reinterpret_cast<void*>(enabled_.pdrvfn[i].pfn);
    }
    return nullptr;
  }

  // GDI's sequence for one device and its surface, up to the release.
  void RunDevice(const char16_t* printerName, bool vector) {
    HANDLE printer = OpenSamplePrinter(printerName);
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[6];
    for (HSURF& p : patterns) p = reinterpret_cast<HSURF>(static_cast<ULONG_PTR>(0x77));
    DHPDEV dhpdev = As<EnablePdevFn>(Entry(INDEX_DrvEnablePDEV))(
        nullptr, nullptr, 6, patterns, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, hdev_,
        const_cast<LPWSTR>(printerName), printer);
    ASSERT_NE(dhpdev, nullptr);
    for (HSURF p : patterns) EXPECT_EQ(p, nullptr);  // the driver draws its own patterns
    EXPECT_EQ(gdi.ulVersion, 0x500u);
    EXPECT_EQ(gdi.ulLogPixelsX, 600u);
    EXPECT_GT(gdi.ulHorzRes, 4000u);
    EXPECT_EQ(dev.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(dev.flGraphicsCaps, vector ? 0x2000211Fu : 0x200430u);
    platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
    As<CompletePdevFn>(Entry(INDEX_DrvCompletePDEV))(dhpdev, hdev_);

    HSURF hsurf = As<EnableSurfaceFn>(Entry(INDEX_DrvEnableSurface))(dhpdev);
    ASSERT_NE(hsurf, nullptr);
    {
      auto surface = platform::engine::ReferenceSurface(hsurf);
      ASSERT_TRUE(surface);
      EXPECT_EQ(surface->Device(), hdev_);
      if (vector) {
        EXPECT_EQ(surface->Type(), STYPE_DEVICE);
        EXPECT_EQ(surface->Hooks(), 0x24FBu);
        // The logical page GDI draws, unreduced (fit by zoom), one pixel of rounding room.
        EXPECT_EQ(surface->Size().cx, static_cast<LONG>(gdi.ulHorzRes) + 1);
        EXPECT_EQ(surface->Size().cy, static_cast<LONG>(gdi.ulVertRes) + 1);
      } else {
        EXPECT_TRUE(surface->IsBitmap());
        EXPECT_EQ(surface->Hooks(), 0x43Bu);
        EXPECT_TRUE(surface->Banding());
        EXPECT_EQ(surface->Size().cx, static_cast<LONG>(gdi.ulHorzRes));
        EXPECT_EQ(surface->Row(0)[0], 0xFF);  // a white band
      }
    }
    As<DisableSurfaceFn>(Entry(INDEX_DrvDisableSurface))(dhpdev);
    EXPECT_FALSE(platform::engine::ReferenceSurface(hsurf));
    As<DisablePdevFn>(Entry(INDEX_DrvDisablePDEV))(dhpdev);
    ClosePrinter(printer);
  }

  HMODULE library_ = NULL;
  EnableDriverFn enableDriver_ = nullptr;
  QueryDriverInfoFn queryDriverInfo_ = nullptr;
  DisableDriverFn disableDriver_ = nullptr;
  DRVENABLEDATA enabled_{};
  HDEV hdev_ = NULL;
  platform::MemoryMark mark_ = 0;
};

TEST_F(KelvUmLibrary, ExportsOnlyItsEntryPoints) {
  EXPECT_NE(GetProcAddress(library_, "DllMain"), nullptr);
  // The DDI functions are reached through the table only, and the model code stays inside.
  EXPECT_EQ(GetProcAddress(library_, "DrvEnablePDEV"), nullptr);
  EXPECT_EQ(GetProcAddress(library_, "LoadRenderModelData"), nullptr);
}

TEST_F(KelvUmLibrary, QueryDriverInfo) {
  DWORD needed = 99;
  EXPECT_FALSE(queryDriverInfo_(DRVQUERY_USERMODE, nullptr, 0, &needed));
  EXPECT_EQ(needed, 4u);
  DWORD value = 0;
  needed = 0;
  EXPECT_FALSE(queryDriverInfo_(DRVQUERY_USERMODE, &value, 3, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_TRUE(queryDriverInfo_(DRVQUERY_USERMODE, &value, 4, &needed));
  EXPECT_EQ(value, 1u);
  needed = 99;
  value = 7;
  EXPECT_FALSE(queryDriverInfo_(2, &value, 4, &needed));
  EXPECT_EQ(needed, 99u);
  EXPECT_EQ(value, 7u);
}

TEST_F(KelvUmLibrary, EnableDriverHandsOutTheTable) {
  DRVENABLEDATA untouched;
  memset(&untouched, 0x5C, sizeof(untouched));
  DRVENABLEDATA data = untouched;
  EXPECT_FALSE(enableDriver_(0x1FFFF, sizeof(data), &data));
  EXPECT_EQ(memcmp(&data, &untouched, sizeof(data)), 0);
  EXPECT_FALSE(enableDriver_(0x20000, 15, &data));
  EXPECT_EQ(memcmp(&data, &untouched, sizeof(data)), 0);

  ASSERT_TRUE(enableDriver_(0x20000, sizeof(data), &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  ASSERT_EQ(data.c, 30u);
  const ULONG order[30] = {0,  7,  1,  2,  3,  4,  13, 33, 35, 32, 34, 57, 58, 18, 20,
                           69, 12, 19, 14, 15, 16, 23, 26, 27, 28, 24, 25, 17, 37, 53};
  for (ULONG i = 0; i < 30; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << "position " << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
  }
  EXPECT_EQ(data.pdrvfn[16].iFunc, static_cast<ULONG>(INDEX_DrvRealizeBrush));
  // A newer engine gets the same table; enabling again replaces the glyph set without a leak.
  EXPECT_TRUE(enableDriver_(0x30100, sizeof(data), &data));
  disableDriver_();
}

TEST_F(KelvUmLibrary, VectorDeviceFromEnableDriverToDisablePdev) {
  ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof(enabled_), &enabled_));
  RunDevice(kColourPrinter, true);
  // A second device of the same process finds the model already loaded.
  RunDevice(kColourPrinter, true);
  disableDriver_();
}

TEST_F(KelvUmLibrary, RasterDeviceFromEnableDriverToDisablePdev) {
  ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof(enabled_), &enabled_));
  RunDevice(kSmallPrinter, false);
  disableDriver_();
  // After DrvDisableDriver the next device reads the caches again.
  ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof(enabled_), &enabled_));
  RunDevice(kSmallPrinter, false);
  disableDriver_();
}

// A fault inside the loaded library is reported with the library's own file and base.
TEST_F(KelvUmLibrary, AFaultIsReportedAgainstTheLibrary) {
  ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof(enabled_), &enabled_));
  auto textOut = As<TextOutFn>(Entry(INDEX_DrvTextOut));
  EXPECT_FALSE(textOut(reinterpret_cast<SURFOBJ*>(static_cast<ULONG_PTR>(0x10)), nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0));
  std::vector<platform::EventRecord> records;
  for (const auto& r : platform::ReadEventLog())
    if (r.source == u"KELV_UM") records.push_back(r);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].category, 24);
  EXPECT_EQ(records[0].eventId, EXCEPTION_ACCESS_VIOLATION);
  MODULEINFO info;
  ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), library_, &info, sizeof(info)));
  char base[32];
  snprintf(base, sizeof(base), "%016llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll)));
  ASSERT_EQ(records[0].strings.size(), 1u);
  const std::string text = Narrow(records[0].strings[0]);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m,
                               std::regex("CODE 0xC0000005 / DLL (.+) / BASEADDR 0x([0-9A-F]{16}) / EXCEPTIONADDR "
                                          "0x([0-9A-F]{16}) /ID 114")))
      << text;
  EXPECT_EQ(m[1].str(), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV_UM.DLL");
  EXPECT_EQ(m[2].str(), base);
  const ULONGLONG address = std::stoull(m[3], nullptr, 16);
  const ULONGLONG start = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
  EXPECT_GE(address, start);
  EXPECT_LT(address, start + info.SizeOfImage);
  disableDriver_();
}

}  // namespace
