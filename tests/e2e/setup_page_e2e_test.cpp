// The Setup page as a user works it: printing preferences of the installed driver opened through
// the spooler's DocumentPropertiesW, a script of picks and clicks on the page, OK, and the device
// mode it hands back printed as an application prints it. Each session of the table states what
// the job must then carry (paper, source, media, orientation, pages per sheet with their order
// and frames, duplex and binding, colour), read from the stream; one session has a change that
// the conflict checker refuses. Pictures of the page with its layout preview are painted into
// the build tree (setup_page_pictures/) for people to look at.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"
#include "user/scripted_user.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using platform::user::ScriptedUser;
using platform::user::ScriptScope;

constexpr char16_t kPrinter[] = u"KELV Colour 5400 PCL";
constexpr char16_t kJobFile[] = u"C:\\setup-job.prn";

// Controls of the Setup page.
constexpr int kPaper = 112, kSource = 114, kMedia = 116, kLayout = 121, kDuplex = 131, kMono = 160;

class SetupPageSession : public InstalledPrinthostTest {
 protected:
  // The printer's device mode as an application gets it, with `change` applied to it as the
  // application's own device mode (DM_IN_BUFFER) for the sheet to start from.
  DriverDevmode Start(const std::function<void(DriverDevmode&)>& change, const char16_t* name = kPrinter) {
    DriverDevmode devmode{};
    HANDLE printer = Open(name);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), &devmode.Public, nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    if (change) change(devmode);
    ClosePrinter(printer);
    return devmode;
  }

  // Printing preferences opened on `in` and worked by `script`; the device mode handed back.
  DriverDevmode Session(const DriverDevmode& in, ScriptedUser& script, LONG* result = nullptr,
                        const char16_t* name = kPrinter) {
    DriverDevmode out{};
    HANDLE printer = Open(name);
    LONG answer;
    {
      ScriptScope scope(script);
      answer = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), &out.Public,
                                   const_cast<DEVMODEW*>(&in.Public), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }
    if (result != nullptr) *result = answer;
    EXPECT_FALSE(script.failed()) << script.failure();
    EXPECT_EQ(script.remaining(), 0u) << "steps left over";
    ClosePrinter(printer);
    return out;
  }

  // A job of `pages` blank pages printed with the device mode, tokenized.
  std::vector<StreamToken> Print(const DriverDevmode& devmode, int pages, const char16_t* name = kPrinter) {
    HDC dc = CreateDCW(u"WINSPOOL", name, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    DOCINFOW info{sizeof info, u"setup page session", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (int page = 0; page < pages; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::vector<StreamToken> tokens = TokenizeStream(TestMachine::TakeFile(machine_.host("setup-job.prn")));
    EXPECT_TRUE(BrokenTokens(tokens).empty());
    return tokens;
  }

  HANDLE Open(const char16_t* name = kPrinter) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr));
    return printer;
  }

  static std::string PictureFolder() {
    const std::string folder = BinaryDir() + "/setup_page_pictures";
    fs::create_directories(folder);
    return folder;
  }
};

// What a job carries: PCL commands (rendered, e.g. "ESC&l1S") and PJL lines of the header and
// the trailer's comments, present or absent.
struct Expect {
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

void ExpectJob(const std::vector<StreamToken>& tokens, const Expect& expect) {
  const std::vector<std::string> shown = RenderTokens(tokens);
  std::vector<std::string> pjl = PjlLines(tokens);
  // A wanted text ending in '*' stands for every text that begins with the rest.
  auto has = [&](const std::string& what) {
    const bool prefix = what.back() == '*';
    const std::string stem = prefix ? what.substr(0, what.size() - 1) : what;
    for (const std::string& s : what.rfind("@PJL", 0) == 0 ? pjl : shown)
      if (s == what || (prefix && s.rfind(stem, 0) == 0)) return true;
    return false;
  };
  for (const std::string& p : expect.present) EXPECT_TRUE(has(p)) << "missing " << p;
  for (const std::string& a : expect.absent) EXPECT_FALSE(has(a)) << "unexpected " << a;
}

struct SessionCase {
  const char* name;
  std::function<void(DriverDevmode&)> start;    // the application's device mode
  std::function<void(ScriptedUser&)> steps;     // what the user does on the page before OK
  std::function<void(const DriverDevmode&)> check;  // the device mode handed back
  int pages;
  Expect job;
};

TEST_F(SetupPageSession, ScriptedSessionsPrintWhatTheyChose) {
  const SessionCase cases[] = {
      {"A5 from tray 2 on heavy paper, long-edge duplex", nullptr,
       [](ScriptedUser& s) {
         s.Pick(kPaper, u"A5").Pick(kSource, u"Tray 2").Pick(kMedia, u"Heavy Paper").Pick(kDuplex, u"Long Edge");
       },
       [](const DriverDevmode& d) {
         EXPECT_EQ(d.Public.dmPaperSize, DMPAPER_A5);
         EXPECT_EQ(d.Public.dmPaperWidth, 1480);
         EXPECT_EQ(d.Public.dmDefaultSource, 259);
         EXPECT_EQ(d.Public.dmDuplex, DMDUP_VERTICAL);
       },
       2,
       {{"ESC&l25A", "ESC&l5H", "ESC&l1S", "@PJL SET ZURMEDIAINTRAY3=HEAVY", "@PJL COMMENT PREPRINTINFO : PAPERSIZE=11",
         "@PJL COMMENT PREPRINTINFO : DUPLEX=DUPLEX"},
        {"ESC&l0S"}}},
      {"landscape Letter, 4 pages per sheet by columns with frames, short-edge duplex",
       [](DriverDevmode& d) {
         d.Public.dmOrientation = DMORIENT_LANDSCAPE;
         d.Private.PageBorder = 1;
         d.Private.NupOrder = 0x00020002;
       },
       [](ScriptedUser& s) { s.Pick(kPaper, u"Letter").Pick(kLayout, u"4 Pages per Sheet").Pick(kDuplex, u"Short Edge"); },
       [](const DriverDevmode& d) {
         EXPECT_EQ(d.Public.dmPaperSize, DMPAPER_LETTER);
         EXPECT_EQ(d.Private.PagesPerSheet, 4);
         EXPECT_EQ(d.Private.NupColumns, 2);
         EXPECT_EQ(d.Private.NupRows, 2);
         EXPECT_EQ(d.Private.MultiPage, 2);
         EXPECT_EQ(d.Private.PageBorder, 1);
         EXPECT_EQ(d.Public.dmDuplex, DMDUP_HORIZONTAL);
       },
       4,
       {{"ESC&l2A", "ESC&l2S", "@PJL COMMENT PREPRINTINFO : MULTIPAGE=4", "HPGL:LA*"}, {"ESC&l0S"}}},
      {"2 pages per sheet, monochrome",
       [](DriverDevmode& d) { d.Private.MonoStupDlg = 1; },
       [](ScriptedUser& s) { s.Pick(kLayout, u"2 Pages per Sheet").Click(kMono); },
       [](const DriverDevmode& d) {
         EXPECT_EQ(d.Public.dmColor, DMCOLOR_MONOCHROME);
         EXPECT_EQ(d.Private.ColorMode, 0);
         EXPECT_EQ(d.Private.PagesPerSheet, 2);
       },
       2,
       {{"@PJL SET RENDERMODE=GRAYSCALE", "@PJL COMMENT PREPRINTINFO : MULTIPAGE=2"},
        {"@PJL SET RENDERMODE=COLOR"}}},
      {"duplex on transparencies: the conflict dialog is cancelled and the job stays one-sided", nullptr,
       [](ScriptedUser& s) { s.Pick(kMedia, u"Transparency").Pick(kDuplex, u"Long Edge").Click(2); },
       [](const DriverDevmode& d) {
         EXPECT_EQ(d.Private.MediaType, 6);
         EXPECT_EQ(d.Public.dmDuplex, DMDUP_SIMPLEX);
       },
       1,
       {{"ESC&l0S", "@PJL COMMENT PREPRINTINFO : DUPLEX=SIMPLEX"}, {"ESC&l1S", "ESC&l2S"}}},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DriverDevmode in = Start(c.start);
    ScriptedUser script;
    c.steps(script);
    script.Click(u"OK");
    LONG result = 0;
    const DriverDevmode out = Session(in, script, &result);
    EXPECT_EQ(result, IDOK);
    c.check(out);
    ExpectJob(Print(out, c.pages), c.job);
  }
}

// The small model duplexes by default and cannot duplex from the manual feed: choosing the manual
// feed brings the conflict dialog, whose fix (one-sided printing) the user accepts.
TEST_F(SetupPageSession, SmallModelManualFeedTakesTheConflictDialogsFix) {
  constexpr char16_t kSmall[] = u"KELV Colour 2200 PCL";
  const DriverDevmode in = Start(nullptr, kSmall);
  ASSERT_NE(in.Public.dmDuplex, DMDUP_SIMPLEX);
  ScriptedUser script;
  script.Pick(kSource, u"Manual Feed").Click(IDOK).Click(u"OK");
  LONG result = 0;
  const DriverDevmode out = Session(in, script, &result, kSmall);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(out.Public.dmDefaultSource, 4);
  EXPECT_EQ(out.Public.dmDuplex, DMDUP_SIMPLEX);
  // The manual feed is the printer's source 4.
  ExpectJob(Print(out, 2, kSmall), {{"ESC&l4H", "ESC&l0S"}, {"ESC&l1S", "ESC&l2S"}});
}

// printhost preferences worked by a script and then printhost print, as a user sets printing
// preferences and later prints: each print starts from the settings the last preferences applied,
// the next preferences opens on them, a refused change and a cancelled sheet leave them as they
// were.
TEST_F(SetupPageSession, PrinthostPrintStartsFromTheAppliedPreferences) {
  struct Step {
    const char* name;
    const char* script;
    Expect job;
    const char* reported;  // what printhost reports of the session, or nullptr
  };
  const Step steps[] = {
      {"A5 from tray 2, 4 pages per sheet, long-edge duplex",
       "pick 112 \"A5\"\npick 114 \"Tray 2\"\npick 121 \"4 Pages per Sheet\"\npick 131 \"Long Edge\"\n"
       "click \"OK\"\n",
       {{"ESC&l25A", "ESC&l5H", "ESC&l1S", "@PJL COMMENT PREPRINTINFO : MULTIPAGE=4"}, {"ESC&l0S"}},
       nullptr},
      {"the next preferences start from them: only the duplex turned off",
       "pick 131 \"Off\"\nclick \"OK\"\n",
       {{"ESC&l25A", "ESC&l5H", "ESC&l0S", "@PJL COMMENT PREPRINTINFO : MULTIPAGE=4"}, {"ESC&l1S"}}, nullptr},
      {"transparencies from tray 2 refused in the conflict dialog",
       "pick 116 \"Transparency\"\nclick 2\nclick \"OK\"\n",
       {{"ESC&l25A", "ESC&l5H", "ESC&l0S"}, {"@PJL SET ZURMEDIAINTRAY3=*"}}, nullptr},
      {"a cancelled sheet keeps the applied settings; the duplex help opens its popup topic",
       "pick 112 \"Letter\"\npick 121 \"Normal\"\nclick 133\nclick \"Cancel\"\n",
       {{"ESC&l25A", "@PJL COMMENT PREPRINTINFO : MULTIPAGE=4"}, {"ESC&l2A"}}, ">popup context 5091"},
  };
  const std::string printer = "KELV Colour 5400 PCL";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string script = scratch_ + "/session.txt";
    ASSERT_TRUE(TestMachine::WriteFile(script, step.script));
    const HostRun preferences =
        RunPrinthost(machine_.root(), {"preferences", "--printer", printer, "--script", script}, scratch_);
    ASSERT_EQ(preferences.status, 0) << preferences.err;
    if (step.reported != nullptr) {
      EXPECT_NE((preferences.out + preferences.err).find(step.reported), std::string::npos) << preferences.err;
    }
    const std::string job = scratch_ + "/job.prn";
    const HostRun print =
        RunPrinthost(machine_.root(), {"print", "--printer", printer, "--blank", "4", "-o", job}, scratch_);
    ASSERT_EQ(print.status, 0) << print.err;
    const std::vector<StreamToken> tokens = TokenizeStream(TestMachine::ReadFile(job));
    EXPECT_TRUE(BrokenTokens(tokens).empty());
    ExpectJob(tokens, step.job);
  }
}

// A user long paper: the conflict dialog's fix accepted, its size and the values in force taken
// from its list entry, and the long paper's rules held: a short strip (140 mm) prints only even copy counts, so 3 copies become 1
// after a warning, and a quality long paper cannot print is lowered after another.
TEST_F(SetupPageSession, UserLongPaperTakesItsEntryAndTheLongPaperRules) {
  // A strip of 210 x 140 mm in the machine's long-paper list, which the model's size limits take.
  const char16_t* ini = u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI";
  ASSERT_TRUE(WritePrivateProfileStringW(u"UserDefLong", u"Paper619",
                                         u"Strip,2100,1400,0,0,0,0,1,1193,0,118,1988,0,197,8268,5512,0", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"UserDefLong", u"PaperEntry", u"617,618,619,", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"UserDefLong", u"numDefine", u"3", ini));
  const DriverDevmode in = Start([](DriverDevmode& d) {
    d.Public.dmCopies = 3;
    d.Public.dmPrintQuality = -4;
    d.Private.QualityCode = -4;
  });
  ScriptedUser script;
  // The conflict dialog proposes the finisher tray for the long paper; the user accepts it.
  script.Pick(kPaper, u"Strip 210.0 x 140.0mm").Click(IDOK).Answer(IDOK).Answer(IDOK).Click(u"OK");
  LONG result = 0;
  const DriverDevmode out = Session(in, script, &result);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(out.Public.dmPaperSize, 619);
  EXPECT_EQ(out.Public.dmPaperWidth, 2100);
  EXPECT_EQ(out.Public.dmPaperLength, 1400);
  EXPECT_NE(out.Private.LongPaperFlags & kLongPaperSelected, 0u);
  EXPECT_EQ(out.Private.EffPaperCut, 1);
  EXPECT_EQ(out.Private.EffSLPStart, 1193);
  EXPECT_EQ(out.Private.EffLengthThou, 5512);
  EXPECT_EQ(out.Public.dmCopies, 1);
  EXPECT_EQ(out.Public.dmPrintQuality, -2);
  EXPECT_EQ(out.Private.QualityCode, -2);
  EXPECT_EQ(out.Private.OutputBin, 17) << "the conflict dialog's fix";
  ASSERT_EQ(script.messageBoxes().size(), 2u);
  for (const auto& box : script.messageBoxes()) {
    EXPECT_EQ(box.caption, u"Warning");
    EXPECT_NE(box.type & MB_ICONWARNING, 0u);
  }
  // The copies warning is its text and the note that follows it, in one box.
  EXPECT_NE(script.messageBoxes()[0].text.find(u"copies"), std::u16string::npos);
  EXPECT_NE(script.messageBoxes()[0].text.find(u"set to 1"), std::u16string::npos);
  EXPECT_NE(script.messageBoxes()[1].text.find(u"quality"), std::u16string::npos);
}

// Without the permission to change settings the page shows its values, but a user cannot pick
// a paper: the script's step on the disabled list fails.
TEST_F(SetupPageSession, WithoutPermissionTheListsAreDisabled) {
  const DriverDevmode in = Start(nullptr);
  ScriptedUser script;
  script.Pick(kPaper, u"A5");
  DriverDevmode out{};
  HANDLE printer = Open();
  {
    ScriptScope scope(script);
    DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), &out.Public, const_cast<DEVMODEW*>(&in.Public),
                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER | DM_NOPERMISSION);
  }
  ClosePrinter(printer);
  EXPECT_TRUE(script.failed());
  EXPECT_NE(script.failure().find("112"), std::string::npos) << script.failure();
  EXPECT_EQ(out.Public.dmPaperSize, in.Public.dmPaperSize);
}

// Pictures of the page with its layout preview: one page per sheet and 2, 4, 6, 9 and 16 pages
// per sheet, long- and short-edge duplex with the binding edges, and staples, in
// setup_page_pictures/ of the build tree. The sessions change nothing (Cancel).
TEST_F(SetupPageSession, PicturesOfTheLayoutPreview) {
  struct Picture {
    const char* file;
    std::function<void(DriverDevmode&)> start;
    std::function<void(ScriptedUser&)> steps;
  };
  const Picture pictures[] = {
      {"01-one-page.png", nullptr, nullptr},
      {"02-two-pages.png", nullptr, [](ScriptedUser& s) { s.Pick(kLayout, u"2 Pages per Sheet"); }},
      {"04-four-pages.png", [](DriverDevmode& d) { d.Private.PageBorder = 1; },
       [](ScriptedUser& s) { s.Pick(kLayout, u"4 Pages per Sheet"); }},
      {"06-six-pages.png", nullptr, [](ScriptedUser& s) { s.Pick(kLayout, u"6 Pages per Sheet"); }},
      {"09-nine-pages-landscape.png", [](DriverDevmode& d) { d.Public.dmOrientation = DMORIENT_LANDSCAPE; },
       [](ScriptedUser& s) { s.Pick(kLayout, u"9 Pages per Sheet"); }},
      {"16-sixteen-pages.png", nullptr, [](ScriptedUser& s) { s.Pick(kLayout, u"16 Pages per Sheet"); }},
      {"20-duplex-long-edge-left.png", [](DriverDevmode& d) { d.Private.BindingEdgeNup = 17; },
       [](ScriptedUser& s) { s.Pick(kDuplex, u"Long Edge"); }},
      {"21-duplex-long-edge-right.png", [](DriverDevmode& d) { d.Private.BindingEdgeNup = 19; },
       [](ScriptedUser& s) { s.Pick(kDuplex, u"Long Edge"); }},
      {"22-duplex-short-edge-top.png", [](DriverDevmode& d) { d.Private.BindingEdgeNup = 18; },
       [](ScriptedUser& s) { s.Pick(kDuplex, u"Short Edge"); }},
      {"23-duplex-short-edge-bottom-2up.png", [](DriverDevmode& d) { d.Private.BindingEdgeNup = 20; },
       [](ScriptedUser& s) { s.Pick(kLayout, u"2 Pages per Sheet").Pick(kDuplex, u"Short Edge"); }},
      {"30-staple-top-left.png",
       [](DriverDevmode& d) {
         d.Private.FinishingFlags = kFinishingOn | 0x10;
         d.Private.OutputBin = 18;  // staples need the finisher's stapling bin
       },
       nullptr},
      {"31-two-staples-left-duplex.png",
       [](DriverDevmode& d) {
         d.Private.FinishingFlags = kFinishingOn | 0x400;
         d.Private.OutputBin = 18;  // staples need the finisher's stapling bin
         d.Private.BindingEdgeNup = 17;
       },
       [](ScriptedUser& s) { s.Pick(kDuplex, u"Long Edge"); }},
  };
  const std::string folder = PictureFolder();
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    const DriverDevmode in = Start(p.start);
    ScriptedUser script;
    if (p.steps) p.steps(script);
    const std::string file = folder + "/" + p.file;
    std::error_code ec;
    fs::remove(file, ec);
    script.Paint(file).Click(u"Cancel");
    Session(in, script);
    EXPECT_GT(fs::file_size(file, ec), 0u) << file;
  }
}

}  // namespace
