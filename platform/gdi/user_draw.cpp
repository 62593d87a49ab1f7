// The window system's drawing helpers, drawn with GDI: FillRect, FrameRect, InvertRect,
// DrawFocusRect, DrawEdge, GetSysColorBrush and DrawTextW (winuser.h).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/fonts.h"
#include "gdi/raster.h"

using namespace platform::gdi;

namespace {

// Paints the window system's standard shapes and text on a DC. The rectangle helpers lock the DC,
// map the logical rectangle to canvas pixels and fill it with a pattern under a ROP3 code; colours
// come from a brush or from a fixed palette. DrawTextW first builds a list of finished lines,
// through tab expansion, paragraph splitting, wrapping, prefix removal and shortening, and
// measures them. Only then does it either report the size or draw line by line. The DC's lock is
// recursive and is held throughout the drawing.
constexpr int kSysColorCount = 31;

// The system colours GDI's helpers draw with, by COLOR_* index (the classic palette of a plain
// desktop, the window layer's GetSysColor answers the same).
constexpr COLORREF kSystemColors[kSysColorCount] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
    0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
    0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933,
    0xF0F0F0};
// The indexes DrawEdge uses.
enum SystemColorIndex {
  // Positions in kSystemColors, so they must stay in step with the order of that table.
  kWindow = 5, kWindowFrame = 6, kButtonFace = 15, kButtonShadow = 16, kButtonHighlight = 20,
  kDarkShadow = 21, kLight = 22,
};
// Entries are COLORREFs with red in the low byte: 0xD77800 is red 0, green 0x78, blue 0xD7. An
// index outside the table gives 0, which is black.
COLORREF SystemColor(int index) { return index >= 0 && index < kSysColorCount ? kSystemColors[index] : 0; }

// Fills a logical rectangle of a locked DC with a pattern and a ROP3, ignoring the clip of
// nothing but the DC's own.
bool FillLogical(DeviceContext& dc, const RECT& r, const PatternSource& pattern, uint32_t rop3) {
  Canvas canvas;
  if (!MakeCanvas(dc, &canvas)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // Both corners are mapped separately, so the size follows the DC's mapping too; the canvas
  // origin is added afterwards.
  const POINT a = dc.ToDevice(r.left, r.top), b = dc.ToDevice(r.right, r.bottom);
  FillRectPixels(canvas, RECT{a.x + canvas.origin.x, a.y + canvas.origin.y, b.x + canvas.origin.x, b.y + canvas.origin.y},
                 pattern, rop3);
  return true;
}

// A brush handle, or a system colour given as COLOR_* + 1 (as class brushes are).
std::shared_ptr<Brush> BrushFor(HBRUSH hbr) {
  const ULONG_PTR v = reinterpret_cast<ULONG_PTR>(hbr);
  // Values 1 to 31 are read as colours and not as handles: 6 becomes index 5, the window colour.
  if (v >= 1 && v <= kSysColorCount) hbr = GetSysColorBrush(static_cast<int>(v - 1));
  return ReferenceObjectAs<Brush>(hbr, OBJ_BRUSH);
}

// Finds and locks the DC for the length of `body`. A handle that gives no DC returns FALSE without
// running it.
template <class F>
BOOL WithDc(HDC hdc, F body) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return body(*dc);
}

Canvas* CanvasOf(DeviceContext& dc, Canvas* c) { return MakeCanvas(dc, c) ? c : nullptr; }

// The canvas made here only serves to convert the colour to the target's pixel format; FillLogical
// makes its own. Without a canvas nothing is drawn and the caller is not told.
void Solid(DeviceContext& dc, const RECT& r, COLORREF color) {
  Canvas c;
  if (!CanvasOf(dc, &c)) return;
  // In a ROP3 code the pattern stands for 0xF0 and the destination for 0xAA, so 0xF0 writes the
  // pattern and ignores what was there.
  FillLogical(dc, r, PatternSource::Solid(c.target->FromRgb(color)), 0xF0);
}

}  // namespace

extern "C" HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  // Guards the cache below, so two threads asking for the same colour at once cannot each publish
  // a brush.
  static std::mutex lock;
  static HBRUSH brushes[kSysColorCount] = {};
  // Takes the plain index from 0 to 30, without the + 1 that BrushFor removes.
  if (nIndex < 0 || nIndex >= kSysColorCount) return nullptr;
  std::lock_guard<std::mutex> g(lock);
  if (!brushes[nIndex]) {
    // One brush per colour for the process, never deleted (DeleteObject leaves stock objects).
    auto b = std::make_shared<Brush>();
    b->color = SystemColor(nIndex);
    b->stock = true;
    brushes[nIndex] = static_cast<HBRUSH>(PublishObject(b));
  }
  return brushes[nIndex];
}

extern "C" int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  auto brush = BrushFor(hbr);
  if (!lprc || !brush) return FALSE;
  return WithDc(hDC, [&](DeviceContext& dc) -> BOOL {
    Canvas c;
    if (!CanvasOf(dc, &c)) return FALSE;
    // The pattern is built for the target's pixel format, which is why a canvas is needed before
    // FillLogical makes its own.
    return FillLogical(dc, *lprc, PatternSource(dc, brush.get(), *c.target), 0xF0);
  });
}

extern "C" int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  auto brush = BrushFor(hbr);
  if (!lprc || !brush) return FALSE;
  const RECT r = *lprc;
  // An empty rectangle is a success with nothing drawn. Without this test the edge strips below
  // would still paint outside it.
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  return WithDc(hDC, [&](DeviceContext& dc) -> BOOL {
    Canvas c;
    if (!CanvasOf(dc, &c)) return FALSE;
    const PatternSource p(dc, brush.get(), *c.target);
    // Four strips, one logical unit thick, all inside the rectangle: for 0,0 to 10,5 the bottom
    // strip covers y 4 to 5 and the right one x 9 to 10. The corners are painted twice, which
    // changes nothing with a plain copy.
    FillLogical(dc, RECT{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
    FillLogical(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
    FillLogical(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, p, 0xF0);
    FillLogical(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, p, 0xF0);
    return TRUE;
  });
}

extern "C" BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  // 0x55 is the inverse of the destination's 0xAA, so the pattern has no influence and the solid 0
  // only fills the parameter. A second call restores the pixels.
  return WithDc(hDC, [&](DeviceContext& dc) -> BOOL { return FillLogical(dc, *lprc, PatternSource::Solid(0), 0x55); });
}

// Every other pixel of the rectangle's edge inverted (XOR), so a second call takes it away.
extern "C" BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  const RECT r = *lprc;
  return WithDc(hDC, [&](DeviceContext& dc) -> BOOL {
    Canvas c;
    if (!CanvasOf(dc, &c)) return FALSE;
    const POINT a = dc.ToDevice(r.left, r.top), b = dc.ToDevice(r.right, r.bottom);
    const LONG l = a.x + c.origin.x, t = a.y + c.origin.y, rr = b.x + c.origin.x, bb = b.y + c.origin.y;
    // Tested after mapping, because the loops below run in target pixels.
    if (rr <= l || bb <= t) return TRUE;
    // All colour bits of one pixel: 8 bits per pixel give 0xFF and 16 give 0xFFFF. From 24 bits up
    // only the low three bytes are set, so XOR leaves a fourth byte alone.
    const uint32_t all = c.target->bpp >= 24 ? 0xFFFFFF : (1u << std::min(c.target->bpp, 16)) - 1;
    // Pixels of the edge whose distance from the top-left corner is even.
    auto dot = [&](LONG x, LONG y) {
      // Parity is counted from the rectangle's own corner, so the same rectangle hits the same
      // pixels on each call and the XOR (0x5A is 0xF0 ^ 0xAA) cancels out.
      if (((x - l) + (y - t)) % 2 == 0) PlotPixel(c, x, y, all, 0x5A);
    };
    for (LONG x = l; x < rr; ++x) {
      dot(x, t);
      // In a rectangle one pixel high the top and bottom edges are the same row; inverting it
      // twice would erase it.
      if (bb - 1 > t) dot(x, bb - 1);
    }
    // Leaves out the first and last rows, whose corner pixels the loop above has already handled.
    // The test inside does the same job for a rectangle one pixel wide.
    for (LONG y = t + 1; y < bb - 1; ++y) {
      dot(l, y);
      if (rr - 1 > l) dot(rr - 1, y);
    }
    return TRUE;
  });
}

// The classic three-dimensional edges: each of the outer and inner borders is a pair of colours
// (top-left, bottom-right).
extern "C" BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    // A working copy that shrinks as borders are drawn; the caller's rectangle changes only with
    // BF_ADJUST.
    RECT r = *qrc;
    const bool mono = grfFlags & BF_MONO, flat = grfFlags & BF_FLAT;
    struct Border {
      UINT raised, sunken;
      int raisedTl, raisedBr, sunkenTl, sunkenBr;
    };
    // The outer border must come first, because the inner one is drawn in what the outer one
    // leaves of `r`.
    const Border borders[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, kLight, kDarkShadow, kButtonShadow, kButtonHighlight},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, kButtonHighlight, kButtonShadow, kDarkShadow, kLight}};
    for (const Border& b : borders) {
      int tl = -1, br = -1;
      // If both the raised and the sunken bit of a border are set, raised wins.
      if (edge & b.raised) tl = b.raisedTl, br = b.raisedBr;
      else if (edge & b.sunken) tl = b.sunkenTl, br = b.sunkenBr;
      // A border that was not asked for is skipped before the shrink, so the next one moves out
      // into its place.
      if (tl < 0) continue;
      // One colour for all sides, with BF_MONO taking precedence over BF_FLAT.
      if (mono) tl = br = kWindowFrame;
      else if (flat) tl = br = kButtonShadow;
      const COLORREF ctl = SystemColor(tl), cbr = SystemColor(br);
      if (r.right <= r.left || r.bottom <= r.top) break;
      if (grfFlags & BF_TOP) Solid(dc, RECT{r.left, r.top, r.right, r.top + 1}, ctl);
      if (grfFlags & BF_LEFT) Solid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, ctl);
      // Bottom and right come after top and left, so the shared top-right and bottom-left corner
      // pixels end up in the bottom-right colour.
      if (grfFlags & BF_BOTTOM) Solid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, cbr);
      if (grfFlags & BF_RIGHT) Solid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, cbr);
      // Only sides that were drawn move inwards; a side without its flag stays flush, and the
      // middle fill reaches it.
      if (grfFlags & BF_LEFT) ++r.left;
      if (grfFlags & BF_TOP) ++r.top;
      if (grfFlags & BF_RIGHT) --r.right;
      if (grfFlags & BF_BOTTOM) --r.bottom;
    }
    if ((grfFlags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
      Solid(dc, r, SystemColor(mono ? kWindow : kButtonFace));
    // Returns what is left inside the borders: 0,0 to 20,10 with both borders on all four sides
    // becomes 2,2 to 18,8.
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
  });
}

// ---- DrawTextW ----

namespace {

struct Line {
  std::u16string text;
  int prefix = -1;  // index of the character to underline (the & prefix), or -1
  LONG width = 0;
};

// Shapes the text with the same arguments as the final drawing does, so wrapping and alignment
// agree with what appears.
LONG Measure(FontFace& face, const std::u16string& s, int extra) {
  return ShapeText(face, reinterpret_cast<const WCHAR*>(s.data()), static_cast<int>(s.size()), false, nullptr, extra).width;
}

// Removes the & prefixes: "&&" is one "&", "&x" underlines x.
std::u16string StripPrefix(const std::u16string& in, int* underline) {
  std::u16string out;
  *underline = -1;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;
      // The index counts characters of the output, not the input: "a&&b&c" becomes "a&bc" with
      // underline 3. With several prefixes the last one wins.
      if (in[i] != u'&') *underline = static_cast<int>(out.size());
    } else if (in[i] == u'&') {
      continue;  // a lone & at the end shows nothing
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

extern "C" int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  auto dc = ReferenceAnyDc(hdc);
  // A null text is accepted only together with a count of 0.
  if (!dc || !lprc || (!lpchText && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  auto face = dc->state.font ? dc->state.font->Face() : nullptr;
  if (!face) return 0;
  std::u16string text;
  // A negative count means the text runs up to its terminating zero; otherwise exactly cchText
  // characters are taken.
  if (cchText < 0)
    for (int i = 0; lpchText[i]; ++i) text.push_back(lpchText[i]);
  else
    text.assign(lpchText, lpchText + cchText);
  const int extra = dc->state.charExtra;
  const TEXTMETRICW& tm = face->metrics;
  const LONG lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const LONG width = lprc->right - lprc->left;
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    for (char16_t c : text) {
      if (c == u'\t') expanded.append(8, u' ');
      else expanded.push_back(c);
    }
    text = expanded;
  }

  // Paragraphs: the whole text on one line (DT_SINGLELINE, line breaks dropped), else split at
  // CR LF, LF or CR.
  std::vector<std::u16string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    paragraphs.push_back(one);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        paragraphs.push_back(cur);
        cur.clear();
        // Skips the LF of a CR LF pair, which would otherwise add an empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        cur.push_back(text[i]);
      }
    }
    // Pushed even when empty, so a text ending in a line break gets one more, empty line, and an
    // empty text still counts as one line.
    paragraphs.push_back(cur);
  }

  // Lines: word wrapping at blanks (a word wider than the rectangle stays whole), then the
  // prefix and the ellipsis.
  std::vector<Line> lines;
  for (const std::u16string& para : paragraphs) {
    std::vector<std::u16string> pieces;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      std::u16string cur;
      size_t i = 0;
      while (i < para.size()) {
        // The word is i to j and the blanks after it j to k. The blanks join `cur` only after the
        // width test, so they cannot push their own word onto the next line.
        size_t j = i;
        while (j < para.size() && para[j] != u' ') ++j;
        size_t k = j;
        while (k < para.size() && para[k] == u' ') ++k;
        const std::u16string word = para.substr(i, j - i);
        std::u16string candidate = cur + word;
        int dummy;
        // Measured as it will appear, since an & that only marks a prefix takes no room.
        const std::u16string shown = (format & DT_NOPREFIX) ? candidate : StripPrefix(candidate, &dummy);
        // A word is moved down only if the line already holds something, which keeps an overlong
        // word whole. If "aa bb" fits but "aa bb cc" does not, the pieces are "aa bb" and "cc".
        if (!cur.empty() && Measure(*face, shown, extra) > width) {
          // Trailing blanks of a wrapped line are not drawn.
          while (!cur.empty() && cur.back() == u' ') cur.pop_back();
          pieces.push_back(cur);
          cur = word;
        } else {
          cur = candidate;
        }
        cur += para.substr(j, k - j);
        i = k;
      }
      while (!cur.empty() && cur.back() == u' ' && !pieces.empty()) cur.pop_back();
      pieces.push_back(cur);
    } else {
      pieces.push_back(para);
    }
    for (const std::u16string& piece : pieces) {
      Line line;
      // Prefixes are removed per piece and only after wrapping, so the index counts within the
      // line that is drawn.
      line.text = (format & DT_NOPREFIX) ? piece : StripPrefix(piece, &line.prefix);
      // The & is still removed, but nothing gets underlined.
      if (format & DT_HIDEPREFIX) line.prefix = -1;
      line.width = Measure(*face, line.text, extra);
      if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && line.width > width) {
        // Cut characters until the text and "..." fit.
        const std::u16string dots = u"...";
        // Shortens a copy from the end. If not even the dots fit, the loop stops at the empty text
        // and the line is just "...".
        std::u16string t = line.text;
        while (!t.empty() && Measure(*face, t + dots, extra) > width) t.pop_back();
        line.text = t + dots;
        // A prefix character that was cut away must lose its underline, which would otherwise land
        // under the dots.
        if (line.prefix >= static_cast<int>(t.size())) line.prefix = -1;
        line.width = Measure(*face, line.text, extra);
      }
      lines.push_back(line);
    }
  }

  LONG textWidth = 0;
  for (const Line& l : lines) textWidth = std::max(textWidth, l.width);
  const LONG textHeight = lineHeight * static_cast<LONG>(lines.size());
  // Only measures: right and bottom are set from the text, left and top stay, and nothing is
  // drawn.
  if (format & DT_CALCRECT) {
    // Multi-line text keeps the width it was wrapped to when it fits; single lines take their own.
    lprc->right = lprc->left + ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && textWidth <= width && width > 0
                                    ? std::max<LONG>(textWidth, 0)
                                    : textWidth);
    lprc->bottom = lprc->top + textHeight;
    return textHeight;
  }

  LONG top = lprc->top;
  if (format & DT_SINGLELINE) {
    // Vertical alignment applies to single lines only, and centring wins over bottom. A rectangle
    // 30 high with a line height of 16 starts the text 7 below its top.
    if (format & DT_VCENTER) top = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = lprc->bottom - lineHeight;
  }
  const UINT savedAlign = dc->state.textAlign;
  // x and y below are meant as the top-left corner of a line, so the DC's own alignment is set
  // aside for the loop and put back afterwards. An early return in between would leave it changed.
  dc->state.textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : lprc;
  LONG y = top;
  for (const Line& l : lines) {
    LONG x = lprc->left;
    // A line wider than the rectangle gets a negative offset and sticks out equally on both sides:
    // 70 in 50 starts 10 to the left.
    if (format & DT_CENTER) x = lprc->left + (width - l.width) / 2;
    else if (format & DT_RIGHT) x = lprc->right - l.width;
    // Shaped again because a Line keeps only its text and width, while drawing and the underline
    // need the run with its advances.
    const TextRun run = ShapeText(*face, reinterpret_cast<const WCHAR*>(l.text.data()), static_cast<int>(l.text.size()), false,
                                  nullptr, extra);
    DrawRun(*dc, x, y, run, clip, nullptr);
    if (l.prefix >= 0 && l.prefix < static_cast<int>(l.text.size())) {
      // The prefix character is underlined one pixel below the baseline.
      LONG ux = x;
      // The underline starts after the advances of all characters before the prefix one.
      for (int i = 0; i < l.prefix; ++i) ux += run.dx[static_cast<size_t>(i)];
      const LONG uy = y + tm.tmAscent + 1;
      RECT bar{ux, uy, ux + run.dx[static_cast<size_t>(l.prefix)], uy + 1};
      if (clip) {
        bar.left = std::max(bar.left, clip->left), bar.right = std::min(bar.right, clip->right);
        // The bar is one unit high, so vertically it is either inside or outside; outside, it is
        // made empty and the test below skips it.
        if (bar.top < clip->top || bar.bottom > clip->bottom) bar.right = bar.left;
      }
      if (bar.right > bar.left) Solid(*dc, bar, ResolveColor(*dc, dc->state.textColor));
    }
    y += lineHeight;
  }
  dc->state.textAlign = savedAlign;
  // For a centred or bottom-aligned single line the result counts from the rectangle's top to the
  // bottom of the text: offset 7 and height 16 return 23.
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? (top - lprc->top) + textHeight : textHeight;
}
