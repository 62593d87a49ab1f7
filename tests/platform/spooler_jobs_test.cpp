// Print jobs: documents written through WritePrinter into the file of the printer's port or of
// DOC_INFO_1, the record of every WritePrinter call, output failures on request, the job
// records of GetJobW, SetJobW and EnumJobsW with the buffer protocol, aborted and deleted jobs,
// the machine's ports, and the checks of access and handles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/clock.h"
#include "kernel/machine.h"
#include "spooler/spooler.h"
#include "support/buffer_protocol.h"
#include "support/test_machine.h"
#include "windows.h"
#include "winspool.h"

namespace {

using platform::spooler::CallerRole;
using platform::spooler::ClearWriteFault;
using platform::spooler::InstallPrinter;
using platform::spooler::PortInstall;
using platform::spooler::PrinterInstall;
using platform::spooler::ScopedCallerRole;
using platform::spooler::ScopedWriteRecording;
using platform::spooler::SetCallerRole;
using platform::spooler::SetWriteFault;
using platform::spooler::WriteCall;
using platform::spooler::WriteFault;
using testing_support::TestMachine;

constexpr char16_t kPrinter[] = u"Kelv Colour";
constexpr char16_t kOtherPrinter[] = u"Kelv Mono";
constexpr char16_t kDriver[] = u"KELV Model 1";
constexpr char16_t kPortFile[] = u"C:\\out\\port.prn";
const std::string kPortHost = "out/port.prn";
constexpr char kFaultVariable[] = "PRINTHOST_WRITEPRINTER_FAIL_AFTER";

LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }
std::string N(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Bytes of every value, so that nothing is translated on the way to the file.
std::string AllBytes(size_t n, unsigned seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// A device mode whose private part (4136 bytes) leaves its end off an 8-byte boundary.
std::vector<BYTE> SampleDevMode(BYTE seed) {
  constexpr WORD kExtra = 4136;
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + kExtra, 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = kExtra;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = seed;
  memcpy(bytes.data(), &dm, sizeof dm);
  for (size_t i = 0; i < kExtra; ++i) bytes[sizeof dm + i] = static_cast<BYTE>(seed + i * 3);
  return bytes;
}

using testing_support::Answer;
using testing_support::Fetch;

Answer FetchJob(HANDLE h, DWORD id, DWORD level) {
  return Fetch([=](BYTE* b, DWORD cb, DWORD* n) { return GetJobW(h, id, level, b, cb, n); });
}

// The jobs of EnumJobsW at level 1, in queue order.
std::vector<JOB_INFO_1W> Enum(HANDLE h, DWORD first = 0, DWORD count = 100, Answer* keep = nullptr) {
  DWORD needed = 0, returned = 0;
  if (EnumJobsW(h, first, count, 1, nullptr, 0, &needed, &returned)) return {};
  Answer a;
  DWORD got = 0;
  a = Fetch([&](BYTE* b, DWORD cb, DWORD* n) { return EnumJobsW(h, first, count, 1, b, cb, n, &got); });
  std::vector<JOB_INFO_1W> jobs;
  for (DWORD i = 0; a.data && i < got; ++i) jobs.push_back(a.Record<JOB_INFO_1W>(i));
  if (keep) *keep = std::move(a);
  return jobs;
}

std::vector<DWORD> Ids(const std::vector<JOB_INFO_1W>& jobs) {
  std::vector<DWORD> ids;
  for (const auto& j : jobs) ids.push_back(j.JobId);
  return ids;
}

// Each test has its own machine with the sample driver and a printer whose port is the file
// C:\out\port.prn; the caller is a normal user unless the test says otherwise, and no output
// failure is set.
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kFaultVariable);
    ClearWriteFault();
    SetCallerRole(CallerRole::kUser);
    for (const char* f : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"})
      ASSERT_TRUE(TestMachine::WriteFile(m_.host(std::string("Windows/System32/spool/drivers/x64/3/") + f), f));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
    devMode_ = SampleDevMode(3);
    ASSERT_EQ(InstallPrinter(Install(kPrinter, kPortFile)), static_cast<DWORD>(ERROR_SUCCESS));
  }
  void TearDown() override {
    for (HANDLE h : open_) ClosePrinter(h);
    ClearWriteFault();
    unsetenv(kFaultVariable);
    SetCallerRole(CallerRole::kFromEnvironment);
  }

  PrinterInstall Install(const char16_t* name, const char16_t* port) {
    PrinterInstall p;
    p.printerName = name;
    p.driverName = kDriver;
    p.driverFile = u"KELV_UM.DLL";
    p.configFile = u"KELV_UI.DLL";
    p.dataFile = u"KELV_F00.DLL";
    p.portName = port;
    p.devMode = reinterpret_cast<const DEVMODEW*>(devMode_.data());
    return p;
  }

  HANDLE Open(DWORD access, const char16_t* name = kPrinter, LPDEVMODEW devMode = nullptr, CallerRole role = CallerRole::kUser) {
    ScopedCallerRole as(role);
    PRINTER_DEFAULTSW d{nullptr, devMode, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(W(name), &h, &d)) << GetLastError();
    if (h) open_.push_back(h);
    return h;
  }
  HANDLE User(const char16_t* name = kPrinter) { return Open(PRINTER_ACCESS_USE, name); }
  HANDLE Admin(const char16_t* name = kPrinter) {
    return Open(PRINTER_ALL_ACCESS, name, nullptr, CallerRole::kAdministrator);
  }
  void Close(HANDLE h) {
    open_.erase(std::remove(open_.begin(), open_.end(), h), open_.end());
    EXPECT_TRUE(ClosePrinter(h));
  }

  // Changes the printer's port (and attributes) as an administrator would.
  void Reconfigure(const char16_t* port, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
    HANDLE admin = Admin();
    Answer a = Fetch([&](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterW(admin, 2, b, cb, n); });
    ASSERT_TRUE(a.data);
    PRINTER_INFO_2W info = a.Record<PRINTER_INFO_2W>();
    info.pPortName = W(port);
    info.Attributes = attributes;
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    Close(admin);
  }

  // StartDocPrinterW level 1; 0 on failure.
  static DWORD Start(HANDLE h, const char16_t* doc = u"Report", const char16_t* output = nullptr,
                     const char16_t* datatype = nullptr) {
    DOC_INFO_1W info{W(doc), W(output), W(datatype)};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  }
  static void Send(HANDLE h, const std::string& bytes) {
    DWORD written = 0xDEAD;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written))
        << GetLastError();
    EXPECT_EQ(written, bytes.size());
  }

  std::string Host(const std::string& rel) const { return m_.host(rel); }
  std::string Output(const std::string& rel = kPortHost) const { return TestMachine::ReadFile(Host(rel)); }
  bool Exists(const std::string& rel) const { return access(Host(rel).c_str(), F_OK) == 0; }

  TestMachine m_;
  std::vector<BYTE> devMode_;
  std::vector<HANDLE> open_;
};

// ---- where the bytes go ----

TEST_F(Jobs, AFilePortReceivesTheJobByteForByte) {
  HANDLE h = User();
  DWORD id = Start(h);
  ASSERT_NE(id, 0u) << GetLastError();
  const std::string page1 = AllBytes(4096), page2 = AllBytes(1000, 5) + std::string("\r\n\x1b" "E\0\xff", 6);
  ASSERT_TRUE(StartPagePrinter(h));
  Send(h, page1);
  Send(h, std::string());  // nothing to write is not a failure
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(StartPagePrinter(h));
  Send(h, page2);
  EXPECT_EQ(Output(), page1 + page2) << "the bytes reach the file as they are written";
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h)) << GetLastError();
  EXPECT_EQ(Output(), page1 + page2);

  // The next job replaces the file; the printed job has left the queue.
  EXPECT_TRUE(Enum(h).empty());
  DWORD next = Start(h);
  EXPECT_GT(next, id) << "job ids count up";
  Send(h, "second");
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(Output(), "second");
}

TEST_F(Jobs, PortsAndOutputFilesDecideWhereAJobGoes) {
  ASSERT_EQ(platform::spooler::AddPort({u"LPT1:", platform::spooler::kLocalPortMonitor, u"", u"C:\\out\\lpt1.prn"}),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(platform::spooler::AddPort({u"COM1:", platform::spooler::kLocalPortMonitor, u"", u""}),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(platform::spooler::AddPort({u"IP_10.0.0.9", u"Internet Port", u"Printer on the net", u"C:\\out\\net.prn"}),
            static_cast<DWORD>(ERROR_SUCCESS));
  const struct Case {
    const char16_t* port;
    const char16_t* output;  // DOC_INFO_1 pOutputFile
    DWORD error;             // of StartDocPrinterW
    const char* file;        // where the bytes land, relative to the machine folder; null: nowhere
  } cases[] = {
      {u"FILE:", u"C:\\out\\chosen.prn", ERROR_SUCCESS, "out/chosen.prn"},
      {u"file:", u"C:/out/Slashes.prn", ERROR_SUCCESS, "out/Slashes.prn"},
      {u"FILE:", nullptr, ERROR_CANCELLED, nullptr},
      {u"FILE:", u"", ERROR_CANCELLED, nullptr},
      {u"C:\\out\\port.prn", u"C:\\out\\instead.prn", ERROR_SUCCESS, "out/instead.prn"},
      {u"c:\\OUT\\Port.prn", nullptr, ERROR_SUCCESS, "out/Port.prn"},
      {u"C:\\out\\pool.prn,LPT1:", nullptr, ERROR_SUCCESS, "out/pool.prn"},
      {u"NUL:", nullptr, ERROR_SUCCESS, nullptr},
      {u"lpt1:", nullptr, ERROR_SUCCESS, "out/lpt1.prn"},
      {u"IP_10.0.0.9", nullptr, ERROR_SUCCESS, "out/net.prn"},
      {u"COM1:", nullptr, ERROR_NOT_SUPPORTED, nullptr},
      {u"USB007", nullptr, ERROR_UNKNOWN_PORT, nullptr},
      {u"C:\\missing\\job.prn", nullptr, ERROR_PATH_NOT_FOUND, nullptr},
      {u"FILE:", u"C:\\out", ERROR_ACCESS_DENIED, nullptr},
      // Nothing outside the machine folder can be reached.
      {u"FILE:", u"D:\\job.prn", ERROR_PATH_NOT_FOUND, nullptr},
      {u"FILE:", u"\\\\server\\share\\job.prn", ERROR_PATH_NOT_FOUND, nullptr},
      {u"FILE:", u"C:\\..\\..\\job.prn", ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.port) + " / " + (c.output ? N(c.output) : "(no output file)"));
    Reconfigure(c.port);
    HANDLE h = User();
    SetLastError(ERROR_SUCCESS);
    DWORD id = Start(h, u"Report", c.output);
    EXPECT_EQ(id == 0 ? GetLastError() : static_cast<DWORD>(ERROR_SUCCESS), c.error);
    if (id != 0) {
      Send(h, "bytes of the job");
      EXPECT_TRUE(EndDocPrinter(h));
      if (c.file) {
        EXPECT_EQ(Output(c.file), "bytes of the job");
      }
    } else {
      EXPECT_TRUE(Enum(h).empty()) << "a document that did not start leaves no job";
      DWORD written = 0;
      EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    }
    Close(h);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_.root()).parent_path() / "job.prn"));
}

TEST_F(Jobs, ALinkOutOfTheMachineFolderIsNotFollowed) {
  std::filesystem::path outside = std::filesystem::path(m_.root() + "-outside");
  std::filesystem::create_directories(outside);
  ASSERT_EQ(symlink(outside.c_str(), Host("escape").c_str()), 0);
  Reconfigure(u"FILE:");
  HANDLE h = User();
  EXPECT_EQ(Start(h, u"Report", u"C:\\escape\\job.prn"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  std::filesystem::remove_all(outside);
}

TEST_F(Jobs, TwoOpenJobsCannotShareAFile) {
  HANDLE first = User(), second = User();
  ASSERT_NE(Start(first), 0u);
  Send(first, "first job");
  EXPECT_EQ(Start(second), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  Send(first, ", more");
  ASSERT_TRUE(EndDocPrinter(first));
  EXPECT_EQ(Output(), "first job, more") << "the refused job did not truncate the file";
  EXPECT_EQ(Ids(Enum(first)).size(), 0u);
}

TEST_F(Jobs, FormFeedDatatypesEndThePageAndEmfJobsCarryTheDriversBytes) {
  const struct Case {
    const char16_t* datatype;
    std::string bytes;
    std::string file;
  } cases[] = {
      {u"RAW", "page", "page"},
      {u"raw [ff appended]", "page\f", "page\f\f"},
      {u"RAW [FF auto]", "page", "page\f"},
      {u"RAW [FF auto]", "page\f", "page\f"},
      {u"NT EMF 1.008", "\x1b" "E", "\x1b" "E"},
  };
  HANDLE h = User();
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.datatype));
    ASSERT_NE(Start(h, u"Report", nullptr, c.datatype), 0u) << GetLastError();
    Send(h, c.bytes);
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(Output(), c.file);
  }
  EXPECT_EQ(Start(h, u"Report", nullptr, u"TEXT"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
  // The datatype asked for when the handle was opened applies when the document names none.
  HANDLE typed = nullptr;
  PRINTER_DEFAULTSW d{W(u"RAW [FF appended]"), nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(W(kPrinter), &typed, &d));
  open_.push_back(typed);
  ASSERT_NE(Start(typed), 0u);
  Send(typed, "x");
  ASSERT_TRUE(EndDocPrinter(typed));
  EXPECT_EQ(Output(), "x\f");
}

// ---- the record of calls and output failures ----

TEST_F(Jobs, EveryWritePrinterCallIsRecordedInOrder) {
  HANDLE h = User();
  ScopedWriteRecording recording;
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written)) << "no document yet";
  DWORD id = Start(h);
  Send(h, AllBytes(4096));
  Send(h, AllBytes(4096, 1));
  Send(h, AllBytes(17, 2));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_FALSE(WritePrinter(nullptr, W(u"x"), 2, &written));

  EXPECT_EQ(recording.sizes(), (std::vector<DWORD>{2, 4096, 4096, 17, 2}));
  std::vector<WriteCall> calls = recording.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].jobId, 0u);
  EXPECT_FALSE(calls[0].ok);
  EXPECT_EQ(calls[0].error, static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(calls[i].jobId, id);
    EXPECT_TRUE(calls[i].ok);
    EXPECT_EQ(calls[i].written, calls[i].size);
  }
  EXPECT_EQ(calls[4].error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Output().size(), 4096u * 2 + 17);

  // A new recording starts empty; nothing is recorded once it has stopped.
  platform::spooler::StartWriteRecording();
  EXPECT_TRUE(platform::spooler::RecordedWrites().empty());
  platform::spooler::StopWriteRecording();
  EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written));
  EXPECT_TRUE(platform::spooler::RecordedWrites().empty());
}

TEST_F(Jobs, WritesFailAfterTheCallsOrBytesAsked) {
  using T = WriteFault::Trigger;
  struct Expect {
    DWORD written;
    DWORD error;  // ERROR_SUCCESS for a call that succeeds
  };
  const struct Case {
    const char* what;
    WriteFault fault;
    std::vector<DWORD> writes;
    std::vector<Expect> expect;
  } cases[] = {
      {"after 2 calls", {T::kAfterCalls, 2, ERROR_WRITE_FAULT, false},
       {100, 100, 100, 100},
       {{100, 0}, {100, 0}, {0, ERROR_WRITE_FAULT}, {0, ERROR_WRITE_FAULT}}},
      {"after 0 calls", {T::kAfterCalls, 0, ERROR_WRITE_FAULT, false}, {10}, {{0, ERROR_WRITE_FAULT}}},
      {"the third call once", {T::kAfterCalls, 2, ERROR_DISK_FULL, true},
       {100, 100, 100, 100},
       {{100, 0}, {100, 0}, {0, ERROR_DISK_FULL}, {100, 0}}},
      {"after 5000 bytes: the call that passes them is cut", {T::kAfterBytes, 5000, ERROR_DISK_FULL, false},
       {4096, 4096, 4096},
       {{4096, 0}, {904, ERROR_DISK_FULL}, {0, ERROR_DISK_FULL}}},
      {"exactly 8192 bytes fit", {T::kAfterBytes, 8192, ERROR_WRITE_FAULT, false},
       {4096, 4096, 1},
       {{4096, 0}, {4096, 0}, {0, ERROR_WRITE_FAULT}}},
      {"after 5000 bytes once", {T::kAfterBytes, 5000, ERROR_WRITE_FAULT, true},
       {4096, 4096, 4096},
       {{4096, 0}, {904, ERROR_WRITE_FAULT}, {4096, 0}}},
  };
  HANDLE h = User();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetWriteFault(c.fault);
    ASSERT_NE(Start(h), 0u);
    ScopedWriteRecording recording;
    std::string expected;
    for (size_t i = 0; i < c.writes.size(); ++i) {
      std::string bytes = AllBytes(c.writes[i], static_cast<unsigned>(i));
      DWORD written = 0xDEAD;
      SetLastError(ERROR_SUCCESS);
      BOOL ok = WritePrinter(h, bytes.data(), c.writes[i], &written);
      EXPECT_EQ(ok, c.expect[i].error == ERROR_SUCCESS) << "call " << i;
      if (!ok) {
        EXPECT_EQ(GetLastError(), c.expect[i].error) << "call " << i;
      }
      EXPECT_EQ(written, c.expect[i].written) << "call " << i;
      expected += bytes.substr(0, written);
    }
    EXPECT_EQ(recording.sizes(), c.writes) << "failed calls are recorded too";
    Answer a = FetchJob(h, recording.calls().at(0).jobId, 1);
    if (a.data) {
      EXPECT_TRUE(a.Record<JOB_INFO_1W>().Status & JOB_STATUS_ERROR);
    }
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(Output(), expected) << "the output has exactly what the calls took";
  }

  // Every job counts from its own start.
  SetWriteFault({T::kAfterCalls, 1, ERROR_WRITE_FAULT, false});
  for (int job = 0; job < 2; ++job) {
    ASSERT_NE(Start(h), 0u);
    Send(h, "ok");
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written));
    ASSERT_TRUE(EndDocPrinter(h));
  }
  ClearWriteFault();
  ASSERT_NE(Start(h), 0u);
  Send(h, "a");
  Send(h, "b");
  ASSERT_TRUE(EndDocPrinter(h));
}

TEST_F(Jobs, TheEnvironmentAsksForFailuresOfWholeRuns) {
  const struct Case {
    const char* text;
    bool valid;
    WriteFault::Trigger trigger = WriteFault::Trigger::kNone;
    ULONGLONG count = 0;
    DWORD error = 0;
    bool once = false;
  } texts[] = {
      {"4096", true, WriteFault::Trigger::kAfterBytes, 4096, ERROR_WRITE_FAULT, false},
      {"10bytes", true, WriteFault::Trigger::kAfterBytes, 10, ERROR_WRITE_FAULT, false},
      {"3calls,disk-full", true, WriteFault::Trigger::kAfterCalls, 3, ERROR_DISK_FULL, false},
      {"0calls,once,disk-full", true, WriteFault::Trigger::kAfterCalls, 0, ERROR_DISK_FULL, true},
      {"", false},
      {"calls", false},
      {"-1", false},
      {"3 calls", false},
      {"3calls,", false},
      {"3calls,sometimes", false},
      {"99999999999999999999999", false},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    WriteFault f;
    f.count = 77;
    EXPECT_EQ(platform::spooler::ParseWriteFault(t.text, &f), t.valid);
    if (!t.valid) {
      EXPECT_EQ(f.count, 77u) << "a bad text changes nothing";
      continue;
    }
    EXPECT_EQ(f.trigger, t.trigger);
    EXPECT_EQ(f.count, t.count);
    EXPECT_EQ(f.error, t.error);
    EXPECT_EQ(f.once, t.once);
  }

  // The environment applies to jobs started after it is set; a fault set by a test goes first.
  HANDLE h = User();
  setenv(kFaultVariable, "1calls,disk-full", 1);
  ASSERT_NE(Start(h), 0u);
  Send(h, "first");
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ASSERT_TRUE(EndDocPrinter(h));
  SetWriteFault(WriteFault{});
  ASSERT_NE(Start(h), 0u);
  Send(h, "first");
  Send(h, "second");
  ASSERT_TRUE(EndDocPrinter(h));
  ClearWriteFault();
  setenv(kFaultVariable, "several", 1);  // not understood: ignored, with a message
  ASSERT_NE(Start(h), 0u);
  Send(h, "first");
  Send(h, "second");
  ASSERT_TRUE(EndDocPrinter(h));
}

// ---- job records ----

TEST_F(Jobs, GetJobAnswersBothLevelsInsideTheBuffer) {
  SYSTEMTIME at{2024, 3, 0, 14, 9, 26, 53, 589};
  ASSERT_TRUE(platform::SetFixedClock(at));
  std::vector<BYTE> mine = SampleDevMode(9);
  HANDLE h = Open(PRINTER_ACCESS_USE, kPrinter, reinterpret_cast<LPDEVMODEW>(mine.data()));
  DWORD id = Start(h, u"Quarterly report");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  Send(h, AllBytes(3000));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(StartPagePrinter(h));

  const std::u16string user = platform::Utf8ToUtf16(getenv("PRINTHOST_USER") ? getenv("PRINTHOST_USER") : "user");
  Answer one = FetchJob(h, id, 1);
  ASSERT_TRUE(one.data);
  const JOB_INFO_1W& j1 = one.Record<JOB_INFO_1W>();
  EXPECT_EQ(j1.JobId, id);
  EXPECT_EQ(one.Str(j1.pPrinterName), kPrinter);
  EXPECT_EQ(one.Str(j1.pMachineName).substr(0, 2), u"\\\\");
  EXPECT_EQ(one.Str(j1.pUserName), user);
  EXPECT_EQ(one.Str(j1.pDocument), u"Quarterly report");
  EXPECT_EQ(one.Str(j1.pDatatype), u"RAW");
  EXPECT_EQ(j1.pStatus, nullptr);
  EXPECT_EQ(j1.Status, static_cast<DWORD>(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING));
  EXPECT_EQ(j1.Priority, static_cast<DWORD>(DEF_PRIORITY));
  EXPECT_EQ(j1.Position, 1u);
  EXPECT_EQ(j1.TotalPages, 2u);
  EXPECT_EQ(j1.PagesPrinted, 1u);
  EXPECT_EQ(j1.Submitted.wYear, 2024);
  EXPECT_EQ(j1.Submitted.wDay, 14);
  EXPECT_EQ(j1.Submitted.wDayOfWeek, 4) << "14 March 2024 was a Thursday";
  EXPECT_EQ(j1.Submitted.wSecond, 53);
  EXPECT_EQ(j1.Submitted.wMilliseconds, 589);

  Answer two = FetchJob(h, id, 2);
  ASSERT_TRUE(two.data);
  const JOB_INFO_2W& j2 = two.Record<JOB_INFO_2W>();
  EXPECT_EQ(j2.JobId, id);
  EXPECT_EQ(two.Str(j2.pNotifyName), user);
  EXPECT_EQ(two.Str(j2.pPrintProcessor), u"winprint");
  EXPECT_EQ(two.Str(j2.pDriverName), kDriver);
  EXPECT_EQ(j2.pParameters, nullptr);
  EXPECT_EQ(j2.pSecurityDescriptor, nullptr);
  EXPECT_EQ(j2.Size, 3000u);
  EXPECT_EQ(j2.Time, 0u) << "the clock stands still";
  EXPECT_EQ(j2.TotalPages, 2u);
  EXPECT_EQ(j2.PagesPrinted, 1u);
  // The device mode the handle was opened with, 8-byte aligned and whole inside the buffer.
  ASSERT_NE(j2.pDevMode, nullptr);
  EXPECT_EQ(two.Offset(j2.pDevMode) % 8, 0u);
  ASSERT_TRUE(two.Holds(j2.pDevMode, mine.size()));
  EXPECT_EQ(memcmp(j2.pDevMode, mine.data(), mine.size()), 0);
  ASSERT_TRUE(EndDocPrinter(h));
  platform::ClearFixedClock();

  // Without a device mode of its own the job takes the printer's.
  HANDLE plain = User();
  DWORD other = Start(plain);
  Answer three = FetchJob(plain, other, 2);
  ASSERT_TRUE(three.data);
  const JOB_INFO_2W& j3 = three.Record<JOB_INFO_2W>();
  ASSERT_TRUE(three.Holds(j3.pDevMode, devMode_.size()));
  EXPECT_EQ(memcmp(j3.pDevMode, devMode_.data(), devMode_.size()), 0);

  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(plain, other + 100, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetJobW(plain, other, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(GetJobW(plain, other, 1, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Jobs, SetJobChangesTheSettableMembersAsTheDriverDoes) {
  HANDLE h = User();
  DWORD id = Start(h, u"Report");
  ASSERT_NE(id, 0u);

  // As the document events add a job parameter: read level 2, change, write back with the
  // position left unspecified.
  {
    Answer a = FetchJob(h, id, 2);
    ASSERT_TRUE(a.data);
    JOB_INFO_2W info = a.Record<JOB_INFO_2W>();
    info.pParameters = W(u"JOBNAME=Weekly\\2report;");
    info.pNotifyName = W(u"desk 4");
    info.pUserName = W(u"somebody else");
    info.Position = JOB_POSITION_UNSPECIFIED;
    info.Priority = 42;
    info.StartTime = 60;
    info.UntilTime = 1439;
    info.Size = 12345;
    ASSERT_TRUE(SetJobW(h, id, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  }
  Answer a = FetchJob(h, id, 2);
  ASSERT_TRUE(a.data);
  const JOB_INFO_2W& j = a.Record<JOB_INFO_2W>();
  EXPECT_EQ(a.Str(j.pParameters), u"JOBNAME=Weekly\\2report;");
  EXPECT_EQ(a.Str(j.pNotifyName), u"desk 4");
  EXPECT_NE(a.Str(j.pUserName), u"somebody else") << "the owner is the spooler's";
  EXPECT_EQ(a.Str(j.pDocument), u"Report");
  EXPECT_EQ(j.Priority, 42u);
  EXPECT_EQ(j.StartTime, 60u);
  EXPECT_EQ(j.UntilTime, 1439u);
  EXPECT_EQ(j.Size, 0u) << "the size is counted, not taken";

  // Level 1: the document name and the status text; NULL means none.
  JOB_INFO_1W one{};
  one.pDocument = W(u"Renamed");
  one.pStatus = W(u"Waiting for paper");
  ASSERT_TRUE(SetJobW(h, id, 1, reinterpret_cast<LPBYTE>(&one), 0)) << GetLastError();
  Answer b = FetchJob(h, id, 1);
  ASSERT_TRUE(b.data);
  EXPECT_EQ(b.Str(b.Record<JOB_INFO_1W>().pDocument), u"Renamed");
  EXPECT_EQ(b.Str(b.Record<JOB_INFO_1W>().pStatus), u"Waiting for paper");
  EXPECT_EQ(b.Record<JOB_INFO_1W>().Priority, 42u) << "priority 0 leaves it";
  one.pDocument = nullptr;
  one.pStatus = nullptr;
  ASSERT_TRUE(SetJobW(h, id, 1, reinterpret_cast<LPBYTE>(&one), 0));
  Answer c = FetchJob(h, id, 1);
  ASSERT_TRUE(c.data);
  EXPECT_EQ(c.Record<JOB_INFO_1W>().pDocument, nullptr);
  EXPECT_EQ(c.Record<JOB_INFO_1W>().pStatus, nullptr);

  // A refused record changes nothing at all.
  const struct Bad {
    const char* what;
    DWORD priority;
    const char16_t* datatype;
    DWORD position;
    DWORD error;
  } bad[] = {
      {"priority", MAX_PRIORITY + 1, nullptr, 0, ERROR_INVALID_PRIORITY},
      {"datatype", 5, u"TEXT", 0, ERROR_INVALID_DATATYPE},
      {"position", 5, nullptr, 2, ERROR_INVALID_PARAMETER},
  };
  for (const auto& x : bad) {
    SCOPED_TRACE(x.what);
    JOB_INFO_1W r{};
    r.pDocument = W(u"Must not stick");
    r.Priority = x.priority;
    r.pDatatype = W(x.datatype);
    r.Position = x.position;
    EXPECT_FALSE(SetJobW(h, id, 1, reinterpret_cast<LPBYTE>(&r), 0));
    EXPECT_EQ(GetLastError(), x.error);
  }
  Answer d = FetchJob(h, id, 1);
  ASSERT_TRUE(d.data);
  EXPECT_EQ(d.Record<JOB_INFO_1W>().pDocument, nullptr);
  EXPECT_EQ(d.Record<JOB_INFO_1W>().Priority, 42u);
  JOB_INFO_2W late{};
  late.UntilTime = 24 * 60;
  EXPECT_FALSE(SetJobW(h, id, 2, reinterpret_cast<LPBYTE>(&late), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(EndDocPrinter(h));
}

TEST_F(Jobs, QueuesAreKeptPerPrinterAndSeenByEveryHandle) {
  ASSERT_EQ(InstallPrinter(Install(kOtherPrinter, u"NUL:")), static_cast<DWORD>(ERROR_SUCCESS));
  Reconfigure(u"NUL:");
  HANDLE a = User(), b = User(), c = User(), other = User(kOtherPrinter);
  DWORD ja = Start(a, u"A"), jb = Start(b, u"B"), jc = Start(c, u"C"), jo = Start(other, u"O");
  ASSERT_TRUE(ja && jb && jc && jo);

  HANDLE later = User();  // opened after the jobs were started
  Answer keep;
  std::vector<JOB_INFO_1W> jobs = Enum(later, 0, 100, &keep);
  EXPECT_EQ(Ids(jobs), (std::vector<DWORD>{ja, jb, jc}));
  for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(jobs[i].Position, i + 1);
  EXPECT_EQ(keep.Str(jobs[1].pDocument), u"B");
  EXPECT_EQ(Ids(Enum(later, 1, 1)), (std::vector<DWORD>{jb}));
  EXPECT_EQ(Ids(Enum(later, 2, 0xFFFFFFFF)), (std::vector<DWORD>{jc}));
  EXPECT_TRUE(Enum(later, 3, 5).empty());
  EXPECT_EQ(Ids(Enum(other)), (std::vector<DWORD>{jo}));
  DWORD needed = 0, returned = 7;
  EXPECT_TRUE(EnumJobsW(later, 5, 5, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  Answer twos = Fetch([&](BYTE* buf, DWORD cb, DWORD* n) { return EnumJobsW(later, 0, 3, 2, buf, cb, n, &returned); });
  ASSERT_TRUE(twos.data);
  EXPECT_EQ(returned, 3u);
  for (DWORD i = 0; i < 3; ++i) {
    const JOB_INFO_2W& j = twos.Record<JOB_INFO_2W>(i);
    EXPECT_EQ(twos.Offset(j.pDevMode) % 8, 0u);
    EXPECT_TRUE(twos.Holds(j.pDevMode, devMode_.size()));
  }

  // A job of another printer is not found through this one.
  EXPECT_FALSE(GetJobW(later, jo, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetJobW(later, jo, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Moving the last job to the front.
  JOB_INFO_1W move{};
  move.Position = 1;
  move.pDocument = W(u"C");
  ASSERT_TRUE(SetJobW(later, jc, 1, reinterpret_cast<LPBYTE>(&move), 0)) << GetLastError();
  EXPECT_EQ(Ids(Enum(later)), (std::vector<DWORD>{jc, ja, jb}));

  ASSERT_TRUE(EndDocPrinter(a));
  EXPECT_EQ(Ids(Enum(later)), (std::vector<DWORD>{jc, jb})) << "a printed job leaves the queue";
  ASSERT_TRUE(AbortPrinter(b));
  // A handle closed with its document open ends the document.
  Close(c);
  EXPECT_TRUE(Enum(later).empty());
  EXPECT_EQ(Ids(Enum(other)), (std::vector<DWORD>{jo}));
  ASSERT_TRUE(EndDocPrinter(other));
}

TEST_F(Jobs, APrinterThatKeepsPrintedJobsShowsThemAsPrinted) {
  Reconfigure(kPortFile, PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
  HANDLE h = User();
  DWORD id = Start(h);
  Send(h, "kept");
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<JOB_INFO_1W> jobs = Enum(h);
  ASSERT_EQ(Ids(jobs), (std::vector<DWORD>{id}));
  EXPECT_EQ(jobs[0].Status, static_cast<DWORD>(JOB_STATUS_PRINTED));
  // It cannot be restarted (nothing of it is kept to send again), only deleted.
  EXPECT_FALSE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_TRUE(Enum(h).empty());
  EXPECT_EQ(Output(), "kept") << "deleting a printed job leaves what was printed";
}

TEST_F(Jobs, CommandsPauseResumeRestartAndDelete) {
  HANDLE writer = User(), watcher = User();
  DWORD id = Start(writer);
  ASSERT_NE(id, 0u);
  Send(writer, "half a page");
  auto status = [&] {
    Answer a = FetchJob(watcher, id, 1);
    return a.data ? a.Record<JOB_INFO_1W>().Status : 0xFFFFFFFFu;
  };
  const DWORD printing = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING;
  ASSERT_TRUE(SetJobW(watcher, id, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(status(), printing | JOB_STATUS_PAUSED);
  Send(writer, ", paused");
  ASSERT_TRUE(SetJobW(watcher, id, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ(status(), printing);
  ASSERT_TRUE(SetJobW(watcher, id, 0, nullptr, JOB_CONTROL_RESTART));
  EXPECT_EQ(status(), printing | JOB_STATUS_RESTART);
  EXPECT_EQ(Output(), "half a page, paused");

  // Deleting the job removes its output at once; its writer learns it on the next call.
  ASSERT_TRUE(SetJobW(watcher, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_FALSE(Exists(kPortHost));
  EXPECT_TRUE(status() & JOB_STATUS_DELETING);
  const struct {
    const char* call;
    std::function<BOOL()> run;
  } cancelled[] = {
      {"WritePrinter", [&] { DWORD w = 0; return WritePrinter(writer, W(u"x"), 2, &w); }},
      {"StartPagePrinter", [&] { return StartPagePrinter(writer); }},
      {"EndPagePrinter", [&] { return EndPagePrinter(writer); }},
      {"EndDocPrinter", [&] { return EndDocPrinter(writer); }},
  };
  for (const auto& c : cancelled) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(c.run()) << c.call;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED)) << c.call;
  }
  EXPECT_TRUE(Enum(watcher).empty());
  EXPECT_FALSE(Exists(kPortHost));
  // The handle is free for the next document.
  ASSERT_NE(Start(writer), 0u);
  Send(writer, "again");
  ASSERT_TRUE(EndDocPrinter(writer));
  EXPECT_EQ(Output(), "again");

  // Commands that do not apply, on a live job.
  DWORD live = Start(writer);
  const struct {
    DWORD level;
    DWORD command;
    DWORD error;
  } refused[] = {
      {0, 0, ERROR_INVALID_PARAMETER},
      {0, JOB_CONTROL_SENT_TO_PRINTER, ERROR_NOT_SUPPORTED},
      {0, JOB_CONTROL_LAST_PAGE_EJECTED, ERROR_NOT_SUPPORTED},
      {0, 99, ERROR_INVALID_PARAMETER},
      {1, JOB_CONTROL_PAUSE, ERROR_INVALID_PARAMETER},  // a level without its record
      {3, 0, ERROR_NOT_SUPPORTED},
      {5, 0, ERROR_INVALID_LEVEL},
  };
  for (const auto& r : refused) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetJobW(watcher, live, r.level, nullptr, r.command)) << r.level << "/" << r.command;
    EXPECT_EQ(GetLastError(), r.error) << r.level << "/" << r.command;
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(watcher, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "the deleted job is gone";
  ASSERT_TRUE(AbortPrinter(writer));
}

TEST_F(Jobs, AbortPrinterDeletesTheJobAndItsOutput) {
  HANDLE h = User();
  DWORD id = Start(h);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  Send(h, AllBytes(5000));
  ASSERT_TRUE(Exists(kPortHost));
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(Exists(kPortHost)) << "a partial job is not left behind";
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (auto call : {AbortPrinter, EndDocPrinter, StartPagePrinter, EndPagePrinter}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(call(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  }
  // A handle closed in the middle of a document prints what it sent.
  HANDLE closing = User();
  ASSERT_NE(Start(closing), 0u);
  Send(closing, "sent before closing");
  Close(closing);
  EXPECT_EQ(Output(), "sent before closing");
  EXPECT_TRUE(Enum(h).empty());
  // NUL: takes everything and keeps nothing.
  Reconfigure(u"NUL:");
  ASSERT_NE(Start(h), 0u);
  Send(h, AllBytes(10000));
  EXPECT_TRUE(FlushPrinter(h, W(u"x"), 2, &needed, 0));
  EXPECT_EQ(needed, 2u);
  ASSERT_TRUE(EndDocPrinter(h));
}

// ---- access and handles ----

TEST_F(Jobs, DocumentsNeedTheRightToPrintAndAStartedDocument) {
  HANDLE manager = Open(PRINTER_ACCESS_ADMINISTER, kPrinter, nullptr, CallerRole::kAdministrator);
  EXPECT_EQ(Start(manager), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(manager, W(u"x"), 2, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  HANDLE h = User();
  EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  DOC_INFO_1W info{W(u"Report"), nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_EQ(StartDocPrinterW(h, 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD id = Start(h);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Start(h), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  EXPECT_FALSE(WritePrinter(h, W(u"x"), 2, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  written = 9;
  EXPECT_FALSE(WritePrinter(h, nullptr, 2, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(written, 0u);

  // The administrator may read and control the user's job through a handle that only manages.
  Answer a = FetchJob(manager, id, 1);
  EXPECT_TRUE(a.data);
  EXPECT_TRUE(SetJobW(manager, id, 0, nullptr, JOB_CONTROL_PAUSE));
  // Another user may look at the job but not control it.
  setenv("PRINTHOST_USER", "visitor", 1);
  HANDLE visitor = User();
  Answer v = FetchJob(visitor, id, 1);
  EXPECT_TRUE(v.data);
  EXPECT_FALSE(SetJobW(visitor, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  unsetenv("PRINTHOST_USER");
  EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESUME)) << "the owner may";
  ASSERT_TRUE(EndDocPrinter(h));
}

TEST_F(Jobs, HandlesThatAreNotPrintersFailCleanly) {
  HANDLE closed = User();
  ASSERT_NE(Start(closed), 0u);
  Close(closed);  // ends its document
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  HANDLE file = CreateFileW(u"C:\\out\\probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    HANDLE h;
  } handles[] = {
      {"NULL", nullptr},
      {"invented", reinterpret_cast<HANDLE>(0x1234)},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"closed printer", closed},
      {"file", file},
      {"print server", server},
  };
  for (const auto& b : handles) {
    SCOPED_TRACE(b.what);
    BYTE buf[512];
    DWORD needed = 0, returned = 0, written = 7;
    DOC_INFO_1W info{W(u"Report"), nullptr, nullptr};
    JOB_INFO_1W job{};
    const struct {
      const char* call;
      std::function<BOOL()> run;
    } calls[] = {
        {"StartDocPrinterW", [&] { return static_cast<BOOL>(StartDocPrinterW(b.h, 1, reinterpret_cast<LPBYTE>(&info))); }},
        {"StartPagePrinter", [&] { return StartPagePrinter(b.h); }},
        {"EndPagePrinter", [&] { return EndPagePrinter(b.h); }},
        {"WritePrinter", [&] { return WritePrinter(b.h, buf, 10, &written); }},
        {"FlushPrinter", [&] { return FlushPrinter(b.h, buf, 10, &written, 0); }},
        {"EndDocPrinter", [&] { return EndDocPrinter(b.h); }},
        {"AbortPrinter", [&] { return AbortPrinter(b.h); }},
        {"GetJobW", [&] { return GetJobW(b.h, 1, 1, buf, sizeof buf, &needed); }},
        {"SetJobW", [&] { return SetJobW(b.h, 1, 1, reinterpret_cast<LPBYTE>(&job), 0); }},
        {"EnumJobsW", [&] { return EnumJobsW(b.h, 0, 10, 1, buf, sizeof buf, &needed, &returned); }},
    };
    for (const auto& c : calls) {
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(c.run()) << c.call;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.call;
    }
    EXPECT_EQ(written, 0u) << "WritePrinter answers that it took nothing";
  }
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(ClosePrinter(server));
  EXPECT_EQ(Output(), "") << "the closed printer's job ended empty";
}

// ---- ports ----

TEST_F(Jobs, EnumPortsListsTheMachinesPorts) {
  using platform::spooler::AddPort;
  using platform::spooler::RemovePort;
  ASSERT_EQ(AddPort({u"C:\\out\\listed.prn", platform::spooler::kLocalPortMonitor, u"", u""}),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(AddPort({u"IP_10.0.0.9", u"Internet Port", u"Printer on the net", u""}), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(AddPort({u"USB001", u"USB Monitor", u"", u""}), static_cast<DWORD>(ERROR_SUCCESS));
  const struct {
    PortInstall port;
    DWORD error;
  } refused[] = {
      {{u"file:", platform::spooler::kLocalPortMonitor, u"", u""}, ERROR_ALREADY_EXISTS},
      {{u"ip_10.0.0.9", platform::spooler::kLocalPortMonitor, u"", u""}, ERROR_ALREADY_EXISTS},
      {{u"", platform::spooler::kLocalPortMonitor, u"", u""}, ERROR_INVALID_NAME},
      {{u"LPT1:,LPT2:", platform::spooler::kLocalPortMonitor, u"", u""}, ERROR_INVALID_NAME},
      {{u"BAD\tNAME", platform::spooler::kLocalPortMonitor, u"", u""}, ERROR_INVALID_NAME},
      {{u"a\\b", u"Internet Port", u"", u""}, ERROR_INVALID_NAME},
      {{u"IP_1", u"bad\\monitor", u"", u""}, ERROR_INVALID_NAME},
  };
  for (const auto& r : refused) EXPECT_EQ(AddPort(r.port), r.error) << N(r.port.name);

  // The Local Port monitor's list is where Windows keeps it.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"C:\\out\\listed.prn", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  RegCloseKey(key);

  DWORD returned = 0;
  Answer two = Fetch([&](BYTE* b, DWORD cb, DWORD* n) { return EnumPortsW(nullptr, 2, b, cb, n, &returned); });
  ASSERT_TRUE(two.data);
  struct Listed {
    std::u16string name, monitor, description;
    bool operator==(const Listed&) const = default;
  };
  std::vector<Listed> listed;
  for (DWORD i = 0; i < returned; ++i) {
    const PORT_INFO_2W& p = two.Record<PORT_INFO_2W>(i);
    listed.push_back({two.Str(p.pPortName), two.Str(p.pMonitorName), two.Str(p.pDescription)});
    EXPECT_EQ(p.fPortType, static_cast<DWORD>(PORT_TYPE_WRITE));
  }
  const std::vector<Listed> expected = {
      {u"FILE:", u"Local Port", u"Local Port"},
      {u"NUL:", u"Local Port", u"Local Port"},
      {u"C:\\out\\listed.prn", u"Local Port", u"Local Port"},
      {u"IP_10.0.0.9", u"Internet Port", u"Printer on the net"},
      {u"USB001", u"USB Monitor", u"USB Monitor"},
  };
  EXPECT_EQ(listed.size(), expected.size());
  for (const auto& e : expected)
    EXPECT_NE(std::find(listed.begin(), listed.end(), e), listed.end()) << N(e.name);

  Answer one = Fetch([&](BYTE* b, DWORD cb, DWORD* n) { return EnumPortsW(W(u""), 1, b, cb, n, &returned); });
  ASSERT_TRUE(one.data);
  EXPECT_EQ(returned, expected.size());
  EXPECT_EQ(one.Str(one.Record<PORT_INFO_1W>(0).pName), u"FILE:");

  EXPECT_EQ(RemovePort(u"usb001"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(RemovePort(u"C:\\OUT\\LISTED.PRN"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(RemovePort(u"USB001"), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  EXPECT_EQ(RemovePort(u"FILE:"), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  DWORD needed = 0;
  ASSERT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 1, buf.data(), needed, &needed, &returned));
  EXPECT_EQ(returned, 3u);

  EXPECT_FALSE(EnumPortsW(W(u"\\\\elsewhere"), 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_FALSE(EnumPortsW(nullptr, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, nullptr, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
