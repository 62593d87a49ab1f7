// The bitmap picture and button control in a dialog built from a template, with the Setup page's
// duplex pictures of the dialog library: driven step by step by the scripted user (click, press,
// release inside and outside, space, hover, a disabled control), painted at each step, and its
// colour work checked value by value. Set KELV_CONTROL_PICTURES to a folder to keep the pictures.
#include <windows.h>

#include <string>
#include <vector>

#include "controls/bitmap_button.h"
#include "controls/control_registration.h"
#include "controls_fixture.h"

namespace {

using controls_fixture::ControlsTest;
using controls_fixture::Picture;
using controls_fixture::TemplateItem;
using controls_fixture::TestInstance;
using platform::user::ScriptedUser;
using platform::user::ScriptScope;

// The controls of the test dialog.
constexpr WORD kButton = 132;   // push button: 3-D frame, focus rectangle, centred picture
constexpr WORD kStatic = 60;    // static picture with a caption below it
constexpr WORD kRecolor = 320;  // recoloured preview
constexpr DWORD kButtonStyle =
    BBS_PUSHBUTTON | BBS_3DFRAME | BBS_FOCUSRECT | BBS_VPLACE_CENTER | BBS_HPLACE_CENTER | WS_TABSTOP;
constexpr DWORD kStaticStyle = BBS_VPLACE_CENTER | BBS_HPLACE_CENTER | BBS_CAPTION_BELOW | BBS_CAPTION_HCENTER;
constexpr DWORD kRecolorStyle = BBS_RECOLOR | BBS_VPLACE_CENTER | BBS_HPLACE_CENTER;

// The duplex pictures (40 x 40, magenta around the sheets; the front sheet's black frame begins
// at (4, 4)). Centred in a 60-pixel button it lies at (10, 10), its frame at (8, 8).
constexpr WORD kDuplexLong = 121;
constexpr int kPicture = 40;

std::vector<std::pair<WPARAM, LPARAM>> g_commands;
HMODULE g_pictures = nullptr;

INT_PTR CALLBACK ButtonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Sizes in pixels, before the pictures are set (the control lays itself out then).
      MoveWindow(GetDlgItem(dialog, kButton), 10, 10, 60, 60, FALSE);
      MoveWindow(GetDlgItem(dialog, kStatic), 80, 10, 60, 80, FALSE);
      MoveWindow(GetDlgItem(dialog, kRecolor), 150, 10, 60, 60, FALSE);
      SendDlgItemMessageW(dialog, kButton, BBM_SETBITMAP, reinterpret_cast<WPARAM>(g_pictures), kDuplexLong);
      SendDlgItemMessageW(dialog, kStatic, BBM_SETCHECK, 1, 0);
      SendDlgItemMessageW(dialog, kStatic, BBM_SETBITMAP, reinterpret_cast<WPARAM>(g_pictures), kDuplexLong);
      SendDlgItemMessageW(dialog, kRecolor, BBM_SETBITMAP, reinterpret_cast<WPARAM>(g_pictures), kDuplexLong);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) g_commands.push_back({wParam, lParam});
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

BitmapButtonState StateOf(HWND control) { return controls_fixture::ControlState<BitmapButtonState>(control); }

class BitmapButton : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
    g_pictures = dialogs_;
    g_commands.clear();
    words_ = controls_fixture::BuildTemplate(
        230, 110,
        {{BITMAP_BUTTON_CLASS, kButton, kButtonStyle, 4, 4, 40, 40, u""},
         {BITMAP_BUTTON_CLASS, kStatic, kStaticStyle, 50, 4, 40, 50, u"Long edge"},
         {BITMAP_BUTTON_CLASS, kRecolor, kRecolorStyle, 96, 4, 40, 40, u""},
         {u"Button", IDOK, WS_TABSTOP, 150, 80, 50, 14, u"OK"}});
    dialog_ = CreateDialogIndirectParamW(TestInstance(), controls_fixture::AsTemplate(words_), nullptr,
                                         ButtonDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    ControlsTest::TearDown();
  }

  HWND Item(WORD id) const { return GetDlgItem(dialog_, id); }
  // Takes the script's next step on the dialog, as the modal loop would.
  void Step(ScriptedUser& script) {
    ASSERT_TRUE(script.RunStep(dialog_)) << script.failure();
  }

  HWND dialog_ = nullptr;
  std::vector<WORD> words_;
};

bool Black(COLORREF c) { return c == RGB(0, 0, 0); }

// A click reports WM_COMMAND (the id, lParam 2); the button sinks while pressed and a press that
// ends outside the picture sends nothing; the released space key clicks the focused button.
TEST_F(BitmapButton, ClicksPressesAndTheSpaceKey) {
  ScriptedUser script;
  script.Click(kButton).Press(kButton).Release(kButton, true).Key(u"space").Hover(kButton).Click(kStatic);
  ScriptScope scope(script);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  {
    // Raised, before anything; magenta shows what is beneath.
    Picture p(Item(kButton));
    EXPECT_EQ(p.At(8, 30), face);       // outer top-left line
    EXPECT_EQ(p.At(9, 30), highlight);  // inner top-left line
    EXPECT_TRUE(Black(p.At(14, 14)));   // the sheet's frame, bitmap (4, 4)
    EXPECT_EQ(p.At(10, 10), face);      // transparent
    p.Keep("bitmap_button_raised");
  }
  Step(script);  // click
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].first, static_cast<WPARAM>(kButton));
  EXPECT_EQ(g_commands[0].second, BITMAP_BUTTON_CLICK);
  EXPECT_EQ(GetFocus(), Item(kButton));

  Step(script);  // press and hold
  BitmapButtonState s = StateOf(Item(kButton));
  EXPECT_EQ(s.pressed, 1u);
  EXPECT_EQ(s.tracking, 1u);
  EXPECT_EQ(GetCapture(), Item(kButton));
  {
    Picture p(Item(kButton));
    EXPECT_EQ(p.At(8, 30), shadow);      // sunken
    EXPECT_TRUE(Black(p.At(15, 15)));    // the picture one pixel right and down
    EXPECT_FALSE(Black(p.At(14, 14)));
    p.Keep("bitmap_button_pressed_focused");
  }
  Step(script);  // released outside: no click
  EXPECT_EQ(g_commands.size(), 1u);
  s = StateOf(Item(kButton));
  EXPECT_EQ(s.pressed, 0u);
  EXPECT_EQ(s.tracking, 0u);
  EXPECT_EQ(GetCapture(), nullptr);

  Step(script);  // space on the focused button
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[1].first, static_cast<WPARAM>(kButton));

  // Without the optional mouse-leave tracking the button never turns hot.
  Step(script);
  EXPECT_EQ(StateOf(Item(kButton)).hot, 0u);

  // A static picture takes no clicks and no focus.
  Step(script);
  EXPECT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(GetFocus(), Item(kButton));
}

// The focus rectangle is drawn inside the picture while the button has the focus.
TEST_F(BitmapButton, FocusRectangleWhileFocused) {
  auto row = [&](const Picture& p) {
    std::vector<COLORREF> r;
    for (int x = 11; x < 49; ++x) r.push_back(p.At(x, 11));
    return r;
  };
  SetFocus(Item(IDOK));
  std::vector<COLORREF> before;
  {
    Picture p(Item(kButton));
    before = row(p);
  }
  SetFocus(Item(kButton));
  EXPECT_EQ(StateOf(Item(kButton)).focused, 1u);
  Picture p(Item(kButton));
  EXPECT_NE(row(p), before);
  SetFocus(Item(IDOK));
  EXPECT_EQ(StateOf(Item(kButton)).focused, 0u);
  Picture after(Item(kButton));
  EXPECT_EQ(row(after), before);
}

// Disabled: the mouse and the space key do nothing and the picture is embossed (no black left in
// it: its opaque pixels take the grey-text colour, a highlight shadow beside them).
TEST_F(BitmapButton, DisabledIgnoresTheUserAndDrawsEmbossed) {
  SendMessageW(Item(kButton), BBM_SETDISABLED, 1, 1);
  ScriptedUser script;
  script.Click(kButton).Press(kButton).Release(kButton).Key(u"space");
  ScriptScope scope(script);
  for (int i = 0; i < 4; ++i) Step(script);
  EXPECT_TRUE(g_commands.empty());
  Picture p(Item(kButton));
  EXPECT_EQ(p.Count(10, 10, 50, 50, Black), 0);
  EXPECT_EQ(p.At(14, 14), GetSysColor(COLOR_GRAYTEXT));
  p.Keep("bitmap_button_disabled");
}

// Checked, without visual styles: the frame is the sunken one, and the checker fill shows where
// the picture is transparent; a static picture's caption is drawn below it.
TEST_F(BitmapButton, CheckedCheckerAndCaption) {
  SendMessageW(Item(kButton), BBM_SETCHECK, 1, 1);
  EXPECT_EQ(SendMessageW(Item(kButton), BBM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageW(Item(kButton), WM_USER + 5, 0, 0), 1);
  EXPECT_NE(SendMessageW(Item(kButton), BBM_GETBITMAP, 0, 0), 0);
  Picture p(Item(kButton));
  EXPECT_EQ(p.At(8, 30), GetSysColor(COLOR_BTNSHADOW));
  const COLORREF a = p.At(10, 10), b = p.At(11, 10);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a == GetSysColor(COLOR_BTNHIGHLIGHT) || b == GetSysColor(COLOR_BTNHIGHLIGHT));
  // The static picture: the sheets centred (top 20, bottom 60), the caption from y 61 on.
  Picture s(Item(kStatic));
  EXPECT_GT(s.Count(6, 61, 54, 79, [](COLORREF c) { return GetRValue(c) < 100; }), 5);
  EXPECT_EQ(s.Count(6, 0, 54, 19, [](COLORREF c) { return GetRValue(c) < 100; }), 0);
  p.Keep("bitmap_button_checked_and_caption");
}

// Recolouring takes effect at the next BBM_SETBITMAP: contrast 128 turns every colour of the
// palette into 128 (magenta too, so nothing is transparent any more).
TEST_F(BitmapButton, ColourAdjustmentAppliesAtTheNextBitmap) {
  const ColorAdjust flat = {0, 0, 0, 128, 128, 128, 0};
  SendMessageW(Item(kRecolor), BBM_SETCOLORADJUST, 0, reinterpret_cast<LPARAM>(&flat));
  {
    Picture p(Item(kRecolor));
    EXPECT_TRUE(Black(p.At(14, 14)));
  }
  SendMessageW(Item(kRecolor), BBM_SETBITMAP, reinterpret_cast<WPARAM>(dialogs_), kDuplexLong);
  Picture p(Item(kRecolor));
  EXPECT_EQ(p.At(14, 14), RGB(128, 128, 128));
  EXPECT_EQ(p.At(10, 10), RGB(128, 128, 128));
  EXPECT_EQ(p.Count(10, 10, 50, 50, [](COLORREF c) { return c != RGB(128, 128, 128); }), 0);
  p.Keep("bitmap_button_recoloured");
}

// A picture larger than the control, centred, shows its middle part; a missing resource leaves
// no picture, and the frame alone is painted.
TEST_F(BitmapButton, LayoutOfLargeAndMissingPictures) {
  MoveWindow(Item(kRecolor), 150, 10, 20, 20, FALSE);
  SendMessageW(Item(kRecolor), BBM_SETBITMAP, reinterpret_cast<WPARAM>(dialogs_), kDuplexLong);
  BitmapButtonState s = StateOf(Item(kRecolor));
  EXPECT_EQ(s.sourceX, (kPicture - 20) / 2);
  EXPECT_EQ(s.sourceY, (kPicture - 20) / 2);
  EXPECT_EQ(s.pictureRect.left, 0);
  EXPECT_EQ(s.pictureRect.right, 20);
  EXPECT_EQ(s.pictureWidth, 20);

  SendMessageW(Item(kButton), BBM_SETBITMAP, reinterpret_cast<WPARAM>(dialogs_), 9999);
  EXPECT_EQ(SendMessageW(Item(kButton), BBM_GETBITMAP, 0, 0), 0);
  // The 2 x 2 placeholder size centres the frame, and nothing of the old picture is left.
  s = StateOf(Item(kButton));
  EXPECT_EQ(s.pictureRect.left, 29);
  EXPECT_EQ(s.pictureRect.right, 31);
  Picture p(Item(kButton));
  EXPECT_EQ(p.Count(6, 6, 27, 54, Black), 0);
  EXPECT_EQ(p.At(28, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The colour work of recoloured pictures, value by value.
TEST(ColourAdjustment, TransformAndColourTable) {
  struct Case {
    const char* name;
    ColorAdjust adjust;
    RGBQUAD in, out;  // blue, green, red
  };
  const Case cases[] = {
      {"contrast 128: every channel 128 + brightness", {10, 0, -20, 128, 128, 128, 0}, {5, 200, 30, 0}, {108, 128, 138, 0}},
      {"contrast -128 without brightness: 128", {0, 0, 0, -128, -128, -128, 0}, {0, 255, 7, 0}, {128, 128, 128, 0}},
      {"brightness 300 acts as 255", {300, 300, 300, 0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}},
      {"contrast 64 stretches from 128 and clamps", {0, 0, 0, 64, 64, 64, 0}, {100, 200, 150, 0}, {72, 255, 172, 0}},
      {"contrast -64 pulls towards 128", {0, 0, 0, -64, -64, -64, 0}, {0, 255, 128, 0}, {64, 191, 128, 0}},
      {"saturation below 1 gives grey", {0, 0, 0, 0, 0, 0, -200}, {50, 100, 200, 0}, {200, 200, 200, 0}},
      {"saturation above 100 is full", {0, 0, 0, 0, 0, 0, 60}, {100, 100, 200, 0}, {0, 0, 200, 0}},
      {"neutral", {0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 9}, {1, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorTransform t;
    BuildColorTransform(&c.adjust, &t);
    RGBQUAD out;
    AdjustColorTable(&t, &c.in, &out, 1);
    EXPECT_EQ(out.rgbRed, c.out.rgbRed);
    EXPECT_EQ(out.rgbGreen, c.out.rgbGreen);
    EXPECT_EQ(out.rgbBlue, c.out.rgbBlue);
    EXPECT_EQ(out.rgbReserved, c.out.rgbReserved);
  }
}

TEST(ColourAdjustment, HueSaturationValue) {
  struct Case {
    int r, g, b, h, s, v;
  };
  const Case cases[] = {{0, 0, 0, 0, 0, 0},       {255, 0, 0, 0, 100, 255},  {0, 255, 0, 120, 100, 255},
                        {0, 0, 255, 240, 100, 255}, {255, 255, 0, 60, 100, 255}, {90, 90, 90, 0, 0, 90},
                        {200, 100, 100, 0, 50, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    int h, s, v;
    RgbToHsv(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
    int r, g, b;
    HsvToRgb(h, s, v, &r, &g, &b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
  // Hue 360 counts as 0.
  int r, g, b;
  HsvToRgb(360, 100, 255, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
}

}  // namespace
