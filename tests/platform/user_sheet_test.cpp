// Property sheets and the common property-sheet UI, with two pages from a real resource library:
// the PSN_* order when pages are switched, applied, confirmed and cancelled; the Apply button
// that PSM_CHANGED enables; a page that refuses to be left keeps the sheet and the focus; page
// callbacks; CommonPropertySheetUIW with a nested provider as the spooler hosts a driver; and
// the sheet painted into a PNG file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commctrl.h"
#include "compstui.h"
#include "prsht.h"
#include "test_libraries.h"
#include "user/scripted_user.h"
#include "user_dialog_ids.h"
#include "windows.h"

using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using testing_support::TestMachine;

namespace {

// Runs two-page property sheets under a scripted user and compares what the pages, page callbacks
// and sheet providers recorded with expected lists. A message reaches PaperProc or JobProc first;
// they deal with their special cases and leave the rest to Common, which appends a line to g_heard
// and answers through DWLP_MSGRESULT. The later tests let one provider host another through
// CommonPropertySheetUIW and record the calls in g_reasons. Both lists are globals, so a test that
// compares them over several runs clears them before each. A ScriptScope has to exist before a
// modal sheet opens, because the opening call returns only after the sheet has closed.
std::vector<std::string> g_heard;
// Set at the paper page's WM_INITDIALOG. PaperProc compares it with the focus to tell typing from
// its own filling of the field, and a test checks that a refusal puts the focus back here.
HWND g_widthEdit = nullptr;
// Only half of the condition: JobProc refuses a cancel when this is set and its staple box is
// ticked as well.
bool g_refuseCancel = false;

// Codes without a name are printed as signed numbers, because the PSN_* codes lie just below zero:
// PSN_WIZBACK would read -206 and not 4294967090.
std::string Psn(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
  }
  return std::to_string(static_cast<int>(code));
}

// What both pages do alike: record, and answer through DWLP_MSGRESULT.
INT_PTR Common(const char* name, HWND page, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // A page's WM_INITDIALOG carries a pointer to its PROPSHEETPAGEW, not the caller's value
      // itself. The number recorded is that structure's lParam, which tells which page was made.
      g_heard.push_back(std::string(name) + " INITDIALOG lParam=" +
                        std::to_string(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam));
      return TRUE;
    // Recorded but not claimed: FALSE leaves the message to the dialog's default handling.
    case WM_CHILDACTIVATE:
      g_heard.push_back(std::string(name) + " CHILDACTIVATE");
      return FALSE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
      std::string line = std::string(name) + " " + Psn(n->hdr.code);
      // Only these two codes get the PSHNOTIFY value in their line, as it tells how the sheet was
      // left: 1 for OK and 0 for Apply with PSN_APPLY, 1 for the close box and 0 for Cancel or
      // Escape with PSN_RESET.
      if (n->hdr.code == PSN_APPLY || n->hdr.code == PSN_RESET) line += " " + std::to_string(n->lParam);
      g_heard.push_back(line);
      // Zero means consent for the notifications handled here, and writing it also clears a
      // refusal left from an earlier one. A caller that wants to refuse must therefore write its
      // own answer after Common has returned. TRUE tells the dialog manager that the slot holds
      // the answer.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK PaperProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_widthEdit = GetDlgItem(page, IDC_PAPER_WIDTH);
    // Setting the text can raise EN_CHANGE just as typing does. The handle above is stored first
    // so that the focus test below can tell the two apart.
    SetDlgItemInt(page, IDC_PAPER_WIDTH, 210, FALSE);
  }
  // Only a change made while the field has the focus counts as the user's. Without that condition
  // the initial 210 could enable Apply on a sheet nobody has touched.
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_PAPER_WIDTH && HIWORD(wParam) == EN_CHANGE &&
      GetFocus() == g_widthEdit)
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
    Common("paper", page, msg, wParam, lParam);
    BOOL ok = FALSE;
    // Empty or non-numeric text leaves ok FALSE, and so does a minus sign, since the number is
    // read as unsigned. The limit itself is allowed: 500 passes, 900 is refused.
    UINT width = GetDlgItemInt(page, IDC_PAPER_WIDTH, &ok, FALSE);
    if (!ok || width > 500) {
      // The page stays: the focus goes back to the field that is wrong.
      SetFocus(g_widthEdit);
      // Has to come after Common, which has just written 0 into the same slot. TRUE here keeps the
      // page on top.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
    }
    return TRUE;
  }
  // FALSE passes the question on to the next page, so the job page can answer it.
  if (msg == PSM_QUERYSIBLINGS) return FALSE;
  return Common("paper", page, msg, wParam, lParam);
}

INT_PTR CALLBACK JobProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Fills the list without returning, so Common further down still records the INITDIALOG line and
  // answers TRUE.
  if (msg == WM_INITDIALOG)
    for (LPCWSTR mode : {u"Normal", u"Proof", u"Stored"}) SendDlgItemMessageW(page, IDC_JOB_MODE, CB_ADDSTRING, 0, (LPARAM)mode);
  // A combo box sends CBN_SELCHANGE for the user's choice and not for CB_SETCURSEL, so no focus
  // test is needed as in PaperProc.
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_JOB_MODE && HIWORD(wParam) == CBN_SELCHANGE)
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  // Common records the line and writes 0 first; the real answer then replaces it. Nonzero keeps
  // the sheet open, and the sheet sends no PSN_RESET.
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_QUERYCANCEL) {
    Common("job", page, msg, wParam, lParam);
    SetWindowLongPtrW(page, DWLP_MSGRESULT, g_refuseCancel && IsDlgButtonChecked(page, IDC_JOB_STAPLE));
    return TRUE;
  }
  if (msg == PSM_QUERYSIBLINGS) {
    // The question's wParam is added so that the asker can see it arrived: asked with 1, the page
    // answers 43. TRUE stops the sheet from asking further pages.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 42 + static_cast<LONG_PTR>(wParam));
    return TRUE;
  }
  // A window's own scroll bar sends WM_HSCROLL with a null lParam, so the comparison picks out the
  // trackbar.
  if (msg == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == GetDlgItem(page, IDC_JOB_DARKNESS)) {
    // The low word is the kind of movement: 5 is TB_THUMBTRACK, 4 TB_THUMBPOSITION and 8
    // TB_ENDTRACK. The high word holds a position only for the two thumb codes and is 0 at the end
    // of tracking, so the position is also read from the control.
    g_heard.push_back("job WM_HSCROLL " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)) +
                      " pos=" + std::to_string(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
    return TRUE;
  }
  return Common("job", page, msg, wParam, lParam);
}

// The message indexes the table directly, so the names must stay in the numeric order of
// PSPCB_ADDREF, PSPCB_RELEASE and PSPCB_CREATE: 0, 1, 2.
UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* p) {
  static const char* const kNames[] = {"ADDREF", "RELEASE", "CREATE"};
  g_heard.push_back(std::string("callback ") + kNames[msg] + " " + std::to_string(p->lParam));
  // For PSPCB_CREATE a zero would forbid the page; the other two messages ignore the value.
  return 1;
}

// Fixture that loads the library holding the page templates. The module must stay loaded while a
// sheet can still make pages from it, and TearDown frees it before machine_ is destroyed. When
// loading fails, the test body is skipped but TearDown still runs, hence its null check.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = test_libraries::InstallDriverFile(machine_, "KTESTDLG.DLL");
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    // The globals outlive a test, so what the previous one recorded or set would otherwise leak
    // into this one.
    g_heard.clear();
    g_refuseCancel = false;
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The flag and the pointer go together: without PSP_USECALLBACK the sheet ignores pfnCallback.
  // The lParam only marks the page in the recorded lines.
  PROPSHEETPAGEW Page(int templateId, DLGPROC proc, LPARAM lParam, bool callback = false) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = callback ? PSP_USECALLBACK : 0;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(templateId);
    p.pfnDlgProc = proc;
    p.lParam = lParam;
    p.pfnCallback = callback ? PageCallback : nullptr;
    return p;
  }

  // Shows the paper and job pages in a modal sheet and returns what PropertySheetW gives. The
  // flags must not include PSH_PROPSHEETPAGE, because phpage shares its storage with ppsp and the
  // handles would be read as page structures. The sheet takes over the page handles, so nothing is
  // destroyed here.
  INT_PTR Run(ScriptedUser& script, DWORD flags = PSH_PROPTITLE, bool callbacks = false) {
    PROPSHEETPAGEW pages[2] = {Page(IDD_PAGE_PAPER, PaperProc, 1, callbacks), Page(IDD_PAGE_JOB, JobProc, 2, callbacks)};
    HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages[0]), CreatePropertySheetPageW(&pages[1])};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.pszCaption = u"Test Printer";
    h.nPages = 2;
    h.phpage = handles;
    ScriptScope scope(script);
    return PropertySheetW(&h);
  }

  TestMachine machine_;
  HMODULE module_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(SheetTest, NotificationOrderForSwitchingApplyOkAndCancel) {
  // The order of a probe of the property sheet under Wine: a page is brought to the top
  // (WM_CHILDACTIVATE) before it hears PSN_SETACTIVE; Apply sends PSN_SETACTIVE again; Cancel
  // returns 0 even after an Apply.
  const Lines opened = {"paper INITDIALOG lParam=1", "paper CHILDACTIVATE", "paper SETACTIVE"};
  auto with = [&](Lines tail) {
    Lines all = opened;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // OK asks only the page on top whether it may be left, then sends PSN_APPLY to each page shown
  // so far, in page order. Cancel likewise asks only the page on top before the shown pages get
  // PSN_RESET. Each expected list starts with the same three opening lines, which `with` puts in
  // front.
  const struct {
    const char* name;
    std::string script;
    Lines heard;
    INT_PTR result;
  } cases[] = {
      {"switch there and back, then OK", "page 1\npage \"Paper\"\nclick \"OK\"\n",
       with({"paper KILLACTIVE", "job INITDIALOG lParam=2", "job CHILDACTIVATE", "job SETACTIVE", "job KILLACTIVE",
             "paper CHILDACTIVATE", "paper SETACTIVE", "paper KILLACTIVE", "paper APPLY 1", "job APPLY 1"}),
       1},
      // Only the pages that were shown hear of Apply, OK and Cancel.
      {"OK on the first page only", "click \"OK\"\n", with({"paper KILLACTIVE", "paper APPLY 1"}), 1},
      {"cancel", "page 1\nclick \"Cancel\"\n",
       with({"paper KILLACTIVE", "job INITDIALOG lParam=2", "job CHILDACTIVATE", "job SETACTIVE", "job QUERYCANCEL",
             "paper RESET 0", "job RESET 0"}),
       0},
      {"close box", "close\n", with({"paper QUERYCANCEL", "paper RESET 1"}), 0},
      {"escape", "key esc\n", with({"paper QUERYCANCEL", "paper RESET 0"}), 0},
      // Apply, enabled by the page's PSM_CHANGED, applies without closing.
      {"apply then cancel", "type 301 \"300\"\nclick \"&Apply\"\nclick \"Cancel\"\n",
       with({"paper KILLACTIVE", "paper APPLY 0", "paper SETACTIVE", "paper QUERYCANCEL", "paper RESET 0"}), 0},
  };
  for (auto& c : cases) {
    // Each case opens a sheet of its own, so the record starts afresh.
    g_heard.clear();
    ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << error;
    INT_PTR r = Run(script);
    EXPECT_FALSE(script.failed()) << c.name << ": " << script.failure();
    EXPECT_EQ(g_heard, c.heard) << c.name;
    EXPECT_EQ(r, c.result) << c.name;
  }
}

TEST_F(SheetTest, ApplyIsDisabledUntilAPageChanges) {
  ScriptedUser script;
  // Nothing has been typed, so no PSM_CHANGED was sent and the button is still grey. The click
  // fails the script, and that ends the sheet with -1 instead of leaving it open.
  script.Click(IDC_APPLY_BUTTON);
  INT_PTR r = Run(script);
  EXPECT_TRUE(script.failed());
  EXPECT_NE(script.failure().find("is disabled"), std::string::npos) << script.failure();
  EXPECT_EQ(r, -1);

  // Without an Apply button (PSH_NOAPPLYNOW) there is nothing to click.
  ScriptedUser none;
  none.Click(IDC_APPLY_BUTTON);
  // The two failures have different texts, which separates a greyed button from an absent one.
  Run(none, PSH_NOAPPLYNOW);
  EXPECT_NE(none.failure().find("is not in the window"), std::string::npos) << none.failure();
}

TEST_F(SheetTest, APageThatRefusesToBeLeftKeepsTheSheetAndTheFocus) {
  // Static because the member functions of a local struct cannot use the automatic variables of
  // the function around them.
  static HWND s_currentAfterRefusal, s_focusAfterRefusal, s_paperPage;
  static HWND s_sheet;
  struct Probe {
    // Looks at the sheet right after the refusal, once the click on the tab is over.
    static INT_PTR CALLBACK Paper(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
      // PaperProc goes first, so that DWLP_MSGRESULT already holds its verdict when it is read
      // below.
      INT_PTR r = PaperProc(page, msg, wParam, lParam);
      if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE &&
          GetWindowLongPtrW(page, DWLP_MSGRESULT)) {
        s_sheet = GetParent(page);
        // Posted and not sent: a look from inside the notification would catch the sheet halfway
        // through the switch, before it has acted on the refusal.
        PostMessageW(page, WM_APP, 0, 0);
      }
      if (msg == WM_APP) {
        s_currentAfterRefusal = PropSheet_GetCurrentPageHwnd(s_sheet);
        s_focusAfterRefusal = GetFocus();
        s_paperPage = page;
      }
      return r;
    }
  };
  PROPSHEETPAGEW pages[2] = {Page(IDD_PAGE_PAPER, Probe::Paper, 1), Page(IDD_PAGE_JOB, JobProc, 2)};
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.pszCaption = u"Refusal";
  h.nPages = 2;
  h.ppsp = pages;
  ScriptedUser script;
  // 900 is over the limit of 500, so the first move to the job page is refused. The second Type
  // finds its field only because the paper page is still on top; 297 then lets the page go. This
  // gives two KILLACTIVE lines before the job page's INITDIALOG.
  script.Type(IDC_PAPER_WIDTH, u"900").Page(1).Type(IDC_PAPER_WIDTH, u"297").Page(u"Job").Click(u"OK");
  ScriptScope scope(script);
  INT_PTR r = PropertySheetW(&h);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(s_focusAfterRefusal, g_widthEdit);
  EXPECT_NE(s_currentAfterRefusal, nullptr);
  EXPECT_EQ(s_currentAfterRefusal, s_paperPage);
  // The job page was made only after the paper page let go.
  Lines expected = {"paper INITDIALOG lParam=1", "paper CHILDACTIVATE", "paper SETACTIVE", "paper KILLACTIVE",
                    "paper KILLACTIVE", "job INITDIALOG lParam=2", "job CHILDACTIVATE", "job SETACTIVE",
                    "job KILLACTIVE", "paper APPLY 1", "job APPLY 1"};
  EXPECT_EQ(g_heard, expected);
}

TEST_F(SheetTest, QueryCancelKeepsTheSheetAndSiblingsAnswer) {
  g_refuseCancel = true;
  static LRESULT s_sibling = 0;
  struct Probe {
    static INT_PTR CALLBACK Paper(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
      // Asked at each activation of the paper page. The first time the job page has no window yet;
      // the script's return to page 0 asks again, and the job page then answers 42 + 1 = 43.
      if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_SETACTIVE)
        s_sibling = PropSheet_QuerySiblings(GetParent(page), 1, 0);
      return PaperProc(page, msg, wParam, lParam);
    }
  };
  PROPSHEETPAGEW pages[2] = {Page(IDD_PAGE_PAPER, Probe::Paper, 1), Page(IDD_PAGE_JOB, JobProc, 2)};
  HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages[0]), CreatePropertySheetPageW(&pages[1])};
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.pszCaption = u"Cancel";
  h.nPages = 2;
  h.phpage = handles;
  ScriptedUser script;
  // With the staple box ticked and g_refuseCancel set, the Cancel click leaves the sheet open.
  // That is why the script can still go back to the first page and finish with OK.
  script.Page(1).Click(IDC_JOB_STAPLE).Click(u"Cancel").Page(0).Click(u"OK");
  ScriptScope scope(script);
  INT_PTR r = PropertySheetW(&h);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "job QUERYCANCEL"), 1);
  EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "job RESET 0"), 0);
  EXPECT_EQ(s_sibling, 43);  // the job page, once made, answers its siblings
}

// Dragging a trackbar's thumb: the position follows, the page hears each step and the release.
TEST_F(SheetTest, TrackbarDrag) {
  ScriptedUser script;
  script.Page(1).Track(IDC_JOB_DARKNESS, 7).Track(IDC_JOB_DARKNESS, 500).Click(u"OK");
  EXPECT_EQ(Run(script), 1);
  EXPECT_FALSE(script.failed()) << script.failure();
  Lines moves;
  // Notifications are recorded in the same list, so only the trackbar's lines are picked out.
  for (auto& l : g_heard)
    if (l.find("WM_HSCROLL") != std::string::npos) moves.push_back(l);
  // A position past the end stops at the trackbar's maximum (100 by default).
  EXPECT_EQ(moves, (Lines{"job WM_HSCROLL 5 7 pos=7", "job WM_HSCROLL 4 7 pos=7", "job WM_HSCROLL 8 0 pos=7",
                          "job WM_HSCROLL 5 100 pos=100", "job WM_HSCROLL 4 100 pos=100",
                          "job WM_HSCROLL 8 0 pos=100"}));
}

// A modeless sheet runs in the program's own loop and releases its pages when destroyed.
TEST_F(SheetTest, ModelessSheet) {
  PROPSHEETPAGEW pages[2] = {Page(IDD_PAGE_PAPER, PaperProc, 1, true), Page(IDD_PAGE_JOB, JobProc, 2, true)};
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  h.pszCaption = u"Modeless";
  h.nPages = 2;
  h.ppsp = pages;
  // A modeless sheet returns its window handle at once, where a modal one returns a result after
  // closing.
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  EXPECT_TRUE(IsWindowVisible(sheet));
  // With a null page handle the index decides, so this goes to the job page and makes its window.
  EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
  HWND job = PropSheet_GetCurrentPageHwnd(sheet);
  EXPECT_NE(GetDlgItem(job, IDC_JOB_MODE), nullptr);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), reinterpret_cast<LRESULT>(job));
  EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(job), 0), 1);
  // Destroying the window must release each page exactly once, which the counts below check by the
  // pages' lParam.
  DestroyWindow(sheet);
  EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "callback RELEASE 1"), 1);
  EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "callback RELEASE 2"), 1);
}

TEST_F(SheetTest, PageCallbacksAddRefCreateAndRelease) {
  ScriptedUser script;
  // The visit to page 1 is needed so that the job page's dialog is made and its CREATE is
  // recorded.
  script.Page(1).Click(u"OK");
  Run(script, 0, true);
  Lines callbacks;
  for (auto& l : g_heard)
    if (l.rfind("callback", 0) == 0) callbacks.push_back(l);
  EXPECT_EQ(callbacks, (Lines{"callback ADDREF 1", "callback ADDREF 2", "callback CREATE 1", "callback CREATE 2",
                              "callback RELEASE 1", "callback RELEASE 2"}));
}

TEST_F(SheetTest, PaintsThePagesIntoPngs) {
  std::string first = machine_.root() + "/sheet_paper.png", second = machine_.root() + "/sheet_job.png";
  ScriptedUser script;
  script.Type(IDC_PAPER_WIDTH, u"297").Paint(first).Page(1).Pick(IDC_JOB_MODE, 1).Click(IDC_JOB_STAPLE).Paint(second)
      .Click(u"OK");
  EXPECT_EQ(Run(script), 1);
  EXPECT_FALSE(script.failed()) << script.failure();
  // Every page shown is painted too, when the scripted user is asked to (printhost's --png).
  ScriptedUser pages;
  // The number in a file name counts the showings and not the pages, so going back to the paper
  // page writes 3-Paper.png beside 1-Paper.png.
  pages.PaintPagesInto(machine_.root());
  pages.Page(1).Page(0).Click(u"Cancel");
  Run(pages);
  EXPECT_EQ(pages.paintedPages(), (std::vector<std::string>{machine_.root() + "/1-Paper.png", machine_.root() + "/2-Job.png",
                                                            machine_.root() + "/3-Paper.png"}));
  for (auto& png : {first, second, machine_.root() + "/2-Job.png"}) {
    ASSERT_TRUE(std::filesystem::exists(png));
    // A rough test that something was drawn; no pixels are compared.
    EXPECT_GT(std::filesystem::file_size(png), 2000u);
    // Lets a developer keep the pictures by naming a folder. It has to exist already, since
    // copy_file throws when it cannot write there; pictures of an earlier run are replaced.
    if (const char* keep = getenv("KELV_KEEP_PNG"))
      std::filesystem::copy_file(png, std::string(keep) + "/" + std::filesystem::path(png).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

// ---- the common property-sheet UI ----

std::vector<std::string> g_reasons;
// The providers are plain callbacks that cannot reach the fixture, so the test copies module_ here
// before it opens the UI.
HMODULE g_module = nullptr;
// Saved with g_callback at the driver's INIT, because the page procedure gets no PROPSHEETUI_INFO
// yet must report a result when applied.
HANDLE g_driverHandle = nullptr;
PFNCOMPROPSHEET g_callback = nullptr;

// Reports CPSUI_OK when the page is applied, which reaches SpoolerSheets as its SET_RESULT call. A
// cancelled sheet sends no PSN_APPLY, so no result is reported and the caller sees CPSUI_CANCEL.
// The message still goes on to Common to be recorded.
INT_PTR CALLBACK DriverPaperProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY)
    g_callback(g_driverHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  return Common("paper", page, msg, wParam, lParam);
}

// The table follows the numeric order of the PROPSHEETUI_REASON_* values from 0 to 3; a later
// reason reads "?".
const char* ReasonName(WORD r) {
  static const char* const kNames[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT"};
  return r < 4 ? kNames[r] : "?";
}

// The driver's sheet provider: two pages and a header, as DrvDocumentPropertySheets gives them.
LONG CALLBACK DriverSheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  g_reasons.push_back(std::string("driver ") + ReasonName(info->Reason));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_driverHandle = info->hComPropSheet;
      g_callback = info->pfnComPropSheet;
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.hInstance = g_module;
      p.pszTemplate = MAKEINTRESOURCEW(IDD_PAGE_PAPER);
      p.pfnDlgProc = DriverPaperProc;
      p.lParam = 7;
      HPROPSHEETPAGE a = CreatePropertySheetPageW(&p);
      // The same structure is altered for the second page, which works because the first handle no
      // longer depends on it.
      p.pszTemplate = MAKEINTRESOURCEW(IDD_PAGE_JOB);
      p.pfnDlgProc = JobProc;
      p.lParam = 8;
      HPROPSHEETPAGE b = CreatePropertySheetPageW(&p);
      // Zero means the page was not taken, and -1 from INIT makes the provider fail. Pages appear
      // in the order they are added, so the one with lParam 7 comes first.
      if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)a, 0)) return -1;
      if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)b, 0)) return -1;
      EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), 2);
      // The value SpoolerSheets gave when it added this provider.
      EXPECT_EQ(info->lParamInit, 1234);
      // The info structure keeps this between calls; the header call below checks that it is still
      // 99.
      info->UserData = 99;
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = const_cast<LPWSTR>(u"Office Colour");
      EXPECT_EQ(info->UserData, 99u);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
  }
  return -1;
}

// The spooler's provider: it hosts the driver's as a nested one and keeps the driver's result.
LONG CALLBACK SpoolerSheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  g_reasons.push_back(std::string("spooler ") + ReasonName(info->Reason));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // Adding the nested provider calls its INIT, so "driver INIT" is recorded right after
      // "spooler INIT". A zero return means it was not added.
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)DriverSheets, 1234) ? 1 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return 0;  // the driver's header is used
    case PROPSHEETUI_REASON_SET_RESULT:
      // Copying the nested result into this provider's own Result hands it up to the caller of
      // CommonPropertySheetUIW.
      info->Result = reinterpret_cast<PSETRESULT_INFO>(lParam)->Result;
      // Extends the line pushed at the top of this call, giving "spooler SET_RESULT 1" for
      // CPSUI_OK.
      g_reasons.back() += " " + std::to_string(info->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
  }
  return -1;
}

TEST_F(SheetTest, CommonPropertySheetUiHostsADriversSheets) {
  g_module = module_;
  const struct {
    const char* script;
    std::vector<std::string> reasons;
    DWORD result;
  } cases[] = {
      {"page 1\nclick \"OK\"\n",
       {"spooler INIT", "driver INIT", "spooler GET_INFO_HEADER", "driver GET_INFO_HEADER", "spooler SET_RESULT 1",
        "driver DESTROY", "spooler DESTROY"},
       CPSUI_OK},
      {"click \"Cancel\"\n",
       {"spooler INIT", "driver INIT", "spooler GET_INFO_HEADER", "driver GET_INFO_HEADER", "driver DESTROY",
        "spooler DESTROY"},
       CPSUI_CANCEL},
  };
  static std::u16string s_caption;
  for (auto& c : cases) {
    g_reasons.clear();
    g_heard.clear();
    ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error));
    // The caption and the missing Apply button, seen from the first page.
    ScriptScope scope(script);
    // Neither CPSUI_OK nor CPSUI_CANCEL, so a result that was not written would show.
    DWORD result = 77;
    LONG r = CommonPropertySheetUIW(nullptr, SpoolerSheets, 0, &result);
    EXPECT_GE(r, 0);
    EXPECT_FALSE(script.failed()) << script.failure();
    EXPECT_EQ(g_reasons, c.reasons) << c.script;
    EXPECT_EQ(result, c.result) << c.script;
    EXPECT_EQ(g_heard.front(), "paper INITDIALOG lParam=7");
  }
  // With PSUIHDRF_NOAPPLYNOW the sheet has no Apply button; its caption is the provider's title.
  g_reasons.clear();
  ScriptedUser look;
  look.Click(IDC_APPLY_BUTTON);
  ScriptScope scope(look);
  DWORD result = 0;
  CommonPropertySheetUIW(nullptr, SpoolerSheets, 0, &result);
  EXPECT_NE(look.failure().find("is not in the window"), std::string::npos) << look.failure();
  EXPECT_EQ(result, CPSUI_CANCEL);
}

TEST(CommonPropertySheetUi, AProviderWithoutPagesFails) {
  // Sheets accepts INIT but adds nothing, which has an error code of its own; Refuses already
  // fails at INIT.
  struct Empty {
    static LONG CALLBACK Sheets(PPROPSHEETUI_INFO info, LPARAM) {
      return info->Reason == PROPSHEETUI_REASON_INIT || info->Reason == PROPSHEETUI_REASON_DESTROY ? 1 : -1;
    }
    static LONG CALLBACK Refuses(PPROPSHEETUI_INFO, LPARAM) { return -1; }
  };
  DWORD result = 5;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Empty::Sheets, 0, &result), ERR_CPSUI_NO_PROPSHEETPAGE);
  // The caller's 5 is replaced even though the call failed.
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
  EXPECT_LT(CommonPropertySheetUIW(nullptr, Empty::Refuses, 0, &result), 0);
  EXPECT_LT(CommonPropertySheetUIW(nullptr, nullptr, 0, &result), 0);
}

}  // namespace
