// The BUTTON class in all its styles: push and default push buttons, check boxes (plain,
// automatic, three-state), radio buttons (plain and automatic), group boxes and owner-drawn
// buttons. A click toggles an automatic button before BN_CLICKED reaches the parent.
#include "user/controls.h"

namespace platform::user {

namespace {

ButtonState* StateOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<ButtonState>();
  return static_cast<ButtonState*>(w->control.get());
}

UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckable(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// An automatic radio button that is clicked is checked and every other automatic radio button of
// its group is cleared.
void CheckInGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  Window* p = LookupWindow(parent);
  if (!p) return;
  std::vector<HWND> kids = p->children;
  auto it = std::find(kids.begin(), kids.end(), hwnd);
  if (it == kids.end()) return;
  size_t pos = it - kids.begin();
  size_t start = pos;
  while (start > 0 && !(GetWindowLongW(kids[start], GWL_STYLE) & WS_GROUP)) --start;
  size_t end = pos + 1;
  while (end < kids.size() && !(GetWindowLongW(kids[end], GWL_STYLE) & WS_GROUP)) ++end;
  for (size_t i = start; i < end; ++i) {
    if (kids[i] == hwnd || !IsClass(kids[i], u"BUTTON")) continue;
    if (TypeOf(kids[i]) == BS_AUTORADIOBUTTON) SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void Click(HWND hwnd) {
  UINT type = TypeOf(hwnd);
  ButtonState* s = StateOf(hwnd);
  if (!s) return;
  UINT check = s->state & 3;
  switch (type) {
    case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE: SendMessageW(hwnd, BM_SETCHECK, (check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(hwnd); break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = StateOf(hwnd);
  if (!s) return 0;
  UINT type = TypeOf(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return IsCheckable(type) ? (s->state & 3) : 0;
    case BM_SETCHECK:
      if (!IsCheckable(type)) return 0;
      if (type != BS_3STATE && type != BS_AUTO3STATE && wParam == BST_INDETERMINATE) wParam = BST_CHECKED;
      if ((s->state & 3) != (wParam & 3)) {
        s->state = (s->state & ~3u) | static_cast<UINT>(wParam & 3);
        Repaint(hwnd);
      }
      // A checked radio button is reached by Tab; the others of its group are not.
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        if (wParam & 3) style |= WS_TABSTOP;
        else style &= ~WS_TABSTOP;
        if (Window* w = LookupWindow(hwnd)) w->style = static_cast<DWORD>(style);
      }
      return 0;
    case BM_GETSTATE: return s->state;
    case BM_SETSTATE:
      if (wParam) s->state |= BST_PUSHED;
      else s->state &= ~BST_PUSHED;
      Repaint(hwnd);
      return 0;
    case BM_SETSTYLE: {
      Window* w = LookupWindow(hwnd);
      if (w) w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case BM_CLICK:
      // Windows presses and releases the button as the mouse would.
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->imageType = static_cast<UINT>(wParam);
      Repaint(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      SetFocus(hwnd);
      s->state |= BST_PUSHED;
      Repaint(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      bool pushed = (s->state & BST_PUSHED) != 0;
      s->state &= ~BST_PUSHED;
      ReleaseCapture();
      Repaint(hwnd);
      if (pushed) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        s->state |= BST_PUSHED;
        s->spacePressed = true;
        Repaint(hwnd);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);  // F1 asks for help
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->spacePressed) {
        s->spacePressed = false;
        s->state &= ~BST_PUSHED;
        Repaint(hwnd);
        Click(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      s->state |= BST_FOCUS;
      Repaint(hwnd);
      if (GetWindowLongW(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->state &= ~(BST_FOCUS | BST_PUSHED);
      s->spacePressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      Repaint(hwnd);
      if (GetWindowLongW(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Repaint(hwnd);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        if (type == BS_OWNERDRAW) {
          DRAWITEMSTRUCT di{};
          di.CtlType = ODT_BUTTON;
          di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
          di.itemAction = ODA_DRAWENTIRE;
          di.itemState = ((s->state & BST_PUSHED) ? ODS_SELECTED : 0) | ((s->state & BST_FOCUS) ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
          di.hwndItem = hwnd;
          di.hDC = dc;
          GetClientRect(hwnd, &di.rcItem);
          SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        } else {
          PaintButton(hwnd, dc);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT: {
      Window* w = LookupWindow(hwnd);
      if (w) w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Repaint(hwnd);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace platform::user
