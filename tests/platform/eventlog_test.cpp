// The event log: records written through the Windows calls land in the machine's Application log
// and read back field for field; texts cannot break the one-record-per-line format; several
// processes append without mixing their records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "advapi/eventlog.h"
#include "kernel/clock.h"
#include "support/test_machine.h"
#include "windows.h"

using platform::EventRecord;
using platform::ReadEventLog;
using testing_support::TestMachine;

namespace {

constexpr const char* kLogFile = "Windows/System32/winevt/Logs/Application.log";

// A fixed clock for the test's life.
class FixedClock {
 public:
  explicit FixedClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    EXPECT_TRUE(platform::SetFixedClock(t));
  }
  ~FixedClock() { platform::ClearFixedClock(); }
};

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

BOOL Report(HANDLE h, WORD type, WORD category, DWORD id, std::vector<std::u16string> strings,
            std::vector<BYTE> data = {}) {
  std::vector<LPCWSTR> pointers;
  for (auto& s : strings) pointers.push_back(s.c_str());
  return ReportEventW(h, type, category, id, nullptr, static_cast<WORD>(pointers.size()),
                      static_cast<DWORD>(data.size()), pointers.empty() ? nullptr : pointers.data(),
                      data.empty() ? nullptr : data.data());
}

}  // namespace

TEST(EventLog, WritesTheRecordTheExceptionGuardReports) {
  TestMachine machine;
  FixedClock clock(2024, 5, 6, 7, 8, 9);
  HANDLE source = RegisterEventSourceW(nullptr, u"KELV_UM");
  ASSERT_NE(source, nullptr);
  std::u16string text = u"CODE 0xC0000005 / DLL C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV_UM.DLL / "
                        u"BASEADDR 0x00007FF812340000 / EXCEPTIONADDR 0x00007FF812345678 /ID 114";
  ASSERT_TRUE(Report(source, EVENTLOG_ERROR_TYPE, 24, 0xC0000005, {text}));
  ASSERT_TRUE(DeregisterEventSource(source));

  // The file, byte for byte.
  std::string expected = "EV1\t2024-05-06T07:08:09Z\t" + std::to_string(getpid()) +
                         "\tKELV_UM\t1\t24\t0xC0000005\t1\t"
                         "CODE 0xC0000005 / DLL C:\\\\Windows\\\\System32\\\\spool\\\\drivers\\\\x64\\\\3\\\\KELV_UM.DLL / "
                         "BASEADDR 0x00007FF812340000 / EXCEPTIONADDR 0x00007FF812345678 /ID 114\t\n";
  EXPECT_EQ(TestMachine::ReadFile(machine.host(kLogFile)), expected);

  std::vector<EventRecord> records = ReadEventLog();
  ASSERT_EQ(records.size(), 1u);
  const EventRecord& r = records[0];
  EXPECT_EQ(r.source, u"KELV_UM");
  EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(r.category, 24);
  EXPECT_EQ(r.eventId, 0xC0000005u);
  EXPECT_EQ(r.processId, static_cast<DWORD>(getpid()));
  EXPECT_EQ(r.timeGenerated, 1714979289);  // 2024-05-06T07:08:09Z
  ASSERT_EQ(r.strings.size(), 1u);
  EXPECT_EQ(r.strings[0], text);
  EXPECT_TRUE(r.data.empty());
}

TEST(EventLog, TextsAndDataRoundTripAndStayOneRecordPerLine) {
  TestMachine machine;
  HANDLE source = RegisterEventSourceW(u"", u"Source\twith tab");
  ASSERT_NE(source, nullptr);
  std::vector<std::u16string> strings = {
    u"line one\r\nEV1\t2024-01-01T00:00:00Z\t1\tforged\t1\t1\t0x00000001\t0\t\nline three",
    u"back\\slash \\n not an escape",
    u"",
    u"controls \x01\x1F\x7F and \u00E9\u65E5\U0001F600",
    u"unpaired \xD800 and \xDC00 surrogates",
  };
  std::vector<BYTE> data = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x0A, 0x0D};
  ASSERT_TRUE(Report(source, EVENTLOG_WARNING_TYPE, 1002, 7, strings, data));
  ASSERT_TRUE(Report(source, EVENTLOG_INFORMATION_TYPE, 0, 0xFFFFFFFF, {}));
  LPCSTR ansi[] = {"caf\xE9"};  // ANSI code page 1252
  ASSERT_TRUE(ReportEventA(source, EVENTLOG_SUCCESS, 3, 4, nullptr, 1, 0, ansi, nullptr));
  ASSERT_TRUE(DeregisterEventSource(source));

  EXPECT_EQ(CountLines(TestMachine::ReadFile(machine.host(kLogFile))), 3u);
  std::vector<EventRecord> records = ReadEventLog();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].source, u"Source\twith tab");
  EXPECT_EQ(records[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].category, 1002);
  EXPECT_EQ(records[0].strings, strings);
  EXPECT_EQ(records[0].data, data);
  EXPECT_EQ(records[1].eventId, 0xFFFFFFFFu);
  EXPECT_TRUE(records[1].strings.empty());
  ASSERT_EQ(records[2].strings.size(), 1u);
  EXPECT_EQ(records[2].strings[0], u"caf\u00E9");
}

TEST(EventLog, RefusesBadArguments) {
  TestMachine machine;
  HANDLE source = RegisterEventSourceW(nullptr, u"KELV_UI");
  ASSERT_NE(source, nullptr);
  LPCWSTR one[] = {u"x"};
  LPCWSTR withNull[] = {u"x", nullptr};
  std::u16string tooLong(31840, u'a');
  LPCWSTR longText[] = {tooLong.c_str()};
  BYTE data[4] = {};
  int bogus = 0;
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
    {"NULL handle", [&] { return ReportEventW(nullptr, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, one, nullptr); },
     ERROR_INVALID_HANDLE},
    {"unknown handle", [&] { return ReportEventW(&bogus, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, one, nullptr); },
     ERROR_INVALID_HANDLE},
    {"unknown type", [&] { return ReportEventW(source, 3, 0, 1, nullptr, 1, 0, one, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"strings missing", [&] { return ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"NULL string", [&] { return ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 2, 0, withNull, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"string too long", [&] { return ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, longText, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"data missing", [&] { return ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 4, nullptr, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"data size beyond the bound",
     [&] { return ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0x7FFFFFFF, nullptr, data); },
     ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_TRUE(ReadEventLog().empty());  // nothing was written

  EXPECT_EQ(RegisterEventSourceW(u"\\\\server", u"KELV_UI"), nullptr);
  EXPECT_EQ(RegisterEventSourceW(nullptr, nullptr), nullptr);
  EXPECT_EQ(RegisterEventSourceW(nullptr, u""), nullptr);
  EXPECT_TRUE(DeregisterEventSource(source));
  SetLastError(0);
  EXPECT_FALSE(DeregisterEventSource(source));  // already closed
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(EventLog, AFailedWriteIsReportedAsFailure) {
  TestMachine machine;
  // A folder where the log file should be: the record cannot be written.
  std::filesystem::create_directories(machine.host(kLogFile));
  HANDLE source = RegisterEventSourceW(nullptr, u"KELV_UM");
  ASSERT_NE(source, nullptr);
  SetLastError(0);
  EXPECT_FALSE(Report(source, EVENTLOG_ERROR_TYPE, 1, 2, {u"x"}));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DeregisterEventSource(source);
}

TEST(EventLog, ReaderSkipsWhatIsNotARecord) {
  TestMachine machine;
  HANDLE source = RegisterEventSourceW(nullptr, u"KELV_UM");
  ASSERT_TRUE(Report(source, EVENTLOG_ERROR_TYPE, 1, 2, {u"first"}));
  {
    // Garbage between records, and a record cut short at the end of the file.
    std::string log = TestMachine::ReadFile(machine.host(kLogFile));
    log += "not a record\n";
    log += "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t0\t\n";  // whole, counts
    log += "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t1\t";     // no LF: cut short
    ASSERT_TRUE(TestMachine::WriteFile(machine.host(kLogFile), log));
  }
  std::vector<EventRecord> records = ReadEventLog();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].strings, std::vector<std::u16string>{u"first"});
  EXPECT_EQ(records[1].source, u"X");
  DeregisterEventSource(source);

  const char* bad[] = {
    "EV2\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t0\t",       // unknown format
    "EV1\t2024-05-06 07:08:09\t1\tX\t1\t1\t0x00000001\t0\t",        // time
    "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x1\t0\t",              // event ID not eight digits
    "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t2\ta\t",    // fewer strings than counted
    "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t0\tabc",    // odd hex
    "EV1\t2024-05-06T07:08:09Z\t1\tX\t1\t1\t0x00000001\t0\tzz",     // not hex
    "EV1\t2024-05-06T07:08:09Z\t1\tX\\q\t1\t1\t0x00000001\t0\t",    // unknown escape
    "EV1\t2024-05-06T07:08:09Z\t1\tX\\\t1\t1\t0x00000001\t0\t",     // escape cut short
    "EV1\t2024-05-06T07:08:09Z\t1\tX\r\t1\t1\t0x00000001\t0\t",     // raw control character
    "EV1\t2024-05-06T07:08:09Z\t1\tX\t70000\t1\t0x00000001\t0\t",   // type beyond a WORD
  };
  for (const char* line : bad) {
    EventRecord r;
    EXPECT_FALSE(platform::ParseEventLine(line, &r)) << line;
  }
}

TEST(EventLog, TwoProcessesAppendWithoutMixingRecords) {
  TestMachine machine;
  constexpr int kRecords = 200;
  // Long strings, so that an unlocked append would show as torn lines.
  std::u16string parentText(6000, u'p'), childText(6000, u'c');
  pid_t child = fork();
  ASSERT_NE(child, -1);
  auto writeAll = [&](const std::u16string& text) {
    HANDLE source = RegisterEventSourceW(nullptr, u"KELV_UM");
    bool ok = source != nullptr;
    for (int i = 0; i < kRecords && ok; ++i) ok = Report(source, EVENTLOG_ERROR_TYPE, 1, static_cast<DWORD>(i), {text});
    if (source) DeregisterEventSource(source);
    return ok;
  };
  if (child == 0) _exit(writeAll(childText) ? 0 : 1);
  EXPECT_TRUE(writeAll(parentText));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<EventRecord> records = ReadEventLog();
  ASSERT_EQ(records.size(), 2u * kRecords);
  EXPECT_EQ(CountLines(TestMachine::ReadFile(machine.host(kLogFile))), 2u * kRecords);
  int fromParent = 0, fromChild = 0;
  DWORD nextParent = 0, nextChild = 0;
  for (const EventRecord& r : records) {
    ASSERT_EQ(r.strings.size(), 1u);
    if (r.processId == static_cast<DWORD>(getpid())) {
      EXPECT_EQ(r.strings[0], parentText);
      EXPECT_EQ(r.eventId, nextParent++);  // each process's records in its own order
      ++fromParent;
    } else {
      EXPECT_EQ(r.processId, static_cast<DWORD>(child));
      EXPECT_EQ(r.strings[0], childText);
      EXPECT_EQ(r.eventId, nextChild++);
      ++fromChild;
    }
  }
  EXPECT_EQ(fromParent, kRecords);
  EXPECT_EQ(fromChild, kRecords);
}
