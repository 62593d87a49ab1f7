// How the built-in controls and window frames look: a plain Windows look drawn with ordinary GDI
// calls on the DC the control is given (frames and 3-D edges, texts, check marks and radio dots,
// selections, drop-down buttons, disabled grey), with the brushes and colours the parent chooses
// through WM_CTLCOLOR*.
#include "kernel/resources.h"
#include "user/controls.h"

namespace platform::user {

namespace {

// The result is either the window's own font or a stock object, so a caller must not delete it. An
// unknown window, or one that has no font set, gets DEFAULT_GUI_FONT.
HFONT FontOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (w && w->font) return w->font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Selects the control's font and transparent text for the time of one paint.
class PaintScope {
 public:
  PaintScope(HWND hwnd, HDC dc) : dc_(dc) {
    // The saved state also covers what the parent changes on the DC while it answers WM_CTLCOLOR*.
    // A scope is therefore made before ControlColor is called, and the destructor undoes
    // everything on whichever return the painter takes.
    saved_ = SaveDC(dc);
    SelectObject(dc, FontOf(hwnd));
  }
  ~PaintScope() { RestoreDC(dc_, saved_); }

 private:
  HDC dc_;
  int saved_;
};

// GetSysColorBrush returns a brush the system owns, so it is not deleted here.
void Fill(HDC dc, const RECT& r, int sysColor) { FillRect(dc, &r, GetSysColorBrush(sysColor)); }

// LineTo leaves out the end point: a line from x 4 to x 10 covers columns 4 to 9. The pen is
// deselected before DeleteObject, because GDI does not delete a pen that is still selected.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

std::u16string TextOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w ? w->text : std::u16string();
}

// Sets the text colour afresh on each call, so a painter that wants the parent's colour must read
// it with GetTextColor first and pass it in. A disabled control gets grey text whatever colour is
// passed. The length is explicit, so the text does not depend on a terminator.
void Text(HDC dc, const std::u16string& text, RECT r, UINT format, bool enabled, COLORREF color) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? color : GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

int TextHeight(HDC dc) {
  // The zeroed record makes a failed GetTextMetricsW give height 0, which the next test turns into
  // 13, so callers get a positive height.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

bool Enabled(HWND hwnd) { return IsReallyEnabled(hwnd); }

// The check box square and its mark.
void CheckBox(HDC dc, const RECT& box, UINT check, bool enabled, bool pushed) {
  Fill(dc, box, (enabled && !pushed) ? COLOR_WINDOW : COLOR_BTNFACE);
  RECT frame = box;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  if (!check) return;
  // An indeterminate mark has the same grey ink as a disabled one; what still tells them apart is
  // the box face, which stays COLOR_WINDOW while the control is enabled and not pushed.
  COLORREF ink = (check == BST_INDETERMINATE || !enabled) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  HPEN pen = CreatePen(PS_SOLID, 2, ink);
  HGDIOBJ old = SelectObject(dc, pen);
  int x = box.left, y = box.top, s = box.right - box.left;
  // The mark is laid out on a 13-unit grid and scaled by the box width. A 13-pixel box at 0,0
  // gives the points (3,6), (5,9) and (10,3). The width serves for both axes, so the box is
  // expected to be square.
  POINT mark[] = {{x + s * 3 / 13, y + s * 6 / 13}, {x + s * 5 / 13, y + s * 9 / 13}, {x + s * 10 / 13, y + s * 3 / 13}};
  Polyline(dc, mark, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void RadioDot(HDC dc, const RECT& box, bool checked, bool enabled, bool pushed) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HBRUSH face = GetSysColorBrush((enabled && !pushed) ? COLOR_WINDOW : COLOR_BTNFACE);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, face);
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  if (checked) {
    HBRUSH dot = CreateSolidBrush(enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    SelectObject(dc, dot);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // A 13-pixel box gives an inset of 4, so the dot runs from 4 to 10. The extra 1 on the right
    // and bottom makes up for the pixel GDI leaves off when the outline pen is NULL_PEN.
    int inset = (box.right - box.left) / 3;
    Ellipse(dc, box.left + inset, box.top + inset, box.right - inset + 1, box.bottom - inset + 1);
    // Takes the dot brush out of the DC so that it can be deleted. The face brush belongs to the
    // system and is only deselected, further down.
    SelectObject(dc, face);
    DeleteObject(dot);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

// Draws an arrow pointing down around the centre: for (20,10) the corners are (16,8), (25,8) and
// (20,13). NULL_PEN keeps an outline from widening it.
void Triangle(HDC dc, int cx, int cy, bool enabled) {
  HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HGDIOBJ oldBrush = SelectObject(dc, ink), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  POINT p[] = {{cx - 4, cy - 2}, {cx + 5, cy - 2}, {cx, cy + 3}};
  Polygon(dc, p, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// Draws at the image's own size, without scaling to r. Centring an image larger than r gives a
// negative offset, for example (20 - 32) / 2 = -6, so it sticks out equally on both sides. Any
// type other than IMAGE_BITMAP is treated as an icon.
void DrawImage(HDC dc, HANDLE image, UINT type, const RECT& r, bool center) {
  if (!image) return;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(image, sizeof bm, &bm)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    int x = r.left, y = r.top;
    if (center) {
      x += (r.right - r.left - bm.bmWidth) / 2;
      y += (r.bottom - r.top - bm.bmHeight) / 2;
    }
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before the DC goes, since a bitmap can be selected into
    // only one DC at a time and belongs to the control.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  // The size comes from the resource record when there is one with a nonzero width or height;
  // otherwise that dimension is taken as 32.
  const ResourceIcon* icon = ResourceIconFromHandle(image);
  int w = icon && icon->width ? icon->width : 32, h = icon && icon->height ? icon->height : 32;
  int x = r.left, y = r.top;
  if (center) {
    x += (r.right - r.left - w) / 2;
    y += (r.bottom - r.top - h) / 2;
  }
  if (DrawIconEx(dc, x, y, static_cast<HICON>(image), w, h, 0, nullptr, DI_NORMAL)) return;
  // An icon that cannot be drawn (a system icon, a PNG image): a framed tile where it stands.
  RECT tile{x, y, x + w, y + h};
  Fill(dc, tile, COLOR_HIGHLIGHT);
  RECT inner = tile;
  // The border is a fifth of the size on each side: a 32-pixel tile gets 6 pixels of highlight
  // colour around a 20-pixel window-coloured centre.
  InflateRect(&inner, -w / 5, -h / 5);
  Fill(dc, inner, COLOR_WINDOW);
}

}  // namespace

void FillWithBrush(HDC hdc, const RECT& r, HBRUSH brush) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(brush);
  // A window class may give its background as a system colour index plus 1 instead of a real brush
  // handle. COLOR_WINDOW is 5, so the value 6 becomes GetSysColorBrush(5). Zero stays a null
  // brush, and then nothing is painted.
  if (v > 0 && v <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(v) - 1);
  if (brush) FillRect(hdc, &r, brush);
}

// Returns true only when it went on to fill the client area; an unknown window, a class without a
// background or a null DC gives false, so the caller can tell that nothing was erased.
bool EraseWithClassBrush(HWND hwnd, HDC hdc) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->cls->background || !hdc) return false;
  RECT r;
  GetClientRect(hwnd, &r);
  FillWithBrush(hdc, r, w->cls->background);
  return true;
}

// Besides returning a brush it sets the text and background colours on the DC, as a parent's own
// handler would. Edits and list boxes get window colours; other messages, scroll bars included,
// get the button face. The brush is the system's and must not be deleted.
HBRUSH DefaultControlColor(HDC hdc, UINT msg) {
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The parent answers synchronously: it may set colours on hdc and returns a brush that stays its
// own. Painters read GetTextColor after this call to pick up its choice. With no parent, or a null
// answer, the defaults apply and overwrite any text colour the parent had set.
HBRUSH ControlColor(HWND hwnd, HDC hdc, UINT msg) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                                                 reinterpret_cast<LPARAM>(hwnd)))
                        : nullptr;
  if (!brush) brush = DefaultControlColor(hdc, msg);
  return brush;
}

// Measures on a memory DC, so no window is needed. The font is deselected before the DC is deleted
// and stays the caller's. If no DC can be made the height is 16.
int FontItemHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 16;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  int h = TextHeight(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  return h;
}

// The window must exist, because the lookup result is used unchecked; a window without button
// state paints nothing. Push buttons and group boxes are finished in their own branches and
// return, so the code after them handles the types drawn as a box with text beside it.
void PaintButton(HWND hwnd, HDC dc) {
  ButtonState* s = static_cast<ButtonState*>(LookupWindow(hwnd)->control.get());
  if (!s) return;
  PaintScope scope(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  UINT type = style & BS_TYPEMASK;
  bool enabled = Enabled(hwnd);
  bool pushed = (s->state & BST_PUSHED) != 0;
  bool focused = (s->state & BST_FOCUS) != 0;
  std::u16string text = TextOf(hwnd);
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  // BS_PUSHLIKE brings check boxes and radio buttons into this branch, so they look like push
  // buttons.
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX || (style & BS_PUSHLIKE)) {
    // The parent still receives WM_CTLCOLORBTN, but its brush and text colour do not alter a push
    // button: the face is COLOR_BTNFACE and the ink was read beforehand.
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORBTN);
    (void)brush;
    Fill(dc, r, COLOR_BTNFACE);
    RECT edge = r;
    // The default button has a one-pixel dark frame, and the 3-D edge moves in by one pixel so
    // that it does not cover it.
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&edge, -1, -1);
    }
    // The low two bits of state hold the check value, so a push-like button stays sunken while it
    // is checked or indeterminate, not only while it is pressed.
    bool down = pushed || ((style & BS_PUSHLIKE) && (s->state & 3));
    DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT label = r;
    if (down) OffsetRect(&label, 1, 1);
    if (s->image && (style & (BS_BITMAP | BS_ICON))) DrawImage(dc, s->image, s->imageType, label, true);
    else Text(dc, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled, ink);
    if (focused) {
      RECT f = r;
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
    return;
  }
  HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  // Read after ControlColor, so it is the colour the parent set on the DC or the default one.
  ink = GetTextColor(dc);
  if (type == BS_GROUPBOX) {
    int th = TextHeight(dc);
    // Only the strip behind the caption line is filled. The inside of the group box is left alone,
    // so what is already drawn there is not painted over.
    FillWithBrush(dc, RECT{r.left, r.top, r.right, r.top + th}, back);
    // The frame starts half a text line down, so the caption sits across its top edge: with a
    // height of 13 the line is at 6.
    RECT frame{r.left, r.top + th / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT measure{0, 0, 0, 0};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
      // Filling this rectangle after the edge is drawn cuts a gap in the etched line. A caption 40
      // wide clears 8 to 52 from the left and the text starts at 10, which leaves 2 pixels free at
      // each end.
      RECT label{r.left + 8, r.top, r.left + 8 + measure.right + 4, r.top + th};
      FillWithBrush(dc, label, back);
      OffsetRect(&label, 2, 0);
      Text(dc, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled, ink);
    }
    return;
  }
  // Check boxes and radio buttons: the box (left, or right with BS_LEFTTEXT), then the text.
  FillWithBrush(dc, r, back);
  const int box = 13;
  bool right = (style & BS_LEFTTEXT) != 0 || (style & BS_RIGHT) == BS_RIGHT;
  // Centres the box vertically: a client height of 21 puts it at 4.
  int top = r.top + (r.bottom - r.top - box) / 2;
  RECT boxRect = right ? RECT{r.right - box, top, r.right, top + box} : RECT{r.left, top, r.left + box, top + box};
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  // A radio dot is only on or off, while the check box gets the value itself so that it can show
  // the indeterminate state.
  if (radio) RadioDot(dc, boxRect, (s->state & 3) != 0, enabled, pushed);
  else CheckBox(dc, boxRect, s->state & 3, enabled, pushed);
  RECT label = right ? RECT{r.left, r.top, r.right - box - 5, r.bottom} : RECT{r.left + box + 5, r.top, r.right, r.bottom};
  // Multi-line text wraps and starts at the top, since DT_VCENTER works only together with
  // DT_SINGLELINE.
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  if (right) format |= DT_RIGHT;
  Text(dc, text, label, format, enabled, ink);
  if (focused && !text.empty()) {
    RECT measure = label;
    // DT_VCENTER is dropped for measuring, and the focus rectangle is centred by hand instead.
    // With a label 20 high and text 13 high it runs from 2 to 17, one pixel outside the text.
    // Wrapped text is not centred, so there the measured rectangle is used as it is.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | (format & ~DT_VCENTER));
    int h = measure.bottom - measure.top;
    RECT f{label.left - 1, label.top + (label.bottom - label.top - h) / 2 - 1, measure.right + 1,
           label.top + (label.bottom - label.top - h) / 2 + h + 1};
    if (format & DT_WORDBREAK) f = RECT{measure.left - 1, measure.top - 1, measure.right + 1, measure.bottom + 1};
    DrawFocusRect(dc, &f);
  }
}

void PaintEdit(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  EditState* s = static_cast<EditState*>(w->control.get());
  if (!s) return;
  PaintScope scope(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = w->style;
  bool enabled = Enabled(hwnd);
  bool readOnly = (style & ES_READONLY) != 0;
  // A read-only or disabled edit asks with WM_CTLCOLORSTATIC, as on Windows, so by default it gets
  // the button face instead of the window colour.
  HBRUSH back = ControlColor(hwnd, dc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  COLORREF ink = GetTextColor(dc);
  FillWithBrush(dc, r, back);
  std::u16string shown = w->text;
  // Masks the local copy, one character for one, so the stored text is untouched and the selection
  // offsets still fit. Everything measured below must use this string, or the highlight and caret
  // would not line up with what is seen.
  if (s->passwordChar) shown.assign(shown.size(), s->passwordChar);
  RECT text{r.left + 2, r.top + 1, r.right - 2, r.bottom};
  UINT align = (style & ES_RIGHT) ? DT_RIGHT : ((style & ES_CENTER) ? DT_CENTER : DT_LEFT);
  UINT format = align | DT_NOPREFIX | DT_EXPANDTABS | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
  Text(dc, shown, text, format, enabled, ink);
  // The selection may run backwards or reach past the end of the text, so it is ordered and
  // clamped: start 7, end 2 and length 5 give a = 2, b = 5. The substring and the measuring below
  // rely on a <= b <= size.
  size_t a = std::min({s->selStart, s->selEnd, shown.size()}), b = std::min(std::max(s->selStart, s->selEnd), shown.size());
  // The selection and caret are placed by text widths counted from the left edge, which holds only
  // for one left-aligned line; other edits show just the text.
  if (!(style & ES_MULTILINE) && s->focused && align == DT_LEFT) {
    SIZE before{}, selected{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(a), &before);
    GetTextExtentPoint32W(dc, shown.c_str() + a, static_cast<int>(b - a), &selected);
    int h = TextHeight(dc);
    if (b > a) {
      // The highlight is painted over the text already drawn, and the selected part is drawn again
      // on top. With 20 pixels before it and 30 selected, it covers 22 to 52 when the text starts
      // at 2.
      RECT hi{text.left + before.cx, text.top, text.left + before.cx + selected.cx, text.top + h};
      Fill(dc, hi, COLOR_HIGHLIGHT);
      std::u16string part = shown.substr(a, b - a);
      Text(dc, part, hi, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, true, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SIZE caret{};
      GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(std::min(s->selEnd, shown.size())), &caret);
      Line(dc, text.left + caret.cx, text.top, text.left + caret.cx, text.top + h, GetSysColor(COLOR_WINDOWTEXT));
    }
  }
}

void PaintStatic(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  StaticState* s = static_cast<StaticState*>(w->control.get());
  PaintScope scope(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = w->style;
  UINT type = style & SS_TYPEMASK;
  bool enabled = Enabled(hwnd);
  // The rectangle, frame and etched types return from here, so they neither ask the parent for
  // colours nor reach the SS_SUNKEN edge at the end.
  switch (type) {
    case SS_BLACKRECT: Fill(dc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: Fill(dc, r, COLOR_BTNSHADOW); return;
    case SS_WHITERECT: Fill(dc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
  }
  HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  COLORREF ink = GetTextColor(dc);
  FillWithBrush(dc, r, back);
  if (type == SS_ICON || type == SS_BITMAP) {
    // Only the image types need the control state; text comes from the window, so a static without
    // state still paints it.
    if (s) DrawImage(dc, s->image, s->imageType, r, (style & SS_CENTERIMAGE) != 0);
  } else {
    UINT format = DT_EXPANDTABS;
    if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
    else format |= DT_WORDBREAK;
    // For text this style means one vertically centred line. Word breaking has to go, because
    // DT_VCENTER needs DT_SINGLELINE.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // The ellipsis styles share a two-bit field and SS_WORDELLIPSIS has both bits set, so the
    // field is masked and compared; testing the SS_ENDELLIPSIS bit alone would also match the word
    // style.
    if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
    Text(dc, w->text, r, format, enabled, ink);
  }
  // Comes last so that the background and contents do not cover the edge.
  if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void PaintListBox(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  ListState* s = static_cast<ListState*>(w->control.get());
  if (!s) return;
  PaintScope scope(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  bool enabled = Enabled(hwnd);
  HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX);
  COLORREF ink = GetTextColor(dc);
  FillWithBrush(dc, r, back);
  bool owner = (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  int y = 0;
  // Starts at the first visible item and goes on while an item begins inside the client area, so
  // the last one may be cut off. With top 3, item height 16 and a client height of 40, items 3, 4
  // and 5 are drawn at 0, 16 and 32.
  for (int i = s->top; i < static_cast<int>(s->items.size()) && y < r.bottom; ++i, y += s->itemHeight) {
    RECT item{0, y, r.right, y + s->itemHeight};
    bool selected = s->items[i].selected;
    if (owner) {
      // For an owner-drawn list the parent draws the whole item, including highlight and focus; it
      // learns what to show from the state flags. Only the background was filled here.
      DRAWITEMSTRUCT di{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                        (selected ? ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED) |
                            ((s->focused && i == s->current) ? ODS_FOCUS : 0u),
                        hwnd, dc, item, s->items[i].data};
      SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      continue;
    }
    if (selected) Fill(dc, item, COLOR_HIGHLIGHT);
    RECT text = item;
    text.left += 2;
    Text(dc, s->items[i].text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled,
         selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
    if (s->focused && i == s->current) DrawFocusRect(dc, &item);
  }
}

void PaintComboBox(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  ComboState* s = static_cast<ComboState*>(w->control.get());
  if (!s) return;
  PaintScope scope(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  bool enabled = Enabled(hwnd);
  HBRUSH back = ControlColor(hwnd, dc, s->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
  COLORREF ink = GetTextColor(dc);
  // The field is one item plus 8 pixels, but no taller than the client area: an item height of 16
  // gives 24. Anything below the field is just button face.
  int height = std::min<LONG>(r.bottom, s->itemHeight + 8);
  RECT field{0, 0, r.right, height};
  Fill(dc, r, COLOR_BTNFACE);
  if (enabled) FillWithBrush(dc, field, back);
  else Fill(dc, field, COLOR_BTNFACE);
  RECT frame = field;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  // Sits inside the 2-pixel sunken edge: in a field 100 wide with a 17-pixel button it spans 81 to
  // 98.
  RECT button{field.right - 2 - bw, 2, field.right - 2, field.bottom - 2};
  Fill(dc, button, COLOR_BTNFACE);
  RECT be = button;
  DrawEdge(dc, &be, s->dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  Triangle(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2, enabled);
  if (s->edit) return;  // the edit shows the text
  RECT text{3, 3, button.left - 1, field.bottom - 3};
  bool owner = (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  if (owner) {
    // Unlike the plain path below, the parent is asked even when nothing is selected: current -1
    // becomes the item ID 0xFFFFFFFF with data 0, the usual sign of an empty field.
    // ODS_COMBOBOXEDIT says that the field is being drawn and not a list item.
    DRAWITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(s->current),
                      ODA_DRAWENTIRE,
                      ODS_COMBOBOXEDIT | (s->focused ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                      hwnd, dc, text, s->current >= 0 ? s->items[s->current].data : 0};
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  if (s->current < 0) return;
  COLORREF color = ink;
  if (s->focused && enabled) {
    Fill(dc, text, COLOR_HIGHLIGHT);
    color = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  RECT label = text;
  label.left += 1;
  Text(dc, s->items[s->current].text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled, color);
  if (s->focused) DrawFocusRect(dc, &text);
}

void PaintScrollBar(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  ScrollState* s = static_cast<ScrollState*>(w->control.get());
  if (!s) return;
  RECT r;
  GetClientRect(hwnd, &r);
  bool vertical = (w->style & SBS_VERT) != 0;
  // The message goes to the parent, but the brush it returns is not used; the track is painted in
  // COLOR_SCROLLBAR.
  HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  (void)back;
  Fill(dc, r, COLOR_SCROLLBAR);
  int length = vertical ? r.bottom : r.right;
  // Arrows are as long as the bar is thick, but at most half its length so that they cannot
  // overlap: thickness 17 and length 20 give two arrows of 10 and no track.
  int arrow = std::min(vertical ? r.right : r.bottom, length / 2);
  RECT a = vertical ? RECT{0, 0, r.right, arrow} : RECT{0, 0, arrow, r.bottom};
  RECT b = vertical ? RECT{0, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, 0, r.right, r.bottom};
  for (RECT* e : {&a, &b}) {
    Fill(dc, *e, COLOR_BTNFACE);
    RECT edge = *e;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  }
  const SCROLLINFO& si = s->info;
  int track = length - 2 * arrow;
  // Both ends of the scroll range count, so 0 to 99 is 100; the lower limit of 1 keeps the
  // division below valid.
  int range = std::max(1, si.nMax - si.nMin + 1);
  // The thumb covers the same share of the track as a page does of the range: track 100, page 25
  // and range 100 give 25, with 8 as the minimum. Without a page size it is as long as an arrow,
  // if the track allows.
  int thumb = si.nPage ? std::max(8, static_cast<int>(track * static_cast<int>(si.nPage) / range)) : std::min(arrow, track);
  // The last position is nMax - nPage + 1, so the span is the range less one page. With range 100
  // and page 25, position 75 of 75 moves the thumb by the full 75 free pixels and it touches the
  // far arrow.
  int span = std::max(1, range - std::max(1, static_cast<int>(si.nPage)));
  int at = arrow + (track - thumb) * (si.nPos - si.nMin) / span;
  // A thumb that would fill or exceed the track is left out, leaving only the arrows.
  if (track > thumb) {
    RECT t = vertical ? RECT{0, at, r.right, at + thumb} : RECT{at, 0, at + thumb, r.bottom};
    Fill(dc, t, COLOR_BTNFACE);
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

void PaintNonClient(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // These are window coordinates with the origin at the outer top-left corner, so dc must cover
  // the whole window and not just its client area.
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  int saved = SaveDC(dc);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a window with just
  // one of them gets a plain frame further down.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    // A dialog frame and a caption bar with the window's title.
    Fill(dc, r, COLOR_BTNFACE);
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT bar{3, 3, r.right - 3, 3 + caption - 1};
    bool active = GetActiveWindow() == hwnd || true;
    Fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    std::u16string face = u"DejaVu Sans";
    // The name is copied without a terminator; the zeroed LOGFONTW supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    RECT text = bar;
    text.left += 6;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawTextW(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The close box.
    RECT close{bar.right - caption + 3, bar.top + 2, bar.right - 2, bar.bottom - 2};
    Fill(dc, close, COLOR_BTNFACE);
    DrawEdge(dc, &close, EDGE_RAISED, BF_RECT);
    Line(dc, close.left + 4, close.top + 4, close.right - 4, close.bottom - 4, 0);
    // The offsets differ from the first diagonal because LineTo omits its end point. In a box 14
    // wide both strokes cover columns 4 to 9, so the cross is symmetrical.
    Line(dc, close.right - 5, close.top + 4, close.left + 3, close.bottom - 4, 0);
    // Restoring the DC deselects the caption font, which must happen before the font is deleted.
    RestoreDC(dc, saved);
    DeleteObject(font);
    return;
  }
  RECT edge = r;
  // BF_ADJUST shrinks the rectangle after each edge, so several styles nest from the outside in.
  // The plain WS_BORDER line is drawn only when no dialog frame was.
  if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (w->exStyle & WS_EX_DLGMODALFRAME || (w->style & WS_DLGFRAME)) DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
  else if (w->style & WS_BORDER) FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
  RestoreDC(dc, saved);
}

}  // namespace platform::user
