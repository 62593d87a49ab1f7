// How controls paint, seen in the pixels of a painted dialog: the parent's WM_CTLCOLORSTATIC
// brush and text colour, a check box's mark, a pushed button, disabled text in grey, an edit's
// password characters; and message boxes shown with no script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_libraries.h"
#include "user/scripted_user.h"
#include "user_dialog_ids.h"
#include "windows.h"

using platform::user::PaintWindowToBitmap;
using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using testing_support::TestMachine;

namespace {

HBRUSH g_red = nullptr;

INT_PTR CALLBACK ColouredProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_COPIES_LABEL) {
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<INT_PTR>(g_red);
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
  (void)dlg;
  return FALSE;
}

// Counts the pixels of a control's rectangle (in the dialog's window) that match `pred`.
// `width` limits the count to the control's left part (a check box's square); `inset` leaves
// out its frame.
template <class Pred>
int Count(HDC mem, HWND dlg, int id, Pred pred, int width = 1 << 20, int inset = 0) {
  RECT dr, cr;
  GetWindowRect(dlg, &dr);
  GetWindowRect(GetDlgItem(dlg, id), &cr);
  InflateRect(&cr, -inset, -inset);
  int n = 0;
  for (int y = cr.top - dr.top; y < cr.bottom - dr.top; ++y)
    for (int x = cr.left - dr.left; x < std::min<LONG>(cr.right, cr.left + width) - dr.left; ++x)
      if (pred(GetPixel(mem, x, y))) ++n;
  return n;
}

TEST(ControlPainting, ColoursChecksAndDisabledText) {
  TestMachine machine;
  HMODULE module = LoadLibraryW(test_libraries::InstallDriverFile(machine, "KTESTDLG.DLL").c_str());
  ASSERT_NE(module, nullptr);
  g_red = CreateSolidBrush(RGB(255, 0, 0));
  static int s_red, s_blue, s_checkedDark, s_uncheckedDark, s_disabledGrey, s_disabledBlack, s_stars, s_emptyEdit;
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND && LOWORD(wParam) == IDC_ASK) {
        HBITMAP picture = PaintWindowToBitmap(dlg);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, picture);
        s_red = Count(mem, dlg, IDC_COPIES_LABEL, [](COLORREF c) { return c == RGB(255, 0, 0); });
        s_blue = Count(mem, dlg, IDC_COPIES_LABEL, [](COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 150; });
        auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110; };
        const int box = 13;  // the square a check box draws at its left
        s_checkedDark = Count(mem, dlg, IDC_COLLATE, dark, box);
        s_uncheckedDark = Count(mem, dlg, IDC_MANUAL, dark, box);
        // Grey text, drawn smoothed: mid-grey pixels and no dark ones.
        s_disabledGrey = Count(mem, dlg, IDC_DISABLED, [](COLORREF c) {
          int v = GetRValue(c);
          return v == GetGValue(c) && v == GetBValue(c) && v > 80 && v < 200;
        });
        s_disabledBlack = Count(mem, dlg, IDC_DISABLED, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 60; });
        s_stars = Count(mem, dlg, IDC_PASSWORD, dark, 1 << 20, 3);
        s_emptyEdit = Count(mem, dlg, IDC_NAME, dark, 60, 4);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(picture);
        return TRUE;
      }
      return ColouredProc(dlg, msg, wParam, lParam);
    }
  };
  ScriptedUser script;
  script.Click(IDC_COLLATE).Type(IDC_PASSWORD, u"secret").Click(IDC_ASK).Click(u"Cancel");
  ScriptScope scope(script);
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, Probe::Proc, 0), IDCANCEL);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_GT(s_red, 100);   // the parent's brush fills the static
  EXPECT_GT(s_blue, 10);   // and its text colour writes the label
  // The ticked box has a mark the empty one lacks (both have the same dark caption text).
  EXPECT_GT(s_checkedDark, s_uncheckedDark + 10);
  EXPECT_GT(s_disabledGrey, 10);  // a disabled button's caption is grey
  EXPECT_EQ(s_disabledBlack, 0);
  EXPECT_GT(s_stars, 10);         // the password shows as stars (drawn dark)
  EXPECT_EQ(s_emptyEdit, 0);      // where an empty field shows nothing
  DeleteObject(g_red);
  FreeLibrary(module);
}

TEST(MessageBoxes, WithoutAScriptTheDefaultButtonAnswersAndTheBoxIsKept) {
  platform::user::TakeUnscriptedMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace it?", u"Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done.", nullptr, MB_OK), IDOK);
  auto boxes = platform::user::TakeUnscriptedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Replace it?");
  EXPECT_EQ(boxes[0].caption, u"Question");
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].caption, u"Error");  // Windows' caption for a box without one
  EXPECT_TRUE(platform::user::TakeUnscriptedMessageBoxes().empty());
  // With a script, the box is answered and recorded there.
  ScriptedUser script;
  script.Answer(u"Yes");
  ScriptScope scope(script);
  EXPECT_EQ(MessageBoxW(nullptr, u"Print?", u"Q", MB_YESNOCANCEL), IDYES);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, u"Print?");
  EXPECT_EQ(script.messageBoxes()[0].answer, IDYES);
}

}  // namespace
