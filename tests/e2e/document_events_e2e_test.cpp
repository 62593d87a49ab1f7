// Whole jobs through the installed driver with its document events, in-process as an application
// prints: the events GDI sends in order, the job-data blocks the events hand the renderer for each
// device mode (number, size, bytes), and hostile titles and application job names that reach the
// PJL header only inside their quoted values.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi/document_events.h"
#include "installed_devmode.h"
#include "model/devmode.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;
using e2e_test::kColourPrinter;
constexpr char16_t kJobFile[] = u"C:\\job.prn";

class DocumentEventsJob : public InstalledPrinthostTest {
 protected:
  struct Job {
    std::string bytes;
    std::vector<platform::gdi::RecordedDocumentEvent> events;
    std::vector<platform::gdi::RecordedEscape> escapes;
  };

  // A job of `pages` blank pages; `beforePage` runs before each StartPage (page number from 1),
  // with the DC. ResetDCW with the same device mode between the pages when `reset`.
  Job Print(const DriverDevmode& devmode, const std::u16string& title, int pages,
            const std::function<void(HDC, int)>& beforePage = nullptr, bool reset = false) {
    platform::gdi::StartDriverCallRecording();
    Job job;
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (dc) {
      DOCINFOW info{sizeof info, title.c_str(), kJobFile, nullptr, 0};
      EXPECT_GT(StartDocW(dc, &info), 0);
      for (int page = 1; page <= pages; ++page) {
        if (page > 1 && reset) { EXPECT_EQ(ResetDCW(dc, &devmode.Public), dc); }
        if (beforePage) beforePage(dc, page);
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
      }
      EXPECT_GT(EndDoc(dc), 0);
      DeleteDC(dc);
    }
    platform::gdi::StopDriverCallRecording();
    job.events = platform::gdi::RecordedDocumentEvents();
    job.escapes = platform::gdi::RecordedEscapes();
    job.bytes = TestMachine::TakeFile(machine_.host("job.prn"));
    return job;
  }
};

// Every event of a job, in the order Windows sends them, each answered 1; a ResetDC between the
// pages has its pair; every escape the events send is itself seen as an ESCAPE event first.
TEST_F(DocumentEventsJob, EventsArriveInWindowsOrder) {
  const Job job = Print(e2e_test::InstalledJobDevmode(), u"sequence", 2, nullptr, true);
  std::vector<int> order;
  size_t escapeEvents = 0;
  for (const auto& e : job.events) {
    EXPECT_EQ(e.answer, 1) << "event " << e.event;
    if (e.event == DOCUMENTEVENT_ESCAPE) {
      ++escapeEvents;
      continue;
    }
    order.push_back(e.event);
  }
  const std::vector<int> expected = {
      DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOCPRE,
      DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_RESETDCPRE,
      DOCUMENTEVENT_RESETDCPOST, DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOCPRE,
      DOCUMENTEVENT_ENDDOCPOST, DOCUMENTEVENT_DELETEDC,
  };
  EXPECT_EQ(order, expected);
  // CREATEDCPRE comes before the DC exists, CREATEDCPOST names it.
  ASSERT_GE(job.events.size(), 2u);
  EXPECT_FALSE(job.events[0].withDc);
  EXPECT_TRUE(job.events[1].withDc);
  EXPECT_EQ(escapeEvents, job.escapes.size());
  EXPECT_FALSE(job.bytes.empty());
}

struct Block {
  int number;
  int size;
  std::string bytes;  // compared when not marked by kAnyBytes
};
const std::string kAnyBytes = "\x01<any>";

// The job-data blocks of one document, as a table per device mode: the paper unit at STARTDOCPOST,
// the first page's blocks in their order, the watermark query of each ENDPAGE. The second page
// sends nothing but its own watermark query.
TEST_F(DocumentEventsJob, JobDataBlocksPerDeviceMode) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  const std::string versionBytes(reinterpret_cast<const char*>(&version), sizeof version);

  struct Case {
    const char* what;
    std::function<void(DriverDevmode&)> change;
    std::string jobName;  // the 11000 block
  };
  const Case cases[] = {
      {"normal job", nullptr, ""},
      {"secure job", [](DriverDevmode& d) {
         d.Private.JobType = 2;
         d.Private.JobPin = 42;
         std::memcpy(d.Private.JobName, u"Payroll", 14);
         d.Private.JobTypeOption &= ~kJobAskEveryJob;
       }, "Payroll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode(c.change);
    const Job job = Print(devmode, u"report", 2);
    std::vector<Block> expected = {
        {11100, 0, ""},  // millimetre paper: the unit rides in the byte count
        {10200, 148, versionBytes},
        {11056, -1, kAnyBytes},  // the driver version, with its terminator
        {11023, 0, ""},
        {11038, 0, ""},
        {11000, static_cast<int>(c.jobName.size()), c.jobName},
        {11023, 0, ""},
        {11024, 6, "report"},
        {11030, 5, "FILE:"},
        {11039, -1, kAnyBytes},  // seconds since 2000
        {11040, 9, "127.0.0.1"},  // "FILE:" counts as a network port: the computer's address
        {11041, 12, "000000000000"},
        {11051, 0, ""},
    };
    if (devmode.Private.UsePrinterFont == 1) expected.push_back({10100, -1, kAnyBytes});
    expected.push_back({11045, 0, ""});
    expected.push_back({11045, 0, ""});
    ASSERT_EQ(job.escapes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const auto& got = job.escapes[i];
      SCOPED_TRACE("block " + std::to_string(i) + ": " + std::to_string(got.escape));
      EXPECT_EQ(got.escape, expected[i].number);
      if (expected[i].size >= 0) { EXPECT_EQ(got.inputSize, expected[i].size); }
      if (expected[i].bytes != kAnyBytes) { EXPECT_EQ(got.input, expected[i].bytes); }
    }
    // The driver version ends with its terminator and holds no other zero byte.
    const std::string& driverVersion = job.escapes[2].input;
    ASSERT_FALSE(driverVersion.empty());
    EXPECT_EQ(driverVersion.back(), '\0');
    EXPECT_EQ(std::count(driverVersion.begin(), driverVersion.end(), '\0'), 1);
    // The submission time is decimal seconds of this century.
    const std::string& seconds = job.escapes[9].input;
    EXPECT_FALSE(seconds.empty());
    EXPECT_TRUE(std::all_of(seconds.begin(), seconds.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    if (devmode.Private.UsePrinterFont == 1) { EXPECT_EQ(job.escapes[13].inputSize % 68, 0); }
  }
}

// The network and adapter addresses of the job header come from the machine: its host's address
// (for the port "FILE:", which is no COM, LPT or USB port) and the last adapter NetBIOS lists.
TEST_F(DocumentEventsJob, AddressesOfTheMachine) {
  struct Case {
    const char* ip;
    const char* mac;
    std::string network, adapter;
  };
  const Case cases[] = {
      {nullptr, nullptr, "127.0.0.1", "000000000000"},
      {"10.1.2.30", "0A:1B:2C:3D:4E:5F", "10.1.2.30", "0a1b2c3d4e5f"},
      {"300.1.2.3", "0a1b2c", "127.0.0.1", "000000000000"},  // not an address: the machine's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network + " " + c.adapter);
    ScopedEnv ip("PRINTHOST_IPADDRESS", c.ip);
    ScopedEnv mac("PRINTHOST_MACADDRESS", c.mac);
    const Job job = Print(e2e_test::InstalledJobDevmode(), u"addresses", 1);
    std::string network, adapter;
    for (const auto& e : job.escapes) {
      if (e.escape == 11040) network = e.input;
      if (e.escape == 11041) adapter = e.input;
    }
    EXPECT_EQ(network, c.network);
    EXPECT_EQ(adapter, c.adapter);
  }
}

// Titles and application job names with quotes, CR, LF, ESC and UELs: the header has the lines of
// the same job with plain texts, the texts stay inside their quoted values, and no line or UEL of
// theirs reaches the stream.
TEST_F(DocumentEventsJob, HostileTitlesAndJobNamesCannotInjectPjl) {
  const DriverDevmode normal = e2e_test::InstalledJobDevmode();
  const DriverDevmode secure = e2e_test::InstalledJobDevmode([](DriverDevmode& d) {
    d.Private.JobType = 2;
    d.Private.JobPin = 7;
    std::memcpy(d.Private.JobName, u"Plain", 10);
    d.Private.JobTypeOption &= ~kJobAskEveryJob;
  });

  // The title ends at its first control byte; its quote becomes a blank.
  const std::u16string hostileTitle = u"q\"t\r\n@PJL SET COPIES=9\n\x1b%-12345X";
  const auto attacked = TokenizeStream(Print(normal, hostileTitle, 1).bytes);
  const auto plain = TokenizeStream(Print(normal, u"q t", 1).bytes);
  EXPECT_EQ(BrokenTokens(attacked), Lines{});
  EXPECT_EQ(JobHeaderLines(attacked), JobHeaderLines(plain));
  EXPECT_EQ(JobHeaderLines(attacked).at(0), "@PJL JOB NAME = \"q t\"");
  EXPECT_EQ(TokensOfKind(attacked, TokenKind::kUel).size(), TokensOfKind(plain, TokenKind::kUel).size());

  // An application's job name (escape 11202) of a stored job: 19 characters kept, every control
  // byte and quote a blank inside the quoted value.
  const std::u16string hostileName = u"x\"\x1b%-12345X\r\n@PJL EOJ";
  auto sendName = [](const std::u16string& name) {
    return [name](HDC dc, int page) {
      if (page == 1) {
        EXPECT_EQ(ExtEscape(dc, 11202, static_cast<int>(name.size() * 2), reinterpret_cast<LPCSTR>(name.data()), 0,
                            nullptr),
                  1);
      }
    };
  };
  const auto named = TokenizeStream(Print(secure, u"doc", 1, sendName(hostileName)).bytes);
  const auto plainNamed = TokenizeStream(Print(secure, u"doc", 1, sendName(u"x  %-12345X  @PJL E")).bytes);
  EXPECT_EQ(BrokenTokens(named), Lines{});
  const Lines header = JobHeaderLines(named);
  EXPECT_EQ(header, JobHeaderLines(plainNamed));
  ASSERT_GE(header.size(), 2u);
  EXPECT_EQ(header[1], "@PJL JOB NAME = \"x  %-12345X  @PJL E\"");
  EXPECT_EQ(std::count_if(header.begin(), header.end(), [](const std::string& l) { return l.rfind("@PJL EOJ", 0) == 0; }),
            0);
  EXPECT_EQ(TokensOfKind(named, TokenKind::kUel).size(), TokensOfKind(plainNamed, TokenKind::kUel).size());
  EXPECT_EQ(PjlLines(named).size(), PjlLines(plainNamed).size());
}

}  // namespace
