// Painting windows: BeginPaint/EndPaint and GetDC/GetWindowDC hand out surface DCs of
// platform/gdi while a window tree is painted, and PaintWindowToPng paints a top-level window
// and its children, back to front, into one surface and writes it as a PNG file. Each window gets
// WM_NCPAINT (its frame), then WM_PAINT, whose BeginPaint sends WM_ERASEBKGND, as on Windows.
#include <algorithm>

#include "gdi/window_dc.h"
#include "user/scripted_user.h"
#include "user/window.h"

namespace platform::user {

namespace {

struct PaintPass {
  HWND root = nullptr;
  HBITMAP surface = nullptr;
  POINT rootOrigin{0, 0};  // the root's window rectangle on the screen: surface (0, 0)
};

thread_local PaintPass* t_pass = nullptr;

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A window's rectangle (client or whole) on the surface, and what of it is visible inside its
// ancestors' client areas.
bool SurfaceRect(HWND hwnd, bool client, POINT* origin, RECT* bounds) {
  if (!t_pass) return false;
  if (GetAncestor(hwnd, GA_ROOT) != t_pass->root) return false;
  RECT r;
  if (client) {
    POINT o = ClientOrigin(hwnd);
    RECT c;
    GetClientRect(hwnd, &c);
    r = RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
  } else {
    GetWindowRect(hwnd, &r);
  }
  RECT visible = r;
  for (HWND p = GetParent(hwnd); p && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD); p = GetParent(p)) {
    POINT o = ClientOrigin(p);
    RECT c;
    GetClientRect(p, &c);
    visible = Intersect(visible, RECT{o.x, o.y, o.x + c.right, o.y + c.bottom});
    if (!(GetWindowLongW(p, GWL_STYLE) & WS_CHILD)) break;
  }
  const POINT base = t_pass->rootOrigin;
  *origin = POINT{r.left - base.x, r.top - base.y};
  *bounds = RECT{visible.left - base.x, visible.top - base.y, visible.right - base.x, visible.bottom - base.y};
  return true;
}

void PaintTree(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return;
  SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  if (!IsWindow(hwnd)) return;
  LookupWindow(hwnd)->needsPaint = true;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  w = LookupWindow(hwnd);
  if (!w) return;
  w->needsPaint = false;
  std::vector<HWND> kids = w->children;
  // Back to front: the bottom of the z-order first, so that a window above its siblings (a
  // property page over the sheet's tab control) is seen whole. A group box paints only its
  // frame and caption, so the controls it frames stay visible under it.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) PaintTree(*it);
}

}  // namespace

HDC AcquirePaintDC(HWND hwnd, bool client) {
  POINT origin;
  RECT bounds;
  if (!SurfaceRect(hwnd, client, &origin, &bounds)) return nullptr;
  return platform::gdi::CreateSurfaceDc(t_pass->surface, origin, bounds);
}

void ReleasePaintDC(HWND, HDC hdc) {
  if (hdc) DeleteDC(hdc);
}

HBITMAP PaintWindowToBitmap(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) return nullptr;
  RECT r;
  GetWindowRect(root, &r);
  int width = std::max<LONG>(1, r.right - r.left), height = std::max<LONG>(1, r.bottom - r.top);
  PaintPass pass;
  pass.root = root;
  pass.rootOrigin = POINT{r.left, r.top};
  pass.surface = platform::gdi::CreateWindowSurface(width, height, GetSysColor(COLOR_BTNFACE));
  if (!pass.surface) return nullptr;
  PaintPass* outer = t_pass;
  t_pass = &pass;
  // A hidden window (a dialog that is ending) is painted as it looked while shown.
  Window* w = LookupWindow(root);
  bool wasHidden = w && !(w->style & WS_VISIBLE);
  if (wasHidden) w->style |= WS_VISIBLE;
  PaintTree(root);
  if (wasHidden && (w = LookupWindow(root))) w->style &= ~WS_VISIBLE;
  t_pass = outer;
  return pass.surface;
}

bool PaintWindowToPng(HWND hwnd, const std::string& hostPath) {
  HBITMAP surface = PaintWindowToBitmap(hwnd);
  if (!surface) return false;
  bool ok = platform::gdi::WriteBitmapPng(surface, hostPath);
  DeleteObject(surface);
  return ok;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  HDC dc = AcquirePaintDC(hwnd, true);
  if (!dc) dc = CreateCompatibleDC(nullptr);  // outside a painting pass: draws nowhere
  ps->hdc = dc;
  GetClientRect(hwnd, &ps->rcPaint);
  ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  if ((w = LookupWindow(hwnd))) w->needsPaint = false;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  ReleasePaintDC(hwnd, ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return CreateCompatibleDC(nullptr);
  HDC dc = AcquirePaintDC(hwnd, true);
  return dc ? dc : CreateCompatibleDC(nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return CreateCompatibleDC(nullptr);
  HDC dc = AcquirePaintDC(hwnd, false);
  return dc ? dc : CreateCompatibleDC(nullptr);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
  if (!hdc) return 0;
  ReleasePaintDC(hwnd, hdc);
  return 1;
}

}  // extern "C"
