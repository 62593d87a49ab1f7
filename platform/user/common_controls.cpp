// Common controls: the trackbar, the up-down control, the tab control, tooltips and image lists,
// written against the window API like any other window class, painting themselves in a plain
// Windows look and notifying their parent as Windows' controls do. The list view is in
// list_view.cpp.
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}

template <class T>
LRESULT CreateState(HWND hwnd) {
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new T()));
  return TRUE;
}

template <class T>
void DestroyState(HWND hwnd) {
  delete StateOf<T>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

LONG Style(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }

void Fill(HDC dc, const RECT& r, int sysColor) { FillRect(dc, &r, GetSysColorBrush(sysColor)); }

// ---- trackbar ----

struct Trackbar {
  int min = 0, max = 100, pos = 0;
  int page = 20, line = 1, ticFreq = 1;
  bool dragging = false;
  bool focused = false;
};

constexpr int kThumbWidth = 11, kThumbLength = 21;

RECT ChannelRect(HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  const bool vert = Style(hwnd) & TBS_VERT;
  if (vert) return RECT{c.right / 2 - 2, c.top + 8, c.right / 2 + 2, c.bottom - 8};
  return RECT{c.left + 8, c.bottom / 2 - 2, c.right - 8, c.bottom / 2 + 2};
}

RECT ThumbRect(HWND hwnd, const Trackbar& t) {
  const RECT ch = ChannelRect(hwnd);
  const bool vert = Style(hwnd) & TBS_VERT;
  const int span = std::max(1, t.max - t.min);
  if (vert) {
    const int y = ch.top + static_cast<int>(static_cast<long long>(t.pos - t.min) * (ch.bottom - ch.top) / span);
    const int cx = (ch.left + ch.right) / 2;
    return RECT{cx - kThumbLength / 2, y - kThumbWidth / 2, cx + kThumbLength / 2, y + kThumbWidth / 2 + 1};
  }
  const int x = ch.left + static_cast<int>(static_cast<long long>(t.pos - t.min) * (ch.right - ch.left) / span);
  const int cy = (ch.top + ch.bottom) / 2;
  return RECT{x - kThumbWidth / 2, cy - kThumbLength / 2, x + kThumbWidth / 2 + 1, cy + kThumbLength / 2};
}

int PositionAt(HWND hwnd, const Trackbar& t, POINT p) {
  const RECT ch = ChannelRect(hwnd);
  const bool vert = Style(hwnd) & TBS_VERT;
  const int length = std::max(1, vert ? ch.bottom - ch.top : ch.right - ch.left);
  const int offset = vert ? p.y - ch.top : p.x - ch.left;
  const long long v = t.min + (static_cast<long long>(offset) * (t.max - t.min) + length / 2) / length;
  return static_cast<int>(std::clamp<long long>(v, t.min, t.max));
}

void TrackbarNotify(HWND hwnd, WORD code, int pos) {
  const UINT msg = (Style(hwnd) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(GetParent(hwnd), msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

// Moves the thumb by a user action and tells the parent (the code, then the end of the action).
void TrackbarStep(HWND hwnd, Trackbar& t, WORD code, int newPos) {
  t.pos = std::clamp(newPos, t.min, t.max);
  InvalidateRect(hwnd, nullptr, TRUE);
  TrackbarNotify(hwnd, code, t.pos);
  TrackbarNotify(hwnd, TB_ENDTRACK, t.pos);
}

void PaintTrackbar(HWND hwnd, HDC dc, const Trackbar& t) {
  RECT c;
  GetClientRect(hwnd, &c);
  Fill(dc, c, COLOR_BTNFACE);
  RECT ch = ChannelRect(hwnd);
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  const bool vert = Style(hwnd) & TBS_VERT;
  if (!(Style(hwnd) & TBS_NOTICKS) && t.max > t.min) {
    // Ticks below (or right of) the channel, one per tick frequency, and at both ends.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    const int freq = std::max(1, t.ticFreq);
    for (int v = t.min; v <= t.max; v += freq) {
      Trackbar at = t;
      at.pos = v;
      const RECT th = ThumbRect(hwnd, at);
      if (vert) {
        const int y = (th.top + th.bottom) / 2;
        MoveToEx(dc, th.right + 2, y, nullptr);
        LineTo(dc, th.right + 5, y);
      } else {
        const int x = (th.left + th.right) / 2;
        MoveToEx(dc, x, th.bottom + 2, nullptr);
        LineTo(dc, x, th.bottom + 5);
      }
      if (v > t.max - freq) break;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  RECT th = ThumbRect(hwnd, t);
  Fill(dc, th, IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_3DLIGHT);
  DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  if (t.focused) {
    RECT f = c;
    InflateRect(&f, -1, -1);
    DrawFocusRect(dc, &f);
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Trackbar* t = StateOf<Trackbar>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto redraw = [&](bool yes) {
    if (yes) InvalidateRect(hwnd, nullptr, TRUE);
  };
  switch (msg) {
    case WM_NCCREATE: CreateState<Trackbar>(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: DestroyState<Trackbar>(hwnd); return 0;
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS:
      t->pos = std::clamp(static_cast<int>(lParam), t->min, t->max);
      redraw(wParam != 0);
      return 0;
    case TBM_SETRANGE:
      t->min = static_cast<SHORT>(LOWORD(lParam));
      t->max = static_cast<SHORT>(HIWORD(lParam));
      t->pos = std::clamp(t->pos, t->min, std::max(t->min, t->max));
      redraw(wParam != 0);
      return 0;
    case TBM_SETRANGEMIN:
      t->min = static_cast<int>(lParam);
      t->pos = std::max(t->pos, t->min);
      redraw(wParam != 0);
      return 0;
    case TBM_SETRANGEMAX:
      t->max = static_cast<int>(lParam);
      t->pos = std::min(t->pos, t->max);
      redraw(wParam != 0);
      return 0;
    case TBM_SETPAGESIZE: return std::exchange(t->page, static_cast<int>(lParam));
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: return std::exchange(t->line, static_cast<int>(lParam));
    case TBM_GETLINESIZE: return t->line;
    case TBM_SETTICFREQ: t->ticFreq = static_cast<int>(wParam); return 0;
    case TBM_CLEARTICS:
    case TBM_SETTIC: return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: t->focused = true; redraw(true); return 0;
    case WM_KILLFOCUS: t->focused = false; redraw(true); return 0;
    case WM_KEYDOWN: {
      // Left/up lowers the position, right/down raises it, as Windows' trackbar does.
      switch (wParam) {
        case VK_LEFT: case VK_UP: TrackbarStep(hwnd, *t, TB_LINEUP, t->pos - t->line); break;
        case VK_RIGHT: case VK_DOWN: TrackbarStep(hwnd, *t, TB_LINEDOWN, t->pos + t->line); break;
        case VK_PRIOR: TrackbarStep(hwnd, *t, TB_PAGEUP, t->pos - t->page); break;
        case VK_NEXT: TrackbarStep(hwnd, *t, TB_PAGEDOWN, t->pos + t->page); break;
        case VK_HOME: TrackbarStep(hwnd, *t, TB_TOP, t->min); break;
        case VK_END: TrackbarStep(hwnd, *t, TB_BOTTOM, t->max); break;
        default: break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT th = ThumbRect(hwnd, *t);
      if (PtInRect(&th, p)) {
        t->dragging = true;
        SetCapture(hwnd);
        return 0;
      }
      // A click beside the thumb moves it by a page towards the click.
      const bool before = (Style(hwnd) & TBS_VERT) ? p.y < th.top : p.x < th.left;
      if (before) TrackbarStep(hwnd, *t, TB_PAGEUP, t->pos - t->page);
      else TrackbarStep(hwnd, *t, TB_PAGEDOWN, t->pos + t->page);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) {
        const int pos = PositionAt(hwnd, *t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (pos != t->pos) {
          t->pos = pos;
          redraw(true);
          TrackbarNotify(hwnd, TB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (t->dragging) {
        t->dragging = false;
        ReleaseCapture();
        TrackbarNotify(hwnd, TB_THUMBPOSITION, t->pos);
        TrackbarNotify(hwnd, TB_ENDTRACK, t->pos);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintTrackbar(hwnd, dc, *t);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- up-down ----

struct UpDown {
  int lower = 100, upper = 0, pos = 0;  // Windows' default range runs from 100 down to 0
  HWND buddy = nullptr;
  int pressed = 0;  // 1 up arrow, -1 down arrow
};

void SetBuddyText(HWND hwnd, const UpDown& u) {
  if (!u.buddy || !(Style(hwnd) & UDS_SETBUDDYINT)) return;
  WCHAR text[16];
  wsprintfW(text, TEXT("%d"), u.pos);
  SetWindowTextW(u.buddy, text);
}

// One click on an arrow: UDN_DELTAPOS (the parent may refuse or change the step), the new
// position within the range (wrapping with UDS_WRAP), the buddy's text, and always the scroll
// message with the position, as Windows sends it even when the position stays.
void UpDownAction(HWND hwnd, UpDown& u, int direction) {
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = u.pos;
  nm.iDelta = u.upper >= u.lower ? direction : -direction;
  HWND parent = GetParent(hwnd);
  if (!SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) {
    const int lo = std::min(u.lower, u.upper), hi = std::max(u.lower, u.upper);
    int v = u.pos + nm.iDelta;
    if (v < lo) v = (Style(hwnd) & UDS_WRAP) ? hi : lo;
    if (v > hi) v = (Style(hwnd) & UDS_WRAP) ? lo : hi;
    if (v != u.pos) {
      u.pos = v;
      SetBuddyText(hwnd, u);
    }
  }
  const UINT msg = (Style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
}

void PaintUpDown(HWND hwnd, HDC dc, const UpDown& u) {
  RECT c;
  GetClientRect(hwnd, &c);
  const bool horz = Style(hwnd) & UDS_HORZ;
  RECT first = c, second = c;  // up (or right) and down (or left)
  if (horz) first.left = second.right = (c.left + c.right) / 2;
  else first.bottom = second.top = (c.top + c.bottom) / 2;
  const COLORREF arrow = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HBRUSH brush = CreateSolidBrush(arrow);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 2; ++i) {
    RECT r = i == 0 ? first : second;
    Fill(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, (u.pressed == (i == 0 ? 1 : -1)) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT tri[3];
    if (horz) {
      const int d = i == 0 ? 1 : -1;
      tri[0] = POINT{cx + 2 * d, cy}, tri[1] = POINT{cx - 2 * d, cy - 3}, tri[2] = POINT{cx - 2 * d, cy + 3};
    } else {
      const int d = i == 0 ? -1 : 1;
      tri[0] = POINT{cx, cy + 2 * d}, tri[1] = POINT{cx - 3, cy - 2 * d}, tri[2] = POINT{cx + 3, cy - 2 * d};
    }
    Polygon(dc, tri, 3);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UpDown* u = StateOf<UpDown>(hwnd);
  if (!u && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: CreateState<UpDown>(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: DestroyState<UpDown>(hwnd); return 0;
    case WM_CREATE:
      // UDS_AUTOBUDDY takes the control created just before this one.
      if (Style(hwnd) & UDS_AUTOBUDDY) u->buddy = GetWindow(hwnd, GW_HWNDPREV);
      return 0;
    case UDM_SETRANGE:
      u->upper = static_cast<SHORT>(LOWORD(lParam));
      u->lower = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wParam);
      u->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = u->pos;
      const int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
      u->pos = std::clamp(msg == UDM_SETPOS ? static_cast<int>(static_cast<SHORT>(LOWORD(lParam))) : static_cast<int>(lParam), lo, hi);
      SetBuddyText(hwnd, *u);
      return old;
    }
    case UDM_GETPOS: return static_cast<WORD>(u->pos);
    case UDM_GETPOS32:
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return u->pos;
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(std::exchange(u->buddy, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case WM_LBUTTONDOWN: {
      RECT c;
      GetClientRect(hwnd, &c);
      const bool horz = Style(hwnd) & UDS_HORZ;
      const bool first = horz ? GET_X_LPARAM(lParam) >= (c.left + c.right) / 2 : GET_Y_LPARAM(lParam) < (c.top + c.bottom) / 2;
      u->pressed = first ? 1 : -1;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpDownAction(hwnd, *u, u->pressed);
      return 0;
    }
    case WM_LBUTTONUP:
      if (u->pressed) {
        u->pressed = 0;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        const UINT m = (Style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        SendMessageW(GetParent(hwnd), m, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(u->pos)), reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_KEYDOWN:
      if (Style(hwnd) & UDS_ARROWKEYS) {
        if (wParam == VK_UP || wParam == VK_RIGHT) UpDownAction(hwnd, *u, 1);
        if (wParam == VK_DOWN || wParam == VK_LEFT) UpDownAction(hwnd, *u, -1);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintUpDown(hwnd, dc, *u);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- tooltips: the tools are recorded; a headless desktop shows no tips ----

struct Tooltip {
  std::vector<TOOLINFOW> tools;
  std::vector<std::u16string> texts;
  bool active = true;
};

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tooltip* t = StateOf<Tooltip>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: CreateState<Tooltip>(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: DestroyState<Tooltip>(hwnd); return 0;
    case TTM_ACTIVATE: t->active = wParam != 0; return 0;
    case TTM_ADDTOOLW: {
      const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
      if (!info) return FALSE;
      t->tools.push_back(*info);
      const ULONG_PTR text = reinterpret_cast<ULONG_PTR>(info->lpszText);
      t->texts.push_back(text > 0xFFFF ? std::u16string(info->lpszText) : std::u16string());
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
      if (!info) return 0;
      for (size_t i = 0; i < t->tools.size(); ++i)
        if (t->tools[i].hwnd == info->hwnd && t->tools[i].uId == info->uId) {
          t->tools.erase(t->tools.begin() + static_cast<ptrdiff_t>(i));
          t->texts.erase(t->texts.begin() + static_cast<ptrdiff_t>(i));
          break;
        }
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
      if (!info) return 0;
      for (size_t i = 0; i < t->tools.size(); ++i)
        if (t->tools[i].hwnd == info->hwnd && t->tools[i].uId == info->uId)
          t->texts[i] = reinterpret_cast<ULONG_PTR>(info->lpszText) > 0xFFFF ? std::u16string(info->lpszText) : u"";
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_SETMAXTIPWIDTH: return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- tab control ----

struct Tab {
  std::vector<std::u16string> texts;
  std::vector<LPARAM> params;
  int current = -1;
};

int TabWidth(HDC dc, const std::u16string& text) {
  SIZE s{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &s);
  return s.cx + 12;
}

LRESULT TabNotify(HWND hwnd, UINT code) {
  NMHDR nm{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  return SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tab* t = StateOf<Tab>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  constexpr int kTabHeight = 21;
  switch (msg) {
    case WM_NCCREATE: CreateState<Tab>(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: DestroyState<Tab>(hwnd); return 0;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->texts.size());
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      const size_t at = std::min<size_t>(wParam, t->texts.size());
      t->texts.insert(t->texts.begin() + static_cast<ptrdiff_t>(at),
                      (item->mask & TCIF_TEXT) && item->pszText ? std::u16string(item->pszText) : u"");
      t->params.insert(t->params.begin() + static_cast<ptrdiff_t>(at), (item->mask & TCIF_PARAM) ? item->lParam : 0);
      if (t->current < 0) t->current = 0;
      else if (static_cast<int>(at) <= t->current) ++t->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
      if (wParam >= t->texts.size()) return FALSE;
      t->texts.erase(t->texts.begin() + static_cast<ptrdiff_t>(wParam));
      t->params.erase(t->params.begin() + static_cast<ptrdiff_t>(wParam));
      if (t->current >= static_cast<int>(t->texts.size())) t->current = static_cast<int>(t->texts.size()) - 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS: t->texts.clear(); t->params.clear(); t->current = -1; return TRUE;
    case TCM_GETCURSEL: return t->current;
    case TCM_SETCURSEL: {
      // Selecting by message sends no notification, as on Windows.
      if (wParam >= t->texts.size()) return -1;
      const int old = t->current;
      t->current = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      if (!item || wParam >= t->texts.size()) return FALSE;
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const auto& s = t->texts[wParam];
        const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(s.begin(), n, item->pszText);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_PARAM) item->lParam = t->params[wParam];
      return TRUE;
    }
    case TCM_SETITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || wParam >= t->texts.size()) return FALSE;
      if ((item->mask & TCIF_TEXT) && item->pszText) t->texts[wParam] = item->pszText;
      if (item->mask & TCIF_PARAM) t->params[wParam] = item->lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      if (wParam) r->top -= kTabHeight + 2, r->left -= 2, r->right += 2, r->bottom += 2;
      else r->top += kTabHeight + 2, r->left += 2, r->right -= 2, r->bottom -= 2;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      HDC dc = GetDC(hwnd);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
      int x = 2;
      const int px = GET_X_LPARAM(lParam), py = GET_Y_LPARAM(lParam);
      for (size_t i = 0; i < t->texts.size(); ++i) {
        const int w = TabWidth(dc, t->texts[i]);
        if (py < kTabHeight && px >= x && px < x + w && static_cast<int>(i) != t->current) {
          // The parent may refuse to leave the current tab.
          if (!TabNotify(hwnd, TCN_SELCHANGING)) {
            t->current = static_cast<int>(i);
            InvalidateRect(hwnd, nullptr, TRUE);
            TabNotify(hwnd, TCN_SELCHANGE);
          }
          break;
        }
        x += w;
      }
      SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT c;
      GetClientRect(hwnd, &c);
      Fill(dc, c, COLOR_BTNFACE);
      RECT body{c.left, c.top + kTabHeight, c.right, c.bottom};
      DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
      SetBkMode(dc, TRANSPARENT);
      int x = 2;
      for (size_t i = 0; i < t->texts.size(); ++i) {
        const int w = TabWidth(dc, t->texts[i]);
        const bool sel = static_cast<int>(i) == t->current;
        RECT tab{x, sel ? c.top : c.top + 2, x + w, c.top + kTabHeight + (sel ? 1 : 0)};
        Fill(dc, tab, COLOR_BTNFACE);
        DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(t->texts[i].c_str()), -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        x += w;
      }
      SelectObject(dc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform::user {
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers the common control classes once for the process (global classes of no module).
void RegisterCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct Class {
      const WCHAR* name;
      WNDPROC proc;
    };
    const Class classes[] = {{TRACKBAR_CLASSW, TrackbarProc}, {UPDOWN_CLASSW, UpDownProc},
                             {WC_LISTVIEWW, ListViewProc},    {WC_TABCONTROLW, TabProc},
                             {TOOLTIPS_CLASSW, TooltipProc}};
    for (const Class& c : classes) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
      wc.lpfnWndProc = c.proc;
      wc.cbWndExtra = sizeof(void*);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = c.name;
      RegisterClassExW(&wc);
    }
  });
}
}  // namespace platform::user

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  platform::user::RegisterCommonControls();
  return TRUE;
}

extern "C" void WINAPI InitCommonControls(void) { platform::user::RegisterCommonControls(); }

// ---- image lists ----

namespace {

struct ImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  std::vector<HBITMAP> images;  // each cx by cy, 32 bits
  std::vector<HBITMAP> masks;   // monochrome, 1 = transparent; null without ILC_MASK
};

std::mutex g_imageListLock;
std::vector<std::unique_ptr<ImageList>> g_imageLists;

ImageList* ListOf(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  for (auto& l : g_imageLists)
    if (reinterpret_cast<HIMAGELIST>(l.get()) == h) return l.get();
  return nullptr;
}

// Cuts `source` into images of the list's size and appends them; the mask, when given (or made
// from `maskColor`), is cut alike.
int AddImages(ImageList* list, HBITMAP source, HBITMAP mask, COLORREF maskColor, bool fromColor) {
  BITMAP bm{};
  if (!list || !GetObjectW(source, sizeof bm, &bm) || list->cx <= 0) return -1;
  const int first = static_cast<int>(list->images.size());
  HDC screen = CreateCompatibleDC(nullptr);
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, source);
  for (int x = 0; x + list->cx <= bm.bmWidth; x += list->cx) {
    HBITMAP image = CreateBitmap(list->cx, list->cy, 1, 32, nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTo = SelectObject(to, image);
    BitBlt(to, 0, 0, list->cx, list->cy, from, x, 0, SRCCOPY);
    HBITMAP m = nullptr;
    if (list->flags & ILC_MASK) {
      m = CreateBitmap(list->cx, list->cy, 1, 1, nullptr);
      HDC md = CreateCompatibleDC(nullptr);
      HGDIOBJ oldM = SelectObject(md, m);
      if (fromColor) {
        // 1 where the image has the mask colour; those pixels become black in the image so that
        // the image can be ORed over the background.
        SetBkColor(to, maskColor);
        BitBlt(md, 0, 0, list->cx, list->cy, to, 0, 0, SRCCOPY);
        SetTextColor(to, RGB(0, 0, 0));
        SetBkColor(to, RGB(255, 255, 255));
        BitBlt(to, 0, 0, list->cx, list->cy, md, 0, 0, 0x00220326);  // DSna: clear where the mask is set
      } else if (mask) {
        HDC mk = CreateCompatibleDC(nullptr);
        HGDIOBJ oldMk = SelectObject(mk, mask);
        BitBlt(md, 0, 0, list->cx, list->cy, mk, x, 0, SRCCOPY);
        SelectObject(mk, oldMk);
        DeleteDC(mk);
      }
      SelectObject(md, oldM);
      DeleteDC(md);
    }
    SelectObject(to, oldTo);
    DeleteDC(to);
    list->images.push_back(image);
    list->masks.push_back(m);
  }
  SelectObject(from, oldFrom);
  DeleteDC(from);
  DeleteDC(screen);
  return static_cast<int>(list->images.size()) > first ? first : -1;
}

}  // namespace

extern "C" HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  (void)cInitial;
  (void)cGrow;
  if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
  auto list = std::make_unique<ImageList>();
  list->cx = cx, list->cy = cy, list->flags = flags;
  std::lock_guard<std::mutex> g(g_imageListLock);
  g_imageLists.push_back(std::move(list));
  return reinterpret_cast<HIMAGELIST>(g_imageLists.back().get());
}

extern "C" BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  for (size_t i = 0; i < g_imageLists.size(); ++i)
    if (reinterpret_cast<HIMAGELIST>(g_imageLists[i].get()) == himl) {
      for (HBITMAP b : g_imageLists[i]->images) DeleteObject(b);
      for (HBITMAP b : g_imageLists[i]->masks)
        if (b) DeleteObject(b);
      g_imageLists.erase(g_imageLists.begin() + static_cast<ptrdiff_t>(i));
      return TRUE;
    }
  return FALSE;
}

extern "C" int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  return AddImages(ListOf(himl), hbmImage, hbmMask, 0, false);
}

extern "C" int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return AddImages(ListOf(himl), hbmImage, nullptr, crMask, true);
}

extern "C" int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  ImageList* l = ListOf(himl);
  return l ? static_cast<int>(l->images.size()) : 0;
}

extern "C" BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  ImageList* l = ListOf(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx, *cy = l->cy;
  return TRUE;
}

// Draws image i: through its mask (the background stays where the mask is set), or opaque.
extern "C" BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  (void)fStyle;
  ImageList* l = ListOf(himl);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  HDC src = CreateCompatibleDC(nullptr);
  BOOL ok;
  if (l->masks[static_cast<size_t>(i)]) {
    HGDIOBJ old = SelectObject(src, l->masks[static_cast<size_t>(i)]);
    const COLORREF text = SetTextColor(hdcDst, RGB(0, 0, 0)), bk = SetBkColor(hdcDst, RGB(255, 255, 255));
    ok = BitBlt(hdcDst, x, y, l->cx, l->cy, src, 0, 0, SRCAND);
    SetTextColor(hdcDst, text);
    SetBkColor(hdcDst, bk);
    SelectObject(src, l->images[static_cast<size_t>(i)]);
    ok = ok && BitBlt(hdcDst, x, y, l->cx, l->cy, src, 0, 0, SRCPAINT);
    SelectObject(src, old);
  } else {
    HGDIOBJ old = SelectObject(src, l->images[static_cast<size_t>(i)]);
    ok = BitBlt(hdcDst, x, y, l->cx, l->cy, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
  }
  DeleteDC(src);
  return ok;
}
