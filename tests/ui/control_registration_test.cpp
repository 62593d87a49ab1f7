// Registration of the preview controls' window classes: the class values, names read from the
// dialog library or built in, a second call that changes nothing, a class left behind with
// another procedure, and the unwinding when a class cannot be registered.
#include <windows.h>

#include "controls/bitmap_button.h"
#include "controls/control_registration.h"
#include "controls/layout_preview.h"
#include "controls/placeholder_controls.h"
#include "controls_fixture.h"

namespace {

using controls_fixture::ControlsTest;
using controls_fixture::TestInstance;

struct ExpectedClass {
  LPCWSTR name;
  WNDPROC procedure;
  HBRUSH background;
};
const ExpectedClass kClasses[] = {
    {BITMAP_BUTTON_CLASS, MemBmpWndProc, nullptr},
    {REGION_SELECT_CLASS, RgnSelectWndProc, nullptr},
    {WATERMARK_PREVIEW_CLASS, WatermarkProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
    {LAYOUT_PREVIEW_CLASS, LayoutPreviewProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
};

ATOM AtomOf(LPCWSTR name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  return static_cast<ATOM>(GetClassInfoExW(TestInstance(), name, &wc));
}

LRESULT CALLBACK ForeignProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

using Registration = ControlsTest;

// The dialog library names the classes by its strings 2 to 5; a library without them (the string
// library) gets the built-in names, which are the same texts.
TEST_F(Registration, RegistersTheFourClassesWithTheirValues) {
  WCHAR name[PREVIEW_CLASS_NAME_CCH];
  ASSERT_GT(LoadStringW(dialogs_, IDS_CLASS_LAYOUT_PREVIEW, name, PREVIEW_CLASS_NAME_CCH), 0);
  EXPECT_EQ(std::u16string(name), u"ZURLAYOUTPREVIEW_CTL");
  EXPECT_EQ(LoadStringW(strings_, IDS_CLASS_LAYOUT_PREVIEW, name, PREVIEW_CLASS_NAME_CCH), 0);

  for (HMODULE library : {dialogs_, strings_}) {
    SCOPED_TRACE(library == dialogs_ ? "dialog library" : "library without the names");
    controls_fixture::UnregisterPreviewClasses();
    ASSERT_EQ(RegisterPreviewControls(TestInstance(), library), 1);
    for (const ExpectedClass& c : kClasses) {
      WNDCLASSW wc{};
      ASSERT_TRUE(GetClassInfoW(TestInstance(), c.name, &wc));
      EXPECT_EQ(wc.lpfnWndProc, c.procedure);
      EXPECT_EQ(wc.style, 0x4003u);
      EXPECT_EQ(wc.cbClsExtra, 0);
      EXPECT_EQ(wc.cbWndExtra, 8);
      EXPECT_EQ(wc.hInstance, TestInstance());
      EXPECT_EQ(wc.hIcon, nullptr);
      EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
      EXPECT_EQ(wc.hbrBackground, c.background);
    }
  }
}

// A second call finds every class with its procedure and registers nothing again.
TEST_F(Registration, SecondCallLeavesTheClasses) {
  ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
  ATOM before[4];
  for (int i = 0; i < 4; ++i) before[i] = AtomOf(kClasses[i].name);
  ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AtomOf(kClasses[i].name), before[i]) << i;
}

// A class of the same name left with another procedure is unregistered and registered anew.
TEST_F(Registration, ReplacesAClassWithAnotherProcedure) {
  WNDCLASSW foreign{};
  foreign.lpfnWndProc = ForeignProc;
  foreign.hInstance = TestInstance();
  foreign.lpszClassName = LAYOUT_PREVIEW_CLASS;
  ASSERT_NE(RegisterClassW(&foreign), 0);
  ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(TestInstance(), LAYOUT_PREVIEW_CLASS, &wc));
  EXPECT_EQ(wc.lpfnWndProc, LayoutPreviewProc);
  EXPECT_EQ(wc.cbWndExtra, 8);
}

// The watermark class cannot be replaced while a window of the foreign class lives: the
// watermark, region and bitmap classes are unregistered, the layout class is not attempted.
TEST_F(Registration, FailureUnregistersTheClassesBefore) {
  WNDCLASSW foreign{};
  foreign.lpfnWndProc = ForeignProc;
  foreign.hInstance = TestInstance();
  foreign.lpszClassName = WATERMARK_PREVIEW_CLASS;
  ASSERT_NE(RegisterClassW(&foreign), 0);
  HWND holder = CreateWindowExW(0, WATERMARK_PREVIEW_CLASS, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                TestInstance(), nullptr);
  ASSERT_NE(holder, nullptr);

  EXPECT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 0);
  WNDCLASSW wc{};
  EXPECT_FALSE(GetClassInfoW(TestInstance(), BITMAP_BUTTON_CLASS, &wc));
  EXPECT_FALSE(GetClassInfoW(TestInstance(), REGION_SELECT_CLASS, &wc));
  EXPECT_FALSE(GetClassInfoW(TestInstance(), LAYOUT_PREVIEW_CLASS, &wc));
  ASSERT_TRUE(GetClassInfoW(TestInstance(), WATERMARK_PREVIEW_CLASS, &wc));
  EXPECT_EQ(wc.lpfnWndProc, ForeignProc);  // its window keeps it

  DestroyWindow(holder);
  EXPECT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
}

// The classes that are not drawn yet still make their controls, so templates that place them open.
TEST_F(Registration, PlaceholderControlsAreCreated) {
  ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
  const auto words = controls_fixture::BuildTemplate(
      120, 80, {{REGION_SELECT_CLASS, 150, 0, 4, 4, 50, 40, u""}, {WATERMARK_PREVIEW_CLASS, 912, 0, 60, 4, 50, 40, u""}});
  HWND dialog = CreateDialogIndirectParamW(TestInstance(), controls_fixture::AsTemplate(words), nullptr,
                                           [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, 150), nullptr);
  EXPECT_NE(GetDlgItem(dialog, 912), nullptr);
  DestroyWindow(dialog);
}

}  // namespace
