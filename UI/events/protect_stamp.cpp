// The protect stamp (protect_stamp.h).
#include "events/protect_stamp.h"

namespace {

// The standard 8 x 8 ordered-dither (Bayer) matrix: a cell is ink when its value is below the
// level.
const BYTE kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// Sines and cosines are integers scaled by this, so a length times one of them must be divided by
// it once.
constexpr LONG kTrig = 10000;
constexpr int kPointsPerInch = 72;
constexpr int kModelOffsetUnits = 300;  // the model's watermark offsets are in 1/300 inch
// Glyph room of one stamp text.
constexpr int kStampGlyphs = 1024;
constexpr int kFaceCch = LF_FACESIZE;

LONG Min4(LONG a, LONG b, LONG c, LONG d) {
  LONG m = a;
  if (b < m) m = b;
  if (c < m) m = c;
  if (d < m) m = d;
  return m;
}
LONG Abs(LONG v) { return v < 0 ? -v : v; }
LONG Max(LONG a, LONG b) { return a > b ? a : b; }

// Rounding of a real lattice coordinate outward.
LONG FloorDiv(LONGLONG n, LONGLONG d) {
  // C++ division rounds toward zero, so the quotient is lowered by one when there is a remainder
  // and the signs differ: -7 / 2 gives -3 and becomes -4.
  LONGLONG q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return static_cast<LONG>(q);
}

BOOL IsLeft(SHORT position) { return position == kStampTopLeft || position == kStampBottomLeft; }
BOOL IsRight(SHORT position) { return position == kStampTopRight || position == kStampBottomRight; }
BOOL IsTop(SHORT position) {
  return position == kStampTopLeft || position == kStampTopCentre || position == kStampTopRight;
}
BOOL IsBottom(SHORT position) {
  return position == kStampBottomLeft || position == kStampBottomCentre || position == kStampBottomRight;
}

}  // namespace

// One entry for each degree from 0 to 90, scaled by kTrig. SineOf and CosineOf get the other
// quadrants by mirroring and changing the sign.
const SHORT kSineTable[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
    2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
    5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
    8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
    9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000,
};

// Angles outside -180 to 180 are clamped, not wrapped, which also keeps the table index in range.
// SineOf(150) reads entry 30 and gives 5000; SineOf(-150) gives -5000.
LONG SineOf(int degrees) {
  if (degrees > 180) degrees = 180;
  if (degrees < -180) degrees = -180;
  const int a = degrees < 0 ? -degrees : degrees;
  const LONG s = a <= 90 ? kSineTable[a] : kSineTable[180 - a];
  return degrees < 0 ? -s : s;
}

LONG CosineOf(int degrees) {
  if (degrees > 180) degrees = 180;
  if (degrees < -180) degrees = -180;
  const int a = degrees < 0 ? -degrees : degrees;
  // Past 90 degrees the cosine is negative: 120 reads entry 30 and gives -5000.
  return a <= 90 ? kSineTable[90 - a] : -static_cast<LONG>(kSineTable[a - 90]);
}

// A set bit means no ink, because a monochrome pattern brush paints 1 bits in the background
// colour and 0 bits in the text colour. Level 32 turns the first matrix row into 0x55, every
// second cell inked; level 0 inks nothing, and a level outside 0 to 63 inks everything.
void GetStampPattern(int level, WORD rows[8]) {
  const BOOL allInk = level < 0 || level > 63;
  for (int r = 0; r < 8; ++r) {
    BYTE row = 0;
    for (int c = 0; c < 8; ++c) {
      const BOOL ink = allInk || kBayer8[r][c] < level;
      if (!ink) row = static_cast<BYTE>(row | (0x80 >> c));
    }
    // CreateBitmap takes scan lines aligned to a WORD, so each 8-pixel row sits in the low byte,
    // the first in memory.
    rows[r] = row;
  }
}

// Works in device pixels at R per inch, y growing downward. It finds the box around the rotated
// text, then where the text's reference point (its lower left corner before rotation) lies in that
// box, and last where the box goes on the page. For w 1000, h 200 and 90 degrees the box is 200 by
// 1000 and the reference point is (200, 1000), its lower right corner, from which the text runs
// upward.
void LayoutProtectStamp(const ProtectInfoBlock* block, LONG textWidth, LONG textHeight, LONG blankWidth, int R,
                        SHORT modelX, SHORT modelY, const StampPage* page, StampLayout* out) {
  ZeroMemory(out, sizeof(*out));
  LONG w = textWidth;
  LONG h = textHeight;
  out->tiled = block->position == kStampTiled;
  if (out->tiled) {
    const LONG spacing = block->lineSpacing;
    // Negative spacing counts text heights (-2 doubles h), positive spacing is in points (36 at
    // 600 dpi gives 300), and zero keeps the measured height.
    if (spacing < 0)
      h = -spacing * h;
    else if (spacing > 0)
      h = spacing * R / kPointsPerInch;
    // One blank's width separates neighbouring copies along the baseline.
    w += blankWidth;
  }
  out->textWidth = w;
  out->textHeight = h;

  const LONG s = SineOf(block->angle);
  const LONG c = CosineOf(block->angle);
  out->boxWidth = (w * Abs(c) + h * Abs(s)) / kTrig;
  out->boxHeight = (w * Abs(s) + h * Abs(c)) / kTrig;
  // The corners of the rotated text rectangle from its reference point: w along the baseline
  // (c, -s), h along the up direction (-s, -c).
  const LONG x1 = w * c / kTrig, y1 = -w * s / kTrig;
  const LONG x2 = -h * s / kTrig, y2 = -h * c / kTrig;
  // The smallest corner coordinate is zero or negative, so negating it gives the distance from the
  // box's left or top edge to the reference point.
  out->refX = -Min4(0, x1, x2, x1 + x2);
  out->refY = -Min4(0, y1, y2, y1 + y2);
  // Step A leads to the next copy along the baseline, step B one line down, opposite to the up
  // direction. TiledStampPoints builds its lattice from these two.
  out->stepAX = x1;
  out->stepAY = y1;
  out->stepBX = h * s / kTrig;
  out->stepBY = h * c / kTrig;

  const LONG W = page->width, H = page->height;
  const LONG px = page->offsetX, py = page->offsetY;
  const LONG PW = W - 2 * px, PH = H - 2 * py;
  // The margin is measured from the physical page edge and is at least the unprintable border.
  // Subtracting px below turns it into printable-area coordinates: at 600 dpi with px 100, a
  // modelX of 150 gives 300, so a left-hand box starts at 200.
  const LONG mx = Max(px, modelX * R / kModelOffsetUnits);
  const LONG my = Max(py, modelY * R / kModelOffsetUnits);
  const LONG dx = block->xOffset * R / kPointsPerInch;
  const LONG dy = block->yOffset * R / kPointsPerInch;
  const SHORT position = block->position;
  const LONG bw = out->boxWidth, bh = out->boxHeight;

  // A position that is neither left nor right is centred on the printable width; the vertical case
  // works the same way.
  const LONG boxX = IsLeft(position) ? mx - px : IsRight(position) ? PW - (mx - px) - bw : PW / 2 - bw / 2;
  const LONG boxY = IsTop(position) ? my - py : IsBottom(position) ? PH - (my - py) - bh : PH / 2 - bh / 2;

  // An offset that moves the box wholly off the physical page hides the stamp.
  const LONG left = boxX + px, top = boxY + py;
  BOOL visible = TRUE;
  if (dx < 0 && -dx > left + bw) visible = FALSE;
  if (dx > 0 && dx > W - left) visible = FALSE;
  if (dy < 0 && -dy > top + bh) visible = FALSE;
  if (dy > 0 && dy > H - top) visible = FALSE;
  // Tiled copies come from TiledStampPoints, which does not use the offsets, so here only an empty
  // cell hides the stamp.
  out->visible = out->tiled ? (w > 0 && h > 0) : visible;
  out->drawX = boxX + out->refX + dx;
  out->drawY = boxY + out->refY + dy;
}

// Turns the rectangle's corners into step counts to bound the search, then tests each candidate's
// box. At 0 degrees with a 100 by 20 cell on 250 by 50, i runs from -1 to 3 and j from 0 to 4, and
// 9 copies remain. When capacity is reached the list ends there, with the later lines missing.
int TiledStampPoints(const StampLayout* layout, LONG width, LONG height, POINT* points, int capacity) {
  const LONGLONG ax = layout->stepAX, ay = layout->stepAY, bx = layout->stepBX, by = layout->stepBY;
  const LONGLONG det = ax * by - ay * bx;
  // The determinant is about w times h, so it is zero when a step has no length; the divisions
  // below need it nonzero.
  if (det == 0 || capacity <= 0) return 0;
  const LONG bw = layout->boxWidth, bh = layout->boxHeight;
  // Reference points whose box meets the rectangle lie in it widened by the box.
  const LONG qx[2] = {layout->refX - bw, width + layout->refX};
  const LONG qy[2] = {layout->refY - bh, height + layout->refY};
  LONG iLow = 0, iHigh = 0, jLow = 0, jHigh = 0;
  BOOL first = TRUE;
  for (LONG x : qx) {
    for (LONG y : qy) {
      // (i, j) of the corner in the lattice of the two steps, rounded outward.
      const LONGLONG ni = x * by - y * bx, nj = ax * y - ay * x;
      const LONG i0 = FloorDiv(ni, det), j0 = FloorDiv(nj, det);
      if (first || i0 < iLow) iLow = i0;
      if (first || i0 + 1 > iHigh) iHigh = i0 + 1;
      if (first || j0 < jLow) jLow = j0;
      if (first || j0 + 1 > jHigh) jHigh = j0 + 1;
      first = FALSE;
    }
  }
  int count = 0;
  for (LONG j = jLow; j <= jHigh; ++j) {
    for (LONG i = iLow; i <= iHigh; ++i) {
      const LONGLONG x = i * ax + j * bx, y = i * ay + j * by;
      const LONGLONG left = x - layout->refX, top = y - layout->refY;
      // The index range covers a slanted area larger than the rectangle, so copies whose box only
      // touches an edge or lies outside are skipped here.
      if (left >= width || left + bw <= 0 || top >= height || top + bh <= 0) continue;
      if (count == capacity) return count;
      points[count].x = static_cast<LONG>(x);
      points[count].y = static_cast<LONG>(y);
      ++count;
    }
  }
  return count;
}

void DrawProtectInfoStamp(HDC hdc, const ProtectInfoBlock* block, int resolution, int qualityResolution, SHORT modelX,
                          SHORT modelY) {
  (void)resolution;
  if (hdc == NULL || block == NULL || block->text == NULL || block->text[0] == 0 || qualityResolution <= 0) return;
  const int R = qualityResolution;
  int length = 0;
  while (length < kStampGlyphs && block->text[length] != 0) ++length;

  // The DC's state, set for the stamp and put back afterwards.
  const COLORREF textColor = SetTextColor(hdc, block->color);
  // White is needed for the pattern brush: its uninked cells take this colour, and R2_MASKPEN,
  // which ANDs brush and page, then leaves the page as it was there.
  const COLORREF backColor = SetBkColor(hdc, RGB(255, 255, 255));
  // The layout's reference point is the lower left corner of the text, so the alignment must match
  // it.
  const UINT align = SetTextAlign(hdc, TA_BOTTOM | TA_LEFT);
  const int backMode = SetBkMode(hdc, TRANSPARENT);
  const int rop = SetROP2(hdc, R2_MASKPEN);
  SIZE windowExt, viewportExt;
  // The extents are read before the mapping mode changes, so that the caller's values can be
  // restored.
  GetWindowExtEx(hdc, &windowExt);
  GetViewportExtEx(hdc, &viewportExt);
  const int mapMode = SetMapMode(hdc, MM_TEXT);
  POINT windowOrg, viewportOrg;
  SetWindowOrgEx(hdc, 0, 0, &windowOrg);
  SetViewportOrgEx(hdc, 0, 0, &viewportOrg);

  LOGFONTW lf;
  ZeroMemory(&lf, sizeof(lf));
  // A negative height asks for the character height without internal leading: 36 points at 600 dpi
  // gives -300.
  lf.lfHeight = static_cast<SHORT>(-(block->size * R / kPointsPerInch));
  // A multiple of 90 degrees is asked a tenth of a degree off, as the printer's fonts want it.
  const LONG tenths = block->angle * 10 + (block->angle % 90 == 0 ? 1 : 0);
  lf.lfEscapement = tenths;
  lf.lfOrientation = tenths;
  lf.lfWeight = block->weight;
  lf.lfItalic = block->italic;
  lf.lfCharSet = block->charSet;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  if (block->face != NULL) {
    int n = 0;
    while (n < kFaceCch - 1 && block->face[n] != 0) {
      lf.lfFaceName[n] = block->face[n];
      ++n;
    }
  }
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = font != NULL ? SelectObject(hdc, font) : NULL;

  SIZE extent = {0, 0}, blank = {0, 0};
  // The extents must be measured with the new font selected, since the layout is built on them. If
  // no font could be created, the DC's current one is measured and drawn with.
  GetTextExtentPointW(hdc, block->text, length, &extent);
  GetTextExtentPointW(hdc, TEXT(" "), 1, &blank);
  POINT size = {0, 0}, offset = {0, 0};
  Escape(hdc, GETPHYSPAGESIZE, 0, NULL, &size);
  Escape(hdc, GETPRINTINGOFFSET, 0, NULL, &offset);
  StampPage page = {size.x, size.y, offset.x, offset.y};
  StampLayout layout;
  LayoutProtectStamp(block, extent.cx, extent.cy, blank.cx, R, modelX, modelY, &page, &layout);

  if (layout.visible && page.width > 0 && page.height > 0) {
    WORD rows[8];
    // Density is a percentage: 50 gives level 32, half the cells, and 100 gives 64, which
    // GetStampPattern treats as solid ink.
    GetStampPattern(block->density * 64 / 100, rows);
    HBITMAP screen = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = screen != NULL ? CreatePatternBrush(screen) : NULL;
    HGDIOBJ oldBrush = brush != NULL ? SelectObject(hdc, brush) : NULL;

    RECT clipBox;
    // Read before the clip is replaced. The box comes in logical units and regions take device
    // units; they agree here because of MM_TEXT and the zero origins set above.
    const int hadClip = GetClipBox(hdc, &clipBox);
    HRGN whole = CreateRectRgn(0, 0, page.width, page.height);
    if (whole != NULL) {
      SelectClipRgn(hdc, whole);
      // SelectClipRgn works with a copy, so the region can be deleted at once.
      DeleteObject(whole);
    }

    WCHAR* glyphs = static_cast<WCHAR*>(LocalAlloc(LPTR, kStampGlyphs * sizeof(WCHAR)));
    POINT* copies = static_cast<POINT*>(LocalAlloc(LPTR, kMaxStampCopies * sizeof(POINT)));
    // A failed allocation or brush skips the drawing only; the cleanup below still runs and tests
    // each handle.
    if (glyphs != NULL && copies != NULL && brush != NULL) {
      GCP_RESULTSW placement;
      ZeroMemory(&placement, sizeof(placement));
      placement.lStructSize = sizeof(placement);
      placement.lpGlyphs = glyphs;
      placement.nGlyphs = kStampGlyphs;
      // Without the glyphs of the text there is nothing to stamp: the glyph list would stay as
      // allocated, zeros that print as missing-glyph boxes.
      const DWORD placed = GetCharacterPlacementW(hdc, block->text, length, 0, &placement, 0);
      int count = 0;
      if (placed == 0 || placement.nGlyphs == 0) {
        count = 0;
      } else if (layout.tiled) {
        count = TiledStampPoints(&layout, page.width, page.height, copies, kMaxStampCopies);
      } else {
        copies[0].x = layout.drawX;
        copies[0].y = layout.drawY;
        count = 1;
      }
      for (int k = 0; k < count; ++k) {
        // Text drawn directly would take the solid text colour. Recording the glyph outlines as a
        // path and filling it applies the screen brush instead. FillPath uses up the path, so each
        // copy needs its own.
        BeginPath(hdc);
        ExtTextOutW(hdc, copies[k].x, copies[k].y, ETO_GLYPH_INDEX, NULL, glyphs, placement.nGlyphs, NULL);
        EndPath(hdc);
        FillPath(hdc);
      }
    }
    if (glyphs != NULL) LocalFree(glyphs);
    if (copies != NULL) LocalFree(copies);

    // The old brush goes back first, because a brush must not be deleted while it is selected in
    // the DC.
    if (oldBrush != NULL) SelectObject(hdc, oldBrush);
    if (brush != NULL) DeleteObject(brush);
    if (screen != NULL) DeleteObject(screen);
    // The clip goes back as the rectangle it was bounded by.
    if (hadClip != ERROR) {
      HRGN back = CreateRectRgn(clipBox.left, clipBox.top, clipBox.right, clipBox.bottom);
      if (back != NULL) {
        SelectClipRgn(hdc, back);
        DeleteObject(back);
      }
    }
  }

  if (oldFont != NULL) SelectObject(hdc, oldFont);
  if (font != NULL) DeleteObject(font);
  SetTextColor(hdc, textColor);
  SetBkColor(hdc, backColor);
  SetBkMode(hdc, backMode);
  // The mapping mode must be restored before the extents, since setting extents has no effect in
  // MM_TEXT.
  SetMapMode(hdc, mapMode);
  SetTextAlign(hdc, align);
  SetWindowExtEx(hdc, windowExt.cx, windowExt.cy, NULL);
  SetViewportExtEx(hdc, viewportExt.cx, viewportExt.cy, NULL);
  SetWindowOrgEx(hdc, windowOrg.x, windowOrg.y, NULL);
  SetViewportOrgEx(hdc, viewportOrg.x, viewportOrg.y, NULL);
  SetROP2(hdc, rop);
}
