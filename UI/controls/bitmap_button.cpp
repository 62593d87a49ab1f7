// The bitmap picture and button control: layout of picture and caption, the colour work of
// recoloured pictures, the off-screen paint, and the mouse and keyboard of push-button styles.
#include "controls/bitmap_button.h"

#include "startup/process_values.h"

namespace {

// ---- the optional visual-style and mouse-leave functions ----

typedef HANDLE(WINAPI* OpenThemeDataFn)(HWND window, LPCWSTR classList);
typedef HRESULT(WINAPI* CloseThemeDataFn)(HANDLE theme);
typedef HRESULT(WINAPI* DrawThemeBackgroundFn)(HANDLE theme, HDC dc, int part, int state, const RECT* rect,
                                               const RECT* clip);
typedef BOOL(WINAPI* TrackMouseEventFn)(LPTRACKMOUSEEVENT track);

// A bound function in the signature its caller gives it (through a plain function pointer, which
// any function pointer converts to and from).
typedef void (*AnyFunction)(void);
template <typename T>
T Bound(FARPROC function) {
  return reinterpret_cast<T>(reinterpret_cast<AnyFunction>(function));
}

// The push-button part of the "Button" theme class and its states.
const int kThemePushButton = 1;
const int kThemeStateNormal = 1;
const int kThemeStateHot = 2;
const int kThemeStatePressed = 3;
const int kThemeStateDisabled = 4;

// Theme calls in this code go through this test first. Where the functions are not bound,
// OpenButtonTheme returns NULL, s->theme stays NULL, and painting falls back to the classic frame.
BOOL ThemesBound(void) {
  const ThemeFunctions* functions = GetThemeFunctions();
  return functions != NULL && functions->available != 0;
}

HANDLE OpenButtonTheme(HWND hWnd) {
  if (!ThemesBound()) return NULL;
  return Bound<OpenThemeDataFn>(GetThemeFunctions()->openThemeData)(hWnd, TEXT("Button"));
}

void CloseTheme(HANDLE theme) {
  if (theme != NULL && ThemesBound()) Bound<CloseThemeDataFn>(GetThemeFunctions()->closeThemeData)(theme);
}

// ---- the state block in window word 0 ----

HGLOBAL StateHandle(HWND hWnd) { return (HGLOBAL)GetWindowLongPtrW(hWnd, 0); }

// Window word 0 holds a movable global handle, so the state has an address only while it is
// locked. Locks are counted, and a successful call here needs one UnlockState. The result is NULL
// while the word is zero, that is before WM_NCCREATE has stored the handle and after WM_NCDESTROY
// has cleared it.
BitmapButtonState* LockState(HWND hWnd) {
  HGLOBAL handle = StateHandle(hWnd);
  return handle != NULL ? (BitmapButtonState*)GlobalLock(handle) : NULL;
}

void UnlockState(HWND hWnd) {
  HGLOBAL handle = StateHandle(hWnd);
  if (handle != NULL) GlobalUnlock(handle);
}

// The most characters of the caption.
const int kCaptionMax = 63;

// ---- the module picture: a DIB resource, read only within its size ----

struct DibView {
  // The pointers of this view lead into the loaded resource itself; nothing is copied, so the view
  // must not outlive s->picture and must not be written through.
  const BITMAPINFOHEADER* header;
  const RGBQUAD* colors;  // the colour table, or NULL
  int colorCount;
  const BYTE* bits;
  LONG width, height;     // height without its sign
};

// The colour count of a DIB header: the used count, else none for 24 bits and more, else 2 to the
// power of the bit count.
int DibColorCount(const BITMAPINFOHEADER* h) {
  // An explicit used count wins over the bit count: a 4-bit picture gives 16 colours with a used
  // count of 0, but 10 with a used count of 10.
  if (h->biClrUsed != 0) return (int)h->biClrUsed;
  if (h->biBitCount >= 24 || h->biBitCount == 0) return 0;
  return 1 << h->biBitCount;
}

// The parts of the module picture. FALSE when it is not a DIB that its resource holds whole.
BOOL ViewModulePicture(const BitmapButtonState* s, DibView* view) {
  ZeroMemory(view, sizeof(*view));
  if (s->module == NULL || s->picture == NULL) return FALSE;
  // The resource is looked up again because SizeofResource needs the find handle, while s->picture
  // holds the loaded one. The size is what the later bounds checks rest on.
  HRSRC info = FindResourceW(s->module, MAKEINTRESOURCEW(LOWORD(s->bitmapParam)), RT_BITMAP);
  const DWORD size = info != NULL ? SizeofResource(s->module, info) : 0;
  const BYTE* data = (const BYTE*)LockResource(s->picture);
  if (data == NULL || size < sizeof(BITMAPINFOHEADER)) return FALSE;
  const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)data;
  // biSize is later used as an offset to the masks and colours, so it must cover the basic header
  // and stay inside the resource. A negative height is allowed here, as it marks a DIB stored from
  // the top row down.
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0 ||
      h->biPlanes != 1)
    return FALSE;
  switch (h->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return FALSE;
  }
  const int colors = DibColorCount(h);
  // A huge used count turns negative in the cast to int, hence the lower bound. The upper bound
  // protects the 256-entry arrays in BuildDibPalette and PictureBitmap, which rely on this check
  // and make none of their own.
  if (colors < 0 || colors > 256) return FALSE;
  const LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  // DIB rows are padded to whole DWORDs: 10 pixels of 4 bits are 40 bits, which round up to 2
  // DWORDs or 8 bytes. The 64-bit type keeps a large width from wrapping and slipping past the
  // size check below.
  const unsigned long long stride = (((unsigned long long)h->biWidth * h->biBitCount + 31) / 32) * 4;
  // With BI_BITFIELDS three DWORD colour masks stand between the header and the colour table, so
  // both the table and the pixels move back by 12 bytes.
  const unsigned long long masks = h->biCompression == BI_BITFIELDS ? 12 : 0;
  const unsigned long long offset = h->biSize + masks + (unsigned long long)colors * sizeof(RGBQUAD);
  if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) return FALSE;
  // The pixels must end inside the resource. A 16 x 16 picture of 4 bits with a 40-byte header
  // needs 40 + 64 bytes before the pixels and 16 rows of 8 bytes, 232 bytes together.
  if (offset + stride * (unsigned long long)height > size) return FALSE;
  view->header = h;
  view->colors = colors != 0 ? (const RGBQUAD*)(data + h->biSize + masks) : NULL;
  view->colorCount = colors;
  view->bits = data + offset;
  view->width = h->biWidth;
  view->height = height;
  return TRUE;
}

// The size of the picture: of the DIB for a module picture, of the bitmap for a handle, 2 x 2
// without one.
void PictureSize(const BitmapButtonState* s, LONG* width, LONG* height) {
  *width = *height = 2;
  if (s->picture == NULL) return;
  // s->module tells the two kinds of picture apart: with a module, s->picture is a loaded
  // resource, without one it is a bitmap handle. A resource that ViewModulePicture refuses keeps
  // the 2 x 2 size.
  if (s->module != NULL) {
    DibView view;
    if (ViewModulePicture(s, &view)) *width = view.width, *height = view.height;
    return;
  }
  BITMAP bm;
  if (GetObjectW((HBITMAP)s->picture, sizeof(bm), &bm) != 0) *width = bm.bmWidth, *height = bm.bmHeight;
}

// The control owns its picture, so a bitmap handle given to it is deleted here. s->module decides
// how the picture is released and must therefore still belong to the old picture; BBM_SETBITMAP
// calls this before it stores the new module. Both handles are cleared, so a second call does
// nothing.
void FreePicture(BitmapButtonState* s) {
  if (s->picture != NULL) {
    if (s->module != NULL) FreeResource(s->picture);
    else DeleteObject((HBITMAP)s->picture);
  }
  s->picture = NULL;
  if (s->palette != NULL) DeleteObject(s->palette);
  s->palette = NULL;
}

// ---- colour work ----

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The gain and offset (hundredths) of one channel's contrast c and brightness b.
void ContrastToGainOffset(int contrast, int brightness, SHORT* gain, SHORT* offset) {
  // The formula keeps the middle level 128 in place and stretches or squeezes the rest around it.
  // Contrast 0 gives gain 100 and offset 0, which changes nothing. Contrast -64 gives gain 50 and
  // offset 6400, so 200 becomes (50 * 200 + 6400) / 100 = 164. Contrast 64 gives gain 200 and
  // offset -12800, so 100 becomes 72.
  const int c = Clamp(contrast, -128, 128);
  const int b = Clamp(brightness, -255, 255);
  int g, o;
  if (c < 0) {
    g = (c + 128) * 100 / 128;
    o = -100 * c;
  } else if (c == 128) {
    g = 0;
    o = 12800;
  } else {
    g = 12800 / (128 - c);
    o = -(g * c);
  }
  // The offset counts in hundredths, so one step of brightness moves the result by one colour
  // level.
  o += b * 100;
  *gain = (SHORT)g;
  *offset = (SHORT)o;
}

// (gain * v + offset) / 100 as a 16-bit value, held to 0..255.
BYTE ApplyGain(int gain, int offset, int value) {
  const SHORT result = (SHORT)((gain * value + offset) / 100);
  return (BYTE)Clamp(result, 0, 255);
}

// The logical palette of the module picture's colour table (recoloured with BBS_RECOLOR), or
// NULL for a picture without colours.
HPALETTE BuildDibPalette(const BitmapButtonState* s) {
  DibView view;
  if (!ViewModulePicture(s, &view) || view.colorCount == 0) return NULL;
  RGBQUAD colors[256];
  CopyMemory(colors, view.colors, view.colorCount * sizeof(RGBQUAD));
  // The recolouring goes into the palette, and PictureBitmap later takes its colours from there;
  // the resource stays as it was. The palette is built when BBM_SETBITMAP loads a picture, so the
  // adjustment has to be in the state before that message.
  if (s->style & BBS_RECOLOR) {
    ColorTransform transform;
    BuildColorTransform(&s->adjustment, &transform);
    AdjustColorTable(&transform, view.colors, colors, view.colorCount);
  }
  // LOGPALETTE holds one entry; the block is sized for all of them.
  BYTE block[sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)];
  LOGPALETTE* palette = (LOGPALETTE*)block;
  palette->palVersion = 0x300;
  palette->palNumEntries = (WORD)view.colorCount;
  for (int i = 0; i < view.colorCount; ++i) {
    palette->palPalEntry[i].peRed = colors[i].rgbRed;
    palette->palPalEntry[i].peGreen = colors[i].rgbGreen;
    palette->palPalEntry[i].peBlue = colors[i].rgbBlue;
    palette->palPalEntry[i].peFlags = 0;
  }
  // The palette passes to the caller, which keeps it in s->palette until FreePicture deletes it.
  return CreatePalette(palette);
}

// ---- layout ----

int Margin(DWORD style) { return ((style & BBS_3DFRAME) ? 2 : 0) + ((style & BBS_FLATFRAME) ? 1 : 0); }

// One direction of the layout: the picture's span [low, high) of size `size` in an inner span of
// `total` with margin m, by placement (0 fill, 1 start, 2 centre, 3 end).
void PlaceSpan(int placement, int total, int m, int size, LONG* low, LONG* high) {
  // With total 100, margin 3 and size 20 the spans are 3..97 for fill, 3..23 for start, 40..60 for
  // centre and 77..97 for end. Centring ignores the margin and may go negative: size 20 in total
  // 10 gives -5..15, which LayoutBitmapControl cuts afterwards. Fill widens the span without
  // scaling, since the picture is drawn with BitBlt.
  switch (placement) {
    case 1: *low = m; *high = m + size; break;
    case 2: *low = (total - size) / 2; *high = *low + size; break;
    case 3: *high = total - m; *low = *high - size; break;
    default: *low = m; *high = total - m; break;
  }
}

// The caption's span in one direction, moving the picture where it must make room: field 1
// before the picture, 2 centred on it, 3 after it; 0 none (an empty span).
void PlaceCaption(int field, int placement, int total, int m, int extent, LONG* low, LONG* high, LONG* capLow,
                  LONG* capHigh) {
  switch (field) {
    case 1:
      // A picture placed at the start leaves no room before it, so it moves by the caption and a
      // one-pixel gap: with margin 3 and extent 10, a picture at 3..23 goes to 14..34 and the
      // caption takes 3..13. In the other placements the picture stays, and one at 40..60 gets its
      // caption at 29..39.
      if (placement == 1) {
        *low += extent + 1;
        *high += extent + 1;
        *capLow = m;
        *capHigh = m + extent;
      } else {
        *capLow = *low - extent - 1;
        *capHigh = *low - 1;
      }
      break;
    case 2:
      *capLow = *low + (*high - extent - *low) / 2;
      *capHigh = *capLow + extent;
      break;
    case 3:
      // This mirrors the first case: with total 100, margin 3 and extent 10, a picture at 77..97
      // moves to 66..86 and the caption takes 87..97.
      if (placement == 3) {
        *capLow = total - m - extent;
        *capHigh = total - m;
        *low -= extent + 1;
        *high -= extent + 1;
      } else {
        *capLow = *high + 1;
        *capHigh = *high + extent + 1;
      }
      break;
    // An empty span in one direction makes the whole caption rectangle empty, so a caption shows
    // only when both its vertical and its horizontal field are set.
    default:
      *capLow = *capHigh = 0;
      break;
  }
}

// The caption text (at most 63 characters) and its extent in the parent's font.
int CaptionText(HWND hWnd, WCHAR* text, SIZE* extent) {
  text[0] = 0;
  extent->cx = extent->cy = 0;
  const int length = GetWindowTextW(hWnd, text, kCaptionMax + 1);
  HDC dc = GetDC(hWnd);
  if (dc == NULL) return length;
  // The caption is measured in the same font that PaintBitmapControl draws it with; a parent that
  // returns no font leaves the default font of the DC in both places. The font belongs to the
  // parent, so it is deselected and not deleted.
  HFONT font = (HFONT)SendMessageW(GetParent(hWnd), WM_GETFONT, 0, 0);
  HGDIOBJ previous = font != NULL ? SelectObject(dc, font) : NULL;
  GetTextExtentPoint32W(dc, text, length, extent);
  if (font != NULL) SelectObject(dc, previous);
  ReleaseDC(hWnd, dc);
  return length;
}

// The order matters here. The picture is placed first, the caption may then push it aside, the
// result is cut to the inner area, and the frames and focus rectangle are taken from the cut
// rectangle. Painting and hit testing use the stored results, so a new picture needs a new layout
// before its repaint.
void LayoutBitmapControl(HWND hWnd, BitmapButtonState* s) {
  RECT client;
  GetClientRect(hWnd, &client);
  const int W = client.right, H = client.bottom;
  const int m = Margin(s->style);
  LONG w, h;
  PictureSize(s, &w, &h);

  RECT pic;
  PlaceSpan((int)(s->style & BBS_VPLACE_MASK), H, m, h, &pic.top, &pic.bottom);
  PlaceSpan((int)((s->style & BBS_HPLACE_MASK) >> 2), W, m, w, &pic.left, &pic.right);

  RECT caption;
  SetRectEmpty(&caption);
  WCHAR text[kCaptionMax + 1];
  SIZE extent;
  CaptionText(hWnd, text, &extent);
  PlaceCaption((int)((s->style & BBS_CAPTION_V_MASK) >> 4), (int)(s->style & BBS_VPLACE_MASK), H, m, extent.cy,
               &pic.top, &pic.bottom, &caption.top, &caption.bottom);
  PlaceCaption((int)((s->style & BBS_CAPTION_H_MASK) >> 6), (int)((s->style & BBS_HPLACE_MASK) >> 2), W, m,
               extent.cx, &pic.left, &pic.right, &caption.left, &caption.right);

  // The picture is cut to the inner area; what is cut at the top and left moves the source.
  s->sourceX = s->sourceY = 0;
  // A picture 20 high centred in a client 10 high without margin spans -5..15. The source then
  // starts at row 5 and the rectangle becomes 0..10, so rows 5 to 14 show, the middle of the
  // picture.
  if (pic.top < m) s->sourceY = m - pic.top, pic.top = m;
  if (pic.left < m) s->sourceX = m - pic.left, pic.left = m;
  if (pic.bottom > H - m) pic.bottom = H - m;
  if (pic.right > W - m) pic.right = W - m;

  s->pictureRect = pic;
  s->pictureLeft = pic.left;
  s->pictureTop = pic.top;
  s->pictureWidth = pic.right - pic.left;
  s->pictureHeight = pic.bottom - pic.top;
  SetRectEmpty(&s->frameRect);
  SetRectEmpty(&s->flatFrameRect);
  SetRectEmpty(&s->focusRect);
  // The frames lie outside the picture, in the room that Margin reserved: 2 pixels for the 3-D
  // frame and one more for the flat frame. With both styles m is 3, and the flat frame surrounds
  // the 3-D one.
  if (s->style & BBS_3DFRAME) CopyRect(&s->frameRect, &pic), InflateRect(&s->frameRect, 2, 2);
  if (s->style & BBS_FLATFRAME) CopyRect(&s->flatFrameRect, &pic), InflateRect(&s->flatFrameRect, m, m);
  if (s->style & BBS_FOCUSRECT) CopyRect(&s->focusRect, &pic), InflateRect(&s->focusRect, -1, -1);
  s->captionX = caption.left;
  s->captionY = caption.top;
  RECT inner;
  SetRect(&inner, m, m, W - m, H - m);
  if (!IntersectRect(&s->captionClipRect, &caption, &inner)) SetRectEmpty(&s->captionClipRect);
}

// ---- repainting ----

void RequestBitmapRepaint(HWND hWnd, const BitmapButtonState* s) {
  // With the 3-D style the control fills its own frame area, so invalidating the control is
  // enough. Without it the paint starts from a copy of what is already on the window, and the old
  // picture would show through the transparent pixels of the new one; the parent therefore has to
  // redraw that area.
  if (s->style & BBS_3DFRAME) {
    if (ThemesBound() && s->theme != NULL) {
      RECT r = s->frameRect;
      InflateRect(&r, -1, -1);
      InvalidateRect(hWnd, &r, TRUE);
    } else {
      InvalidateRect(hWnd, NULL, TRUE);
    }
    UpdateWindow(hWnd);
    return;
  }
  // The background beneath the control is redrawn first.
  HWND parent = GetParent(hWnd);
  RECT r;
  GetWindowRect(hWnd, &r);
  // A RECT is two adjacent points, so a count of 2 converts both corners from screen to parent
  // coordinates.
  MapWindowPoints(NULL, parent, (LPPOINT)&r, 2);
  InvalidateRect(parent, &r, TRUE);
  UpdateWindow(parent);
}

// ---- painting ----

// Lines along the top and left edge of r with one pen and along the bottom and right with another.
void DrawEdgePair(HDC dc, const RECT& r, HPEN topLeft, HPEN bottomRight) {
  // LineTo leaves out its end point, and the coordinates rely on that. In a rectangle 0,0,10,10
  // the first pen covers column 0 and row 0 up to pixel 8, while the second covers row 9 and
  // column 9 completely. The bottom left and top right corners thus belong to the second pen.
  SelectObject(dc, topLeft);
  MoveToEx(dc, r.left, r.bottom - 2, NULL);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, bottomRight);
  MoveToEx(dc, r.left, r.bottom - 1, NULL);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.right - 1, r.top - 1);
}

void DrawClassicFrame(HDC dc, const BitmapButtonState* s) {
  const RECT outer = s->frameRect;
  RECT inner = outer;
  InflateRect(&inner, -1, -1);

  // The frame is filled with a checker of the button face and, when checked, the highlight.
  static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP checker = CreateBitmap(8, 8, 1, 1, kChecker);
  HBRUSH fill = checker != NULL ? CreatePatternBrush(checker) : NULL;
  if (fill != NULL) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF previousText = SetTextColor(dc, face);  // clear bits
    // Unchecked, both colours are the button face and the checker turns into a plain fill. The
    // fill covers the area under the picture as well, which wipes out the previous state.
    const COLORREF previousBack = SetBkColor(dc, s->checked ? GetSysColor(COLOR_BTNHIGHLIGHT) : face);  // set bits
    FillRect(dc, &outer, fill);
    SetTextColor(dc, previousText);
    SetBkColor(dc, previousBack);
    DeleteObject(fill);
  }
  if (checker != NULL) DeleteObject(checker);

  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  // The first selection is made to learn the DC's original pen. It must be selected again before
  // the deletions at the end, since a pen still selected into a DC cannot be deleted.
  HGDIOBJ previous = SelectObject(dc, face);
  const BOOL sunken = s->checked != 0 || s->pressed != 0;
  if (s->style & BBS_FLATFRAME) {
    if (!sunken) {
      DrawEdgePair(dc, outer, highlight, shadow);
      // The inner bottom and right edge only.
      SelectObject(dc, shadow);
      MoveToEx(dc, inner.left, inner.bottom - 1, NULL);
      LineTo(dc, inner.right - 1, inner.bottom - 1);
      LineTo(dc, inner.right - 1, inner.top - 1);
    } else {
      SelectObject(dc, shadow);
      MoveToEx(dc, outer.left, outer.bottom - 1, NULL);
      LineTo(dc, outer.left, outer.top);
      LineTo(dc, outer.right, outer.top);
    }
  } else if (!sunken) {
    DrawEdgePair(dc, outer, face, frame);
    DrawEdgePair(dc, inner, highlight, shadow);
  } else {
    DrawEdgePair(dc, outer, shadow, highlight);
    DrawEdgePair(dc, inner, frame, face);
  }
  SelectObject(dc, previous);
  DeleteObject(highlight);
  DeleteObject(shadow);
  DeleteObject(face);
  DeleteObject(frame);
}

void DrawThemedFrame(HDC dc, const BitmapButtonState* s, HWND hWnd) {
  const BOOL disabled = s->disabled != 0 || !IsWindowEnabled(hWnd);
  int state;
  // Pressed comes first. A checked control is drawn as pressed too, even when disabled, but while
  // the mouse is over an enabled one the hot state takes its place.
  if (s->pressed) state = kThemeStatePressed;
  else if (!s->hot || disabled) state = s->checked ? kThemeStatePressed : (disabled ? kThemeStateDisabled : kThemeStateNormal);
  else state = kThemeStateHot;
  Bound<DrawThemeBackgroundFn>(GetThemeFunctions()->drawThemeBackground)(s->theme, dc, kThemePushButton, state,
                                                                     &s->frameRect, NULL);
}

// The picture as a bitmap to draw from: a module picture becomes a device bitmap of its DIB with
// the palette's colours (the caller deletes it); a handle picture is drawn as it is.
HBITMAP PictureBitmap(const BitmapButtonState* s, HDC dc, BOOL* owned, BOOL* monochrome) {
  *owned = FALSE;
  *monochrome = FALSE;
  if (s->picture == NULL) return NULL;
  if (s->module == NULL) {
    BITMAP bm;
    if (GetObjectW((HBITMAP)s->picture, sizeof(bm), &bm) == 0) return NULL;
    *monochrome = bm.bmPlanes == 1 && bm.bmBitsPixel == 1;
    // The owned flag stays FALSE here, so the caller must leave this bitmap alone; it belongs to
    // the state until FreePicture.
    return (HBITMAP)s->picture;
  }
  DibView view;
  if (!ViewModulePicture(s, &view)) return NULL;
  *monochrome = view.header->biBitCount == 1;
  // The header and colour table, the colours taken from the palette.
  BYTE block[sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD) + 256 * sizeof(RGBQUAD)];
  BITMAPINFO* info = (BITMAPINFO*)block;
  ZeroMemory(block, sizeof(block));
  CopyMemory(&info->bmiHeader, view.header, sizeof(BITMAPINFOHEADER));
  // The resource may carry a longer header, of which just the basic part was copied. GDI finds the
  // masks and colours by biSize, so it must match the shortened header.
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BYTE* after = block + sizeof(BITMAPINFOHEADER);
  if (view.header->biCompression == BI_BITFIELDS) {
    CopyMemory(after, (const BYTE*)view.header + view.header->biSize, 3 * sizeof(DWORD));
    after += 3 * sizeof(DWORD);
  }
  RGBQUAD* colors = (RGBQUAD*)after;
  if (view.colorCount != 0) {
    CopyMemory(colors, view.colors, view.colorCount * sizeof(RGBQUAD));
    PALETTEENTRY entries[256];
    // The table's own colours were copied first and stay in place for entries that the palette
    // does not deliver, or when there is no palette. Fields are copied one by one because RGBQUAD
    // and PALETTEENTRY store red and blue in opposite order.
    const UINT got = s->palette != NULL ? GetPaletteEntries(s->palette, 0, view.colorCount, entries) : 0;
    for (UINT i = 0; i < got; ++i) {
      colors[i].rgbRed = entries[i].peRed;
      colors[i].rgbGreen = entries[i].peGreen;
      colors[i].rgbBlue = entries[i].peBlue;
      colors[i].rgbReserved = 0;
    }
  }
  HBITMAP device = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, view.bits, info, DIB_RGB_COLORS);
  *owned = device != NULL;
  return device;
}

void PaintBitmapControl(HWND hWnd, BitmapButtonState* s) {
  // The style is read afresh for each paint, so a change made with SetWindowLong is seen here and
  // by later input handling. The rectangles are not recomputed by this.
  s->style = (DWORD)GetWindowLongW(hWnd, GWL_STYLE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  if (dc == NULL) return;
  RECT client;
  GetClientRect(hWnd, &client);
  const int W = client.right, H = client.bottom;

  // Off-screen, over a copy of what lies beneath the control.
  HDC off = CreateCompatibleDC(dc);
  // The bitmap is made compatible with the window DC, because a new memory DC holds a monochrome
  // bitmap and would yield another one. The size is held to at least 1 for an empty client area.
  HBITMAP offBitmap = CreateCompatibleBitmap(dc, W > 0 ? W : 1, H > 0 ? H : 1);
  if (off == NULL || offBitmap == NULL) {
    if (offBitmap != NULL) DeleteObject(offBitmap);
    if (off != NULL) DeleteDC(off);
    EndPaint(hWnd, &ps);
    return;
  }
  HGDIOBJ previousOff = SelectObject(off, offBitmap);
  BitBlt(off, 0, 0, W, H, dc, 0, 0, SRCCOPY);
  SetBkMode(off, OPAQUE);
  HPALETTE previousPalette = NULL;
  if (s->palette != NULL) {
    previousPalette = SelectPalette(off, s->palette, FALSE);
    RealizePalette(off);
  }

  // The frame.
  if (ThemesBound() && s->theme != NULL) {
    DrawThemedFrame(off, s, hWnd);
  } else if (s->style & BBS_3DFRAME) {
    DrawClassicFrame(off, s);
  }
  if (s->style & BBS_FLATFRAME) FrameRect(off, &s->flatFrameRect, GetSysColorBrush(COLOR_WINDOWFRAME));

  BOOL owned = FALSE, monochrome = FALSE;
  HBITMAP picture = PictureBitmap(s, off, &owned, &monochrome);
  // The focus rectangle, the caption and the checked inversion are drawn inside this block too, so
  // a control without a usable picture shows just its background and frame.
  if (picture != NULL) {
    BITMAP bm;
    ZeroMemory(&bm, sizeof(bm));
    GetObjectW(picture, sizeof(bm), &bm);
    HDC source = CreateCompatibleDC(off);
    HGDIOBJ previousSource = SelectObject(source, picture);
    // Mono sources reach colour targets as black (0) and white (1).
    SetTextColor(off, RGB(0, 0, 0));
    SetBkColor(off, RGB(255, 255, 255));

    // The mask (1 where the picture is transparent) and the picture with those pixels white.
    HDC maskDc = NULL, whiteDc = NULL;
    HBITMAP mask = NULL, white = NULL;
    HGDIOBJ previousMask = NULL, previousWhite = NULL;
    if (!monochrome) {
      maskDc = CreateCompatibleDC(off);
      whiteDc = CreateCompatibleDC(off);
      mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, NULL);
      white = CreateCompatibleBitmap(off, bm.bmWidth, bm.bmHeight);
      previousMask = SelectObject(maskDc, mask);
      previousWhite = SelectObject(whiteDc, white);
      // When a colour bitmap is copied to a monochrome one, pixels equal to the source's
      // background colour become 1 and the others 0. Setting the transparent colour as background
      // is what makes this copy produce the mask.
      const COLORREF previousKey = SetBkColor(source, BITMAP_TRANSPARENT_COLOR);
      BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
      SetBkColor(source, previousKey);
      BitBlt(whiteDc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
      SetTextColor(whiteDc, RGB(0, 0, 0));
      SetBkColor(whiteDc, RGB(255, 255, 255));
      // The mask is expanded with the colours just set: 1 becomes white and 0 black. The OR then
      // turns transparent pixels white and leaves the others unchanged, as the SRCAND step below
      // requires.
      BitBlt(whiteDc, 0, 0, bm.bmWidth, bm.bmHeight, maskDc, 0, 0, SRCPAINT);
      if (s->disabled) {
        // Disabled, white counts as background too.
        SetBkColor(whiteDc, RGB(255, 255, 255));
        BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, whiteDc, 0, 0, SRCCOPY);
      }
    }
    // What the mask operations take: the mask, or a monochrome picture itself.
    HDC maskSource = monochrome ? source : maskDc;

    const int x = s->pictureLeft, y = s->pictureTop, w = s->pictureWidth, h = s->pictureHeight;
    const int sx = s->sourceX, sy = s->sourceY;
    if (!s->disabled) {
      // A held or checked push button shows its picture one pixel further right and down. Width
      // and height shrink by the same pixel, so the picture does not run over its rectangle into
      // the frame.
      const BOOL down = (s->style & BBS_PUSHBUTTON) && (s->checked || s->pressed);
      const int dx = down ? x + 1 : x, dy = down ? y + 1 : y, dw = down ? w - 1 : w, dh = down ? h - 1 : h;
      if (!monochrome && !(s->style & BBS_OPAQUE)) {
        // MERGEPAINT ORs the inverted mask into the target: opaque places turn white, transparent
        // ones keep the background. The AND that follows puts the picture onto the white places,
        // and its own white pixels leave the background untouched. Both steps depend on black text
        // and white background colours in the off-screen DC.
        BitBlt(off, dx, dy, dw, dh, maskDc, sx, sy, MERGEPAINT);
        BitBlt(off, dx, dy, dw, dh, whiteDc, sx, sy, SRCAND);
      } else {
        BitBlt(off, dx, dy, dw, dh, source, sx, sy, SRCCOPY);
      }
    } else {
      // Embossed: the highlight one pixel right and down, then grey text in place, where the
      // picture is opaque.
      const DWORD paintBrushWhereBlack = 0x00B8074A;
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
      HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
      HGDIOBJ previousBrush = SelectObject(off, highlight);
      // The highlight has to go first: the grey copy then covers most of it and leaves a light rim
      // at the lower right.
      BitBlt(off, x + 1, y + 1, w - 1, h - 1, maskSource, sx, sy, paintBrushWhereBlack);
      SelectObject(off, grey);
      BitBlt(off, x, y, w, h, maskSource, sx, sy, paintBrushWhereBlack);
      SelectObject(off, previousBrush);
      DeleteObject(highlight);
      DeleteObject(grey);
    }

    // DrawFocusRect works by XOR, so a second call would erase it. That cannot happen here,
    // because the off-screen picture is built from scratch in each paint.
    if ((s->style & BBS_FOCUSRECT) && !s->disabled && s->focused) DrawFocusRect(off, &s->focusRect);
    if (s->style & BBS_CAPTION_V_MASK) {
      WCHAR text[kCaptionMax + 1];
      const int length = GetWindowTextW(hWnd, text, kCaptionMax + 1);
      HFONT font = (HFONT)SendMessageW(GetParent(hWnd), WM_GETFONT, 0, 0);
      HGDIOBJ previousFont = font != NULL ? SelectObject(off, font) : NULL;
      SetTextColor(off, RGB(0, 0, 0));
      SetBkColor(off, RGB(255, 255, 255));
      // ETO_OPAQUE fills the clip rectangle with the white background colour before the text, and
      // ETO_CLIPPED cuts a caption that is too long at the margin.
      ExtTextOutW(off, s->captionX, s->captionY, ETO_CLIPPED | ETO_OPAQUE, &s->captionClipRect, text, length, NULL);
      if (font != NULL) SelectObject(off, previousFont);
      SetBkColor(off, RGB(255, 255, 255));
    }
    if ((s->style & BBS_INVERTCHECKED) && s->checked) {
      const DWORD invertWhereBlack = 0x00990066;
      BitBlt(off, x, y, w, h, maskSource, sx, sy, invertWhereBlack);
    }

    // A bitmap cannot be deleted while it is selected into a DC, so the old bitmaps go back and
    // the DCs are deleted before the mask and the white copy.
    if (maskDc != NULL) SelectObject(maskDc, previousMask), DeleteDC(maskDc);
    if (whiteDc != NULL) SelectObject(whiteDc, previousWhite), DeleteDC(whiteDc);
    if (mask != NULL) DeleteObject(mask);
    if (white != NULL) DeleteObject(white);
    SelectObject(source, previousSource);
    DeleteDC(source);
    if (owned) DeleteObject(picture);
  }

  // One copy to the window.
  HPALETTE previousWindowPalette = NULL;
  if (s->palette != NULL) {
    previousWindowPalette = SelectPalette(dc, s->palette, FALSE);
    RealizePalette(dc);
  }
  BitBlt(dc, 0, 0, W, H, off, 0, 0, SRCCOPY);
  if (s->palette != NULL) SelectPalette(dc, previousWindowPalette, FALSE);
  if (s->palette != NULL) SelectPalette(off, previousPalette, FALSE);
  SelectObject(off, previousOff);
  DeleteObject(offBitmap);
  DeleteDC(off);
  EndPaint(hWnd, &ps);
}

// ---- messages ----

void SendClick(HWND hWnd) {
  // lParam carries BITMAP_BUTTON_CLICK where standard controls pass their window handle, so the
  // parent must not use it as one. The message is sent, not posted: the parent's handler finishes
  // before the caller goes on. The control does not change its own check state; that takes a
  // BBM_SETCHECK.
  SendMessageW(GetParent(hWnd), WM_COMMAND, (WPARAM)GetDlgCtrlID(hWnd), BITMAP_BUTTON_CLICK);
}

BOOL InPicture(const BitmapButtonState* s, LPARAM lParam) {
  POINT p;
  // During capture the mouse may be left of or above the control, and the coordinates are then
  // negative. The cast to SHORT keeps the sign: 0xFFFB is read as -5 and not as 65531.
  p.x = (int)(SHORT)LOWORD(lParam);
  p.y = (int)(SHORT)HIWORD(lParam);
  return PtInRect(&s->pictureRect, p);
}

// The mouse and the keyboard of an enabled push-button control. TRUE when the message was taken.
BOOL HandleButtonInput(HWND hWnd, BitmapButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS: {
      s->focused = 1;
      HWND parent = GetParent(hWnd);
      RECT r;
      GetWindowRect(hWnd, &r);
      MapWindowPoints(NULL, parent, (LPPOINT)&r, 2);
      InvalidateRect(parent, &r, FALSE);
      UpdateWindow(parent);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (!InPicture(s, lParam)) return TRUE;
      // The flags are set before SetFocus because that call sends WM_SETFOCUS at once, and its
      // repaint must already show the pressed state. With the focus already here no such message
      // comes, so the repaint is asked for directly.
      s->focused = s->tracking = s->pressed = 1;
      if (GetFocus() == hWnd) RequestBitmapRepaint(hWnd, s);
      else SetFocus(hWnd);
      // Capture brings the moves and the button release here even when the mouse has left the
      // window.
      SetCapture(hWnd);
      return TRUE;
    case WM_MOUSEMOVE: {
      const DWORD wasPressed = s->pressed, wasHot = s->hot;
      // While the button is held, leaving the picture lifts it and coming back presses it again;
      // tracking stays set in between.
      if (s->tracking && s->focused) s->pressed = InPicture(s, lParam) ? 1 : 0;
      const ThemeFunctions* functions = GetThemeFunctions();
      // A TME_LEAVE request ends with the one WM_MOUSELEAVE it produces. The hot flag keeps the
      // request from being repeated on each move, and WM_MOUSELEAVE clears it so that the next
      // entry asks again.
      if (!s->hot && functions != NULL && functions->available && functions->trackMouseEvent != NULL) {
        TRACKMOUSEEVENT track;
        ZeroMemory(&track, sizeof(track));
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hWnd;
        Bound<TrackMouseEventFn>(functions->trackMouseEvent)(&track);
        s->hot = 1;
      }
      if (s->pressed != wasPressed || s->hot != wasHot) RequestBitmapRepaint(hWnd, s);
      return TRUE;
    }
    case WM_MOUSELEAVE:
      s->hot = 0;
      RequestBitmapRepaint(hWnd, s);
      return TRUE;
    case WM_LBUTTONUP: {
      ReleaseCapture();
      // A click needs both the press and the release inside the picture. Tracking is tested before
      // it is reset below, and a loss of focus in between has cleared it, so such a release sends
      // nothing. The capture is already released when the parent's handler runs.
      if (InPicture(s, lParam) && s->focused && s->tracking) SendClick(hWnd);
      s->pressed = 0;
      s->tracking = 0;
      RequestBitmapRepaint(hWnd, s);
      return TRUE;
    }
    case WM_KEYUP:
      // Space clicks on release; other keys are reported as not taken and reach the default
      // procedure.
      if (wParam != VK_SPACE) return FALSE;
      SendClick(hWnd);
      RequestBitmapRepaint(hWnd, s);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// ---- colour work (exported for the colour dialogs' previews and for checking) ----

void BuildColorTransform(const ColorAdjust* adjust, ColorTransform* transform) {
  ContrastToGainOffset(adjust->contrastRed, adjust->brightnessRed, &transform->gainRed, &transform->offsetRed);
  ContrastToGainOffset(adjust->contrastGreen, adjust->brightnessGreen, &transform->gainGreen, &transform->offsetGreen);
  ContrastToGainOffset(adjust->contrastBlue, adjust->brightnessBlue, &transform->gainBlue, &transform->offsetBlue);
  transform->saturationShift = adjust->saturationShift;
}

void AdjustColorTable(const ColorTransform* t, const RGBQUAD* source, RGBQUAD* target, int count) {
  for (int i = 0; i < count; ++i) {
    int red = source[i].rgbRed, green = source[i].rgbGreen, blue = source[i].rgbBlue;
    // A shift of 0 skips the conversion, since its integer divisions are not exact: 50,100,200
    // comes back from HSV as 50,102,200. Saturation is changed before gain and offset are applied.
    // As an example, 200,100,50 has hue 20 and saturation 75; a shift of -25 gives 200,134,100.
    if (t->saturationShift != 0) {
      int hue, saturation, value;
      RgbToHsv(red, green, blue, &hue, &saturation, &value);
      const int shifted = saturation + t->saturationShift;
      if (shifted > 100) HsvToRgb(hue, 100, value, &red, &green, &blue);
      else if (shifted <= 0) red = green = blue = value;
      else HsvToRgb(hue, shifted, value, &red, &green, &blue);
    }
    target[i].rgbRed = ApplyGain(t->gainRed, t->offsetRed, red);
    target[i].rgbGreen = ApplyGain(t->gainGreen, t->offsetGreen, green);
    target[i].rgbBlue = ApplyGain(t->gainBlue, t->offsetBlue, blue);
    target[i].rgbReserved = source[i].rgbReserved;
  }
}

void RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value) {
  const int v = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
  const int low = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
  *value = v;
  // Black and greys leave here, which protects the divisions by v and by d below. They get hue 0
  // by convention.
  if (v == 0 || v == low) {
    *saturation = 0;
    *hue = 0;
    return;
  }
  const int d = v - low;
  *saturation = d * 100 / v;
  int h = 0;
  // Tested in this order, so that a later test wins on ties.
  if (red == v) h = (green - blue) * 60 / d + 360;
  if (green == v) h = (blue - red) * 60 / d + 480;
  if (blue == v) h = (red - green) * 60 / d + 600;
  if (h >= 360) h -= 360;
  *hue = h;
}

void HsvToRgb(int hue, int saturation, int value, int* red, int* green, int* blue) {
  const int h = hue == 360 ? 0 : hue;
  const int k = h / 60;
  // The hue falls into one of six sectors k, and f is the position within it in hundredths: hue
  // 220 gives k = 3 and f = 366 - 300 = 66. The strongest channel gets value, the weakest p, and
  // the third falls with q or rises with t across the sector.
  const int f = h * 100 / 60 - 100 * k;
  const int p = (100 - saturation) * value / 100;
  const int q = (100 - f * saturation / 100) * value / 100;
  const int t = (100 - (100 - f) * saturation / 100) * value / 100;
  switch (k) {
    case 0: *red = value, *green = t, *blue = p; break;
    case 1: *red = q, *green = value, *blue = p; break;
    case 2: *red = p, *green = value, *blue = t; break;
    case 3: *red = p, *green = q, *blue = value; break;
    case 4: *red = t, *green = p, *blue = value; break;
    default: *red = value, *green = p, *blue = q; break;
  }
}

LRESULT CALLBACK MemBmpWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is created with the first message that can store it, zeroed so that picture, palette
  // and theme start as NULL. The window class must reserve extra bytes for the handle at offset 0.
  // Returning FALSE makes the window creation fail.
  if (message == WM_NCCREATE) {
    HGLOBAL state = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BitmapButtonState));
    if (state == NULL) return FALSE;
    SetWindowLongPtrW(hWnd, 0, (LONG_PTR)state);
    return DefWindowProcW(hWnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    HGLOBAL handle = StateHandle(hWnd);
    if (handle != NULL) {
      BitmapButtonState* s = (BitmapButtonState*)GlobalLock(handle);
      if (s != NULL) {
        FreePicture(s);
        CloseTheme(s->theme);
        s->theme = NULL;
        GlobalUnlock(handle);
      }
      // The word is cleared before the block is freed, so that a later message finds no state and
      // goes to the default procedure.
      SetWindowLongPtrW(hWnd, 0, 0);
      GlobalFree(handle);
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
  }

  // Messages can nest, for example SetFocus inside a button press. An inner call locks the same
  // block again and gets the same address, and its unlock leaves the outer lock standing.
  BitmapButtonState* s = LockState(hWnd);
  // Some messages arrive before WM_NCCREATE; without a state they are left to the default
  // procedure.
  if (s == NULL) return DefWindowProcW(hWnd, message, wParam, lParam);
  LRESULT result = 0;
  BOOL handled = TRUE;
  switch (message) {
    case WM_CREATE:
      s->style = ((const CREATESTRUCTW*)lParam)->style;
      LayoutBitmapControl(hWnd, s);
      s->theme = OpenButtonTheme(hWnd);
      break;
    case WM_THEMECHANGED:
      if (!ThemesBound()) {
        handled = FALSE;
        break;
      }
      {
        HANDLE old = s->theme;
        // A theme handle belongs to the theme it was opened under, so it is closed and opened
        // anew. The layout is repeated when there was no theme before or there is none now.
        CloseTheme(old);
        s->theme = OpenButtonTheme(hWnd);
        if (old == NULL || s->theme == NULL) LayoutBitmapControl(hWnd, s);
      }
      break;
    case WM_PAINT:
      PaintBitmapControl(hWnd, s);
      break;
    case BBM_SETBITMAP:
      FreePicture(s);
      s->module = (HMODULE)wParam;
      if (s->module != NULL) {
        // The resource id has to be stored before BuildDibPalette runs, because ViewModulePicture
        // finds the resource by it. When the resource is not found, the picture stays NULL and the
        // layout uses 2 x 2.
        s->bitmapParam = lParam;
        HRSRC info = FindResourceW(s->module, MAKEINTRESOURCEW(LOWORD(lParam)), RT_BITMAP);
        s->picture = info != NULL ? LoadResource(s->module, info) : NULL;
        if (s->picture != NULL) s->palette = BuildDibPalette(s);
      } else {
        s->picture = (HANDLE)(ULONG_PTR)LOWORD(lParam);
      }
      LayoutBitmapControl(hWnd, s);
      RequestBitmapRepaint(hWnd, s);
      break;
    case BBM_GETBITMAP:
      result = (LRESULT)LOWORD((ULONG_PTR)s->picture);
      break;
    case BBM_SETCHECK:
      s->checked = (DWORD)wParam;
      // With lParam 0 the new state is stored without a repaint and becomes visible at the next
      // one.
      if (lParam != 0) RequestBitmapRepaint(hWnd, s);
      break;
    case BBM_GETCHECK:
      result = (LRESULT)s->checked;
      break;
    case BBM_QUERY:
      result = 1;
      break;
    case BBM_SETDISABLED:
      // This flag is separate from the window's enabled state: it selects the embossed drawing
      // and, in the default case below, keeps mouse and keyboard from HandleButtonInput.
      s->disabled = (DWORD)wParam;
      if (lParam != 0) RequestBitmapRepaint(hWnd, s);
      break;
    case BBM_SETCOLORADJUST:
      if (lParam != 0) CopyMemory(&s->adjustment, (const ColorAdjust*)lParam, sizeof(ColorAdjust));
      RequestBitmapRepaint(hWnd, s);
      break;
    case WM_QUERYNEWPALETTE:
      if (s->palette != NULL) {
        HDC dc = GetDC(hWnd);
        HPALETTE previous = SelectPalette(dc, s->palette, FALSE);
        const UINT changed = RealizePalette(dc);
        SelectPalette(dc, previous, FALSE);
        ReleaseDC(hWnd, dc);
        // RealizePalette returns the number of entries that were mapped anew. When it is not 0,
        // the pixels on the screen no longer match their colours and the control must be redrawn.
        if (changed != 0) InvalidateRect(hWnd, NULL, TRUE);
        result = (LRESULT)changed;
      }
      break;
    case WM_KILLFOCUS:
      // Clearing tracking cancels a press in progress, so the button release that follows does not
      // send a click.
      s->pressed = s->tracking = 0;
      if (s->style & BBS_PUSHBUTTON) {
        s->focused = 0;
        if (s->style & BBS_FOCUSRECT) RequestBitmapRepaint(hWnd, s);
      }
      break;
    default:
      // Without the push-button style, or while disabled, input is not examined here and goes to
      // the default procedure.
      handled = (s->style & BBS_PUSHBUTTON) && !s->disabled && HandleButtonInput(hWnd, s, message, wParam, lParam);
      break;
  }
  // The cases above leave the switch with break and not with return, so that the lock taken before
  // it is released here.
  UnlockState(hWnd);
  return handled ? result : DefWindowProcW(hWnd, message, wParam, lParam);
}
