// The dialog routines the pages share, on real windows of the window layer: captions and fonts,
// combo filling, the keystroke filters of number and text fields as a person types, and the link
// font.
#include <gtest/gtest.h>

#include <windows.h>

#include "dialogs/dialog_routines.h"
#include "model/sample_models.h"

namespace {

using sample_models::Narrow;

constexpr int kNumber = 100;
constexpr int kText = 101;
constexpr int kCombo = 102;
constexpr int kLabel = 103;

// What the host window's filters use; set by each test.
struct FilterSetup {
  INT minimum = 1, maximum = 600, defaultValue = 72;
  BOOL isSigned = FALSE;
  WORD kind = TEXT_FILTER_NO_COMMA;
  int maxLength = 63;
};
FilterSetup g_setup;
// The last-good buffers, each followed by a guard that no filter may reach.
struct GuardedBuffer {
  WCHAR text[NUMBER_LAST_GOOD_CCH];
  WCHAR guard[4];
};
GuardedBuffer g_numberGood;
GuardedBuffer g_textGood;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kNumber)
      FilterNumberEdit(hwnd, code, id, g_setup.defaultValue, g_setup.minimum, g_setup.maximum, g_numberGood.text,
                       g_setup.isSigned);
    if (id == kText)
      FilterTextEdit(hwnd, code, id, u"untitled", 32, 0xFFFF, g_setup.maxLength, g_textGood.text,
                     NUMBER_LAST_GOOD_CCH, g_setup.kind);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class DialogRoutines : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    g_setup = FilterSetup();
    for (GuardedBuffer* b : {&g_numberGood, &g_textGood}) {
      memset(b->text, 0, sizeof b->text);
      for (WCHAR& g : b->guard) g = 0x7E7E;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"KelvDialogRoutinesHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, u"KelvDialogRoutinesHost", u"host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    number_ = Child(u"EDIT", kNumber, 0);
    text_ = Child(u"EDIT", kText, 0);
    combo_ = Child(u"COMBOBOX", kCombo, CBS_DROPDOWNLIST);
    label_ = Child(u"STATIC", kLabel, 0);
  }
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    SampleMachine::TearDown();
  }

  HWND Child(const char16_t* cls, int id, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, host_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  static std::string Text(HWND w) {
    WCHAR t[600];
    GetWindowTextW(w, t, 600);
    return Narrow(t);
  }

  // A person puts the caret at `at` (-1: the end) and types the characters.
  static void Type(HWND edit, int at, const std::u16string& chars) {
    SetFocus(edit);
    const LPARAM end = at < 0 ? static_cast<LPARAM>(GetWindowTextLengthW(edit)) : at;
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    for (char16_t c : chars) SendMessageW(edit, WM_CHAR, c, 0);
  }

  HWND host_ = nullptr, number_ = nullptr, text_ = nullptr, combo_ = nullptr, label_ = nullptr;
};

TEST_F(DialogRoutines, CaptionsGoToTheControlsTheTemplateHas) {
  const CaptionEntry table[] = {{kLabel, 300}, {999, 301}, {kText, 305}, {CAPTION_TABLE_END, 0}};
  SetDialogItemTexts(host_, table, strings_);
  EXPECT_EQ(Text(label_), "A4");
  EXPECT_EQ(Text(text_), "Letter");
  SetWindowTextW(label_, u"kept");
  const CaptionEntry empty[] = {{CAPTION_TABLE_END, 0}, {kLabel, 301}};
  SetDialogItemTexts(host_, empty, strings_);
  EXPECT_EQ(Text(label_), "kept");
}

TEST_F(DialogRoutines, FontsReachEveryWindowBelow) {
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  SetDialogFont(host_, font);
  for (HWND w : {host_, number_, text_, combo_, label_})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), font);
  // The link font: the parent's size, normal weight, underlined, the link face.
  HFONT link = CreateLinkFont(label_);
  ASSERT_NE(link, nullptr);
  LOGFONTW lf;
  ASSERT_GT(GetObjectW(link, sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(Narrow(lf.lfFaceName), "Verdana");
  DeleteObject(link);
  DeleteObject(font);
}

TEST_F(DialogRoutines, CombosFilledFromRunsOfStrings) {
  const LONG values[] = {10, 20, 30, 40, 50, 60};
  FillComboWithValues(host_, kCombo, 300, 305, values, 30, strings_);
  EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessageW(combo_, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo_, CB_GETITEMDATA, 5, 0), 60);
  // A value the table lacks is taken as the index.
  FillComboWithValues(host_, kCombo, 300, 305, values, 3, strings_);
  EXPECT_EQ(SendMessageW(combo_, CB_GETCURSEL, 0, 0), 3);
  FillComboWithValues(host_, kCombo, 300, 305, nullptr, 1, strings_);
  EXPECT_EQ(SendMessageW(combo_, CB_GETCURSEL, 0, 0), 1);

  EXPECT_EQ(FillComboWithIndexes(host_, strings_, kCombo, 4, 300, 7), 0);
  EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(FillComboWithIndexes(host_, strings_, kCombo, 4, 300, 2), 2);
  EXPECT_EQ(SendMessageW(combo_, CB_GETITEMDATA, 3, 0), 3);
}

TEST_F(DialogRoutines, UnsignedNumberFieldAsAPersonTypes) {
  SetDlgItemTextW(host_, kNumber, u"12");
  Type(number_, 0, u"0");  // a leading zero
  EXPECT_EQ(Text(number_), "12");
  Type(number_, -1, u"x");  // a letter
  EXPECT_EQ(Text(number_), "12");
  Type(number_, -1, u"3");
  EXPECT_EQ(Text(number_), "123");
  Type(number_, -1, u"4");  // 1234 is above the maximum
  EXPECT_EQ(Text(number_), "600");
  Type(number_, -1, u"0");  // a zero after the first digit is a digit like the others: 6000 -> 600
  EXPECT_EQ(Text(number_), "600");
  // Deleting the first digit leaves the caret at 0: nothing before it to judge, nothing read.
  Type(number_, 0, u"");
  SendMessageW(number_, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(number_), "00");
  // Cleared and left: the default.
  SetDlgItemTextW(host_, kNumber, u"");
  SetFocus(text_);
  EXPECT_EQ(Text(number_), "72");
}

TEST_F(DialogRoutines, SignedNumberFieldTakesOneLeadingSign) {
  g_setup.minimum = -180;
  g_setup.maximum = 180;
  g_setup.isSigned = TRUE;
  SetDlgItemTextW(host_, kNumber, u"");
  Type(number_, 0, u"-");
  EXPECT_EQ(Text(number_), "-");
  Type(number_, -1, u"5");
  EXPECT_EQ(Text(number_), "-5");
  Type(number_, 1, u"-");  // a second sign
  EXPECT_EQ(Text(number_), "-5");
  Type(number_, -1, u"0");
  Type(number_, -1, u"0");  // -500 is below the minimum
  EXPECT_EQ(Text(number_), "-180");
}

TEST_F(DialogRoutines, TextFieldRefusesItsCharactersAndTheCharacterBeyondItsLength) {
  SetDlgItemTextW(host_, kText, u"ab");
  Type(text_, -1, u",");
  EXPECT_EQ(Text(text_), "ab");
  Type(text_, -1, u"\u00e9c");
  WCHAR t[80];
  GetWindowTextW(text_, t, 80);
  EXPECT_EQ(std::u16string(t), u"ab\u00e9c");
  SetDlgItemTextW(host_, kText, std::u16string(63, u'a').c_str());
  Type(text_, -1, u"b");  // the 64th character
  EXPECT_EQ(Text(text_), std::string(63, 'a'));
  // Cleared and left: the default text.
  SetDlgItemTextW(host_, kText, u"");
  SetFocus(number_);
  EXPECT_EQ(Text(text_), "untitled");
}

TEST_F(DialogRoutines, LastGoodTextsStayInsideTheirBuffers) {
  // A number longer than the buffer: the filter keeps what fits, with its end.
  SetDlgItemTextW(host_, kNumber, std::u16string(70, u'1').c_str());
  EXPECT_EQ(Narrow(g_numberGood.text), std::string(63, '1'));
  // A text of the longest length fills the buffer with its end; a longer one is refused whole.
  SetDlgItemTextW(host_, kText, std::u16string(63, u'z').c_str());
  EXPECT_EQ(Narrow(g_textGood.text), std::string(63, 'z'));
  SetDlgItemTextW(host_, kText, std::u16string(70, u'y').c_str());
  EXPECT_EQ(Text(text_), std::string(63, 'z'));
  for (const GuardedBuffer* b : {&g_numberGood, &g_textGood})
    for (WCHAR g : b->guard) EXPECT_EQ(g, 0x7E7E);
}

}  // namespace
