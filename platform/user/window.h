// Internal to the platform: the window manager behind HWND. Windows are headless: each has a
// rectangle, a style, a text, a window procedure and a place in its parent's child list, and the
// calls of winuser.h act on them and send the messages Windows sends, in Windows' order.
//
// One lock guards the tables; it is never held while a window procedure runs, so procedures may
// call back into any window call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windows.h"

namespace platform::user {

struct WindowClass {
  std::u16string name;        // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON iconSmall = nullptr;
  bool system = false;        // the standard controls and the dialog class: found for any instance
  std::vector<BYTE> extra;
};

// What a built-in control keeps beyond the window's own fields.
struct ControlState {
  virtual ~ControlState() = default;
};

// The dialog manager's part of a dialog window.
struct DialogState {
  int baseX = 0;              // dialog base units of the dialog's font, in pixels
  int baseY = 0;
  HFONT font = nullptr;
  bool ownsFont = false;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  WORD defId = IDOK;
  HWND savedFocus = nullptr;  // restored when the dialog is activated again
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;      // child windows: the parent; top-level windows: none
  HWND owner = nullptr;       // top-level windows: the owner
  std::vector<HWND> children; // in z-order: first is the top (the first created)
  RECT rect{};                // window rectangle, in the parent's client coordinates (top-level: screen)
  std::u16string text;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<std::u16string, HANDLE> props;
  DWORD thread = 0;
  bool destroying = false;
  bool created = false;
  bool needsPaint = true;
  HFONT font = nullptr;       // the font a control was given with WM_SETFONT
  DWORD helpId = 0;           // the template's help id (WM_HELP)
  std::unique_ptr<ControlState> control;
  std::unique_ptr<DialogState> dialog;
  SCROLLINFO scroll[2]{};     // the window's own scroll bars (SB_HORZ, SB_VERT)
};

// The window behind a handle, or null. The pointer stays valid until the window's WM_NCDESTROY
// has returned; callers on the window's own thread may keep it across SendMessageW.
Window* LookupWindow(HWND hwnd);

// Registers the standard controls and the dialog class once per process.
void EnsureSystemClasses();
void RegisterSystemClass(LPCWSTR name, WNDPROC proc, int wndExtra, UINT style, HBRUSH background);

// Direct calls of a window's procedure (SendMessageW on the window's own thread).
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Non-client metrics: the frame and caption that surround a window's client area.
RECT NonClientInsets(const Window& w);
// The client rectangle's origin in screen coordinates.
POINT ClientOrigin(HWND hwnd);

// True when the window and all its ancestors are visible / enabled.
bool IsReallyVisible(HWND hwnd);
bool IsReallyEnabled(HWND hwnd);

// Sends WM_COMMAND with a notification code to the control's parent.
void NotifyParent(HWND control, WORD code);

// The class name of a window, upper case (for the built-in classes' checks).
std::u16string ClassNameUpper(HWND hwnd);
bool IsClass(HWND hwnd, const char16_t* upperName);

// Every top-level window of the process, in creation order.
std::vector<HWND> TopLevelWindows();

// Text helpers.
std::u16string ToUpper(std::u16string s);
size_t WideLength(LPCWSTR s);

// The window procedures of the built-in classes.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// Painting of the built-in classes and of the non-client frame (control_paint.cpp). `hdc` is a
// DC whose origin is the window's client area.
void PaintButton(HWND hwnd, HDC hdc);
void PaintEdit(HWND hwnd, HDC hdc);
void PaintStatic(HWND hwnd, HDC hdc);
void PaintListBox(HWND hwnd, HDC hdc);
void PaintComboBox(HWND hwnd, HDC hdc);
void PaintScrollBar(HWND hwnd, HDC hdc);
void PaintNonClient(HWND hwnd, HDC windowDc);
// Fills a rectangle of a DC with a brush (a COLOR_* + 1 value stands for the system colour).
void FillWithBrush(HDC hdc, const RECT& r, HBRUSH brush);
// DefWindowProcW's WM_ERASEBKGND (the class brush) and WM_CTLCOLOR* (system colours).
bool EraseWithClassBrush(HWND hwnd, HDC hdc);
HBRUSH DefaultControlColor(HDC hdc, UINT ctlColorMessage);
// The brush a control paints its background with: WM_CTLCOLOR* of its parent, else the default.
HBRUSH ControlColor(HWND hwnd, HDC hdc, UINT ctlColorMessage);

// The DC that BeginPaint and GetDC hand out while a window tree is painted (window_paint.cpp):
// NULL outside a painting pass.
HDC AcquirePaintDC(HWND hwnd, bool client);
void ReleasePaintDC(HWND hwnd, HDC hdc);

// Hooks of the modal loops into the scripted user (scripted_user.cpp): called when a modal loop
// has nothing left to do. Returns false when there is no step for it: the loop then ends the
// modal window as a person closing it would, or gives it up.
bool RunNextScriptStep(HWND modalWindow);
// The active modal windows, innermost last.
void PushModal(HWND hwnd);
void PopModal(HWND hwnd);
std::vector<HWND> ModalStack();

// The dialog manager (dialog.cpp): a dialog from template bytes, and the modal loop that runs
// until `ended` says so (with nothing left to do it closes the window, then calls `giveUp`).
// `styleOff` and `styleOn` change the template's style before the dialog is made (a property
// sheet makes its pages child dialogs this way).
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal, DWORD styleOff = 0, DWORD styleOn = 0);
INT_PTR RunModalLoop(HWND hwnd, const std::function<bool()>& ended, const std::function<void()>& giveUp);

// Processes posted and sent messages of the thread until the queue is empty; false when a
// WM_QUIT was seen (it is posted again for the outer loop).
bool PumpMessages(HWND dialogForKeys);
// Fires the thread's timers that are due (WM_TIMER posted to the queue). Returns how many.
int FireDueTimers();
void KillWindowTimers(HWND hwnd);
// Processes messages that other threads sent to this thread's windows.
void ProcessIncomingSends();

}  // namespace platform::user

namespace platform::user {

// Property sheets (propsheet.cpp): whether a window is a sheet, and a person clicking the tab of
// a page (by index, or by its title when `index` is -1). False, with the reason, when the page is
// not there; a page that refuses to be left is not a failure.
bool IsPropertySheet(HWND hwnd);
bool SheetUserSelectPage(HWND sheet, int index, const std::u16string& title, std::string* why);

// Whether the thread's script has failed (the modal loops then give up at once).
bool ScriptHasFailed();

}  // namespace platform::user
