// The dialog manager and the standard controls, driven by the scripted user on a dialog from a
// DLGTEMPLATEEX resource of a real PE resource library: what the dialog procedure hears, in
// order, for each thing a person does; steps a person could not take; keyboard navigation;
// message boxes; and the dialog painted into a PNG file.
//
// Where the order of Windows' notifications was in doubt, it was settled with a probe under Wine
// (a mingw-w64 program creating the same controls): see the comments of the cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_libraries.h"
#include "user/scripted_user.h"
#include "user_dialog_ids.h"
#include "windows.h"

using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using testing_support::TestMachine;

namespace {

// What the dialog procedure hears, as short readable lines.
std::vector<std::string> g_heard;
int g_lastAnswer = 0;

std::string Code(UINT id, UINT code) {
  static const struct {
    UINT code;
    const char* name;
  } kEdit[] = {{EN_SETFOCUS, "EN_SETFOCUS"}, {EN_KILLFOCUS, "EN_KILLFOCUS"}, {EN_CHANGE, "EN_CHANGE"},
               {EN_UPDATE, "EN_UPDATE"},     {EN_MAXTEXT, "EN_MAXTEXT"}},
    kCombo[] = {{CBN_SELCHANGE, "CBN_SELCHANGE"}, {CBN_SETFOCUS, "CBN_SETFOCUS"}, {CBN_KILLFOCUS, "CBN_KILLFOCUS"},
                {CBN_EDITCHANGE, "CBN_EDITCHANGE"}, {CBN_EDITUPDATE, "CBN_EDITUPDATE"}, {CBN_DROPDOWN, "CBN_DROPDOWN"},
                {CBN_CLOSEUP, "CBN_CLOSEUP"}, {CBN_SELENDOK, "CBN_SELENDOK"}, {CBN_SELENDCANCEL, "CBN_SELENDCANCEL"}},
    kList[] = {{LBN_SELCHANGE, "LBN_SELCHANGE"}, {LBN_DBLCLK, "LBN_DBLCLK"}, {LBN_SETFOCUS, "LBN_SETFOCUS"},
               {LBN_KILLFOCUS, "LBN_KILLFOCUS"}},
    kButton[] = {{BN_CLICKED, "BN_CLICKED"}};
  auto find = [&](auto& table) -> std::string {
    for (auto& e : table)
      if (e.code == code) return e.name;
    return std::to_string(code);
  };
  if (id == IDC_COPIES || id == IDC_PASSWORD) return find(kEdit);
  if (id == IDC_PAPER || id == IDC_NAME) return find(kCombo);
  if (id == IDC_TRAYS) return find(kList);
  return find(kButton);
}

INT_PTR CALLBACK ControlsDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_heard.push_back("WM_INITDIALOG");
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      for (LPCWSTR paper : {u"A4", u"Letter", u"A3"}) SendDlgItemMessageW(dlg, IDC_PAPER, CB_ADDSTRING, 0, (LPARAM)paper);
      for (LPCWSTR name : {u"Alice", u"Bob"}) SendDlgItemMessageW(dlg, IDC_NAME, CB_ADDSTRING, 0, (LPARAM)name);
      for (LPCWSTR tray : {u"Tray 1", u"Tray 2", u"Manual"}) SendDlgItemMessageW(dlg, IDC_TRAYS, LB_ADDSTRING, 0, (LPARAM)tray);
      SendDlgItemMessageW(dlg, IDC_PAPER, CB_SETCURSEL, 0, 0);   // silent
      SendDlgItemMessageW(dlg, IDC_TRAYS, LB_SETCURSEL, 0, 0);   // silent
      SetDlgItemInt(dlg, IDC_COPIES, 1, FALSE);                  // an edit notifies when its text is set
      CheckRadioButton(dlg, IDC_PORTRAIT, IDC_LANDSCAPE, IDC_PORTRAIT);
      SendDlgItemMessageW(dlg, IDC_SCROLL, SBM_SETRANGE, 0, 10);
      return TRUE;
    }
    case WM_COMMAND: {
      UINT id = LOWORD(wParam), code = HIWORD(wParam);
      std::string line = "WM_COMMAND " + std::to_string(id) + " " + Code(id, code);
      if (code == BN_CLICKED && id >= IDC_COLLATE && id <= IDC_LANDSCAPE)
        line += " check=" + std::to_string(IsDlgButtonChecked(dlg, id));
      if (id == IDC_PAPER && code == CBN_SELCHANGE)
        line += " sel=" + std::to_string(SendDlgItemMessageW(dlg, IDC_PAPER, CB_GETCURSEL, 0, 0));
      g_heard.push_back(line);
      if (id == IDC_ASK && code == BN_CLICKED) {
        g_lastAnswer = MessageBoxW(dlg, u"Print both sides?", u"Question", MB_YESNO | MB_ICONQUESTION);
        g_heard.push_back("answer " + std::to_string(g_lastAnswer));
      }
      if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) EndDialog(dlg, id);
      return TRUE;
    }
    case WM_HSCROLL:
      g_heard.push_back("WM_HSCROLL " + std::to_string(LOWORD(wParam)));
      return TRUE;
    case WM_HELP:
      g_heard.push_back("WM_HELP " + std::to_string(reinterpret_cast<HELPINFO*>(lParam)->iCtrlId));
      return TRUE;
    case WM_CONTEXTMENU:
      g_heard.push_back("WM_CONTEXTMENU " + std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))));
      return TRUE;
    case WM_SETCURSOR:
      g_heard.push_back("WM_SETCURSOR " + std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))));
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_heard.push_back("WM_DRAWITEM " + std::to_string(di->CtlID));
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(di->hDC, TRANSPARENT);
      SetTextColor(di->hDC, RGB(255, 255, 255));
      DrawTextW(di->hDC, u"Owner", -1, &di->rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return TRUE;
    }
  }
  return FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = test_libraries::InstallDriverFile(machine_, "KTESTDLG.DLL");
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    g_heard.clear();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // Runs the controls dialog with `script`; returns what the procedure heard after its set-up.
  std::vector<std::string> Run(ScriptedUser& script, INT_PTR* result = nullptr) {
    g_heard.clear();
    ScriptScope scope(script);
    INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, ControlsDlgProc, 0);
    if (result) *result = r;
    auto it = std::find(g_heard.begin(), g_heard.end(), "WM_INITDIALOG");
    return it == g_heard.end() ? g_heard : std::vector<std::string>(it + 1, g_heard.end());
  }

  TestMachine machine_;
  HMODULE module_ = nullptr;
};

// The set-up in WM_INITDIALOG: the silent CB_SETCURSEL / LB_SETCURSEL, and the edit notifying
// its new text; then the default focus (the first tab stop, Collate) and the close box, which
// the scripted user uses when its script is done.
TEST_F(DialogTest, SetupNotifiesOnlyForTheEditText) {
  ScriptedUser script;
  INT_PTR result = 0;
  auto heard = Run(script, &result);
  // SetDlgItemInt in WM_INITDIALOG happens inside it: EN_UPDATE then EN_CHANGE.
  EXPECT_EQ(heard, (std::vector<std::string>{"WM_COMMAND 221 EN_UPDATE", "WM_COMMAND 221 EN_CHANGE",
                                             "WM_COMMAND 2 BN_CLICKED"}));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(script.failed()) << script.failure();
}

struct ActionCase {
  const char* name;
  std::string script;
  std::vector<std::string> heard;  // after the set-up, the close box's IDCANCEL not included
};

TEST_F(DialogTest, ControlActionsNotifyInWindowsOrder) {
  const std::string setup1 = "WM_COMMAND 221 EN_UPDATE", setup2 = "WM_COMMAND 221 EN_CHANGE";
  const ActionCase cases[] = {
      // The automatic box is checked before BN_CLICKED arrives (probe under Wine: BM_CLICK gives
      // BN_CLICKED with the new state); the plain one is left to the program.
      {"auto check box", "click 201\nclick 201\n", {"WM_COMMAND 201 BN_CLICKED check=1", "WM_COMMAND 201 BN_CLICKED check=0"}},
      {"plain check box", "click 202\n", {"WM_COMMAND 202 BN_CLICKED check=0"}},
      {"three states", "click 203\nclick 203\nclick 203\n",
       {"WM_COMMAND 203 BN_CLICKED check=1", "WM_COMMAND 203 BN_CLICKED check=2", "WM_COMMAND 203 BN_CLICKED check=0"}},
      {"radio group by caption", "click \"Landscape\"\n", {"WM_COMMAND 212 BN_CLICKED check=1"}},
      // A number edit takes the digits only; every accepted character gives EN_UPDATE, EN_CHANGE
      // (the probe under Wine: so does WM_SETTEXT of a single-line edit, a multi-line one is silent).
      {"number edit", "type 221 \"4x2\"\n",
       {"WM_COMMAND 221 EN_SETFOCUS", "WM_COMMAND 221 EN_UPDATE", "WM_COMMAND 221 EN_CHANGE",
        "WM_COMMAND 221 EN_UPDATE", "WM_COMMAND 221 EN_CHANGE"}},
      // Settled with a probe under Wine: a mouse pick in a drop-down list gives CBN_DROPDOWN,
      // CBN_SELENDOK, CBN_CLOSEUP and then CBN_SELCHANGE (after CBN_SETFOCUS when the click
      // brings the focus); CB_SETCURSEL and CB_SELECTSTRING notify nothing.
      {"drop-down list pick", "pick 230 \"A3\"\n",
       {"WM_COMMAND 230 CBN_SETFOCUS", "WM_COMMAND 230 CBN_DROPDOWN", "WM_COMMAND 230 CBN_SELENDOK",
        "WM_COMMAND 230 CBN_CLOSEUP", "WM_COMMAND 230 CBN_SELCHANGE sel=2"}},
      // The same probe: an arrow key on the closed list ends the selection at once.
      {"drop-down list arrow key", "pick 230 0\nkey down\n",
       {"WM_COMMAND 230 CBN_SETFOCUS", "WM_COMMAND 230 CBN_DROPDOWN", "WM_COMMAND 230 CBN_SELENDOK",
        "WM_COMMAND 230 CBN_CLOSEUP", "WM_COMMAND 230 CBN_SELENDOK", "WM_COMMAND 230 CBN_SELCHANGE sel=1"}},
      // Picking the item already selected changes nothing and says so by not sending CBN_SELCHANGE.
      {"pick of the current item", "pick 230 0\n",
       {"WM_COMMAND 230 CBN_SETFOCUS", "WM_COMMAND 230 CBN_DROPDOWN", "WM_COMMAND 230 CBN_SELENDOK",
        "WM_COMMAND 230 CBN_CLOSEUP"}},
      {"drop-down combo typing", "type 231 \"Al\"\n",
       {"WM_COMMAND 231 CBN_SETFOCUS", "WM_COMMAND 231 CBN_EDITUPDATE", "WM_COMMAND 231 CBN_EDITCHANGE",
        "WM_COMMAND 231 CBN_EDITUPDATE", "WM_COMMAND 231 CBN_EDITCHANGE"}},
      {"list box pick", "pick 240 2\n", {"WM_COMMAND 240 LBN_SETFOCUS", "WM_COMMAND 240 LBN_SELCHANGE"}},
      {"list box double click", "dblclick 240 1\n",
       {"WM_COMMAND 240 LBN_SETFOCUS", "WM_COMMAND 240 LBN_SELCHANGE", "WM_COMMAND 240 LBN_DBLCLK"}},
      {"scroll bar", "scroll 270 linedown\n", {"WM_HSCROLL 1", "WM_HSCROLL 8"}},
      // Leaving an edit tells it before the next control hears of its focus.
      {"focus moves between edits", "type 221 \"7\"\ntype 222 \"pw\"\n",
       {"WM_COMMAND 221 EN_SETFOCUS", "WM_COMMAND 221 EN_UPDATE", "WM_COMMAND 221 EN_CHANGE",
        "WM_COMMAND 221 EN_KILLFOCUS", "WM_COMMAND 222 EN_SETFOCUS", "WM_COMMAND 222 EN_UPDATE",
        "WM_COMMAND 222 EN_CHANGE", "WM_COMMAND 222 EN_UPDATE", "WM_COMMAND 222 EN_CHANGE"}},
      {"message box answered", "click \"Ask...\"\nanswer yes\n", {"WM_COMMAND 253 BN_CLICKED", "answer 6"}},
      // Help and the mouse: F1 on the focused control, a right click, the mouse over a control;
      // the controls pass them up to the dialog.
      {"F1", "click 201\nkey f1\n", {"WM_COMMAND 201 BN_CLICKED check=1", "WM_HELP 201"}},
      {"F1 in an edit", "type 222 \"\"\nkey f1\n", {"WM_COMMAND 222 EN_SETFOCUS", "WM_HELP 222"}},
      {"right click", "rclick 240\n", {"WM_CONTEXTMENU 240"}},
      {"mouse over", "hover 221\n", {"WM_SETCURSOR 221"}},
  };
  for (const ActionCase& c : cases) {
    ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << c.name << ": " << error;
    auto heard = Run(script);
    // The focus leaves its control when the closed dialog is hidden: not part of the action.
    while (!heard.empty() && heard.back().find("KILLFOCUS") != std::string::npos) heard.pop_back();
    ASSERT_GE(heard.size(), 3u) << c.name;
    EXPECT_EQ(heard[0], setup1) << c.name;
    EXPECT_EQ(heard[1], setup2) << c.name;
    ASSERT_EQ(heard.back(), "WM_COMMAND 2 BN_CLICKED") << c.name;
    std::vector<std::string> action(heard.begin() + 2, heard.end() - 1);
    EXPECT_EQ(action, c.heard) << c.name;
    EXPECT_FALSE(script.failed()) << c.name << ": " << script.failure();
  }
}

TEST_F(DialogTest, ControlStateAfterTheActions) {
  struct Seen {
    UINT collate, landscape, portrait;
    std::u16string copies, password, name;
    LRESULT paper, tray;
    DWORD selStart, selEnd;
  } seen{};
  static Seen* s_seen;
  s_seen = &seen;
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        WCHAR buf[64];
        s_seen->collate = IsDlgButtonChecked(dlg, IDC_COLLATE);
        s_seen->landscape = IsDlgButtonChecked(dlg, IDC_LANDSCAPE);
        s_seen->portrait = IsDlgButtonChecked(dlg, IDC_PORTRAIT);
        GetDlgItemTextW(dlg, IDC_COPIES, buf, 64);
        s_seen->copies = buf;
        GetDlgItemTextW(dlg, IDC_PASSWORD, buf, 64);
        s_seen->password = buf;
        GetDlgItemTextW(dlg, IDC_NAME, buf, 64);
        s_seen->name = buf;
        s_seen->paper = SendDlgItemMessageW(dlg, IDC_PAPER, CB_GETCURSEL, 0, 0);
        s_seen->tray = SendDlgItemMessageW(dlg, IDC_TRAYS, LB_GETCURSEL, 0, 0);
        SendDlgItemMessageW(dlg, IDC_COPIES, EM_GETSEL, (WPARAM)&s_seen->selStart, (LPARAM)&s_seen->selEnd);
      }
      return ControlsDlgProc(dlg, msg, wParam, lParam);
    }
  };
  ScriptedUser script;
  script.Click(IDC_COLLATE).Click(u"Landscape").Type(IDC_COPIES, u"12").Type(IDC_PASSWORD, u"secret")
      .Pick(IDC_PAPER, u"Letter").Type(IDC_NAME, u"Carol").Pick(IDC_TRAYS, 1).Click(u"OK");
  ScriptScope scope(script);
  INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, Probe::Proc, 0);
  EXPECT_EQ(r, IDOK);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_EQ(seen.collate, 1u);
  EXPECT_EQ(seen.landscape, 1u);
  EXPECT_EQ(seen.portrait, 0u);
  EXPECT_EQ(seen.copies, u"12");
  EXPECT_EQ(seen.password, u"secret");  // masked on the screen, the real text to the program
  EXPECT_EQ(seen.name, u"Carol");
  EXPECT_EQ(seen.paper, 1);
  EXPECT_EQ(seen.tray, 1);
  EXPECT_EQ(seen.selStart, 2u);
  EXPECT_EQ(seen.selEnd, 2u);
}

TEST_F(DialogTest, StepsAPersonCannotTakeFailTheScript) {
  const struct {
    const char* script;
    const char* failure;
  } cases[] = {
      {"click 250\n", "control 250 is disabled"},
      {"click 252\n", "control 252 is hidden"},
      {"click 999\n", "control 999 is not in the window"},
      {"click \"Nothing\"\n", "is not in the window"},
      {"type 201 \"x\"\n", "not an edit"},
      {"pick 230 7\n", "no such item"},
      {"answer yes\n", "no message box is open"},
      {"click \"Ask...\"\nclick 1\n", "a message box came that the script does not answer"},
      {"click \"Ask...\"\nanswer retry\n", "has no such button"},
      {"page 1\n", "not a property sheet"},
  };
  for (auto& c : cases) {
    ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << error;
    INT_PTR result = 0;
    Run(script, &result);
    EXPECT_TRUE(script.failed()) << c.script;
    EXPECT_NE(script.failure().find(c.failure), std::string::npos) << c.script << " -> " << script.failure();
    EXPECT_EQ(result, -1) << c.script << ": a dialog given up ends with -1";
  }
}

TEST_F(DialogTest, KeyboardTabEnterAndEscape) {
  static std::vector<int> s_focus;
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND && LOWORD(wParam) == IDC_NAME && HIWORD(wParam) == CBN_SETFOCUS)
        s_focus.push_back(IDC_NAME);
      if (msg == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) s_focus.push_back(LOWORD(wParam));
      return ControlsDlgProc(dlg, msg, wParam, lParam);
    }
  };
  // Tab from Collate: Manual, Three, Portrait (the checked radio button), Copies; shift+Tab back.
  const struct {
    const char* script;
    std::vector<int> focus;
    INT_PTR result;
  } cases[] = {
      {"key tab\nkey tab\nkey tab\nkey tab\nkey enter\n", {IDC_COPIES}, IDOK},
      {"type 222 \"x\"\nkey shift+tab\nkey esc\n", {IDC_PASSWORD, IDC_COPIES}, IDCANCEL},
      {"key tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey enter\n",
       {IDC_COPIES, IDC_PASSWORD, IDC_NAME}, IDOK},
  };
  for (auto& c : cases) {
    s_focus.clear();
    ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << error;
    ScriptScope scope(script);
    INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, Probe::Proc, 0);
    EXPECT_EQ(r, c.result) << c.script;
    EXPECT_EQ(s_focus, c.focus) << c.script;
    EXPECT_FALSE(script.failed()) << script.failure();
  }
}

TEST_F(DialogTest, PlainDialogTemplateAndDialogUnits) {
  static RECT s_client, s_check, s_mapped;
  static LRESULT s_font;
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM, LPARAM) {
      if (msg == WM_INITDIALOG) {
        GetClientRect(dlg, &s_client);
        GetWindowRect(GetDlgItem(dlg, IDC_COLLATE), &s_check);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&s_check), 2);
        s_mapped = RECT{0, 0, 4, 8};
        MapDialogRect(dlg, &s_mapped);
        s_font = SendMessageW(dlg, WM_GETFONT, 0, 0);
        return TRUE;
      }
      return FALSE;
    }
  };
  ScriptedUser script;
  script.Click(u"Check").Click(1);
  ScriptScope scope(script);
  INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, Probe::Proc, 0);
  // Without a handler for IDOK the dialog stays: the scripted user closes it, and with no
  // Cancel button and no handler it is given up.
  EXPECT_EQ(r, -1);
  EXPECT_NE(s_font, 0);
  // Dialog units of the 8-point dialog font at 96 dpi: one base unit of width is 4 dialog units.
  EXPECT_GT(s_mapped.right, 4);
  EXPECT_GT(s_mapped.bottom, 10);
  EXPECT_EQ(s_client.right, MulDiv(120, s_mapped.right, 4));
  EXPECT_EQ(s_client.bottom, MulDiv(50, s_mapped.bottom, 8));
  EXPECT_EQ(s_check.left, MulDiv(7, s_mapped.right, 4));
  EXPECT_EQ(s_check.top, MulDiv(7, s_mapped.bottom, 8));
}

TEST_F(DialogTest, PaintsIntoAPng) {
  std::string png = machine_.root() + "/controls.png";
  ScriptedUser script;
  script.Click(IDC_COLLATE).Type(IDC_PASSWORD, u"abc").Pick(IDC_NAME, 1).Paint(png).Click(u"OK");
  INT_PTR result = 0;
  auto heard = Run(script, &result);
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "WM_DRAWITEM 251"), heard.end());
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 2000u);
  if (const char* keep = getenv("KELV_KEEP_PNG")) std::filesystem::copy_file(png, std::string(keep) + "/controls.png",
                                                                             std::filesystem::copy_options::overwrite_existing);
}

// A modeless dialog lives in the program's own loop: IsDialogMessageW moves the focus with Tab
// and turns Enter into the default button's command.
TEST_F(DialogTest, ModelessDialogInTheProgramsLoop) {
  g_heard.clear();
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, ControlsDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_COLLATE));  // WM_INITDIALOG returned TRUE
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  auto press = [&](WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &m)) DispatchMessageW(&m);
  };
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_MANUAL));
  g_heard.clear();
  press(VK_RETURN);
  EXPECT_EQ(g_heard, std::vector<std::string>{"WM_COMMAND 1 BN_CLICKED"});
  EXPECT_FALSE(IsWindowVisible(dlg));  // EndDialog hides a modeless dialog; the program destroys it
  EXPECT_TRUE(IsWindow(dlg));
  DestroyWindow(dlg);
}

TEST(ScriptFormat, BadLinesAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"click\n", "line 1"},         {"# fine\nfrob 3\n", "line 2: unknown step frob"},
      {"type 3 x\n", "line 1"},      {"key hyper\n", "unknown key"},
      {"color 300 0 0\n", "line 1"}, {"click \"open\n", "not closed"},
      {"answer maybe\n", "unknown answer"},
  };
  for (auto& c : cases) {
    ScriptedUser s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  ScriptedUser s;
  std::string error;
  EXPECT_TRUE(s.Parse("# a comment\n\npage \"Job\"\nclick \"O\\\"K\"\ntype 5 \"Grüße\"\nkey shift+tab\nwait 5\n", &error))
      << error;
  EXPECT_EQ(s.remaining(), 5u);
}

}  // namespace
