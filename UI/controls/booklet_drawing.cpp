// The booklet in the layout preview. The opened booklet is drawn in the coordinates of its fold:
// "along" runs with the spine, "across" over it; a vertical spine maps along to y and across to
// x, a horizontal spine along to x and across to y, so that the four booklet cases share one
// drawing. The halves fall away from the spine by the fold angle: their outer edges move back
// along the spine (up beside a vertical spine, left beside a horizontal one) by the slant.
// Integer arithmetic throughout; every product with a sine is divided by 10000 at once.
#include "controls/booklet_drawing.h"

#include "controls/preview_marks.h"

namespace {

// Sine of the whole degrees 0..90, times 10000, rounded; the cosine of k is entry 90 - k.
const SHORT kSine[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
    2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
    5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
    8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
    9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000,
};

// The four booklet cases: portrait or landscape pages, opened on the one axis or the other.
enum BookletCase {
  BOOKLET_PORTRAIT = 1,         // vertical spine, one page on each half
  BOOKLET_PORTRAIT_OTHER = 2,   // horizontal spine, two pages on each half
  BOOKLET_LANDSCAPE = 3,        // horizontal spine, one page on each half
  BOOKLET_LANDSCAPE_OTHER = 4,  // vertical spine, two pages on each half
};

// The page pictures of each case, in drawing order (near half first; with two pages on a half,
// the page before its middle fold first), colour ids; by `bookletBit1`.
struct BookletPictures {
  int bookletCase;
  SHORT bit1;
  int count;
  UINT ids[4];
};
const BookletPictures kBookletPictures[] = {
    {BOOKLET_PORTRAIT, 0, 2, {IDB_BOOKLET_FIRST_LEFT_COLOR, IDB_BOOKLET_OTHER_RIGHT_COLOR, 0, 0}},
    {BOOKLET_PORTRAIT, 1, 2, {IDB_BOOKLET_OTHER_LEFT_COLOR, IDB_BOOKLET_FIRST_RIGHT_COLOR, 0, 0}},
    {BOOKLET_PORTRAIT_OTHER, 0, 4,
     {IDB_BOOKLET_FIRST_UPPER2_COLOR, IDB_BOOKLET_OTHER_UPPER2_COLOR, IDB_BOOKLET_OTHER_LOWER2_COLOR,
      IDB_BOOKLET_OTHER_LOWER2_COLOR}},
    {BOOKLET_PORTRAIT_OTHER, 1, 4,
     {IDB_BOOKLET_OTHER_UPPER2_COLOR, IDB_BOOKLET_FIRST_UPPER2_COLOR, IDB_BOOKLET_OTHER_LOWER2_COLOR,
      IDB_BOOKLET_OTHER_LOWER2_COLOR}},
    {BOOKLET_LANDSCAPE, 0, 2, {IDB_BOOKLET_FIRST_UPPER_COLOR, IDB_BOOKLET_OTHER_LOWER_COLOR, 0, 0}},
    {BOOKLET_LANDSCAPE, 1, 2, {IDB_BOOKLET_FIRST_UPPER_COLOR, IDB_BOOKLET_OTHER_LOWER_COLOR, 0, 0}},
    {BOOKLET_LANDSCAPE_OTHER, 0, 4,
     {IDB_BOOKLET_FIRST_LEFT2_COLOR, IDB_BOOKLET_OTHER_LEFT2_COLOR, IDB_BOOKLET_OTHER_RIGHT2_COLOR,
      IDB_BOOKLET_OTHER_RIGHT2_COLOR}},
    {BOOKLET_LANDSCAPE_OTHER, 1, 4,
     {IDB_BOOKLET_OTHER_LEFT2_COLOR, IDB_BOOKLET_OTHER_LEFT2_COLOR, IDB_BOOKLET_FIRST_RIGHT2_COLOR,
      IDB_BOOKLET_OTHER_RIGHT2_COLOR}},
};
const int kBookletPictureRows = sizeof(kBookletPictures) / sizeof(kBookletPictures[0]);

// The pixels kept free around the spread inside the control.
const int kSpreadInset = 24;
// Sheets up to A3's long side (0.1 mm) are drawn in proportion to A3.
const int kReferenceLength = 4200;
// The stack: a sheet choice of -1 shows this many sheets one pixel apart; other choices that many
// sheets six pixels apart.
const LONG kStackOfAll = -1;
const int kStackOfAllSheets = 8;
const int kStackOfAllOffset = 1;
const int kStackOffset = 6;
// No sender asks for more than a few sheets; a deeper stack would only leave the control.
const int kMaxStackSheets = 64;
// The 5-mm inset of the page pictures, in 0.1 mm.
const int kPictureInset = 50;

int Min(int a, int b) { return a < b ? a : b; }

int Sin(int degrees) { return kSine[degrees]; }
int Cos(int degrees) { return kSine[90 - degrees]; }
// A length times the sine or cosine of the fold angle, in pixels.
int TimesSin(int length, int degrees) { return (int)((LONGLONG)length * Sin(degrees) / 10000); }
int TimesCos(int length, int degrees) { return (int)((LONGLONG)length * Cos(degrees) / 10000); }

POINT Pt(int x, int y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

// The opened booklet in the coordinates of its fold.
struct Spread {
  BOOL vertical;           // the spine runs down the control
  int along, across;       // the spread's size along and across the spine
  int clientAlong, clientAcross;
  int inset;               // k: the 5-mm inset of the pictures
  int binding;             // mp: the binding margin
  int angle;               // the fold angle in degrees
  int slant;               // s: how far the outer edges move back along the spine
  int sheets, offset;      // the stack
  int extent;              // offset * (sheets - 1)
  int along0, across0;     // the front sheet's origin
};

// A point given along and across the spine, on the control.
POINT Map(const Spread& sp, int along, int across) { return sp.vertical ? Pt(across, along) : Pt(along, across); }

// The spread's size, the picture inset, the binding margin and the fold angle.
// FALSE while a size it needs is not set or the control has no room for a spread.
BOOL MeasureSpread(const LayoutPreviewState* s, int bookletCase, int clientWidth, int clientHeight, Spread* out) {
  const BOOL vertical = bookletCase == BOOKLET_PORTRAIT || bookletCase == BOOKLET_LANDSCAPE_OTHER;
  int a = s->outLength, b = s->outWidth;
  if (bookletCase == BOOKLET_PORTRAIT_OTHER || bookletCase == BOOKLET_LANDSCAPE_OTHER) {
    const int t = a;
    a = b, b = t;
  }
  if (a <= 0 || b <= 0 || clientWidth - kSpreadInset <= 0 || clientHeight - kSpreadInset <= 0) return FALSE;
  const LONGLONG W = clientWidth, H = clientHeight;
  int e, d, k, mp, reference;
  if (!vertical) {
    // The sheet opens up and down; the halves' slant widens it, hence the room of 141/171.
    const int f = Min(b * 18 / 10, a);
    if (f <= 0) return FALSE;
    if ((LONGLONG)(f * 171 / 141) * H < (LONGLONG)b * W) {
      d = (int)H - kSpreadInset;
      e = f * d / b;
      k = kPictureInset * d / b;
      mp = s->bindingMargin * d / b;
    } else {
      e = ((int)W - kSpreadInset) * 141 / 171;
      d = (int)((LONGLONG)b * e / f);
      k = kPictureInset * e / f;
      mp = s->bindingMargin * e / f;
    }
    reference = b;
  } else {
    const int f = Min(a * 18 / 10, b);
    if (f <= 0) return FALSE;
    if (H * a < W * (f * 171 / 141)) {
      d = ((int)H - kSpreadInset) * 141 / 171;
      e = (int)((LONGLONG)a * d / f);
      k = kPictureInset * d / f;
      mp = s->bindingMargin * d / f;
    } else {
      e = (int)W - kSpreadInset;
      d = f * e / a;
      k = kPictureInset * e / a;
      mp = s->bindingMargin * e / a;
    }
    reference = a;
  }
  // Sheets up to 420 mm appear in proportion to A3.
  if (reference <= kReferenceLength) {
    e = e * reference / kReferenceLength;
    d = d * reference / kReferenceLength;
    k = k * reference / kReferenceLength;
    mp = mp * reference / kReferenceLength;
  }
  if (e <= 0 || d <= 0) return FALSE;

  out->vertical = vertical;
  out->along = vertical ? d : e;
  out->across = vertical ? e : d;
  out->clientAlong = vertical ? clientHeight : clientWidth;
  out->clientAcross = vertical ? clientWidth : clientHeight;
  out->inset = k;
  out->binding = mp;

  // The fold angle: the smallest whole degree whose sine reaches along * 720000 / (across * 141).
  const DWORD n = (DWORD)((LONGLONG)out->along * 720000 / ((LONGLONG)out->across * 141));
  int angle = 90;
  for (int i = 0; i < 90; ++i) {
    if ((DWORD)Sin(i) >= n) {
      angle = i;
      break;
    }
  }
  out->angle = angle;
  out->slant = TimesSin(out->across / 2, angle);
  return TRUE;
}

// The stack and the front sheet's origin, centred with the slant. FALSE without sheets.
BOOL PlaceStack(const LayoutPreviewState* s, Spread* sp) {
  if (s->bookletChoice == kStackOfAll) {
    sp->sheets = kStackOfAllSheets;
    sp->offset = kStackOfAllOffset;
  } else {
    if (s->bookletChoice <= 0) return FALSE;
    sp->sheets = s->bookletChoice > kMaxStackSheets ? kMaxStackSheets : (int)s->bookletChoice;
    sp->offset = kStackOffset;
  }
  sp->extent = sp->offset * (sp->sheets - 1);
  sp->along0 = (sp->clientAlong - (1 - sp->slant) - sp->extent - sp->along) / 2;
  sp->across0 = (sp->clientAcross - sp->extent - sp->across) / 2;
  return TRUE;
}

// The outline of one folded sheet moved by `shift` pixels right and down: from the near half's
// outer edge along it, to the spine's end, along the far half's outer edge back, to the spine's
// start. The outer edges lie back along the spine by the slant.
void SheetOutline(const Spread& sp, int shift, POINT points[7]) {
  const int h = sp.across / 2, hc = TimesCos(h, sp.angle), hs = TimesSin(h, sp.angle);
  const int a0 = sp.along0, a1 = sp.along0 + sp.along - 1, spine = sp.across0 + h;
  points[0] = Map(sp, a0 - hs, spine - hc);
  points[1] = Map(sp, a1 - hs, spine - hc);
  points[2] = Map(sp, a1, spine);
  points[3] = Map(sp, a1 - hs, spine + hc - 1);
  points[4] = Map(sp, a0 - hs, spine + hc - 1);
  points[5] = Map(sp, a0, spine);
  points[6] = points[0];
  for (int i = 0; i < 7; ++i) points[i].x += shift, points[i].y += shift;
}

// The sheets from the back to the front; the backmost one casts a shadow one pixel
// outside its far edges.
void DrawSheets(HDC dc, const LayoutPreviewState* s, const Spread& sp, const LayoutPreviewPens* pens) {
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (int index = sp.sheets - 1; index >= 0; --index) {
    POINT outline[7];
    SheetOutline(sp, sp.offset * index, outline);
    // The whole stack shows its back sheets in the shadow colour.
    SelectObject(dc, s->bookletChoice == kStackOfAll && index != 0 ? pens->shadow : pens->black);
    Polygon(dc, outline, 7);
    if (index == sp.sheets - 1) {
      // The edges at the spine's far end, one pixel further along, and the far half's outer
      // edge, one pixel further across.
      POINT end[3], side[2];
      for (int i = 0; i < 3; ++i) end[i] = outline[1 + i];
      side[0] = outline[4], side[1] = outline[3];
      for (int i = 0; i < 3; ++i) {
        if (sp.vertical) end[i].y += 1;
        else end[i].x += 1;
      }
      for (int i = 0; i < 2; ++i) {
        if (sp.vertical) side[i].x += 1;
        else side[i].y += 1;
      }
      SelectObject(dc, pens->shadow);
      Polyline(dc, end, 3);
      Polyline(dc, side, 2);
    }
  }
}

// The rectangle of a picture given by its ranges along and across the spine (end excluded).
RECT PictureRect(const Spread& sp, int along0, int along1, int across0, int across1) {
  const POINT a = Map(sp, along0, across0), b = Map(sp, along1, across1);
  RECT r;
  r.left = a.x, r.top = a.y, r.right = b.x, r.bottom = b.y;
  return r;
}

// The page pictures over the front sheet, darkening it (their white leaves it alone).
void DrawPictures(HDC dc, const LayoutPreviewState* s, int bookletCase, const Spread& sp) {
  const BookletPictures* row = NULL;
  const SHORT bit1 = s->bookletBit1 != 0 ? 1 : 0;
  for (int i = 0; i < kBookletPictureRows; ++i)
    if (kBookletPictures[i].bookletCase == bookletCase && kBookletPictures[i].bit1 == bit1) row = &kBookletPictures[i];
  if (row == NULL || s->bitmapModule == NULL) return;

  // The picture box: the spread less the inset at its outer edges and the inset and binding
  // margin at the spine's ends, centred like the spread without the stack.
  const int k = sp.inset, mp = s->bindingEdge != LP_BINDING_NONE ? sp.binding : 0;
  const int boxAcross = sp.across - 2 * k, boxAlong = sp.along - 2 * (mp + k);
  const int boxAcross0 = (sp.clientAcross - boxAcross - sp.extent) / 2;
  const int boxAlong0 = (sp.clientAlong - (1 - sp.slant) - boxAlong - sp.extent) / 2;
  const int q = boxAcross / 2, qc = TimesCos(q, sp.angle), qs = TimesSin(q, sp.angle);
  const int spine = sp.across0 + sp.across / 2;
  const int gap = TimesCos(k + mp, sp.angle);
  // Across: the near half's picture from its outer edge to the spine, the far half's from the
  // spine to its outer edge.
  const int nearFrom = boxAcross0 + q - qc + 1, nearTo = spine - gap;
  const int farFrom = spine + gap + 1, farTo = boxAcross0 + q + qc - 3;
  // Along: from the outer edge's start to the spine's end.
  const int alongFrom = boxAlong0 - qs + 1, alongTo = alongFrom + boxAlong + qs - 4;

  RECT places[4];
  if (row->count == 2) {
    places[0] = PictureRect(sp, alongFrom, alongTo, nearFrom, nearTo);
    places[1] = PictureRect(sp, alongFrom, alongTo, farFrom, farTo);
  } else {
    // Two pages on each half, either side of the middle fold, which lies back by the slant at
    // the outer edges as the spine's ends do: each picture keeps the inset from it.
    const int middle = sp.along0 + sp.along / 2, keep = k > 0 ? k : 1;
    const int firstTo = middle - keep, secondFrom = middle - qs + keep;
    places[0] = PictureRect(sp, alongFrom, firstTo, nearFrom, nearTo);
    places[1] = PictureRect(sp, secondFrom, alongTo, nearFrom, nearTo);
    places[2] = PictureRect(sp, alongFrom, firstTo, farFrom, farTo);
    places[3] = PictureRect(sp, secondFrom, alongTo, farFrom, farTo);
  }

  HDC pictureDc = CreateCompatibleDC(dc);
  if (pictureDc == NULL) return;
  const int previousStretch = SetStretchBltMode(dc, COLORONCOLOR);
  for (int i = 0; i < row->count; ++i) {
    const RECT& r = places[i];
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) continue;
    const UINT id = row->ids[i] + (s->colour != 0 ? 0 : IDB_BOOKLET_MONO_OFFSET);
    HBITMAP picture = LoadBitmapW(s->bitmapModule, MAKEINTRESOURCEW(id));
    if (picture == NULL) continue;
    BITMAP info;
    if (GetObjectW(picture, sizeof(info), &info) != 0) {
      HGDIOBJ previous = SelectObject(pictureDc, picture);
      StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pictureDc, 0, 0, info.bmWidth, info.bmHeight,
                 SRCAND);
      SelectObject(pictureDc, previous);
    }
    DeleteObject(picture);
  }
  SetStretchBltMode(dc, previousStretch);
  DeleteDC(pictureDc);
}

// The middle fold that divides each half into its two pages.
void DrawMiddleFold(HDC dc, const Spread& sp, const LayoutPreviewPens* pens) {
  const int h = sp.across / 2, hc = TimesCos(h, sp.angle), hs = TimesSin(h, sp.angle);
  const int middle = sp.along0 + sp.along / 2, spine = sp.across0 + h;
  POINT line[3] = {Map(sp, middle - hs, spine - hc + 1), Map(sp, middle, spine), Map(sp, middle - hs, spine + hc - 1)};
  SelectObject(dc, pens->face);
  Polyline(dc, line, 3);
}

// The binding band along the spine, falling away with the halves.
void DrawBindingBand(HDC dc, const Spread& sp, const LayoutPreviewPens* pens) {
  const int reach = sp.inset + sp.binding;
  const int w = TimesCos(reach, sp.angle), sb = TimesSin(reach, sp.angle);
  const int spine = sp.across0 + sp.across / 2, a0 = sp.along0 + 1, a1 = sp.along0 + sp.along - 2;
  POINT band[7] = {Map(sp, a0 - sb, spine - w), Map(sp, a0, spine),      Map(sp, a0 - sb, spine + w),
                   Map(sp, a1 - sb, spine + w), Map(sp, a1, spine),      Map(sp, a1 - sb, spine - w),
                   Map(sp, a0 - sb, spine - w)};
  SelectObject(dc, pens->face);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Polygon(dc, band, 7);
}

// The spine, and with saddle stitching two stitches on it.
void DrawSpine(HDC dc, const LayoutPreviewState* s, const Spread& sp, const LayoutPreviewPens* pens) {
  const int spine = sp.across0 + sp.across / 2;
  const int end = sp.along0 + (sp.vertical ? sp.along - 1 : sp.along);
  SelectObject(dc, pens->black);
  POINT from = Map(sp, sp.along0, spine), to = Map(sp, end, spine);
  MoveToEx(dc, from.x, from.y, NULL);
  LineTo(dc, to.x, to.y);
  if (s->stapleCode != LP_STAPLE_SADDLE) return;
  // From a quarter to a third and from two thirds to three quarters of the spine; beside a
  // horizontal spine one line above it, beside a vertical one two lines to its right.
  const int len = sp.along;
  const int stitches[2][2] = {{len / 4, len / 3}, {len * 2 / 3, len * 3 / 4}};
  for (int i = 0; i < 2; ++i) {
    for (int side = 1; side <= (sp.vertical ? 2 : 1); ++side) {
      const int across = sp.vertical ? spine + side : spine - 1;
      from = Map(sp, sp.along0 + stitches[i][0], across);
      to = Map(sp, sp.along0 + stitches[i][1], across);
      MoveToEx(dc, from.x, from.y, NULL);
      LineTo(dc, to.x, to.y);
    }
  }
}

// The reading arrow through the pages' middles, a dot at its start and a head at its
// end, masked into the picture beneath.
void DrawReadingArrow(HDC dc, const LayoutPreviewState* s, int bookletCase, const Spread& sp) {
  const int h = sp.across / 2, hc = TimesCos(h, sp.angle), hs = TimesSin(h, sp.angle);
  const int spine = sp.across0 + h, middle = sp.along0 + sp.along / 2;
  const int nearHalf = spine - hc / 2, farHalf = spine + hc / 2;
  const BOOL fromRight = s->bookletBit1 != 0;
  POINT path[4];
  ArrowDirection direction;
  if (bookletCase == BOOKLET_PORTRAIT || bookletCase == BOOKLET_LANDSCAPE) {
    // One page on each half: straight over the spine, from the near half to the far one (right
    // to left for a portrait booklet read from the right).
    const int along = middle - hs / 2;
    int from = nearHalf, to = farHalf;
    if (bookletCase == BOOKLET_PORTRAIT && fromRight) from = farHalf, to = nearHalf;
    for (int i = 0; i < 4; ++i) path[i] = Map(sp, along, from + (to - from) * i / 3);
    direction = bookletCase == BOOKLET_LANDSCAPE ? ARROW_DOWN : fromRight ? ARROW_LEFT : ARROW_RIGHT;
  } else {
    // Two pages on each half: through the quarter points, the near half first.
    int first = sp.along0 + sp.along / 4 - hs / 2, last = sp.along0 + sp.along * 3 / 4 - hs / 2;
    int nearAcross = nearHalf, farAcross = farHalf;
    if (bookletCase == BOOKLET_PORTRAIT_OTHER) {
      direction = fromRight ? ARROW_LEFT : ARROW_RIGHT;
      if (fromRight) {
        const int t = first;
        first = last, last = t;
      }
    } else {
      direction = ARROW_DOWN;
      if (fromRight) nearAcross = farHalf, farAcross = nearHalf;
    }
    path[0] = Map(sp, first, nearAcross);
    path[1] = Map(sp, last, nearAcross);
    path[2] = Map(sp, first, farAcross);
    path[3] = Map(sp, last, farAcross);
  }

  DrawOrderArrow(dc, path, 4, direction);
}

}  // namespace

void DrawBooklet(HWND hWnd, HDC dc, const LayoutPreviewState* s, const LayoutPreviewPens* pens) {
  RECT client;
  GetClientRect(hWnd, &client);
  const int bookletCase = (s->bookletBit5 != 0 ? 1 : 0) + (s->orientation == LP_ORIENT_LANDSCAPE ? 3 : 1);
  Spread sp;
  if (!MeasureSpread(s, bookletCase, client.right - client.left, client.bottom - client.top, &sp)) return;
  // A sheet choice of no sheets leaves nothing to draw on.
  if (!PlaceStack(s, &sp)) return;

  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ previousPen = SelectObject(dc, pens->black);
  DrawSheets(dc, s, sp, pens);
  DrawPictures(dc, s, bookletCase, sp);
  if (s->bookletBit5 != 0) DrawMiddleFold(dc, sp, pens);
  if (s->bindingEdge != LP_BINDING_NONE) DrawBindingBand(dc, sp, pens);
  DrawSpine(dc, s, sp, pens);
  if (s->noArrow == 0) DrawReadingArrow(dc, s, bookletCase, sp);
  SelectObject(dc, previousBrush);
  SelectObject(dc, previousPen);
}
