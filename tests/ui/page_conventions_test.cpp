// The behaviour every property page shares, on a page of its own inside a real property sheet,
// answered by the scripted user: the web link of the capability file (shown, hidden, its hand
// cursor and the address it opens), help of the sheet's Help button, F1 and right-click, the
// refresh at each activation with the setting controls disabled without permission, apply and
// reset with the link font they release, and a change carried through the conflict checker and
// its dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <htmlhelp.h>
#include <prsht.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conflicts/conflict_check.h"
#include "conflicts/conflict_dialog.h"
#include "controls/control_registration.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/sample_models.h"
#include "pages/page_conventions.h"
#include "sheets/document_sheets.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"
#include "ui/installed_interface.h"
#include "user/scripted_user.h"
#include "user/shell_calls.h"

namespace {

using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using platform::user::ShellCallRecord;

// Controls of the test page.
constexpr int kDuplexBox = 1001;   // check box: long-edge duplex
constexpr int kLabel = 1002;       // text from the caption table
constexpr int kPaperCombo = 1003;  // drop-down list of two papers
constexpr LONG kDuplexHelp = 5101;
constexpr LONG kPaperHelp = 5102;
constexpr LONG kLinkTextHelp = 5170;
constexpr LONG kPageHelp = 5100;

// A DLGTEMPLATEEX written in memory: the page's own template, so that the test controls what it
// holds.
class TemplateWriter {
 public:
  TemplateWriter(DWORD style, short cx, short cy, const char16_t* title) {
    Word(1);
    Word(0xFFFF);
    Dword(0);
    Dword(0);
    Dword(style | DS_SETFONT);
    count_ = bytes_.size();
    Word(0);
    Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    Word(8), Word(400), bytes_.push_back(0), bytes_.push_back(1);
    Text(u"MS Shell Dlg");
  }
  void Control(WORD atom, DWORD style, int id, short x, short y, short cx, short cy, const char16_t* text) {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    Dword(0), Dword(0), Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Dword(static_cast<DWORD>(id));
    Word(0xFFFF), Word(atom);
    Text(text);
    Word(0);
    WORD items;
    std::memcpy(&items, &bytes_[count_], 2);
    items++;
    std::memcpy(&bytes_[count_], &items, 2);
  }
  LPCDLGTEMPLATEW data() const { return reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()); }

 private:
  void Word(WORD w) { bytes_.push_back(static_cast<BYTE>(w)), bytes_.push_back(static_cast<BYTE>(w >> 8)); }
  void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
  void Text(const char16_t* text) {
    for (; *text != 0; ++text) Word(*text);
    Word(0);
  }
  std::vector<BYTE> bytes_;
  size_t count_ = 0;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboAtom = 0x0085;
constexpr DWORD kChildPage = WS_CHILD | DS_CONTROL;

// What the page saw, for the checks after the sheet has closed.
struct PageLog {
  std::vector<std::string> lines;
  int refreshes = 0;
  std::vector<bool> duplexEnabled;  // at each activation, after the common refresh
  std::vector<bool> linkTextShown;
  std::vector<bool> linkBitmapShown;
  std::vector<bool> fontAtActivation;
  bool fontAfterApply = true;
  LRESULT cursorAnswer = -1;        // DWLP_MSGRESULT after WM_SETCURSOR over the link
  std::vector<int> changeAnswers;   // of ProposePageChange
  std::u16string labelText;
};
PageLog* g_log = nullptr;

const CaptionEntry kCaptions[] = {{kLabel, PAGE_WARNING_CAPTION}, {CAPTION_TABLE_END, 0}};
const HelpEntry kHelps[] = {{kDuplexBox, kDuplexHelp},
                            {kPaperCombo, kPaperHelp},
                            {PAGE_LINK_BITMAP_ID, 5160},
                            {PAGE_LINK_TEXT_ID, kLinkTextHelp},
                            {HELP_TABLE_END, 0}};
const int kSettingControls[] = {kDuplexBox, kPaperCombo, PAGE_DEFAULTS_ID, 0};
const SHORT kPapers[] = {1, 27};  // Letter, then envelope DL, which cannot be printed on both sides

void RefreshTestPage(HWND page, SheetContext* context) {
  g_log->refreshes++;
  CheckDlgButton(page, kDuplexBox, context->pdmCurrent->Public.dmDuplex != 1 ? BST_CHECKED : BST_UNCHECKED);
  HWND combo = GetDlgItem(page, kPaperCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (SHORT paper : kPapers) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper == 1 ? u"Letter" : u"Envelope DL"));
  SendMessageW(combo, CB_SETCURSEL, context->pdmCurrent->Public.dmPaperSize == kPapers[1] ? 1 : 0, 0);
}

const PageConventions kConventions = {kCaptions, kHelps, kPageHelp, RefreshTestPage, kSettingControls, NULL, TRUE, 0};

INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  const BOOL handled = HandlePageMessage(page, message, wParam, lParam, &kConventions, &result);
  SheetContext* context = GetPageContext(page);
  switch (message) {
    case WM_INITDIALOG: {
      WCHAR text[64];
      GetDlgItemTextW(page, kLabel, text, 64);
      g_log->labelText = text;
      break;
    }
    case WM_CHILDACTIVATE:
      g_log->duplexEnabled.push_back(IsWindowEnabled(GetDlgItem(page, kDuplexBox)) != FALSE);
      // The page itself is shown only after its activation: the controls' own visibility.
      g_log->linkTextShown.push_back((GetWindowLongPtrW(GetDlgItem(page, PAGE_LINK_TEXT_ID), GWL_STYLE) & WS_VISIBLE) != 0);
      g_log->linkBitmapShown.push_back((GetWindowLongPtrW(GetDlgItem(page, PAGE_LINK_BITMAP_ID), GWL_STYLE) & WS_VISIBLE) != 0);
      g_log->fontAtActivation.push_back(GetLinkFont() != NULL);
      break;
    case WM_SETCURSOR:
      if (handled) g_log->cursorAnswer = GetWindowLongPtrW(page, DWLP_MSGRESULT);
      break;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) g_log->fontAfterApply = GetLinkFont() != NULL;
      break;
    case WM_COMMAND: {
      if (handled || context == NULL) break;
      const int id = LOWORD(wParam);
      HWND control = reinterpret_cast<HWND>(lParam);
      if (!IsSettingNotification(control, HIWORD(wParam))) break;
      if (id == kDuplexBox) {
        const SHORT duplex = IsDlgButtonChecked(page, kDuplexBox) == BST_CHECKED ? 2 : 1;
        const int answer = ProposePageChange(page, context, kChangeDuplex, duplex);
        g_log->changeAnswers.push_back(answer);
        if (answer == 1) {
          context->pdmCurrent->Public.dmDuplex = duplex;
          ReportPageChange(page, context);
        }
        RefreshPage(page, context, &kConventions);
      } else if (id == kPaperCombo) {
        const LRESULT item = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (item < 0 || item > 1) break;
        const int answer = ProposePageChange(page, context, kChangePaperSize, kPapers[item]);
        g_log->changeAnswers.push_back(answer);
        if (answer == 1) {
          context->pdmCurrent->Public.dmPaperSize = kPapers[item];
          ReportPageChange(page, context);
        }
        RefreshPage(page, context, &kConventions);
      }
      return TRUE;
    }
  }
  return handled ? result : FALSE;
}

// A second page without conventions of its own, to switch away and back.
INT_PTR CALLBACK OtherPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::vector<ShellCallRecord> CallsOf(const char* call) {
  std::vector<ShellCallRecord> out;
  for (const ShellCallRecord& r : platform::user::ShellCalls())
    if (r.call == call) out.push_back(r);
  return out;
}

class PageConventionsTest : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleColourModel,
                                                     installed_interface::kColourPrinter, &error))
        << error;
    Start();
    // The English dialog library beside the driver, as the sheet loads it.
    std::error_code ec;
    std::filesystem::copy_file(sample_models::BuiltFile("KELVRENU.DLL"), driverFolder_ + "/KELVRENU.DLL",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    InitCommonControls();
    dialogs_ = LoadLibraryW((sample_models::kDriverFolder + u"KELVRENU.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    // The conflict dialog's warning picture is a bitmap control of the library's own.
    ASSERT_EQ(RegisterPreviewControls(GetDriverInstance(), dialogs_), 1);
    FreeModelTable();
    LoadModelData(testing_support::kSampleColourModel, NULL, FALSE);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(installed_interface::kColourPrinter.c_str()), &printer_, nullptr));
    ZeroMemory(&context_, sizeof(context_));
    const ModelInfo* info = GetModelInfo(testing_support::kSampleColourModel);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(FillDefaultDevmode(&context_.dmCurrent, info, u"Colour 5400", testing_support::kSampleColourModel), 1);
    CopyMemory(&context_.dmWorking, &context_.dmCurrent, sizeof(DriverDevmode));
    CopyMemory(&context_.ModelInfoCopy, info, sizeof(ModelInfo));
    context_.pdmCurrent = &context_.dmCurrent;
    context_.pPrivate = &context_.dmCurrent.Private;
    context_.hStringLib = strings_;
    context_.hDialogLib = dialogs_;
    context_.hPrinter = printer_;
    context_.bCanChange = 1;
    context_.bSheetReady = 1;
    lstrcpyW(GetSheetHelpFilePath(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV.CHM");
    platform::user::TakeShellCalls();
    g_log = &log_;
  }
  void TearDown() override {
    g_log = nullptr;
    ReleaseLinkFont();
    if (printer_ != nullptr) ClosePrinter(printer_);
    FreeModelTable();
    if (dialogs_ != NULL) FreeLibrary(dialogs_);
    SampleMachine::TearDown();
  }

  // Replaces one line of the colour model's section of the installed capability file.
  void EditCapabilityFile(const std::string& from, const std::string& to) {
    const std::string path = driverFolder_ + "/KELV.CAP";
    std::string text = testing_support::TestMachine::ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(path, text));
  }

  // The sheet of the test page and a plain second page, run to its end by the script.
  INT_PTR Run(ScriptedUser& script) {
    TemplateWriter page(kChildPage, 252, 218, u"Conventions");
    page.Control(kButtonAtom, BS_AUTOCHECKBOX | WS_TABSTOP, kDuplexBox, 7, 7, 120, 12, u"Print on both sides");
    page.Control(kStaticAtom, SS_LEFT, kLabel, 7, 24, 120, 10, u"label");
    page.Control(kComboAtom, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kPaperCombo, 7, 38, 120, 60, u"");
    page.Control(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, PAGE_DEFAULTS_ID, 180, 190, 60, 14, u"Defaults");
    page.Control(kStaticAtom, SS_LEFT | SS_NOTIFY, PAGE_LINK_BITMAP_ID, 7, 190, 16, 16, u"");
    page.Control(kStaticAtom, SS_LEFT | SS_NOTIFY, PAGE_LINK_TEXT_ID, 28, 193, 140, 10, u"link");
    TemplateWriter other(kChildPage, 252, 218, u"Other");
    other.Control(kStaticAtom, SS_LEFT, 1100, 7, 7, 200, 10, u"Another page");

    PROPSHEETPAGEW pages[2] = {};
    const TemplateWriter* templates[2] = {&page, &other};
    DLGPROC procedures[2] = {TestPageProc, OtherPageProc};
    HPROPSHEETPAGE handles[2];
    for (int i = 0; i < 2; i++) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEW);
      pages[i].dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
      pages[i].pResource = templates[i]->data();
      pages[i].pfnDlgProc = procedures[i];
      pages[i].lParam = reinterpret_cast<LPARAM>(&context_);
      handles[i] = CreatePropertySheetPageW(&pages[i]);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPTITLE | PSH_HASHELP;
    header.pszCaption = u"Colour 5400";
    header.nPages = 2;
    header.phpage = handles;
    ScriptScope scope(script);
    return PropertySheetW(&header);
  }

  // Pictures of the sheet land in the build tree, for people to look at.
  std::string Picture(const std::string& name) { return std::string(testing_support::BinaryDir()) + "/" + name; }

  HMODULE dialogs_ = NULL;
  HANDLE printer_ = nullptr;
  SheetContext context_;
  PageLog log_;
  testing_support::ScopedEnv locale_{"PRINTHOST_LANGID", "0409"};
};

// The link of the capability file as the model's section gives it: text and bitmap shown, the
// hand cursor over them and a click that opens the address; only http and https addresses count.
TEST_F(PageConventionsTest, WebLinkOfTheCapabilityFile) {
  const std::string kUrl = "https://support.kelv-printers.example/colour5400";
  const struct {
    const char* name;
    const char* linkLine;  // replaces "TabLinkName=KELV printer support"
    const char* urlLine;   // replaces "TabURL=" + kUrl
    bool textShown;
    bool opens;
  } cases[] = {
      {"name and https address", nullptr, nullptr, true, true},
      {"address without a name: only the bitmap", "TabLinkNameX=", nullptr, false, true},
      {"name without an address", nullptr, "TabURLX=", false, false},
      {"an address that is not a web page is never opened", nullptr, "TabURL=file://C:/Windows/notepad.exe", false,
       false},
      {"plain http", nullptr, "TabURL=HTTP://support.kelv-printers.example/", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = PageLog();
    platform::user::TakeShellCalls();
    const std::string cap = testing_support::TestMachine::ReadFile(driverFolder_ + "/KELV.CAP");
    if (c.linkLine != nullptr) EditCapabilityFile("TabLinkName=KELV printer support", c.linkLine);
    if (c.urlLine != nullptr) EditCapabilityFile("TabURL=" + kUrl, c.urlLine);
    ScriptedUser script;
    script.Hover(PAGE_LINK_BITMAP_ID).Click(PAGE_LINK_BITMAP_ID);
    if (c.textShown) script.Click(PAGE_LINK_TEXT_ID);
    script.Click(u"Cancel");
    Run(script);
    EXPECT_FALSE(script.failed()) << script.failure();
    ASSERT_FALSE(log_.linkTextShown.empty());
    EXPECT_EQ(log_.linkTextShown[0], c.textShown);
    EXPECT_TRUE(log_.linkBitmapShown[0]);
    EXPECT_EQ(log_.cursorAnswer, c.opens ? TRUE : -1);
    const std::vector<ShellCallRecord> opened = CallsOf("ShellExecuteW");
    ASSERT_EQ(opened.size(), c.opens ? (c.textShown ? 2u : 1u) : 0u);
    for (const ShellCallRecord& r : opened) {
      EXPECT_EQ(r.verb, u"");
      EXPECT_EQ(r.command, static_cast<UINT>(SW_SHOWNORMAL));
      EXPECT_TRUE(r.file.rfind(u"http", 0) == 0 || r.file.rfind(u"HTTP", 0) == 0);
    }
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(driverFolder_ + "/KELV.CAP", cap));
  }
}

// Without a capability file found for the printer the whole link stays hidden.
TEST_F(PageConventionsTest, NoCapabilityFileHidesTheLink) {
  context_.hPrinter = NULL;
  ScriptedUser script;
  script.Click(u"Cancel");
  Run(script);
  EXPECT_FALSE(script.failed()) << script.failure();
  ASSERT_FALSE(log_.linkTextShown.empty());
  EXPECT_FALSE(log_.linkTextShown[0]);
  EXPECT_FALSE(log_.linkBitmapShown[0]);
}

// The sheet's Help button opens the page's topic; F1 and right-click over a listed control its
// topic in the "popup" window type; the link bitmap and controls without an entry open nothing.
TEST_F(PageConventionsTest, HelpOfThePageAndOfItsControls) {
  ScriptedUser script;
  script.Click(u"Help")
      .RightClick(kPaperCombo)
      .RightClick(PAGE_LINK_BITMAP_ID)
      .RightClick(kLabel)
      .RightClick(PAGE_LINK_TEXT_ID)
      .Click(kDuplexBox)
      .Key(u"f1")
      .Paint(Picture("page_conventions.png"))
      .Click(u"Cancel");
  Run(script);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_TRUE(std::filesystem::exists(Picture("page_conventions.png")));
  EXPECT_EQ(log_.labelText, u"Warning");
  const std::u16string help = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV.CHM";
  const std::vector<ShellCallRecord> calls = CallsOf("HtmlHelpW");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].file, help);
  EXPECT_FALSE(calls[0].desktop);
  EXPECT_EQ(calls[0].data, static_cast<DWORD_PTR>(kPageHelp));
  const DWORD_PTR controls[] = {kPaperHelp, kLinkTextHelp, kDuplexHelp};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(calls[i + 1].file, help + u">popup");
    EXPECT_TRUE(calls[i + 1].desktop);
    EXPECT_EQ(calls[i + 1].data, controls[i]);
  }
  for (const ShellCallRecord& r : calls) EXPECT_EQ(r.command, static_cast<UINT>(HH_HELP_CONTEXT));
}

// Without permission every setting control is disabled at each activation, also after switching
// pages back and forth; with it they stay enabled.
TEST_F(PageConventionsTest, PermissionDisablesSettingControlsAtEachActivation) {
  for (DWORD canChange : {0u, 1u}) {
    SCOPED_TRACE(canChange);
    log_ = PageLog();
    context_.bCanChange = canChange;
    ScriptedUser script;
    script.Page(1).Page(0).Page(1).Page(0).Click(u"Cancel");
    Run(script);
    EXPECT_FALSE(script.failed()) << script.failure();
    ASSERT_EQ(log_.duplexEnabled.size(), 3u);
    for (bool enabled : log_.duplexEnabled) EXPECT_EQ(enabled, canChange == 1);
    EXPECT_EQ(log_.refreshes, 3);
  }
}

// Apply marks the sheet applied, takes the edited values as the new reference and releases the
// link font, which the next activation makes again; Cancel clears the mark.
TEST_F(PageConventionsTest, ApplyAndResetKeepTheSheetFlagAndTheLinkFont) {
  ScriptedUser script;
  script.Click(kDuplexBox).Click(u"Apply").Page(1).Page(0).Click(u"Cancel");
  Run(script);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_FALSE(log_.fontAfterApply);
  ASSERT_EQ(log_.fontAtActivation.size(), 2u);
  EXPECT_TRUE(log_.fontAtActivation[1]);
  EXPECT_EQ(context_.dmWorking.Public.dmDuplex, 2);  // the apply took the edit
  EXPECT_EQ(context_.wSheetFlags & SHEET_FLAG_APPLIED, 0);

  log_ = PageLog();
  ScriptedUser ok;
  ok.Click(kDuplexBox).Click(u"OK");
  EXPECT_EQ(Run(ok), 1);
  EXPECT_NE(context_.wSheetFlags & SHEET_FLAG_APPLIED, 0);
}

// A change the checker finds no conflict in is kept and enables Apply; one that conflicts shows
// the conflict dialog, whose Cancel keeps the old value and whose OK keeps the change with the
// dialog's fixes.
TEST_F(PageConventionsTest, ChangesGoThroughTheConflictChecker) {
  // Duplex on Letter: no conflict. The papers are checked as they are, not through fit-to-page.
  context_.dmCurrent.Private.FitFlags &= ~kFitToPage;
  ScriptedUser plain;
  plain.Click(kDuplexBox).Click(u"Cancel");
  Run(plain);
  EXPECT_FALSE(plain.failed()) << plain.failure();
  EXPECT_EQ(log_.changeAnswers, std::vector<int>{1});
  EXPECT_EQ(context_.dmCurrent.Public.dmDuplex, 2);
  EXPECT_EQ(static_cast<WORD>(context_.wChangeKind), kChangeDuplex);
  EXPECT_EQ(context_.wChangeValue, 2);

  // Then a paper that cannot be printed on both sides: the dialog comes, Cancel keeps Letter.
  log_ = PageLog();
  ScriptedUser refused;
  refused.Pick(kPaperCombo, 1).Paint(Picture("page_conventions_conflict.png")).Click(u"Cancel").Click(u"Cancel");
  Run(refused);
  EXPECT_FALSE(refused.failed()) << refused.failure();
  EXPECT_EQ(log_.changeAnswers, std::vector<int>{2});
  EXPECT_EQ(context_.dmCurrent.Public.dmPaperSize, 1);
  EXPECT_NE(context_.dwConflictMaskA & kConflictDuplexPaper, 0u);

  // OK: the paper changes and the dialog's fix turns duplex off.
  log_ = PageLog();
  ScriptedUser accepted;
  accepted.Pick(kPaperCombo, 1).Click(IDOK).Click(u"Cancel");
  Run(accepted);
  EXPECT_FALSE(accepted.failed()) << accepted.failure();
  EXPECT_EQ(log_.changeAnswers, std::vector<int>{1});
  EXPECT_EQ(context_.dmCurrent.Public.dmPaperSize, 27);
  EXPECT_EQ(context_.dmCurrent.Public.dmDuplex, 1);
}

}  // namespace
