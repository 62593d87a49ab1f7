// Window classes and windows: creation and destruction in Windows' message order, window longs
// and subclassing, texts, parents and children, geometry, enable and show state, and focus.
#include "user/window.h"

#include <algorithm>
#include <mutex>

namespace platform::user {

namespace {

// Guards the class list, the window map and the top-level list. It is recursive because functions
// that hold it call LookupWindow, which locks it again. The functions here release it before they
// send a message, so a window procedure can create or destroy windows without holding up other
// threads.
std::recursive_mutex g_lock;
std::vector<std::shared_ptr<WindowClass>> g_classes;
// Owns every Window. An entry leaves the map only in FreeTree, and from then on each raw pointer
// to it dangles. Code that sends a message must therefore look the window up again before it
// touches the pointer.
std::map<HWND, std::unique_ptr<Window>> g_windows;
// Handles of the windows without a parent. Owned popups are listed here too, because ownership is
// kept in Window::owner and not by nesting.
std::vector<HWND> g_topLevel;
// NewHandle adds 4 before it returns, so the first handle is 0x20004. The counter starts above
// kDesktop and only grows, so a new window does not get the desktop's handle.
uintptr_t g_nextHandle = 0x20000;
ATOM g_nextAtom = 0xC000;

// Focus, active window and capture belong to a thread, so each thread sees only its own. SetFocus
// and SetActiveWindow store a root window in t_active, not a child.
thread_local HWND t_focus = nullptr;
thread_local HWND t_active = nullptr;
thread_local HWND t_capture = nullptr;

// A desktop window that every top-level window lies on (the screen of a plain 96-dpi display).
constexpr uintptr_t kDesktop = 0x10010;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// An integer atom is no string pointer, so it is turned away before a string is built from it.
// Null counts as an atom as well and matches nothing.
bool SameName(const std::u16string& a, LPCWSTR b) {
  if (IS_INTRESOURCE(b)) return false;
  return ToUpper(a) == ToUpper(std::u16string(b));
}

// Finds a class by name or atom. A non-system class of the same instance wins at once, then the
// first non-system class of another instance, then a system class. A program that registers its
// own "Button" thus gets that one instead of the built-in control.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  std::shared_ptr<WindowClass> global;
  for (auto& c : g_classes) {
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(ULONG_PTR)name : SameName(c->name, name);
    if (!match) continue;
    if (!c->system && c->instance == instance) return c;
    // Keeps the first match as a fallback. It is replaced at most once, when the fallback is a
    // system class and a registered one turns up later in the list.
    if (!global || (global->system && !c->system)) global = c;
  }
  return global;
}

// The counter has no lock of its own; CreateWindowExW calls this with g_lock held.
HWND NewHandle() { return reinterpret_cast<HWND>(g_nextHandle += 4); }

void SendShow(HWND hwnd, bool show) { CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0); }

// Sends both position messages with the rectangle as it stands now. What a handler writes into pos
// reaches the second message but is not stored in the window.
void SendPosChanged(HWND hwnd, UINT flags) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  WINDOWPOS pos{hwnd, nullptr, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                w->rect.bottom - w->rect.top, flags};
  CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void SendDestroyTree(HWND hwnd) {
  // WM_DESTROY goes to the window first and then to its children, while all of them still exist.
  CallProc(hwnd, WM_DESTROY, 0, 0);
  // The WM_DESTROY handler may have destroyed the window itself, so it is looked up anew.
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // A copy, because handlers further down may change the child list during the loop.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    Window* cw = LookupWindow(c);
    // The flag gives each child a single WM_DESTROY. A handler that calls DestroyWindow on a
    // marked child gets TRUE back at once, and the running teardown carries on.
    if (cw && !cw->destroying) {
      cw->destroying = true;
      SendDestroyTree(c);
    }
  }
}

void FreeTree(HWND hwnd) {
  // WM_NCDESTROY comes after the children are gone: the innermost windows first.
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // Each recursive call removes its window from this list, so the loop needs its own copy.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) FreeTree(c);
  KillWindowTimers(hwnd);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  // WM_NCDESTROY runs foreign code, which may have freed the window already. From here to the end
  // no message is sent, so the lock can be held.
  w = LookupWindow(hwnd);
  if (!w) return;
  if (w->parent) {
    if (Window* p = LookupWindow(w->parent)) {
      auto& v = p->children;
      v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
  } else {
    g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), hwnd), g_topLevel.end());
  }
  // Clears the thread's state before the handle dies, so that GetFocus, GetActiveWindow and
  // GetCapture do not return a destroyed window.
  if (t_focus == hwnd) t_focus = nullptr;
  if (t_active == hwnd) t_active = nullptr;
  if (t_capture == hwnd) t_capture = nullptr;
  // This deletes the Window, so it has to be the last step that needs it.
  g_windows.erase(hwnd);
}

// Checks that size bytes from the byte offset index lie inside the extra bytes. With 8 extra
// bytes, a 4-byte value fits at index 4 (4 + 4 = 8), but an 8-byte one does not (4 + 8 = 12). The
// address may be unaligned for LONG_PTR, which is why callers copy through memcpy instead of
// dereferencing it.
LONG_PTR* ExtraSlot(Window* w, int index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) return nullptr;
  return reinterpret_cast<LONG_PTR*>(w->extra.data() + index);
}

}  // namespace

// Changes only a to z: 'a' is 97 and becomes 65, 'A'. Accented and other letters stay as they are,
// so names that differ in the case of such letters count as different.
std::u16string ToUpper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Returns a borrowed pointer, or null for an unknown or destroyed handle and for the desktop,
// which has no map entry. The lock covers only the search, not the later use of the pointer.
Window* LookupWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second.get();
}

void RegisterSystemClass(LPCWSTR name, WNDPROC proc, int wndExtra, UINT style, HBRUSH background) {
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = ++g_nextAtom;
  c->proc = proc;
  c->wndExtra = wndExtra;
  // The system flag set below keeps UnregisterClassW from removing the class and lets a registered
  // class of the same name take precedence in FindClass.
  c->style = style | CS_GLOBALCLASS;
  c->background = background;
  c->system = true;
  c->cursor = LoadCursorW(nullptr, IDC_ARROW);
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  g_classes.push_back(c);
}

// Must be called without g_lock held. The thread inside call_once takes that lock, so a second
// thread that held it while waiting here would block both.
void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSystemClass(u"Button", ButtonProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    RegisterSystemClass(u"Edit", EditProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    RegisterSystemClass(u"Static", StaticProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    RegisterSystemClass(u"ListBox", ListBoxProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    RegisterSystemClass(u"ComboBox", ComboBoxProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    RegisterSystemClass(u"ScrollBar", ScrollBarProc, 0, CS_DBLCLKS | CS_PARENTDC, nullptr);
    // A class brush may be a system colour index plus one instead of a real brush handle; the
    // added one keeps colour 0 apart from a null brush.
    RegisterSystemClass(u"#32770", DialogClassProc, DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // back() is the dialog class only because it is registered last. A class added after it in
    // this list would receive the fixed atom instead.
    g_classes.back()->atom = 0x8002;  // WC_DIALOG
  });
}

// Calls the window's current procedure directly, so a subclass set through GWLP_WNDPROC takes
// effect with the next message. For a window that is gone the result is 0, which CreateWindowExW
// reads as a refusal after WM_NCCREATE.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

// Gives the width of the non-client area on each side. A captioned window without a thick frame
// has 3 on each side and 3 + 23 = 26 at the top; with a vertical scroll bar its right side is 3 +
// 17 = 20. ClientOrigin and GetClientRect both build on this, so positions and sizes stay in step.
RECT NonClientInsets(const Window& w) {
  RECT r{0, 0, 0, 0};
  int frame = 0;
  if ((w.style & WS_THICKFRAME)) frame = 4;
  else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) frame = 3;
  else if (w.style & WS_BORDER) frame = 1;
  // The edge styles add to the frame chosen above: a thick frame with a client edge gives 4 + 2 =
  // 6.
  if (w.exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (w.exStyle & WS_EX_STATICEDGE) frame += 1;
  r.left = r.top = r.right = r.bottom = frame;
  // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME. Both bits have to be compared, or a window
  // with only a plain border would count as captioned.
  if ((w.style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  if (w.style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

// Screen position of the client area's top left corner. A child's rect is relative to its parent's
// client area, so offsets and insets add up to the root. A captioned window at (100, 50) with a
// 3-pixel frame has its origin at (103, 76); a borderless child at (10, 20) in it has (113, 96).
// An unknown handle gives (0, 0).
POINT ClientOrigin(HWND hwnd) {
  POINT p{0, 0};
  for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
    RECT nc = NonClientInsets(*w);
    p.x += w->rect.left + nc.left;
    p.y += w->rect.top + nc.top;
    if (!w->parent) break;
  }
  return p;
}

// True only if the window and each of its ancestors carry WS_VISIBLE. An unknown handle, or a
// chain that ends in one, counts as hidden.
bool IsReallyVisible(HWND hwnd) {
  for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;
}

// The same climb for WS_DISABLED: one disabled ancestor disables everything below it, though the
// children's own style bits stay unchanged.
bool IsReallyEnabled(HWND hwnd) {
  for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
    if (w->style & WS_DISABLED) return false;
    if (!w->parent) return true;
  }
  return false;
}

void NotifyParent(HWND control, WORD code) {
  Window* w = LookupWindow(control);
  if (!w || !w->parent) return;
  // The low word of wParam is the control's id, cut to 16 bits, and the high word is the
  // notification code. The parent can tell controls with equal ids apart by the handle in lParam.
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

std::u16string ClassNameUpper(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w ? ToUpper(w->cls->name) : std::u16string();
}

// The caller must pass the name in upper case, since only the window's class name is converted. An
// unknown handle compares as an empty name.
bool IsClass(HWND hwnd, const char16_t* upperName) { return ClassNameUpper(hwnd) == upperName; }

// Returns a copy, so a caller can loop over it while handlers create or destroy windows. Entries
// may go stale meanwhile and need a lookup before use.
std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  return g_topLevel;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  // Has to come before the lock below, for the reason given at EnsureSystemClasses.
  EnsureSystemClasses();
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  // A name may occur once per instance. System classes are left out of the test, so a program may
  // register a class under a built-in control's name.
  for (auto& c : g_classes) {
    if (!c->system && c->instance == wc->hInstance && !IS_INTRESOURCE(wc->lpszClassName) &&
        ToUpper(c->name) == ToUpper(std::u16string(wc->lpszClassName))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  // A class named by an atom has no text to copy. It is stored with an empty name and looked up by
  // the new atom returned here.
  c->name = IS_INTRESOURCE(wc->lpszClassName) ? std::u16string() : std::u16string(wc->lpszClassName);
  c->atom = ++g_nextAtom;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  // Negative counts become 0, because they are used later as buffer sizes.
  c->clsExtra = std::max(0, wc->cbClsExtra);
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->iconSmall = wc->hIconSm;
  c->extra.assign(c->clsExtra, 0);
  g_classes.push_back(c);
  return c->atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return 0;
  // WNDCLASSW has no size and no small icon; these are filled in with the right size and null, and
  // the checks are left to RegisterClassExW.
  WNDCLASSEXW ex{sizeof(ex), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
    auto& c = *it;
    if (c->system || c->instance != instance) continue;
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(ULONG_PTR)name : SameName(c->name, name);
    if (!match) continue;
    // A class in use stays registered. The scan goes over the windows themselves, so there is no
    // use count to keep up to date.
    for (auto& w : g_windows)
      if (w.second->cls == c) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    // Erasing invalidates both the iterator and the reference c, so the loop must end here.
    g_classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out) {
  EnsureSystemClasses();
  auto c = FindClass(name, instance);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->cbSize = sizeof(WNDCLASSEXW);
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->system ? nullptr : c->instance;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = nullptr;
  // This is the caller's own pointer, or atom, and not a copy of the stored name.
  out->lpszClassName = name;
  out->hIconSm = c->iconSmall;
  // The atom serves as the true result, being non-zero for a registered class.
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out) {
  WNDCLASSEXW ex;
  if (!out || !GetClassInfoExW(instance, name, &ex)) return FALSE;
  *out = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon,
                   ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR out, int max) {
  Window* w = LookupWindow(hwnd);
  if (!w || !out || max <= 0) return 0;
  // max includes the terminator: for "Button" and max 4 the result is "But" and the return value
  // 3.
  int n = static_cast<int>(std::min<size_t>(w->cls->name.size(), max - 1));
  std::copy(w->cls->name.begin(), w->cls->name.begin() + n, out);
  out[n] = 0;
  return n;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  // These values belong to the class and are shared by all its windows. GCLP_WNDPROC therefore
  // gives the registered procedure even if this window has been subclassed.
  WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_CBWNDEXTRA: return c.wndExtra;
    case GCL_CBCLSEXTRA: return c.clsExtra;
    case GCL_STYLE: return c.style;
    default:
      // The named indexes are negative; from 0 upwards the index is a byte offset into the class's
      // extra bytes, and the whole value has to fit.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size())
        return *reinterpret_cast<ULONG_PTR*>(c.extra.data() + index);
      return 0;
  }
}

// Puts the window into the map first, then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE,
// notifies the parent of a child window and shows the window last. Either creation message can
// refuse, and the result is then null.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureSystemClasses();
  auto cls = FindClass(className, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only window is kept as an ordinary window without a parent.
  if (parent == HWND_MESSAGE) parent = nullptr;
  // A child needs a parent from the window map. The desktop is not in it, so WS_CHILD with the
  // desktop as parent fails here, while other windows may name it.
  if ((style & WS_CHILD) && (!parent || !LookupWindow(parent))) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (parent && !LookupWindow(parent) && parent != GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (parent == GetDesktopWindow()) parent = nullptr;
  // The default marker in x or width also overrides the value given for y or height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;

  auto owned = std::make_unique<Window>();
  // Ownership moves into the map below; this pointer stays usable because the Window object itself
  // does not move.
  Window* w = owned.get();
  HWND hwnd;
  {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    hwnd = NewHandle();
    w->hwnd = hwnd;
    w->cls = cls;
    // WS_VISIBLE is held back until the end. With the bit already set, ShowWindow would see no
    // change and send no messages. The handlers still find the requested style in the
    // CREATESTRUCTW.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child window the menu argument carries the control id.
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      // The owner is always raised to a root window: a dialog created with a button as parent is
      // owned by the window that contains the button.
      w->owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
      w->style |= WS_CLIPSIBLINGS;
      if ((style & WS_POPUP) == 0) w->style |= WS_CAPTION;  // an overlapped window always has a caption
    }
    w->rect = RECT{x, y, x + width, y + height};
    w->proc = cls->proc;
    w->instance = instance;
    w->extra.assign(cls->wndExtra, 0);
    w->thread = GetCurrentThreadId();
    // Stored before any message, so the text is there even if the class's procedure does not pass
    // WM_NCCREATE on to DefWindowProcW.
    if (windowName && !IS_INTRESOURCE(windowName)) w->text = windowName;
    // The window must be in the map before the first message, since CallProc finds the procedure
    // through it.
    g_windows[hwnd] = std::move(owned);
    if (w->parent) {
      Window* p = LookupWindow(w->parent);
      p->children.push_back(hwnd);
    } else {
      g_topLevel.push_back(hwnd);
    }
  }

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // After a refused WM_NCCREATE the window gets WM_NCDESTROY but no WM_DESTROY. A -1 from
    // WM_CREATE below goes through the full DestroyWindow instead.
    FreeTree(hwnd);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // A handler may have destroyed the window during its creation, and then there is no handle to
  // return.
  if (!LookupWindow(hwnd)) return nullptr;
  w = LookupWindow(hwnd);
  w->created = true;
  RECT client;
  GetClientRect(hwnd, &client);
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
                 reinterpret_cast<LPARAM>(hwnd));
  // Tests the argument, because the bit was taken out of the stored style above.
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Takes down owned windows, notifies the parent, moves the focus, hides the window and then
// destroys the tree. Handlers run at nearly every step, so the flag is set before the first of
// them.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A nested call, such as one from a WM_DESTROY handler, reports success and leaves the work to
  // the outer call.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Windows this one owns go first.
  for (HWND top : TopLevelWindows()) {
    Window* t = LookupWindow(top);
    if (t && t->owner == hwnd && !t->destroying) DestroyWindow(top);
  }
  // Destroying the owned windows ran their handlers, which may have removed this window too.
  w = LookupWindow(hwnd);
  if (!w) return TRUE;
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
                 reinterpret_cast<LPARAM>(hwnd));
  // The focus leaves a window that goes away: to its parent, as when it is hidden.
  if (t_focus && (t_focus == hwnd || IsChild(hwnd, t_focus))) {
    HWND p = LookupWindow(hwnd) ? LookupWindow(hwnd)->parent : nullptr;
    // The focus moves while the window still exists, so it can still receive WM_KILLFOCUS. A
    // top-level window has no parent, and null then simply clears the focus.
    SetFocus(p);
  }
  // The bit is cleared here directly, so a visible window gets the position messages but no
  // WM_SHOWWINDOW.
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    SendPosChanged(hwnd, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // For a parent P with a child C the two calls give WM_DESTROY to P, WM_DESTROY to C,
  // WM_NCDESTROY to C and WM_NCDESTROY to P.
  SendDestroyTree(hwnd);
  FreeTree(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return LookupWindow(hwnd) != nullptr; }

// Finds a descendant at any depth by climbing from hwnd. A window is not its own child, so callers
// that mean the whole tree test for equality as well.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = LookupWindow(w->parent);
  }
  return FALSE;
}

// The style decides which link is returned: a child gives its parent, a popup its owner. An
// overlapped window gives null even if it has an owner.
HWND WINAPI GetParent(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Only the links between the windows change. Style and rect stay, and the same rect is from now on
// measured from the new parent's client area.
HWND WINAPI SetParent(HWND child, HWND newParent) {
  Window* w = LookupWindow(child);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  HWND old = w->parent;
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (old) {
    auto& v = LookupWindow(old)->children;
    v.erase(std::remove(v.begin(), v.end(), child), v.end());
  } else {
    g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), child), g_topLevel.end());
  }
  w->parent = newParent;
  if (newParent && LookupWindow(newParent)) LookupWindow(newParent)->children.push_back(child);
  else g_topLevel.push_back(child);
  // A window that was top-level reports the desktop as its old parent, which keeps null free to
  // mean failure.
  return old ? old : GetDesktopWindow();
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent : GetDesktopWindow();
  while (w->parent) w = LookupWindow(w->parent);
  // CreateWindowExW stores a root window as owner, so this loop follows owners only and does not
  // climb parents again.
  if (flags == GA_ROOTOWNER)
    while (w->owner && LookupWindow(w->owner)) w = LookupWindow(w->owner);
  return w->hwnd;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  // A reference to the live list, not a copy; the lock taken above has to stay held while the
  // iterator is in use.
  const std::vector<HWND>& siblings = w->parent ? LookupWindow(w->parent)->children : g_topLevel;
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    // Both ends give null, and so does a handle that is not in the list.
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.begin() || it == siblings.end()) ? nullptr : *(it - 1);
    case GW_ENABLEDPOPUP:
      // The first top-level window in list order that hwnd owns and that is both visible and
      // enabled.
      for (HWND t : g_topLevel) {
        Window* tw = LookupWindow(t);
        if (tw->owner == hwnd && (tw->style & WS_VISIBLE) && !(tw->style & WS_DISABLED)) return t;
      }
      return nullptr;
  }
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    auto v = TopLevelWindows();
    return v.empty() ? nullptr : v.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

// A fixed handle without a Window behind it. Functions that accept the desktop have to test for it
// before they call LookupWindow.
HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(kDesktop); }

HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title) {
  std::vector<HWND> list;
  if (!parent || parent == GetDesktopWindow()) list = TopLevelWindows();
  else if (Window* p = LookupWindow(parent)) list = p->children;
  // Without after the search starts at once; otherwise everything up to and including after is
  // skipped, so passing the last result finds the next match. If after is not in the list, nothing
  // is found.
  bool started = after == nullptr;
  for (HWND h : list) {
    if (!started) {
      started = h == after;
      continue;
    }
    Window* w = LookupWindow(h);
    if (!w) continue;
    if (cls && !(IS_INTRESOURCE(cls) ? w->cls->atom == (ATOM)(ULONG_PTR)cls : SameName(w->cls->name, cls))) continue;
    // Titles must match exactly, including case, whereas class names ignore ASCII case.
    if (title && w->text != title) continue;
    return h;
  }
  return nullptr;
}

// Visits each child before its descendants and stops as soon as proc returns FALSE. An unknown
// parent also gives FALSE.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = LookupWindow(parent);
  if (!p || !proc) return FALSE;
  // The callback may destroy or add windows, so the loop runs over a copy and skips handles that
  // are gone.
  std::vector<HWND> kids = p->children;
  for (HWND c : kids) {
    if (!LookupWindow(c)) continue;
    if (!proc(c, lParam)) return FALSE;
    // The inner call also returns FALSE if the callback has just destroyed c. The extra tests keep
    // that from being taken for a request to stop.
    if (!EnumChildWindows(c, proc, lParam) && LookupWindow(c) && !LookupWindow(c)->children.empty()) return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD process) {
  Window* w = LookupWindow(hwnd);
  // All windows belong to one process, reported as id 1, and it is written even for an unknown
  // window.
  if (process) *process = 1;
  return w ? w->thread : 0;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // The cast to LONG sign-extends: on 64-bit, a style with the top bit set, such as WS_POPUP,
    // comes back with the upper half filled with ones.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
  }
  LONG_PTR* slot = ExtraSlot(w, index, sizeof(LONG_PTR));
  if (!slot) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v;
  memcpy(&v, slot, sizeof v);
  return v;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    // The old procedure is returned so that a subclass can pass messages on to it through
    // CallWindowProcW.
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // Changes the owner of a non-child window only; the parent of a child is changed by
      // SetParent.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      old = static_cast<LONG>(field);
      // WM_STYLECHANGING gets a pointer to this struct, and a handler may alter newStyle. The
      // altered value is what gets stored.
      struct { DWORD oldStyle, newStyle; } ss{field, static_cast<DWORD>(value)};
      CallProc(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      // The handler may have destroyed the window, and the reference field would then dangle too.
      // That is why the field is chosen again from the fresh pointer.
      if ((w = LookupWindow(hwnd)) == nullptr) return old;
      (index == GWL_STYLE ? w->style : w->exStyle) = ss.newStyle;
      CallProc(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      return old;
    }
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
  }
  LONG_PTR* slot = ExtraSlot(w, index, sizeof(LONG_PTR));
  if (!slot) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  memcpy(&old, slot, sizeof old);
  memcpy(slot, &value, sizeof value);
  return old;
}

// From index 0 upwards this reads a LONG from the extra bytes. Negative indexes go to the
// pointer-sized version and are cut to a LONG, which loses the upper half of a 64-bit pointer.
LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (w && index >= 0) {
    LONG_PTR* slot = ExtraSlot(w, index, sizeof(LONG));
    if (!slot) return 0;
    LONG v;
    memcpy(&v, slot, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  Window* w = LookupWindow(hwnd);
  if (w && index >= 0) {
    LONG_PTR* slot = ExtraSlot(w, index, sizeof(LONG));
    if (!slot) return 0;
    LONG old;
    memcpy(&old, slot, sizeof old);
    memcpy(slot, &value, sizeof value);
    return old;
  }
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  Window* w = LookupWindow(hwnd);
  if (!w || !name) return FALSE;
  // Strings are upper-cased, so names that differ only in ASCII case share one entry. An atom
  // becomes a two-character key, its value followed by '#'. GetPropW and RemovePropW must build
  // the key in the same way or they will not find it.
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, (char16_t)(ULONG_PTR)name) + u"#" : ToUpper(name);
  w->props[key] = data;
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
  Window* w = LookupWindow(hwnd);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, (char16_t)(ULONG_PTR)name) + u"#" : ToUpper(name);
  auto it = w->props.find(key);
  return it == w->props.end() ? nullptr : it->second;
}

// Hands the stored value back, so the caller can release what it refers to.
HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
  Window* w = LookupWindow(hwnd);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, (char16_t)(ULONG_PTR)name) + u"#" : ToUpper(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// Takes the procedure from the caller and not from the window, so a subclass can reach the one it
// replaced without calling itself.
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      // CreateWindowExW gives up unless WM_NCCREATE returns non-zero.
      return TRUE;
    }
    case WM_SETTEXT:
      // A null pointer clears the text.
      w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      w->needsPaint = true;
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam is the buffer size including the terminator, so at most wParam - 1 characters are
      // copied.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::copy(w->text.begin(), w->text.begin() + n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair has to run so that the window counts as painted.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      if (dc) {
        PaintNonClient(hwnd, dc);
        ReleaseDC(hwnd, dc);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseWithClassBrush(hwnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefaultControlColor(reinterpret_cast<HDC>(wParam), msg));
    case WM_HELP:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // Passed up to the parent, as Windows does for child windows.
      if (w->parent) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off. Going
      // through WM_CLOSE lets the window's own procedure decide whether to close.
      if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), hwnd, 0, {0, 0}};
        // F1 is sent to the window itself as WM_HELP; left unhandled, it travels up the parents
        // through the case above.
        SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      }
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_SETCURSOR:
      // The parent is asked first, and a non-zero answer means it has set the cursor and the child
      // must leave it alone.
      if (w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      return FALSE;
    case WM_NOTIFYFORMAT: return 2;  // NFR_UNICODE
    case WM_QUERYUISTATE: return 0;
  }
  return 0;
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!LookupWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through a message rather than setting the field, so that a control's own procedure can
  // react to the new text.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  // The buffer holds a valid empty string even if the window is unknown or its procedure writes
  // nothing.
  out[0] = 0;
  if (!LookupWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  return LookupWindow(hwnd) ? static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// Returns whether the window was disabled before, not whether the call succeeded. If the state
// does not change, no message is sent.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    w->needsPaint = true;
    CallProc(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so that it can end a drag or other mode first. The
    // handler may destroy the window, hence the new lookup.
    CallProc(hwnd, WM_CANCELMODE, 0, 0);
    if ((w = LookupWindow(hwnd)) == nullptr) return FALSE;
    w->style |= WS_DISABLED;
    w->needsPaint = true;
    // A disabled window cannot hold the focus, nor can anything inside it, so the thread is left
    // without one.
    if (t_focus && (t_focus == hwnd || IsChild(hwnd, t_focus))) SetFocus(nullptr);
    CallProc(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  // Looks only at the window's own bit; IsReallyEnabled takes the ancestors into account.
  return w && !(w->style & WS_DISABLED);
}

// Returns the earlier visibility. Unless the call changes it, nothing is sent, so SW_SHOW on a
// visible window does not activate it.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool show = cmd != SW_HIDE;
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // Child windows, hiding and the two no-activate commands leave the active window and the sibling
  // order alone.
  if ((w->style & WS_CHILD) || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_HIDE)
    flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  SendShow(hwnd, show);
  if ((w = LookupWindow(hwnd)) == nullptr) return wasVisible;
  if (!show && t_focus && (t_focus == hwnd || IsChild(hwnd, t_focus))) {
    // Hiding the window that has the focus gives the focus to its parent.
    SetFocus(w->parent);
  }
  if ((w = LookupWindow(hwnd)) == nullptr) return wasVisible;
  if (show) w->style |= WS_VISIBLE;
  else w->style &= ~WS_VISIBLE;
  w->needsPaint = true;
  SendPosChanged(hwnd, flags);
  if (show && !(w->style & WS_CHILD) && !(flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
  return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return IsReallyVisible(hwnd) ? TRUE : FALSE; }

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) {
    // Values the flags tell it to ignore are replaced by the current ones, so the
    // WM_WINDOWPOSCHANGING handler sees the real target position.
    pos.x = old.left;
    pos.y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = old.right - old.left;
    pos.cy = old.bottom - old.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if ((w = LookupWindow(hwnd)) == nullptr) return FALSE;
  bool showing = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
  bool hiding = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
  if (hiding && t_focus && (t_focus == hwnd || IsChild(hwnd, t_focus))) SetFocus(w->parent);
  if ((w = LookupWindow(hwnd)) == nullptr) return FALSE;
  // Uses pos and not the arguments, so a handler of WM_WINDOWPOSCHANGING can limit or shift the
  // new rectangle.
  w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  if (showing) w->style |= WS_VISIBLE;
  if (hiding) w->style &= ~WS_VISIBLE;
  // HWND_TOPMOST and HWND_NOTOPMOST leave the sibling order as it is.
  if (!(flags & SWP_NOZORDER) && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    std::vector<HWND>& siblings = w->parent ? LookupWindow(w->parent)->children : g_topLevel;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    if (after == HWND_TOP) siblings.insert(siblings.begin(), hwnd);
    else if (after == HWND_BOTTOM) siblings.push_back(hwnd);
    else {
      auto it = std::find(siblings.begin(), siblings.end(), after);
      // The window goes directly behind after, or to the end of the list if after is not a
      // sibling.
      siblings.insert(it == siblings.end() ? siblings.end() : it + 1, hwnd);
    }
  }
  w->needsPaint = true;
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if ((w = LookupWindow(hwnd)) == nullptr) return TRUE;
  // Compares with the rectangle saved at the start, so WM_SIZE and WM_MOVE are sent only for a
  // real change.
  bool moved = old.left != w->rect.left || old.top != w->rect.top;
  bool sized = (old.right - old.left) != (w->rect.right - w->rect.left) ||
               (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
  if (sized) {
    RECT c;
    GetClientRect(hwnd, &c);
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  }
  if (moved) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  // A child window that is shown, moved or sized without SWP_NOACTIVATE is told it was activated.
  if ((w = LookupWindow(hwnd)) && (w->style & WS_CHILD) && !(flags & SWP_NOACTIVATE) && !hiding)
    CallProc(hwnd, WM_CHILDACTIVATE, 0, 0);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null passed as after equals HWND_TOP; SWP_NOZORDER keeps it from raising the window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  if (hwnd == GetDesktopWindow() && r) {
    *r = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  Window* w = LookupWindow(hwnd);
  if (!w || !r) return FALSE;
  RECT nc = NonClientInsets(*w);
  r->left = r->top = 0;
  // A window smaller than its frame has an empty client area, not a negative one: 4 wide with 3 on
  // each side would be -2 and becomes 0.
  r->right = std::max<LONG>(0, w->rect.right - w->rect.left - nc.left - nc.right);
  r->bottom = std::max<LONG>(0, w->rect.bottom - w->rect.top - nc.top - nc.bottom);
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  if (hwnd == GetDesktopWindow() && r) {
    *r = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  Window* w = LookupWindow(hwnd);
  if (!w || !r) return FALSE;
  POINT o{0, 0};
  // A top-level rect is already in screen coordinates; a child's is shifted by the client origin
  // of its parent.
  if (w->parent) o = ClientOrigin(w->parent);
  *r = RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
  if (!p || !LookupWindow(hwnd)) return FALSE;
  POINT o = ClientOrigin(hwnd);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
  if (!p || !LookupWindow(hwnd)) return FALSE;
  POINT o = ClientOrigin(hwnd);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // Null and the desktop both stand for screen coordinates, with the origin at (0, 0).
  POINT a = (from && from != GetDesktopWindow()) ? ClientOrigin(from) : POINT{0, 0};
  POINT b = (to && to != GetDesktopWindow()) ? ClientOrigin(to) : POINT{0, 0};
  // Points move by the difference of the two origins. From (113, 96) to (103, 76) each point gains
  // 10 and 20, and the same pair is returned packed into one value.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WINAPI WindowFromPoint(POINT pt) {
  // A std::function, because the lambda has to call itself.
  std::function<HWND(HWND)> hit = [&](HWND h) -> HWND {
    Window* w = LookupWindow(h);
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    RECT r;
    GetWindowRect(h, &r);
    // The left and top edges belong to the window, the right and bottom edges do not, so adjoining
    // windows never both claim a point.
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return nullptr;
    // Children are asked before the window itself, so the deepest hit wins. A child is not reached
    // where it sticks out of its parent.
    for (HWND c : w->children)
      if (HWND found = hit(c)) return found;
    return h;
  };
  auto tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (HWND found = hit(*it)) return found;
  return nullptr;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  // The zeros are ignored, since the flags keep place and size.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = t_active;
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  // Only root windows become active, so a child stands for the window that contains it.
  if (hwnd) hwnd = GetAncestor(hwnd, GA_ROOT);
  if (old == hwnd) return old;
  if (old && LookupWindow(old)) {
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // Set between the two pairs of messages: the old window's handlers still see it as active, the
  // new window's handlers already see the new one.
  t_active = hwnd;
  if (hwnd) {
    CallProc(hwnd, WM_NCACTIVATE, TRUE, 0);
    CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    // An activated window that did not place the focus itself gets it.
    if (LookupWindow(hwnd) && (!t_focus || GetAncestor(t_focus, GA_ROOT) != hwnd)) SetFocus(hwnd);
  }
  return old;
}

HWND WINAPI GetActiveWindow(void) { return t_active; }
HWND WINAPI GetForegroundWindow(void) { return t_active; }
// SetActiveWindow also returns null if no window was active before, so the outcome is checked as
// well.
BOOL WINAPI SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || t_active == hwnd; }

// Moves the focus and, if hwnd lies in another root window, activates that root first. Handlers
// may move the focus or destroy windows on the way, so the state is read again after the messages.
HWND WINAPI SetFocus(HWND hwnd) {
  HWND old = t_focus;
  if (hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // A disabled window, or one inside a disabled parent, cannot take the focus.
    for (Window* a = w; a; a = LookupWindow(a->parent)) {
      if (a->style & WS_DISABLED) return nullptr;
      if (!a->parent) break;
    }
    if (hwnd == old) return old;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != t_active) {
      t_focus = nullptr;  // the activation below must not move the focus elsewhere
      if (old && LookupWindow(old)) {
        CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        old = nullptr;
      }
      HWND wasActive = t_active;
      // Set directly and not through SetActiveWindow, which would put the focus on the root window
      // when nothing has it.
      t_active = root;
      if (wasActive && LookupWindow(wasActive)) {
        CallProc(wasActive, WM_NCACTIVATE, FALSE, 0);
        CallProc(wasActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(root));
      }
      CallProc(root, WM_NCACTIVATE, TRUE, 0);
      CallProc(root, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(wasActive));
      // The WM_ACTIVATE handler may have placed the focus itself. If it chose hwnd, the work is
      // done; otherwise the code below moves it on.
      if (t_focus) old = t_focus;
      if (t_focus == hwnd) return old;
    }
  }
  if (hwnd == t_focus) return old;
  HWND previous = t_focus;
  if (previous && LookupWindow(previous)) CallProc(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed the window that was to get the focus.
  if (hwnd && !LookupWindow(hwnd)) return previous;
  // Stored before WM_SETFOCUS is sent, so that GetFocus inside the handler already returns the new
  // window.
  t_focus = hwnd;
  if (hwnd) CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND WINAPI GetFocus(void) { return t_focus; }

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = t_capture;
  t_capture = hwnd;
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old = t_capture;
  // Cleared before the message, so that GetCapture in the handler returns null and a handler that
  // captures again is not overwritten.
  t_capture = nullptr;
  if (old && LookupWindow(old)) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return t_capture; }
// Every key is reported as up, and GetCursorPos below puts the cursor at (0, 0).
SHORT WINAPI GetAsyncKeyState(int) { return 0; }
BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  p->x = p->y = 0;
  return TRUE;
}
HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // The cursor is only remembered per thread, so that the next call can return the previous one.
  static thread_local HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}
BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// Painting is tracked by one flag per window: the rectangle is ignored and the whole window is
// marked. A null handle succeeds without marking anything.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  Window* w = LookupWindow(hwnd);
  if (!w) return hwnd == nullptr;
  w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT*) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  w->needsPaint = false;
  return TRUE;
}

// Sends no WM_PAINT and leaves needsPaint as it is.
BOOL WINAPI UpdateWindow(HWND hwnd) { return LookupWindow(hwnd) != nullptr; }

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT*, HRGN, UINT flags) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (r) {
    // With a single flag, the update area is either the whole client area or empty.
    if (w->needsPaint) GetClientRect(hwnd, r);
    else *r = RECT{0, 0, 0, 0};
  }
  return w->needsPaint;
}

DWORD WINAPI GetSysColor(int index) {
  // The classic Windows palette of a plain desktop.
  static const DWORD kColors[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
      0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
      0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933,
      0xF0F0F0};
  // An index outside the table gives 0, which cannot be told apart from a black entry.
  if (index < 0 || index >= static_cast<int>(sizeof(kColors) / sizeof(kColors[0]))) return 0;
  return kColors[index];
}

// NonClientInsets takes the caption height and scroll bar widths from here, so changing them
// shifts the client area of windows that have these parts. An index not listed gives 0.
int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
  }
  return 0;
}

}  // extern "C"
