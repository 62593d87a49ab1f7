// Common controls in a parent window: the notifications each user action sends (trackbar scroll
// codes, up-down UDN_DELTAPOS and scroll messages, list view state changes and clicks), and a PNG
// of the controls painted (KELV_PNG_DIR, else the test's temporary folder).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/window_dc.h"
#include "user/scripted_user.h"

namespace {

std::vector<std::string> g_log;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  char line[96];
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    snprintf(line, sizeof line, "%s %d %d", msg == WM_HSCROLL ? "H" : "V", LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
    g_log.push_back(line);
    return 0;
  }
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == UDN_DELTAPOS) {
      const auto* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
      snprintf(line, sizeof line, "UDN_DELTAPOS %d %d", ud->iPos, ud->iDelta);
    } else if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_ITEMCHANGING) {
      const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
      snprintf(line, sizeof line, "%s %d %x>%x", hdr->code == LVN_ITEMCHANGED ? "CHANGED" : "CHANGING", lv->iItem, lv->uOldState,
               lv->uNewState);
    } else if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK) {
      snprintf(line, sizeof line, "%s %d", hdr->code == NM_CLICK ? "NM_CLICK" : "NM_DBLCLK",
               reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
    } else {
      return 0;
    }
    g_log.push_back(line);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = TEXT("CcTestParent");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&wc);
    parent_ = CreateWindowExW(0, TEXT("CcTestParent"), TEXT("controls"), WS_OVERLAPPEDWINDOW, 0, 0, 420, 260, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    g_log.clear();
  }
  void TearDown() override { DestroyWindow(parent_); }
  HWND Child(const WCHAR* cls, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExW(0, cls, TEXT(""), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND parent_ = nullptr;
};

TEST_F(CommonControlsTest, TrackbarSendsScrollCodesForEachAction) {
  HWND tb = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 200, 30, 100);
  ASSERT_NE(tb, nullptr);
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageW(tb, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  EXPECT_TRUE(g_log.empty()) << "setting by message sends nothing";
  struct Case {
    WPARAM key;
    std::vector<std::string> expected;
    int pos;
  } cases[] = {{VK_RIGHT, {"H 1 51", "H 8 51"}, 51}, {VK_LEFT, {"H 0 50", "H 8 50"}, 50},
               {VK_NEXT, {"H 3 60", "H 8 60"}, 60},  {VK_HOME, {"H 6 0", "H 8 0"}, 0},
               {VK_LEFT, {"H 0 0", "H 8 0"}, 0},     {VK_END, {"H 7 100", "H 8 100"}, 100}};
  for (const Case& c : cases) {
    g_log.clear();
    SendMessageW(tb, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(g_log, c.expected);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.pos);
  }
  SendMessageW(tb, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100) << "clamped to the range";
}

TEST_F(CommonControlsTest, UpDownWithTheDirectionRangeReportsEveryClick) {
  HWND ud = Child(UPDOWN_CLASSW, 0, 10, 50, 16, 24, 228);
  ASSERT_NE(ud, nullptr);
  // The pages' dummy range (upper 0, lower -1): the position tells the direction.
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
  SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));  // up arrow
  SendMessageW(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));  // down arrow
  SendMessageW(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 20));
  SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));  // down again: stays at -1
  const std::vector<std::string> expected = {"UDN_DELTAPOS 0 1",  "V 4 0",  "V 8 0", "UDN_DELTAPOS 0 -1", "V 4 -1",
                                             "V 8 -1",           "UDN_DELTAPOS -1 -1", "V 4 -1"};
  EXPECT_EQ(g_log, expected);
}

TEST_F(CommonControlsTest, ListViewSelectionAndCheckBoxesNotify) {
  HWND lv = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 10, 90, 300, 120, 431);
  ASSERT_NE(lv, nullptr);
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 120;
  col.pszText = const_cast<LPWSTR>(TEXT("Option"));
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  col.pszText = const_cast<LPWSTR>(TEXT("Value"));
  col.cx = 170;
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  const WCHAR* rows[][2] = {{TEXT("Tray 2"), TEXT("Installed")}, {TEXT("Finisher"), TEXT("None")}, {TEXT("Punch"), TEXT("2/3 holes")}};
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(rows[i][0]);
    item.lParam = 1 << i;
    ASSERT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
    item.mask = LVIF_TEXT;
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(rows[i][1]);
    SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  g_log.clear();
  // A click on the second row's label selects and focuses it.
  RECT r{};
  SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, r.top + 3));
  EXPECT_EQ(g_log, (std::vector<std::string>{"CHANGING 1 1000>1003", "CHANGED 1 1000>1003", "NM_CLICK 1"}));
  // A click on the third row's check box ticks it and moves the selection.
  g_log.clear();
  SendMessageW(lv, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, r.top + 3));
  EXPECT_EQ(g_log, (std::vector<std::string>{"CHANGING 2 1000>2000", "CHANGED 2 1000>2000", "CHANGING 1 1003>1000",
                                             "CHANGED 1 1003>1000", "CHANGING 2 2000>2003", "CHANGED 2 2000>2003",
                                             "NM_CLICK 2"}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  LVITEMW got{};
  got.mask = LVIF_PARAM;
  got.iItem = 2;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.lParam, 4);
  g_log.clear();
  SendMessageW(lv, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, r.top + 3));
  EXPECT_EQ(g_log, (std::vector<std::string>{"NM_DBLCLK 2"}));
  // Painted with the other controls into a picture to look at.
  HWND tb = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 200, 30, 100);
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageW(tb, TBM_SETPOS, TRUE, 3);
  Child(UPDOWN_CLASSW, 0, 220, 10, 16, 24, 228);
  HWND tab = Child(WC_TABCONTROLW, 0, 250, 5, 150, 60, 300);
  TCITEMW ti{};
  ti.mask = TCIF_TEXT;
  ti.pszText = const_cast<LPWSTR>(TEXT("Setup"));
  SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ti));
  ti.pszText = const_cast<LPWSTR>(TEXT("Job options"));
  SendMessageW(tab, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&ti));
  const char* dir = std::getenv("KELV_PNG_DIR");
  const std::string png = std::string(dir && *dir ? dir : ::testing::TempDir().c_str()) + "/common_controls.png";
  EXPECT_TRUE(platform::user::PaintWindowToPng(parent_, png));
}

}  // namespace
