// What the tests of the preview controls share: a machine with the English dialog and string
// libraries in the driver folder, the four window classes registered for the test's own instance,
// dialogs built from in-memory templates that place the controls, and the pixels of a painted
// window read back at a control's client coordinates.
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

}  // namespace controls_fixture
