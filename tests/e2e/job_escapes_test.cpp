// Job data handed to the installed driver in-process, as an application's printing does it:
// CreateDCW with the job's device mode, StartDocW, the job-data escapes of the first page
// (ExtEscape, as the document events send them), StartPage / EndPage, EndDoc. The job's bytes,
// read back with the stream tokenizer, show each block in its place in the PJL header and the
// trailer; texts placed in quoted PJL values cannot end their line or add one.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

using e2e_test::kColourPrinter;
using e2e_test::kDriverFolder;
constexpr char16_t kJobFile[] = u"C:\\job.prn";

// Job-data escapes of the driver.
constexpr int kSetCopyCount = 17;
constexpr int kOsVersion = 10200;
constexpr int kJobName = 11000;
constexpr int kDocumentTitle = 11024;
constexpr int kPortName = 11030;
constexpr int kSubmissionTime = 11039;
constexpr int kNetworkAddress = 11040;
constexpr int kMacAddress = 11041;
constexpr int kJobInfoBlock = 11050;
constexpr int kFillData = 11051;
constexpr int kJobAccessBlock = 11054;

struct Escape {
  int number;
  std::string data;
};

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

std::string OsVersionBlock(DWORD major, DWORD minor, DWORD build, const char* servicePack) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  std::strncpy(v.szCSDVersion, servicePack, sizeof v.szCSDVersion - 1);
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// What a quoted PJL value makes of a text: '"' and every byte below 0x20 become blanks.
std::string Cleaned(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') c = ' ';
  return text;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// The first header line that starts with `head`, or "".
std::string LineStarting(const Lines& lines, const std::string& head) {
  for (const std::string& l : lines)
    if (StartsWith(l, head)) return l;
  return "";
}

size_t IndexStarting(const Lines& lines, const std::string& head) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (StartsWith(lines[i], head)) return i;
  return std::string::npos;
}

class JobEscapesTest : public InstalledPrinthostTest {
 protected:
  // These jobs test the renderer alone: the job data and device modes are the test's own.
  e2e_test::RendererOnly rendererOnly_;
 protected:
  DriverDevmode JobDevmode(const std::function<void(DriverDevmode&)>& change = nullptr) {
    return e2e_test::InstalledJobDevmode(change);
  }

  // One job of `pages` blank pages: the escapes go between StartDocW and the first StartPage.
  // Each escape must be accepted (1). Returns the job's bytes.
  std::string Print(const DriverDevmode& devmode, const std::u16string& title, const std::vector<Escape>& escapes,
                    int pages = 1) {
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return "";
    DOCINFOW info{sizeof info, title.c_str(), kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (const Escape& e : escapes)
      EXPECT_EQ(ExtEscape(dc, e.number, static_cast<int>(e.data.size()), e.data.data(), 0, nullptr), 1)
          << "escape " << e.number;
    for (int page = 0; page < pages; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return TestMachine::TakeFile(machine_.host("job.prn"));
  }
};

// The title as the document's name and as the document events hand it over (ANSI).
std::vector<Escape> Titled(const std::string& title, std::vector<Escape> more = {}) {
  more.insert(more.begin(), Escape{kDocumentTitle, title});
  return more;
}

std::u16string Wide(const std::string& ansi) { return std::u16string(ansi.begin(), ansi.end()); }

TEST_F(JobEscapesTest, JobDataReachesTheHeaderInItsPlace) {
  const DriverDevmode normal = JobDevmode();

  // The system version, the title and the submission time: the comment line, the job name,
  // and the validation-code block of the title (time, length, title).
  {
    const std::string title = "Quarterly report";
    const auto tokens = TokenizeStream(Print(normal, Wide(title),
                                             Titled(title, {{kOsVersion, OsVersionBlock(6, 1, 7601, "Service Pack 1")},
                                                            {kSubmissionTime, "770000000"}})));
    const Lines header = JobHeaderLines(tokens);
    EXPECT_EQ(header.at(0), "@PJL JOB NAME = \"Quarterly report\"");
    EXPECT_EQ(LineStarting(header, "@PJL COMMENT OS Version"),
              "@PJL COMMENT OS Version   : Windows NT 6.1 Build 7601 Service Pack 1");
    EXPECT_EQ(LineStarting(header, "@PJL ZURRESOURCEWRITE"),
              "@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=29");
    EXPECT_NE(FindToken(tokens, "BYTES:770000000,16,Quarterly report"), std::string::npos);
    EXPECT_EQ(BrokenTokens(tokens), Lines{});
  }

  // The access and job-information blocks go out as received: the access block before the
  // first UEL, the information block right after the job name; the access block also closes
  // the trailer with "@PJL EOJ" and CR LF. The adapter address follows on this model.
  {
    const std::string access = "@PJL ZURACCESS USER=\"u1\"\r\n";
    const std::string jobInfo = "@PJL ZURJOBINFO HOST=\"h1\"\n@PJL ZURJOBINFO USER=\"u1\"\n";
    const std::string bytes = Print(normal, u"blocks",
                                    Titled("blocks", {{kJobAccessBlock, access},
                                                      {kJobInfoBlock, jobInfo},
                                                      {kMacAddress, "0011223344AA"}}));
    EXPECT_EQ(bytes.substr(0, access.size() + 9), access + "\x1b%-12345X");
    const auto tokens = TokenizeStream(bytes);
    const Lines header = JobHeaderLines(tokens);
    ASSERT_GE(header.size(), 5u);
    EXPECT_EQ(Lines(header.begin(), header.begin() + 5),
              (Lines{"@PJL JOB NAME = \"blocks\"", "@PJL ZURJOBINFO HOST=\"h1\"", "@PJL ZURJOBINFO USER=\"u1\"",
                     "@PJL ZURAUXJOBINFO DATA=\"NetAddress=0011223344AA\"", "@PJL RDYMSG DISPLAY = \"\""}));
    const Lines trailer = JobTrailerLines(tokens);
    ASSERT_GE(trailer.size(), 2u);
    EXPECT_EQ(trailer[trailer.size() - 2], "@PJL EOJ NAME = \"End \"");
    EXPECT_EQ(trailer.back(), "@PJL EOJ");
    const size_t eoj = FindToken(tokens, "PJL:@PJL EOJ\\x0d");
    ASSERT_NE(eoj, std::string::npos);
    EXPECT_EQ(eoj + 2, tokens.size());
    EXPECT_EQ(tokens.back().kind, TokenKind::kUel);
  }
  // Without an access block the trailer ends with the EOJ NAME line.
  {
    const Lines trailer = JobTrailerLines(TokenizeStream(Print(normal, u"plain", Titled("plain"))));
    ASSERT_FALSE(trailer.empty());
    EXPECT_EQ(trailer.back(), "@PJL EOJ NAME = \"End \"");
  }

  // A stored job is named by its job name, not the title.
  {
    const DriverDevmode secure = JobDevmode([](DriverDevmode& d) {
      d.Private.JobType = 2;
      d.Private.JobPin = 42;
    });
    const Lines header =
        JobHeaderLines(TokenizeStream(Print(secure, u"the title", Titled("the title", {{kJobName, "Payroll"}}))));
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header[0], "@PJL ZURSECURE PASSWORD=0042 PERMANENT=ONCE");
    EXPECT_EQ(header[1], "@PJL JOB NAME = \"Payroll\"");
  }

  // The copy count of SETCOPYCOUNT: uncollated copies of the printer, in PJL and in PCL; more
  // than 99 are 99.
  for (const DWORD asked : {4u, 250u}) {
    const DWORD copies = asked > 99 ? 99 : asked;
    const auto tokens = TokenizeStream(Print(normal, u"copies", Titled("copies", {{kSetCopyCount, Dword(asked)}})));
    const Lines header = JobHeaderLines(tokens);
    const size_t qty = IndexStarting(header, "@PJL SET QTY=");
    ASSERT_NE(qty, std::string::npos);
    EXPECT_EQ(header[qty], "@PJL SET QTY=1");
    EXPECT_EQ(header.at(qty + 1), "@PJL SET COPIES=" + std::to_string(copies));
    EXPECT_NE(FindToken(tokens, "ESC&l" + std::to_string(copies) + "X"), std::string::npos);
  }

  // Validation codes: fill data received replaces the title's block; a job to the file port
  // (with an address received) has none; the file port alone does not count as a file.
  {
    const Lines header =
        JobHeaderLines(TokenizeStream(Print(normal, u"fill", Titled("fill", {{kFillData, "FILL,DATA"}}))));
    EXPECT_EQ(LineStarting(header, "@PJL ZURRESOURCEWRITE"),
              "@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEFILLDATA\" SIZE=9");
  }
  {
    const Lines header = JobHeaderLines(TokenizeStream(
        Print(normal, u"to file", Titled("to file", {{kPortName, "FILE:"}, {kNetworkAddress, "10.0.0.7"}}))));
    EXPECT_EQ(LineStarting(header, "@PJL SET ZURVALLIGHT"), "");
    EXPECT_EQ(LineStarting(header, "@PJL ZURRESOURCEWRITE"), "");
  }
  {
    const Lines header =
        JobHeaderLines(TokenizeStream(Print(normal, u"port only", Titled("port only", {{kPortName, "file:"}}))));
    EXPECT_EQ(LineStarting(header, "@PJL SET ZURVALLIGHT"), "@PJL SET ZURVALLIGHT=OFF");
  }
}

// Texts that end up inside quoted PJL values (the title of a normal job, the name of a stored
// job, the adapter address) with '"', CR, LF, ESC and other control bytes: the header has
// exactly the lines of the same job with the cleaned texts, nothing in the stream is misread,
// and a text longer than a PJL line is cut inside its quotes.
TEST_F(JobEscapesTest, HostileTextsStayInsideTheirQuotedValues) {
  const std::string hostile = std::string("q\"\r\n@PJL SET COPIES=9\n\x1b%-12345X\x1b" "E\x01\t\x1f" "end");
  const DriverDevmode normal = JobDevmode();
  const DriverDevmode secure = JobDevmode([](DriverDevmode& d) {
    d.Private.JobType = 2;
    d.Private.JobPin = 1234;
  });
  struct Case {
    const char* what;
    const DriverDevmode* devmode;
    std::function<std::vector<Escape>(const std::string&)> escapes;  // of the text in question
    std::string title;                                                // the document's name
  };
  const Case cases[] = {
      {"title", &normal, [](const std::string& t) { return Titled(t); }, ""},
      {"stored job name", &secure, [](const std::string& t) { return Titled("x", {{kJobName, t}}); }, "x"},
      {"adapter address", &normal, [](const std::string& t) { return Titled("x", {{kMacAddress, t}}); }, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = c.title.empty() ? hostile : c.title;
    const auto attacked = TokenizeStream(Print(*c.devmode, Wide(title), c.escapes(hostile)));
    const std::string cleanTitle = c.title.empty() ? Cleaned(hostile) : c.title;
    const auto plain = TokenizeStream(Print(*c.devmode, Wide(cleanTitle), c.escapes(Cleaned(hostile))));

    EXPECT_EQ(BrokenTokens(attacked), Lines{});
    const Lines header = JobHeaderLines(attacked);
    EXPECT_EQ(header, JobHeaderLines(plain));
    const std::string quoted = Cleaned(hostile) + "\"";  // the value, up to its closing quote
    EXPECT_EQ(std::count_if(header.begin(), header.end(),
                            [&](const std::string& l) { return l.find(quoted) != std::string::npos; }),
              1);
    // The stream has only the job's own UELs and PJL lines.
    EXPECT_EQ(TokensOfKind(attacked, TokenKind::kUel).size(), TokensOfKind(plain, TokenKind::kUel).size());
    EXPECT_EQ(PjlLines(attacked).size(), PjlLines(plain).size());
  }

  // A title longer than a PJL line: the line keeps its closing quote and its LF within the
  // line buffer, and no byte of the title starts a line of its own.
  const std::string longTitle = std::string(600, 'T') + "\n@PJL SET COPIES=9";
  const auto tokens = TokenizeStream(Print(normal, u"long", Titled(longTitle)));
  EXPECT_EQ(BrokenTokens(tokens), Lines{});
  const Lines header = JobHeaderLines(tokens);
  ASSERT_FALSE(header.empty());
  const std::string& name = header[0];
  EXPECT_TRUE(StartsWith(name, "@PJL JOB NAME = \"TTTT")) << name;
  EXPECT_EQ(name.back(), '"');
  EXPECT_LT(name.size() + 1, 257u);  // with its LF, within the 256-byte line
  EXPECT_EQ(LineStarting(header, "@PJL SET COPIES=9"), "");
}

}  // namespace
