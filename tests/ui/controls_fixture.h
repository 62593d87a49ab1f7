// What the tests of the preview controls share: a machine with the English dialog and string
// libraries in the driver folder, the four window classes registered for the test's own instance,
// dialogs built from in-memory templates that place the controls, a dialog of layout previews side
// by side, and the pixels of a painted window read back at a control's client coordinates.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/control_registration.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"
#include "user/scripted_user.h"

namespace controls_fixture {

// The instance the tests register the classes for (the library's own in the driver).
inline HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x7A00000)); }

inline void UnregisterPreviewClasses() {
  for (LPCWSTR name : {BITMAP_BUTTON_CLASS, REGION_SELECT_CLASS, WATERMARK_PREVIEW_CLASS, LAYOUT_PREVIEW_CLASS})
    UnregisterClassW(name, TestInstance());
}

// One control of a template, in dialog units.
struct TemplateItem {
  std::u16string windowClass;
  WORD id;
  DWORD style;
  short x, y, cx, cy;
  std::u16string text;
};

// A DLGTEMPLATE (DS_SETFONT, "MS Shell Dlg" 8) holding the items, as a program builds one in
// memory: the words of the template, aligned as the dialog manager reads them.
inline std::vector<WORD> BuildTemplate(short cx, short cy, const std::vector<TemplateItem>& items) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) t.push_back(c);
    t.push_back(0);
  };
  auto alignDword = [&] {
    if (t.size() % 2) t.push_back(0);
  };
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  dword(0);
  t.push_back(static_cast<WORD>(items.size()));
  t.push_back(0), t.push_back(0), t.push_back(static_cast<WORD>(cx)), t.push_back(static_cast<WORD>(cy));
  t.push_back(0);            // no menu
  t.push_back(0);            // the dialog class
  text(u"Preview");          // caption
  t.push_back(8);            // font size
  text(u"MS Shell Dlg");
  for (const TemplateItem& item : items) {
    alignDword();
    dword(item.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    t.push_back(static_cast<WORD>(item.x)), t.push_back(static_cast<WORD>(item.y));
    t.push_back(static_cast<WORD>(item.cx)), t.push_back(static_cast<WORD>(item.cy));
    t.push_back(item.id);
    text(item.windowClass);
    text(item.text);
    t.push_back(0);          // no creation data
  }
  return t;
}

inline LPCDLGTEMPLATEW AsTemplate(const std::vector<WORD>& words) {
  return reinterpret_cast<LPCDLGTEMPLATEW>(words.data());
}

// A message parameter of two 16-bit values, the low one first, as the pages pack sizes and pairs.
inline LPARAM Pair(SHORT low, SHORT high) { return MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high)); }

// The procedure of a test dialog: nothing to set up, closed by WM_CLOSE.
inline INT_PTR CALLBACK QuietProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_CLOSE) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// A copy of a control's state record, read from the memory block its window keeps at offset 0
// (a zeroed record when the control has none).
template <typename State>
State ControlState(HWND control) {
  State copy{};
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control, 0));
  if (auto* s = static_cast<State*>(GlobalLock(handle))) {
    copy = *s;
    GlobalUnlock(handle);
  }
  return copy;
}

// The painted window tree of a control's dialog, read at the control's client coordinates.
class Picture {
 public:
  explicit Picture(HWND control) : control_(control) {
    root_ = GetAncestor(control, GA_ROOT);
    bitmap_ = platform::user::PaintWindowToBitmap(root_);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    RECT rootRect;
    GetWindowRect(root_, &rootRect);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    origin_ = POINT{origin.x - rootRect.left, origin.y - rootRect.top};
  }
  ~Picture() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  COLORREF At(int x, int y) const { return GetPixel(dc_, origin_.x + x, origin_.y + y); }
  // How many pixels of the rectangle (control client coordinates, right and bottom excluded) the
  // predicate accepts.
  template <typename Pred>
  int Count(int left, int top, int right, int bottom, Pred pred) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (pred(At(x, y))) ++n;
    return n;
  }
  // Writes the whole dialog as a PNG into the folder named by KELV_CONTROL_PICTURES, when set, so
  // that people can look at the drawings; the checks never depend on it.
  void Keep(const std::string& name) const {
    const char* folder = std::getenv("KELV_CONTROL_PICTURES");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    platform::user::PaintWindowToPng(root_, std::string(folder) + "/" + name + ".png");
  }

 private:
  HWND control_;
  HWND root_;
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ previous_;
  POINT origin_;
};

// A machine with the English dialog and string libraries in the driver folder, loaded.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path folder = machine_.host(testing_support::kDriverFolderRelative);
    fs::create_directories(folder);
    for (const char* file : {"KELVRENU.DLL", "KELVSENU.DLL"})
      fs::copy_file(fs::path(testing_support::BinaryDir()) / "lib" / file, folder / file,
                    fs::copy_options::overwrite_existing);
    dialogs_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVRENU.DLL");
    strings_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVSENU.DLL");
    ASSERT_NE(dialogs_, nullptr);
    ASSERT_NE(strings_, nullptr);
    UnregisterPreviewClasses();
  }
  void TearDown() override {
    UnregisterPreviewClasses();
    if (dialogs_) FreeLibrary(dialogs_);
    if (strings_) FreeLibrary(strings_);
  }

  testing_support::TestMachine machine_;
  HMODULE dialogs_ = nullptr;
  HMODULE strings_ = nullptr;
};

// The client size of every layout preview of a preview dialog, and the gap around each, in pixels.
constexpr int kPreviewSide = 150;
constexpr int kPreviewGap = 6;

// The preview classes registered with the dialog library, and a dialog of layout previews.
class LayoutPreviewDialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RegisterPreviewControls(TestInstance(), dialogs_), 1);
  }
  void TearDown() override {
    Close();
    ControlsTest::TearDown();
  }

  // A dialog with `count` previews side by side (ids 30, 31, ...), each kPreviewSide pixels
  // square; the dialog open before it is closed.
  void Open(int count) {
    Close();
    std::vector<TemplateItem> items;
    for (int i = 0; i < count; ++i)
      items.push_back({LAYOUT_PREVIEW_CLASS, static_cast<WORD>(30 + i), 0, static_cast<short>(4 + 60 * i), 4, 50, 50, u""});
    words_ = BuildTemplate(static_cast<short>(8 + 60 * count), 60, items);
    dialog_ = CreateDialogIndirectParamW(TestInstance(), AsTemplate(words_), nullptr, QuietProc, 0);
    ASSERT_NE(dialog_, nullptr);
    MoveWindow(dialog_, 0, 0, kPreviewGap + count * (kPreviewSide + kPreviewGap) + 8,
               kPreviewSide + 2 * kPreviewGap + 40, FALSE);
    for (int i = 0; i < count; ++i)
      MoveWindow(Control(i), kPreviewGap + i * (kPreviewSide + kPreviewGap), kPreviewGap, kPreviewSide, kPreviewSide,
                 FALSE);
  }
  void Close() {
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
  HWND Control(int i) const { return GetDlgItem(dialog_, 30 + i); }

  HWND dialog_ = nullptr;
  std::vector<WORD> words_;
};

}  // namespace controls_fixture
