// Whole jobs through the installed driver with the printer maker's job add-ons in the driver
// folder (the stand-ins of addons/): the job parameters the events add to the spooler job, the
// job-information and access-control blocks in the PJL header, the authentication tags of each
// kind of credential (a password never in them, credentials too long refused), hostile
// application names that stay inside their quoted PJL value, and the protect stamp drawn on
// every page of a raster job where its box says.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "events/protect_stamp.h"
#include "gdi/document_events.h"
#include "installed_devmode.h"
#include "model/devmode.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/hpgl_decoder.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Lines = std::vector<std::string>;
using e2e_test::kColourPrinter;
constexpr char16_t kJobFile[] = u"C:\\job.prn";
constexpr char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3";

// The account file of the authentication stand-in: alice's password is "correct horse", bob of
// CORP has "battery staple" (PBKDF2-SHA256, 1000 rounds, the salt 00112233...eeff).
const char kAccounts[] =
    "[Accounts]\r\n"
    "alice=pbkdf2-sha256:1000:00112233445566778899aabbccddeeff:"
    "4c5805526868c915a4cba43d75ec6b0a07152bb7b9ca30501c96ea0f91886829\r\n"
    "CORP\\bob=pbkdf2-sha256:1000:00112233445566778899aabbccddeeff:"
    "f3ce37247de5a566e659cc4e291061ff30c619e9d5f1d4c1954b1dc4ae6898df\r\n";

class JobAddOns : public InstalledPrinthostTest {
 protected:
  std::string Driver(const std::string& name) const { return machine_.host(kDriverFolder) + "/" + name; }

  // The add-ons named, copied from the build into the driver folder.
  void Install(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string built = BinaryDir() + "/addons/" + name;
      ASSERT_TRUE(fs::exists(built)) << built;
      fs::copy_file(built, Driver(name), fs::copy_options::overwrite_existing);
    }
  }
  void Settings(const std::string& name, const std::string& text) { ASSERT_TRUE(TestMachine::WriteFile(Driver(name), text)); }

  struct Job {
    std::string bytes;
    std::vector<platform::gdi::RecordedEscape> escapes;
    std::u16string parameters;  // of the spooler job, at the first page
  };

  Job Print(const DriverDevmode& devmode, const char16_t* datatype, int pages,
            const std::function<void(HDC)>& afterStartDoc = nullptr) {
    platform::gdi::StartDriverCallRecording();
    Job job;
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (dc) {
      DOCINFOW info{sizeof info, u"report", kJobFile, datatype, 0};
      const int jobId = StartDocW(dc, &info);
      EXPECT_GT(jobId, 0);
      if (afterStartDoc) afterStartDoc(dc);
      HANDLE printer = nullptr;
      if (OpenPrinterW(const_cast<LPWSTR>(kColourPrinter), &printer, nullptr)) {
        DWORD needed = 0;
        GetJobW(printer, jobId, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        if (needed && GetJobW(printer, jobId, 2, block.data(), needed, &needed)) {
          const auto* j = reinterpret_cast<const JOB_INFO_2W*>(block.data());
          if (j->pParameters) job.parameters = j->pParameters;
        }
        ClosePrinter(printer);
      }
      for (int page = 0; page < pages; ++page) {
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
      }
      EXPECT_GT(EndDoc(dc), 0);
      DeleteDC(dc);
    }
    platform::gdi::StopDriverCallRecording();
    job.escapes = platform::gdi::RecordedEscapes();
    job.bytes = TestMachine::TakeFile(machine_.host("job.prn"));
    return job;
  }

  static const platform::gdi::RecordedEscape* Block(const Job& job, int number) {
    for (const auto& e : job.escapes)
      if (e.escape == number) return &e;
    return nullptr;
  }
  static std::vector<int> Numbers(const Job& job) {
    std::vector<int> n;
    for (const auto& e : job.escapes) n.push_back(e.escape);
    return n;
  }
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The name the job-information library gives this program.
std::u16string ProgramName() {
  WCHAR path[MAX_PATH];
  std::u16string name(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  name = name.substr(name.find_last_of(u"\\/") + 1);
  return name.substr(0, name.find_last_of(u'.'));
}

// JOBINFOWMK tells whether the job gets a protect stamp, APPNAME the printing program of an EMF
// job (put in front); a RAW job gets neither, and without the add-ons nothing is added.
TEST_F(JobAddOns, JobParametersOfTheSpoolerJob) {
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
  EXPECT_EQ(Print(devmode, u"NT EMF 1.008", 1).parameters, u"");

  Install({"KVJIWMK.DLL", "KVJOBINF.DLL"});
  EXPECT_EQ(Print(devmode, u"NT EMF 1.008", 1).parameters, u"APPNAME=" + ProgramName() + u";JOBINFOWMK=0;");
  Settings("KVJIWMK.INI", "[Stamp]\r\nText=CONFIDENTIAL\r\n");
  EXPECT_EQ(Print(devmode, u"NT EMF 1.008", 1).parameters, u"APPNAME=" + ProgramName() + u";JOBINFOWMK=1;");
  EXPECT_EQ(Print(devmode, u"RAW", 1).parameters, u"");
}

// The job-information block follows the JOB line; with the user-authentication marker it takes
// its access-control form and its access block stands before the header's own UEL. A RAW job
// keeps the program's name for the library, an EMF job sends it as a parameter only.
TEST_F(JobAddOns, JobInformationInTheHeader) {
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
  Install({"KVJOBINF.DLL"});
  const std::string program = Narrow(ProgramName());
  struct Case {
    const char* what;
    const char16_t* datatype;
    bool marker;
  };
  for (const Case& c : {Case{"RAW job", u"RAW", false}, Case{"EMF job", u"NT EMF 1.008", false},
                        Case{"access control", u"RAW", true}}) {
    SCOPED_TRACE(c.what);
    if (c.marker) Install({"KVUAUTH.DLL"});
    const Job job = Print(devmode, c.datatype, 1);
    const auto tokens = TokenizeStream(job.bytes);
    EXPECT_EQ(BrokenTokens(tokens), Lines{});
    const Lines all = JobHeaderLines(tokens);
    const auto jobLine = std::find(all.begin(), all.end(), "@PJL JOB NAME = \"report\"");
    ASSERT_NE(jobLine, all.end());
    // Before the JOB line only the access block's own lines.
    EXPECT_EQ(jobLine - all.begin(), c.marker ? 3 : 0);
    const Lines header(jobLine, all.end());
    ASSERT_GE(header.size(), 7u);
    EXPECT_EQ(header[1].rfind("@PJL SET JOBATTR=\"@JOBID=", 0), 0u) << header[1];
    EXPECT_EQ(header[2], "@PJL SET JOBATTR=\"@PRNM=KELV Colour 5400 PCL\"");
    EXPECT_EQ(header[5], "@PJL SET JOBATTR=\"@NUP=1\"");
    const bool named = std::u16string(c.datatype) == u"RAW";
    EXPECT_EQ(header[6] == "@PJL SET JOBATTR=\"@APPN=" + program + "\"", named) << header[6];
    const auto* access = Block(job, 11054);
    EXPECT_EQ(access != nullptr, c.marker);
    if (access) {
      // The access block opens the job: it comes before the header's UEL.
      EXPECT_EQ(job.bytes.rfind(access->input, 0), 0u);
      EXPECT_NE(access->input.find("@PJL SET JOBATTR=\"@ACCS=OFF\""), std::string::npos);
    }
  }
}

// The marker alone asks for access control, but without the job-information library there is
// nothing to send it with: neither block goes out.
TEST_F(JobAddOns, MarkerWithoutJobInformationSendsNoBlock) {
  Install({"KVUAUTH.DLL"});
  const Job job = Print(e2e_test::InstalledJobDevmode(), u"RAW", 1);
  EXPECT_EQ(Block(job, 11054), nullptr);
  EXPECT_EQ(Block(job, 11050), nullptr);
  EXPECT_EQ(BrokenTokens(TokenizeStream(job.bytes)), Lines{});
}

// An application's own name (escape 11200, an EMF job) with quotes, CR, LF, ESC and a UEL reaches
// the job-information block only inside its quoted value.
TEST_F(JobAddOns, HostileApplicationNamesStayInTheirValue) {
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
  Install({"KVJOBINF.DLL"});
  auto named = [](const std::u16string& name) {
    return [name](HDC dc) {
      EXPECT_EQ(ExtEscape(dc, 11200, static_cast<int>(name.size() * 2), reinterpret_cast<LPCSTR>(name.data()), 0,
                          nullptr),
                1);
    };
  };
  const auto attacked = TokenizeStream(Print(devmode, u"NT EMF 1.008", 1, named(u"ed\"\r\n@PJL SET COPIES=9\x1b%-12345X")).bytes);
  const auto plain = TokenizeStream(Print(devmode, u"NT EMF 1.008", 1, named(u"ed   @PJL SET COPIES=9 %-12345X")).bytes);
  EXPECT_EQ(BrokenTokens(attacked), Lines{});
  // The two jobs differ only in their job ids.
  auto withoutJobId = [](Lines lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("@PJL SET JOBATTR=\"@JOBID=", 0) == 0; }),
                lines.end());
    return lines;
  };
  EXPECT_EQ(withoutJobId(JobHeaderLines(attacked)), withoutJobId(JobHeaderLines(plain)));
  const Lines header = JobHeaderLines(attacked);
  EXPECT_NE(std::find(header.begin(), header.end(), "@PJL SET JOBATTR=\"@APPN=ed   @PJL SET COPIES=9 %-12345X\""),
            header.end());
  EXPECT_EQ(TokensOfKind(attacked, TokenKind::kUel).size(), TokensOfKind(plain, TokenKind::kUel).size());
  EXPECT_EQ(PjlLines(attacked).size(), PjlLines(plain).size());
}

// The authentication blocks for each kind of credential: a checked user gets a tag that names
// the kind, domain and user (hexadecimal) and holds no password; a wrong password or credentials
// longer than the printer's fields give no tag; the Windows user is sent in every case.
TEST_F(JobAddOns, AuthenticationTagsPerCredential) {
  Install({"KVUAEXT.DLL"});
  Settings("KVUAEXT.INI", kAccounts);
  struct Case {
    const char* what;
    std::u16string user, password;
    std::string tag;  // "" for none
  };
  const Case cases[] = {
      {"plain user", u"alice", u"correct horse", "KVUA1;2;;616c696365;"},
      {"domain user", u"corp\\bob", u"battery staple", "KVUA1;1;434f5250;626f62;"},
      {"wrong password", u"alice", u"wrong", ""},
      {"unknown user", u"mallory", u"correct horse", ""},
      {"guest", u"", u"", "KVUA1;GUEST"},
      {"user name too long", std::u16string(64, u'a'), u"correct horse", ""},
      {"password too long", u"alice", std::u16string(64, u'p'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode([&](DriverDevmode& d) {
      std::memcpy(d.Private.UAUserName, c.user.c_str(), (c.user.size() + 1) * 2);
      std::memcpy(d.Private.UAPassword, c.password.c_str(), (c.password.size() + 1) * 2);
    });
    const Job job = Print(devmode, u"RAW", 1);
    const auto* tag = Block(job, 11052);
    const auto* user = Block(job, 11053);
    ASSERT_NE(user, nullptr);
    WCHAR windowsUser[UNLEN + 1];
    DWORD n = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(windowsUser, &n));
    EXPECT_EQ(user->input, Narrow(windowsUser));
    if (c.tag.empty()) {
      EXPECT_EQ(tag, nullptr);
      continue;
    }
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->input.rfind(c.tag, 0), 0u) << tag->input;
    if (!c.password.empty()) { EXPECT_EQ(tag->input.find(Narrow(c.password)), std::string::npos); }
    // The tag follows the Windows user's block's predecessor: after 11051, before 11053.
    const auto numbers = Numbers(job);
    const auto at = std::find(numbers.begin(), numbers.end(), 11052);
    ASSERT_NE(at, numbers.begin());
    EXPECT_EQ(*(at - 1), 11051);
    EXPECT_EQ(*(at + 1), 11053);
  }
}

// The protect stamp of a job: on every page the outlines of its glyphs are filled through the
// stamp's screen (a pattern fill, merged with the page by AND), and every point of them lies in the
// box the layout computes for its text, at the top left within the model's margins.
TEST_F(JobAddOns, ProtectStampOnEveryPage) {
  Install({"KVJIWMK.DLL"});
  Settings("KVJIWMK.INI",
           "[Stamp]\r\nText=SECRET\r\nFace=DejaVu Sans\r\nSize=48\r\nWeight=700\r\nDensity=50\r\n"
           "Color=0x0000FF\r\nPosition=0\r\n");
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();

  // The page and the text as the printer DC has them.
  POINT size{}, offset{};
  SIZE extent{}, blank{};
  int resolution = 0, printableHeight = 0;
  {
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    ASSERT_NE(dc, nullptr);
    Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size);
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    resolution = GetDeviceCaps(dc, LOGPIXELSY);
    printableHeight = GetDeviceCaps(dc, VERTRES);
    LOGFONTW lf{};
    lf.lfHeight = -(48 * resolution / 72);
    lf.lfEscapement = lf.lfOrientation = 1;
    lf.lfWeight = 700;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof u"DejaVu Sans");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPointW(dc, u"SECRET", 6, &extent);
    GetTextExtentPointW(dc, u" ", 1, &blank);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  ASSERT_GT(size.x, 0);
  ProtectInfoBlock block{};
  block.text = u"SECRET";
  block.position = kStampTopLeft;
  const StampPage page{size.x, size.y, offset.x, offset.y};
  StampLayout layout;
  // The model's watermark offsets, 118/300 inch, make the margins.
  LayoutProtectStamp(&block, extent.cx, extent.cy, blank.cx, resolution, 118, 118, &page, &layout);
  const double boxLeft = layout.drawX - layout.refX, boxTop = layout.drawY - layout.refY;

  const Job job = Print(devmode, u"RAW", 2);
  const auto tokens = TokenizeStream(job.bytes);
  EXPECT_EQ(BrokenTokens(tokens), Lines{});
  const auto paints = PlotHpgl(DecodeHpgl(tokens));
  // The plotter's y axis points up from the printable area's bottom edge.
  auto deviceY = [&](double plotterY) { return printableHeight - plotterY; };
  size_t fills = 0;
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const auto& paint : paints) {
    if (paint.kind != HpglPaint::Kind::kFill) continue;
    ++fills;
    // Through the screen (a user pattern) and by AND with the page (merge control DPa).
    EXPECT_EQ(paint.mergeControl, 160);
    ASSERT_FALSE(paint.fillType.empty());
    EXPECT_EQ(paint.fillType[0], 22);
    for (const auto& figure : paint.figures)
      for (const auto& point : figure.points) {
        left = std::min(left, point.x), right = std::max(right, point.x);
        top = std::min(top, deviceY(point.y)), bottom = std::max(bottom, deviceY(point.y));
      }
  }
  // One fill of the glyphs' outlines for each copy of the stamp: one a page.
  EXPECT_EQ(fills, 2u);

  // The first page's stamp as a picture for people to look at: the page, the box and the fills.
  const char* folder = getenv("KELV_PICTURE_DIR");
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(size.x / 8) + "' height='" +
                    std::to_string(size.y / 8) + "' viewBox='0 0 " + std::to_string(size.x) + " " +
                    std::to_string(size.y) + "'><rect width='100%' height='100%' fill='white' stroke='black'/>" +
                    "<rect x='" + std::to_string(boxLeft + offset.x) + "' y='" + std::to_string(boxTop + offset.y) +
                    "' width='" + std::to_string(layout.boxWidth) + "' height='" + std::to_string(layout.boxHeight) +
                    "' fill='none' stroke='blue' stroke-width='4'/><path fill='red' fill-rule='evenodd' d='";
  for (const auto& paint : paints) {
    if (paint.kind != HpglPaint::Kind::kFill) continue;
    for (const auto& figure : paint.figures) {
      for (size_t i = 0; i < figure.points.size(); ++i)
        svg += (i == 0 ? "M" : "L") + std::to_string(figure.points[i].x + offset.x) + "," +
               std::to_string(deviceY(figure.points[i].y) + offset.y) + " ";
      svg += "Z ";
    }
    break;
  }
  svg += "'/></svg>\n";
  TestMachine::WriteFile(std::string(folder != nullptr ? folder : scratch_.c_str()) + "/protect_stamp.svg", svg);
  EXPECT_GE(left, boxLeft);
  EXPECT_LE(right, boxLeft + layout.boxWidth);
  EXPECT_GE(top, boxTop);
  EXPECT_LE(bottom, boxTop + layout.boxHeight);
  EXPECT_GT(right - left, layout.boxWidth * 0.8);
  EXPECT_GT(bottom - top, layout.boxHeight * 0.5);
}

// On a domain member the Windows logon needs no password of its own: the tag says so, and the
// job's owner is the logged-on user of the domain.
TEST_F(JobAddOns, DomainMemberSendsItsWindowsLogon) {
  Install({"KVUAEXT.DLL"});
  Settings("KVUAEXT.INI", kAccounts);
  for (const char* domain : {"corp.example", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(domain ? domain : "workgroup");
    ScopedEnv member("PRINTHOST_DNSDOMAIN", domain);
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode([](DriverDevmode& d) {
      d.Private.UAUseWinLogin = 1;
      std::memcpy(d.Private.UAUserName, u"alice", sizeof u"alice");
      std::memcpy(d.Private.UAPassword, u"correct horse", sizeof u"correct horse");
    });
    const Job job = Print(devmode, u"RAW", 1);
    const auto* tag = Block(job, 11052);
    ASSERT_NE(tag, nullptr);
    // Off a domain the logon case does not apply: the user's own credentials are checked.
    EXPECT_EQ(tag->input.rfind(domain ? "KVUA1;LOGON" : "KVUA1;2;;616c696365;", 0), 0u) << tag->input;
    const auto* user = Block(job, 11053);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->input, "user");
  }
}

}  // namespace
