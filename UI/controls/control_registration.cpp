// Registration of the preview and picture window classes.
#include "controls/control_registration.h"

#include "controls/bitmap_button.h"
#include "controls/layout_preview.h"
#include "controls/placeholder_controls.h"

namespace {

// One class of the table: its name's string id, its built-in name, its procedure and whether it
// erases with the button face (NULL background otherwise).
struct PreviewClass {
  UINT nameId;
  LPCWSTR builtInName;
  WNDPROC procedure;
  BOOL buttonFaceBackground;
};

// In the order of registration; a failure unregisters back towards the first.
const PreviewClass kPreviewClasses[] = {
    {IDS_CLASS_BITMAP_BUTTON, BITMAP_BUTTON_CLASS, MemBmpWndProc, FALSE},
    {IDS_CLASS_REGION_SELECT, REGION_SELECT_CLASS, RgnSelectWndProc, FALSE},
    {IDS_CLASS_WATERMARK_PREVIEW, WATERMARK_PREVIEW_CLASS, WatermarkProc, TRUE},
    {IDS_CLASS_LAYOUT_PREVIEW, LAYOUT_PREVIEW_CLASS, LayoutPreviewProc, TRUE},
};
const int kPreviewClassCount = sizeof(kPreviewClasses) / sizeof(kPreviewClasses[0]);

// The class style of all four: redrawn whole on a resize, usable by every module of the process.
const UINT kPreviewClassStyle = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;

// The name of class `index`: the resource library's string, or the built-in name when the
// library has none.
void LoadPreviewClassName(HMODULE resourceLibrary, int index, WCHAR* name) {
  name[0] = 0;
  if (LoadStringW(resourceLibrary, kPreviewClasses[index].nameId, name, PREVIEW_CLASS_NAME_CCH) == 0)
    lstrcpynW(name, kPreviewClasses[index].builtInName, PREVIEW_CLASS_NAME_CCH);
}

// Registers class `index` unless it is there with this library's procedure. TRUE when the class
// is usable afterwards.
BOOL RegisterPreviewClass(HINSTANCE instance, HMODULE resourceLibrary, int index) {
  const PreviewClass& entry = kPreviewClasses[index];
  WCHAR name[PREVIEW_CLASS_NAME_CCH];
  LoadPreviewClassName(resourceLibrary, index, name);

  WNDCLASSW existing;
  ZeroMemory(&existing, sizeof(existing));
  if (GetClassInfoW(instance, name, &existing)) {
    if (existing.lpfnWndProc == entry.procedure) return TRUE;
    // Left behind with another procedure (an earlier load of the library at another address).
    // Such a class belongs to the instance of that earlier load, under which alone it can be
    // unregistered; left in place, its procedure would be called in a library that is gone.
    UnregisterClassW(name, existing.hInstance != NULL ? existing.hInstance : instance);
  }

  WNDCLASSW wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.style = kPreviewClassStyle;
  wc.lpfnWndProc = entry.procedure;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = PREVIEW_CONTROL_EXTRA;
  wc.hInstance = instance;
  wc.hIcon = NULL;
  wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
  wc.hbrBackground = entry.buttonFaceBackground ? (HBRUSH)(ULONG_PTR)(COLOR_BTNFACE + 1) : NULL;
  wc.lpszMenuName = NULL;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

}  // namespace

int RegisterPreviewControls(HINSTANCE instance, HMODULE resourceLibrary) {
  for (int index = 0; index < kPreviewClassCount; ++index) {
    if (RegisterPreviewClass(instance, resourceLibrary, index)) continue;
    // The failed class and every one before it go, the failed one first; the later ones are
    // not attempted.
    for (int back = index; back >= 0; --back) {
      WCHAR name[PREVIEW_CLASS_NAME_CCH];
      LoadPreviewClassName(resourceLibrary, back, name);
      UnregisterClassW(name, instance);
    }
    return 0;
  }
  return 1;
}
