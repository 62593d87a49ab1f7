// The STATIC class: texts (left, centred, right, simple), frames and rectangles, etched lines,
// icons and bitmaps (from the dialog's module by the template's resource id, or STM_SETIMAGE),
// and SS_NOTIFY clicks.
#include "kernel/resources.h"
#include "user/controls.h"

namespace platform::user {

namespace {

// Creates the state on the first message that finds a Window, so messages arriving ahead of
// WM_CREATE have one too. The cast is unchecked: it relies on w->control holding nothing but a
// StaticState for windows of this class.
StaticState* StateOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<StaticState>();
  return static_cast<StaticState*>(w->control.get());
}

// The mask strips flag bits such as SS_NOTIFY and SS_CENTERIMAGE, so the result can be compared
// with == against a single type.
UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLongW(hwnd, GWL_STYLE)) & SS_TYPEMASK; }

// The template names an icon or bitmap by a resource id (0xFFFF, id) or by a name.
LPCWSTR ResourceName(const std::u16string& text) {
  // The text {0xFFFF, 101} yields the integer resource 101. Otherwise the result points into the
  // caller's string and is valid only until that string changes.
  if (text.size() >= 2 && text[0] == 0xFFFF) return MAKEINTRESOURCEW(text[1]);
  return text.empty() ? nullptr : text.c_str();
}

// An icon or bitmap static takes the size of its picture, unless it keeps its own size
// (SS_REALSIZECONTROL) or centres the picture in it (SS_CENTERIMAGE), as Windows' statics do.
void FitImage(HWND hwnd, StaticState* s) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (!s->image || (style & (SS_REALSIZECONTROL | SS_CENTERIMAGE))) return;
  int w = 0, h = 0;
  if (s->imageType == IMAGE_ICON) {
    const platform::ResourceIcon* icon = platform::ResourceIconFromHandle(s->image);
    // An unknown handle or a recorded size of 0 falls back to the system icon size, so the control
    // does not shrink to nothing.
    w = icon && icon->width ? icon->width : GetSystemMetrics(SM_CXICON);
    h = icon && icon->height ? icon->height : GetSystemMetrics(SM_CYICON);
  } else {
    BITMAP bm{};
    if (!GetObjectW(s->image, sizeof bm, &bm)) return;
    w = bm.bmWidth;
    // A height of -32 counts as 32, since a window needs a positive size.
    h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  }
  // SWP_NOMOVE makes the two zeros meaningless: the top left corner stays and only the size
  // changes.
  SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState* s = StateOf(hwnd);
  if (!s) return 0;
  UINT type = TypeOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      Window* w = LookupWindow(hwnd);
      if (type == SS_ICON || type == SS_BITMAP) {
        LPCWSTR name = ResourceName(w->text);
        if (name) {
          if (type == SS_ICON) {
            s->image = LoadIconW(w->instance, name);
            s->imageType = IMAGE_ICON;
          } else {
            s->image = LoadBitmapW(w->instance, name);
            s->imageType = IMAGE_BITMAP;
          }
        }
        // Must come after the load, because name may point into this text. Clearing it also keeps
        // the resource name from being read back as a caption.
        w->text.clear();
        FitImage(hwnd, s);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      // The previous handle goes back to the sender and is not deleted here, so releasing it is
      // left to the sender.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
      // STM_SETICON carries the icon in wParam; STM_SETIMAGE carries the image type there and the
      // handle in lParam.
      s->imageType = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
      // A static of another type stores the image but keeps its size.
      if (type == SS_ICON || type == SS_BITMAP) FitImage(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->image);
    case WM_SETTEXT: {
      // The default procedure stores the new text first, so the repaint requested next shows it.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_LBUTTONDOWN:
      if (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        if (type == SS_OWNERDRAW) {
          DRAWITEMSTRUCT di{};
          di.CtlType = ODT_STATIC;
          di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
          di.itemAction = ODA_DRAWENTIRE;
          di.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
          di.hwndItem = hwnd;
          di.hDC = dc;
          GetClientRect(hwnd, &di.rcItem);
          // SendMessageW returns only after the parent has handled the message, so the local di
          // and the paint DC stay valid while it draws.
          SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        } else {
          PaintStatic(hwnd, dc);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased without drawing, which leaves the whole surface to
      // WM_PAINT.
      return 1;
    case WM_SETFONT: {
      Window* w = LookupWindow(hwnd);
      if (w) w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace platform::user
