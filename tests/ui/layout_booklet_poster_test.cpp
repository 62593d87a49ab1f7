// The layout preview's booklet and poster drawings in dialogs built from templates, fed as the
// pages feed the control and painted. Booklet: the four cases (portrait and landscape, opened on
// either axis) with the first page's picture in its place and inside the front sheet, the spine,
// the binding band for every binding edge, duplex leaving the drawing alone, the stacks of sheets,
// saddle stitches and the reading arrow. Poster: every tile grid the pages send, the joints, the
// overlap bands and joint marks, the red outline of the document picture, the printing-order
// arrow and the relative size of A3 and A4 tiles. Odd values and tiny controls draw nothing or
// stay inside the frame without a trap. Set KELV_CONTROL_PICTURES to a folder to keep the
// pictures.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_registration.h"
#include "controls/layout_preview.h"
#include "controls_fixture.h"

namespace {

using controls_fixture::LayoutPreviewDialogTest;
using controls_fixture::Pair;
using controls_fixture::Picture;

constexpr int kSide = controls_fixture::kPreviewSide;  // client size of every preview, in pixels
constexpr int kGap = controls_fixture::kPreviewGap;

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kGrey = RGB(192, 192, 192);
const COLORREF kRed = RGB(255, 0, 0);
COLORREF Face() { return GetSysColor(COLOR_BTNFACE); }
COLORREF Shadow() { return GetSysColor(COLOR_BTNSHADOW); }
// The title bar of the first page's picture.
bool FirstPageBlue(COLORREF c) { return c == RGB(40, 90, 190); }
// The reading and printing arrows over white paper.
bool ArrowColour(COLORREF c) { return c == RGB(0x40, 0x80, 0x80); }

// What a page sends the control for a booklet or a poster (the layout feeder's messages).
struct Layout {
  SHORT mode = LP_MODE_BOOKLET;
  SHORT orientation = LP_ORIENT_PORTRAIT;
  SHORT docWidth = 2100, docLength = 2970;  // 0.1 mm, orientation applied
  SHORT outWidth = 2100, outLength = 2970;
  SHORT maxWidth = 2970, maxLength = 4200;
  SHORT duplex = LP_DUPLEX_NONE, binding = LP_BINDING_NONE, margin = 0;
  SHORT staple = LP_STAPLE_NONE;
  SHORT bit1 = 0, bit5 = 0;
  LONG choice = 1;  // booklet sheets
  LONG noArrow = 0;
  SHORT poster = 4, columns = 2, rows = 2;
  LONG marks = 0, overlap = 0;
  SHORT overlapWidth = 0, fitRotation = 1;
  WORD colour = 1;
};

void Feed(HWND control, HMODULE pictures, const Layout& l) {
  SendMessageW(control, LPM_SETLAYOUTMODE, static_cast<WORD>(l.mode), l.noArrow);
  SendMessageW(control, LPM_SETMAXPAPERSIZE, 0, Pair(l.maxWidth, l.maxLength));
  SendMessageW(control, LPM_SETORIENTATION, 0, l.orientation);
  SendMessageW(control, LPM_SETPAPERSIZE, 0, Pair(l.docWidth, l.docLength));
  SendMessageW(control, LPM_SETBORDER, 0, 1);
  SendMessageW(control, LPM_SETNUP, 0, Pair(1, 0));
  SendMessageW(control, LPM_SETOUTPUTSIZE, 0, Pair(l.outWidth, l.outLength));
  SendMessageW(control, LPM_SETDUPLEX, static_cast<WORD>(l.duplex), 0);
  SendMessageW(control, LPM_SETBINDING, static_cast<WORD>(l.binding), static_cast<WORD>(l.margin));
  SendMessageW(control, LPM_SETFINISHING, 0, static_cast<WORD>(l.staple));
  SendMessageW(control, LPM_SETBOOKLETBIT1, static_cast<WORD>(l.bit1), 0);
  SendMessageW(control, LPM_SETBOOKLETBIT5, static_cast<WORD>(l.bit5), 0);
  SendMessageW(control, LPM_SETPOSTER, static_cast<WORD>(l.poster), Pair(l.columns, l.rows));
  SendMessageW(control, LPM_SETOVERLAPMARKS, l.marks, 0);
  SendMessageW(control, LPM_SETOVERLAP, l.overlap, 0);
  SendMessageW(control, LPM_SETOVERLAPWIDTH, static_cast<WORD>(l.overlapWidth), 0);
  SendMessageW(control, LPM_SETFITROTATION, static_cast<WORD>(l.fitRotation), 0);
  SendMessageW(control, LPM_SETBITMAPMODULE, reinterpret_cast<WPARAM>(pictures), 0);
  SendMessageW(control, LPM_SETCOLOR, l.colour, 0);
  SendMessageW(control, LPM_SETBOOKLETCHOICE, 0, l.choice);
  SendMessageW(control, LPM_REDRAW, 1, 0);
}

Layout Landscape(Layout l) {
  l.orientation = LP_ORIENT_LANDSCAPE;
  std::swap(l.docWidth, l.docLength);
  std::swap(l.outWidth, l.outLength);
  std::swap(l.maxWidth, l.maxLength);
  return l;
}

int Sine(int degrees) {
  static const int table[91] = {
      0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
      2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
      5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
      7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
      8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
      9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};
  return table[degrees];
}

// Where a booklet lies on a kSide control, measured as a person would from its sizes: the spread
// along and across its spine, the fold angle and the front sheet's spine.
struct Booklet {
  bool vertical = true;  // the spine runs down the control
  int along = 0, across = 0, k = 0, mp = 0, angle = 0;
  int a0 = 0, c0 = 0;    // the front sheet's spine start (along) and left or top edge (across)
  int sheets = 1, offset = 6;
  int hc = 0, hs = 0;    // the half's width across the spine and its slant
  POINT At(int along_, int across_) const { return vertical ? POINT{across_, along_} : POINT{along_, across_}; }
  int spine() const { return c0 + across / 2; }
  // The outline of sheet `index` of the stack (0 the front).
  std::vector<POINT> Outline(int index) const {
    const int a1 = a0 + along - 1, s = spine(), sh = offset * index;
    std::vector<POINT> p = {At(a0 - hs, s - hc), At(a1 - hs, s - hc),     At(a1, s),
                            At(a1 - hs, s + hc - 1), At(a0 - hs, s + hc - 1), At(a0, s)};
    for (POINT& q : p) q.x += sh, q.y += sh;
    return p;
  }
};

Booklet ExpectBooklet(const Layout& l) {
  const int c = (l.bit5 ? 1 : 0) + (l.orientation == LP_ORIENT_LANDSCAPE ? 3 : 1);
  int A = l.outLength, B = l.outWidth;
  if (c == 2 || c == 4) std::swap(A, B);
  const int W = kSide, H = kSide;
  int e, d, k, mp, ref;
  if (c == 2 || c == 3) {
    const int F = std::min(B * 18 / 10, A);
    if (F * 171 / 141 * H < B * W) d = H - 24, e = F * d / B, k = 50 * d / B, mp = l.margin * d / B;
    else e = (W - 24) * 141 / 171, d = B * e / F, k = 50 * e / F, mp = l.margin * e / F;
    ref = B;
  } else {
    const int F = std::min(A * 18 / 10, B);
    if (H * A < W * (F * 171 / 141)) d = (H - 24) * 141 / 171, e = A * d / F, k = 50 * d / F, mp = l.margin * d / F;
    else e = W - 24, d = F * e / A, k = 50 * e / A, mp = l.margin * e / A;
    ref = A;
  }
  if (ref <= 4200) e = e * ref / 4200, d = d * ref / 4200, k = k * ref / 4200, mp = mp * ref / 4200;
  Booklet b;
  b.vertical = c == 1 || c == 4;
  b.along = b.vertical ? d : e;
  b.across = b.vertical ? e : d;
  b.k = k, b.mp = mp;
  const unsigned n = static_cast<unsigned>(static_cast<long long>(b.along) * 720000 / (b.across * 141LL));
  b.angle = 90;
  for (int i = 0; i < 90; ++i)
    if (static_cast<unsigned>(Sine(i)) >= n) {
      b.angle = i;
      break;
    }
  if (l.choice == -1) b.sheets = 8, b.offset = 1;
  else b.sheets = static_cast<int>(l.choice), b.offset = 6;
  const int extent = b.offset * (b.sheets - 1);
  const int slant = (b.across / 2) * Sine(b.angle) / 10000;
  b.a0 = (kSide - (1 - slant) - extent - b.along) / 2;
  b.c0 = (kSide - extent - b.across) / 2;
  b.hc = (b.across / 2) * Sine(90 - b.angle) / 10000;
  b.hs = slant;
  return b;
}

using LayoutBookletPoster = LayoutPreviewDialogTest;

// Whether a pixel lies inside a polygon or next to it (the pen may draw one pixel beside the
// region's edge).
bool NearPolygon(HRGN region, int x, int y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (PtInRegion(region, x + dx, y + dy)) return true;
  return false;
}

// The four booklet cases, read from the left and from the right: the front sheet's spine in
// black, the first page's picture on the half (and beside the middle fold) that the case gives
// it, every picture inside the front sheet, and the reading arrow.
TEST_F(LayoutBookletPoster, BookletCasesPutTheFirstPageInItsPlace) {
  struct BookletCase {
    const char* name;
    bool landscape;
    SHORT bit5, bit1;
    int side;   // -1: the first page lies before the spine (left or upper half), +1 after it
    int half;   // with two pages on a half: -1 before the middle fold, +1 after it; 0 one page
  };
  const BookletCase cases[] = {
      {"portrait", false, 0, 0, -1, 0},          {"portrait from the right", false, 0, 1, +1, 0},
      {"portrait other axis", false, 1, 0, -1, -1}, {"portrait other axis from the right", false, 1, 1, -1, +1},
      {"landscape", true, 0, 0, -1, 0},          {"landscape from the right", true, 0, 1, -1, 0},
      {"landscape other axis", true, 1, 0, -1, -1}, {"landscape other axis from the right", true, 1, 1, +1, -1},
  };
  const int n = sizeof(cases) / sizeof(cases[0]);
  Open(n);
  std::vector<Layout> layouts;
  for (const BookletCase& c : cases) {
    Layout l;
    l.bit5 = c.bit5, l.bit1 = c.bit1;
    layouts.push_back(c.landscape ? Landscape(l) : l);
    Feed(Control(static_cast<int>(layouts.size()) - 1), dialogs_, layouts.back());
  }
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name);
    const Booklet b = ExpectBooklet(layouts[i]);
    Picture p(Control(i));
    // The spine, from one end to the other, in black where no arrow crosses it.
    const POINT spineEighth = b.At(b.a0 + b.along / 8, b.spine());
    EXPECT_EQ(p.At(spineEighth.x, spineEighth.y), kBlack);
    // The first page: its blue title bar on the half the case gives it.
    long sumAlong = 0, sumAcross = 0, blue = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (FirstPageBlue(p.At(x, y))) {
          ++blue;
          sumAlong += b.vertical ? y : x;
          sumAcross += b.vertical ? x : y;
        }
    ASSERT_GT(blue, 0);
    const int across = static_cast<int>(sumAcross / blue), along = static_cast<int>(sumAlong / blue);
    if (cases[i].side < 0) EXPECT_LT(across, b.spine());
    else EXPECT_GT(across, b.spine());
    const int middle = b.a0 + b.along / 2 - b.hs / 2;
    if (cases[i].half < 0) {
      EXPECT_LT(along, middle);
    } else if (cases[i].half > 0) {
      EXPECT_GT(along, middle);
    }
    // Nothing but the button face around the sheet (and its shadow beside it).
    const std::vector<POINT> outline = b.Outline(0);
    HRGN sheet = CreatePolygonRgn(outline.data(), static_cast<int>(outline.size()), ALTERNATE);
    int outside = 0;
    for (int y = 1; y < kSide - 1; ++y)
      for (int x = 1; x < kSide - 1; ++x)
        if (!NearPolygon(sheet, x, y) && p.At(x, y) != Face()) {
          ++outside;
        }
    DeleteObject(sheet);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(p.Count(0, 0, kSide, kSide, ArrowColour), 0);
  }
  Picture(Control(0)).Keep("booklet_cases");
}

// The reading arrow's end: right for a portrait booklet, left when it is read from the right,
// down for a landscape one; without the arrow everything else is drawn.
TEST_F(LayoutBookletPoster, BookletArrowPointsTheReadingWay) {
  Open(4);
  Layout portrait, fromRight, landscape = Landscape(Layout{}), none;
  fromRight.bit1 = 1;
  none.noArrow = 1;
  const Layout layouts[] = {portrait, fromRight, landscape, none};
  for (int i = 0; i < 4; ++i) Feed(Control(i), dialogs_, layouts[i]);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Picture p(Control(i));
    int left = kSide, right = 0, top = kSide, bottom = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (ArrowColour(p.At(x, y))) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    const Booklet b = ExpectBooklet(layouts[i]);
    // Straight over the spine, from the middle of one half to the middle of the other.
    if (i < 2) {
      EXPECT_LE(bottom - top, 10);
      EXPECT_LT(left, b.spine() - b.hc / 2 + 1);
      EXPECT_GT(right, b.spine() + b.hc / 2 - 1);
    } else {
      EXPECT_LE(right - left, 10);
      EXPECT_LT(top, b.spine() - b.hc / 2 + 1);
      EXPECT_GT(bottom, b.spine() + b.hc / 2 - 1);
    }
    // The head at the end, pointing on: three pixels back from the end point the triangle is
    // wide, three pixels on it is narrow; the round dot at the start is wide on both sides.
    const int mid = b.a0 + b.along / 2 - b.hs / 2;
    const int startAcross = i == 1 ? b.spine() + b.hc / 2 : b.spine() - b.hc / 2;
    const int endAcross = i == 1 ? b.spine() - b.hc / 2 : b.spine() + b.hc / 2;
    const POINT start = b.At(mid, startAcross), end = b.At(mid, endAcross);
    const int dx = i == 0 ? 1 : i == 1 ? -1 : 0, dy = i == 2 ? 1 : 0;
    // The arrow is masked into the pictures beneath: no channel above the arrow's own.
    auto masked = [](COLORREF c) { return GetRValue(c) <= 0x40 && GetGValue(c) <= 0x80 && GetBValue(c) <= 0x80; };
    auto arrowAt = [&](POINT c, int on, int side) { return masked(p.At(c.x + dx * on + dy * side, c.y + dy * on + dx * side)); };
    EXPECT_TRUE(arrowAt(end, -3, 2));
    EXPECT_FALSE(arrowAt(end, 3, 2));
    EXPECT_TRUE(arrowAt(start, -2, 2));
    EXPECT_TRUE(arrowAt(start, 2, 2));
  }
  Picture none_(Control(3));
  EXPECT_EQ(none_.Count(0, 0, kSide, kSide, ArrowColour), 0);
  EXPECT_GT(none_.Count(0, 0, kSide, kSide, FirstPageBlue), 0);
  Picture(Control(0)).Keep("booklet_arrows");
}

// Every binding edge draws the same light band along the spine (a booklet is bound at its fold);
// no edge draws none. Duplex, which the booklet drawing does not read, changes no pixel.
TEST_F(LayoutBookletPoster, BookletBindingBandForEveryEdgeAndDuplexIgnored) {
  Open(6);
  for (int i = 0; i < 5; ++i) {
    Layout l;
    l.binding = static_cast<SHORT>(i);
    l.margin = 300;  // 30 mm
    Feed(Control(i), dialogs_, l);
  }
  Layout duplexed;
  duplexed.binding = LP_BINDING_TOP;
  duplexed.margin = 300;
  duplexed.duplex = LP_DUPLEX_SHORT_EDGE;
  Feed(Control(5), dialogs_, duplexed);

  Layout l;
  l.margin = 300;
  const Booklet b = ExpectBooklet(l);
  const int w = (b.k + b.mp) * Sine(90 - b.angle) / 10000;
  ASSERT_GE(w, 3);
  const POINT nearSpine = b.At(b.a0 + b.along / 8, b.spine() - w / 2);
  const POINT farSpine = b.At(b.a0 + b.along / 8, b.spine() + w / 2);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("binding " + std::to_string(i));
    Picture p(Control(i));
    const COLORREF want = i == 0 ? kWhite : kGrey;
    EXPECT_EQ(p.At(nearSpine.x, nearSpine.y), want);
    EXPECT_EQ(p.At(farSpine.x, farSpine.y), want);
  }
  Picture top(Control(2)), withDuplex(Control(5));
  int differ = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) differ += top.At(x, y) != withDuplex.At(x, y);
  EXPECT_EQ(differ, 0);
  Picture(Control(0)).Keep("booklet_binding_edges_duplex");
}

// The stack: -1 shows eight sheets one pixel apart with the back seven outlined in the shadow
// colour, a choice of 3 three sheets six pixels apart in black; the backmost sheet casts a shadow.
TEST_F(LayoutBookletPoster, BookletStacksOfSheets) {
  Open(3);
  Layout all, three, landscape;
  all.choice = -1;
  three.choice = 3;
  landscape = Landscape(three);
  landscape.bit5 = 1;
  const Layout layouts[] = {all, three, landscape};
  for (int i = 0; i < 3; ++i) Feed(Control(i), dialogs_, layouts[i]);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Booklet b = ExpectBooklet(layouts[i]);
    Picture p(Control(i));
    // The far outer corner at the spine's end of every sheet lies outside the sheets before it.
    for (int sheet = 0; sheet < b.sheets; ++sheet) {
      const POINT corner = b.Outline(sheet)[3];
      const COLORREF want = i == 0 && sheet > 0 ? Shadow() : kBlack;
      EXPECT_EQ(p.At(corner.x, corner.y), want) << "sheet " << sheet;
    }
    // Beyond the backmost sheet: its shadow, then the button face.
    const POINT beyond = b.Outline(b.sheets)[3];
    EXPECT_EQ(p.At(beyond.x + 1, beyond.y + 1), Face());
  }
  Picture(Control(0)).Keep("booklet_stacks");
}

// Saddle stitching adds two stitches on the spine, from a quarter to a third and from two thirds
// to three quarters of it: two lines right of a vertical spine, one above a horizontal one. Other
// staple codes add nothing.
TEST_F(LayoutBookletPoster, BookletSaddleStitches) {
  Open(4);
  Layout portrait, landscape = Landscape(Layout{}), corner;
  portrait.staple = LP_STAPLE_SADDLE;
  portrait.noArrow = 1;
  landscape.staple = LP_STAPLE_SADDLE;
  landscape.noArrow = 1;
  corner.staple = LP_STAPLE_TOP_LEFT_VERT;
  corner.noArrow = 1;
  Layout plain;
  plain.noArrow = 1;
  const Layout layouts[] = {portrait, landscape, corner, plain};
  for (int i = 0; i < 4; ++i) Feed(Control(i), dialogs_, layouts[i]);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Booklet b = ExpectBooklet(layouts[i]);
    Picture p(Control(i));
    const int stitch[2] = {b.a0 + (b.along / 4 + b.along / 3) / 2, b.a0 + (b.along * 2 / 3 + b.along * 3 / 4) / 2};
    const int gapAlong = b.a0 + b.along / 2;  // between the stitches
    const std::vector<int> besides = b.vertical ? std::vector<int>{b.spine() + 1, b.spine() + 2} : std::vector<int>{b.spine() - 1};
    for (int across : besides) {
      for (int a : stitch) {
        const POINT at = b.At(a, across);
        EXPECT_EQ(p.At(at.x, at.y) == kBlack, i < 2) << a << "," << across;
      }
      const POINT between = b.At(gapAlong, across);
      EXPECT_NE(p.At(between.x, between.y), kBlack);
    }
  }
  // The other staple code draws exactly what no staple draws.
  Picture corner_(Control(2)), plain_(Control(3));
  int differ = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) differ += corner_.At(x, y) != plain_.At(x, y);
  EXPECT_EQ(differ, 0);
  Picture(Control(0)).Keep("booklet_saddle_stitches");
}

// Grey pictures for a monochrome printer: nothing but greys on the booklet without its arrow.
TEST_F(LayoutBookletPoster, BookletMonochromePictures) {
  Open(4);
  for (int i = 0; i < 4; ++i) {
    Layout l;
    l.colour = 0;
    l.noArrow = 1;
    l.bit5 = static_cast<SHORT>(i & 1);
    if (i >= 2) l = Landscape(l);
    Feed(Control(i), dialogs_, l);
  }
  for (int i = 0; i < 4; ++i) {
    Picture p(Control(i));
    EXPECT_EQ(p.Count(0, 0, kSide, kSide, [](COLORREF c) { return GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c); }), 0);
    EXPECT_GT(p.Count(0, 0, kSide, kSide, [](COLORREF c) { return c == RGB(96, 96, 96); }), 0);
  }
  Picture(Control(0)).Keep("booklet_monochrome");
}

// Where a poster lies on a kSide control, from its sizes.
struct Poster {
  int left, top, C, D;
  int S, q;                // the scale and the percentage of the tiles' relative size
  int x, y, G, F;          // the document picture (without overlap)
  int JointX(int k, int columns) const { return left + k * C / columns; }
  int JointY(int k, int rows) const { return top + k * D / rows; }
};

Poster ExpectPoster(const Layout& l) {
  long width, height;
  const bool land = l.orientation == LP_ORIENT_LANDSCAPE;
  if (l.poster == -1) {
    const bool kept = l.fitRotation == l.orientation;
    width = l.columns * (kept ? l.outWidth : l.outLength);
    height = l.rows * (kept ? l.outLength : l.outWidth);
  } else if (l.poster == 4 || l.poster == 9) {
    const int n = l.poster == 4 ? 2 : 3;
    width = n * l.outWidth, height = n * l.outLength;
  } else {
    width = land ? 2 * l.outLength : l.outLength;
    height = land ? l.outWidth : 2 * l.outWidth;
  }
  const long largest = land ? l.maxWidth : l.maxLength;
  const long p = std::max(width, height) * 100 / largest;
  const long w2 = height < width ? largest : width * 100 / p, h2 = height < width ? height * 100 / p : largest;
  const int S = std::max(l.maxWidth, l.maxLength) * 100 / (kSide - 24);
  long C = w2 * 100 / S, D = h2 * 100 / S;
  if ((land ? l.outWidth : l.outLength) <= 4200) {
    const int q = std::max(l.outLength, l.outWidth) / 42;
    C = C * q / 100, D = D * q / 100;
  }
  Poster ps{};
  ps.C = static_cast<int>(C), ps.D = static_cast<int>(D);
  ps.left = (kSide - ps.C) / 2, ps.top = (kSide - ps.D) / 2;
  ps.S = S, ps.q = std::max(l.outLength, l.outWidth) / 42;
  const int dw = static_cast<int>(l.docWidth * 100 / p) * 100 / S, dh = static_cast<int>(l.docLength * 100 / p) * 100 / S;
  const int f = std::min(ps.C * 100 / dw, ps.D * 100 / dh);
  ps.G = dw * f / 100, ps.F = dh * f / 100;
  ps.x = (kSide - ps.G) / 2, ps.y = (kSide - ps.F) / 2;
  return ps;
}

// Every tile grid the pages send: two sheets (one above the other in portrait, side by side in
// landscape), 2 x 2, 3 x 3 and the custom grids of 1 to 4 columns and rows. The poster's edges,
// a black bar with a light middle line at every inner joint, nothing between the joints, and the
// printing-order arrow except for one tile.
TEST_F(LayoutBookletPoster, PosterEveryTileGrid) {
  struct Grid {
    bool landscape;
    SHORT code, columns, rows;
  };
  std::vector<Grid> grids = {{false, 2, 1, 2}, {true, 2, 2, 1}, {false, 4, 2, 2}, {true, 4, 2, 2}, {false, 9, 3, 3}};
  for (SHORT c = 1; c <= 4; ++c)
    for (SHORT r = 1; r <= 4; ++r) grids.push_back({false, -1, c, r});
  grids.push_back({true, -1, 3, 2});
  const int perDialog = 7;
  for (size_t first = 0; first < grids.size(); first += perDialog) {
    const int count = static_cast<int>(std::min<size_t>(perDialog, grids.size() - first));
    Open(count);
    std::vector<Layout> layouts;
    for (int i = 0; i < count; ++i) {
      const Grid& g = grids[first + i];
      Layout l;
      l.mode = LP_MODE_POSTER;
      l.poster = g.code, l.columns = g.columns, l.rows = g.rows;
      if (g.landscape) l = Landscape(l), l.fitRotation = LP_ORIENT_LANDSCAPE;
      layouts.push_back(l);
      Feed(Control(i), dialogs_, l);
    }
    for (int i = 0; i < count; ++i) {
      const Grid& g = grids[first + i];
      SCOPED_TRACE("code " + std::to_string(g.code) + ", " + std::to_string(g.columns) + " x " + std::to_string(g.rows) +
                   (g.landscape ? " landscape" : ""));
      const Poster ps = ExpectPoster(layouts[i]);
      Picture p(Control(i));
      // A row away from every horizontal joint, a column away from every vertical one.
      const int quietY = ps.top + ps.D / (2 * g.rows) + 3, quietX = ps.left + ps.C / (2 * g.columns) + 3;
      (void)quietX;
      EXPECT_EQ(p.At(ps.left, quietY), kBlack);
      EXPECT_EQ(p.At(ps.left + ps.C, quietY), Shadow());
      EXPECT_EQ(p.At(ps.left - 1, quietY), Face());
      EXPECT_EQ(p.At(ps.left + ps.C / 2, ps.top + ps.D + 1), Face());
      // Each joint: a bar of black two pixels wide either side of a light middle line, from one
      // edge to the other; the red outline and the arrow are drawn over it (the outline lies on
      // a bar where the picture ends at a joint).
      auto Bar = [](COLORREF c) { return c == kBlack || c == kRed; };
      auto Middle = [](COLORREF c) { return c == Face() || c == kRed || ArrowColour(c); };
      auto along = [&](int from, int to, auto colourAt) {
        int n = 0;
        for (int t = from; t < to; ++t) n += colourAt(t);
        return n;
      };
      for (int k = 1; k < g.columns; ++k) {
        SCOPED_TRACE("column joint " + std::to_string(k));
        const int x = ps.JointX(k, g.columns), top = ps.top, bottom = ps.top + ps.D;
        for (int dx : {-2, -1, 1})
          EXPECT_GE(along(top, bottom, [&](int y) { return Bar(p.At(x + dx, y)); }), ps.D * 3 / 4) << dx;
        EXPECT_GE(along(top, bottom, [&](int y) { return Middle(p.At(x, y)); }), ps.D * 3 / 4);
      }
      for (int k = 1; k < g.rows; ++k) {
        SCOPED_TRACE("row joint " + std::to_string(k));
        const int y = ps.JointY(k, g.rows), left = ps.left, right = ps.left + ps.C;
        for (int dy : {-2, -1, 1})
          EXPECT_GE(along(left, right, [&](int x) { return Bar(p.At(x, y + dy)); }), ps.C * 3 / 4) << dy;
        EXPECT_GE(along(left, right, [&](int x) { return Middle(p.At(x, y)); }), ps.C * 3 / 4);
      }
      // No joint where the grid has none: no black inside the poster away from the joints.
      int black = 0;
      for (int y = ps.top + 1; y < ps.top + ps.D - 1; ++y)
        for (int x = ps.left + 1; x < ps.left + ps.C - 1; ++x) {
          bool nearJoint = false;
          for (int k = 1; k < g.columns; ++k) nearJoint |= std::abs(x - ps.JointX(k, g.columns)) <= 2;
          for (int k = 1; k < g.rows; ++k) nearJoint |= std::abs(y - ps.JointY(k, g.rows)) <= 2;
          if (!nearJoint && p.At(x, y) == kBlack) ++black;
        }
      EXPECT_EQ(black, 0);
      const int arrow = p.Count(0, 0, kSide, kSide, ArrowColour);
      if (g.columns == 1 && g.rows == 1) EXPECT_EQ(arrow, 0);
      else EXPECT_GT(arrow, 0);
      EXPECT_GT(p.Count(0, 0, kSide, kSide, [](COLORREF c) { return c == kRed; }), 0);
    }
    Picture(Control(0)).Keep("poster_grids_" + std::to_string(first / perDialog));
  }
}

// Overlap bands: a light band reaching the 5-mm gap and the overlap either side of each joint
// masks the picture (no white is left in it); an overlap width of 0 draws none. Joint marks:
// squares where the inner joints meet the grid lines and the poster's edges. Compared with the
// same poster without them, they change pixels inside their places only, and in each of them.
TEST_F(LayoutBookletPoster, PosterOverlapBandsAndJointMarks) {
  Open(5);
  Layout bands, zeroWidth, marks, plain, bandsThree;
  for (Layout* l : {&bands, &zeroWidth, &marks, &plain, &bandsThree}) l->mode = LP_MODE_POSTER;
  bands.overlap = 1, bands.overlapWidth = 100;
  zeroWidth.overlap = 1, zeroWidth.overlapWidth = 0;
  marks.marks = 1;
  bandsThree = bands;
  bandsThree.poster = -1, bandsThree.columns = 3, bandsThree.rows = 2, bandsThree.marks = 1;
  const Layout layouts[] = {bands, zeroWidth, marks, plain, bandsThree};
  for (int i = 0; i < 5; ++i) Feed(Control(i), dialogs_, layouts[i]);
  const Poster ps = ExpectPoster(plain);
  const int x = ps.JointX(1, 2), y = ps.JointY(1, 2);
  // A4 tiles: the overlap is 10 mm at the scale, the gap 5 mm at the scale and relative size.
  const int reach = 500000 / (ps.S * ps.q) + 100 * 100 / ps.S + 2;
  Picture withBands(Control(0)), zero(Control(1)), withMarks(Control(2)), none(Control(3));
  auto inBand = [&](int px, int py) {
    return (px >= x - reach && px < x + reach && py > ps.top && py < ps.top + ps.D - 1) ||
           (py >= y - reach && py < y + reach && px > ps.left && px < ps.left + ps.C - 1);
  };
  auto inMark = [&](int px, int py) {
    const POINT places[] = {{x, ps.top}, {x, y}, {x, ps.top + ps.D}, {ps.left, y}, {ps.left + ps.C, y}};
    for (const POINT& m : places)
      if (px >= m.x - 5 && px < m.x + 5 && py >= m.y - 5 && py < m.y + 5) return true;
    return false;
  };
  int bandOutside = 0, bandWhite = 0, bandChanged = 0, markOutside = 0, zeroChanged = 0;
  for (int py = 0; py < kSide; ++py)
    for (int px = 0; px < kSide; ++px) {
      const COLORREF was = none.At(px, py);
      if (withBands.At(px, py) != was) {
        if (inBand(px, py)) ++bandChanged;
        else ++bandOutside;
      }
      if (inBand(px, py) && withBands.At(px, py) == kWhite) ++bandWhite;
      if (withMarks.At(px, py) != was && !inMark(px, py)) ++markOutside;
      if (zero.At(px, py) != was) ++zeroChanged;
    }
  EXPECT_EQ(bandOutside, 0);
  EXPECT_GT(bandChanged, 0);
  EXPECT_EQ(bandWhite, 0);
  EXPECT_EQ(markOutside, 0);
  EXPECT_EQ(zeroChanged, 0);
  // Each mark changed something: its outline inside the poster's clip, or its white inside.
  const POINT places[] = {{x, ps.top + 3}, {x - 4, y - 4}, {x, ps.top + ps.D - 4}, {ps.left + 3, y}, {ps.left + ps.C - 4, y}};
  for (const POINT& m : places) {
    int changed = 0;
    for (int py = m.y - 2; py <= m.y + 2; ++py)
      for (int px = m.x - 2; px <= m.x + 2; ++px) changed += withMarks.At(px, py) != none.At(px, py);
    EXPECT_GT(changed, 0) << m.x << "," << m.y;
  }
  Picture(Control(0)).Keep("poster_bands_marks");
}

// The red outline just inside the document picture, which fills the poster of its own shape; the
// relative size: A3 tiles fill the control less 24 pixels, A4 tiles 70 % of that.
TEST_F(LayoutBookletPoster, PosterOutlineAndTileSize) {
  Open(2);
  Layout a4, a3;
  a4.mode = a3.mode = LP_MODE_POSTER;
  a3.docWidth = a3.outWidth = 2970, a3.docLength = a3.outLength = 4200;
  Feed(Control(0), dialogs_, a4);
  Feed(Control(1), dialogs_, a3);
  const Poster p4 = ExpectPoster(a4), p3 = ExpectPoster(a3);
  EXPECT_EQ(p3.D, kSide - 24);
  EXPECT_EQ(p4.D, (kSide - 24) * 70 / 100);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Poster& ps = i ? p3 : p4;
    Picture p(Control(i));
    EXPECT_EQ(p.At(ps.left, ps.top + ps.D / 3), kBlack);
    // The document has the tiles' shape: the picture nearly fills the poster, and its red outline
    // runs one pixel inside it.
    const int G = ps.G, F = ps.F, x = ps.x, y = ps.y;
    EXPECT_EQ(p.At(x + 1, y + F / 3), kRed);
    EXPECT_EQ(p.At(x + G - 2, y + F / 3), kRed);
    EXPECT_EQ(p.At(x + G / 3, y + F - 2), kRed);
    EXPECT_EQ(p.At(x + G / 3, y + 1), kRed);
  }
  Picture(Control(0)).Keep("poster_a4_a3");
}

// The extent of the red outline: its leftmost, topmost, rightmost and bottom pixels.
RECT RedExtent(const Picture& p) {
  RECT r{kSide, kSide, -1, -1};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (p.At(x, y) == kRed) r.left = std::min<LONG>(r.left, x), r.right = std::max<LONG>(r.right, x),
                              r.top = std::min<LONG>(r.top, y), r.bottom = std::max<LONG>(r.bottom, y);
  return r;
}

// With overlap the document picture grows across the joints by the overlap in pixels: wider for
// a poster of more columns than rows, taller for one of more rows than columns. Tiles turned by
// the fit rotation make the poster of their turned shape.
TEST_F(LayoutBookletPoster, PosterOverlapWidensThePictureAndTurnedTiles) {
  Open(5);
  Layout wide, wideOverlap, tall, tallOverlap, turned;
  for (Layout* l : {&wide, &wideOverlap, &tall, &tallOverlap, &turned}) l->mode = LP_MODE_POSTER, l->poster = -1;
  wide.columns = wideOverlap.columns = 3, wide.rows = wideOverlap.rows = 1;
  tall.columns = tallOverlap.columns = 1, tall.rows = tallOverlap.rows = 3;
  tall.docWidth = tallOverlap.docWidth = 2970, tall.docLength = tallOverlap.docLength = 2100;
  wideOverlap.overlap = tallOverlap.overlap = 1;
  wideOverlap.overlapWidth = tallOverlap.overlapWidth = 200;  // 20 mm
  turned.columns = 2, turned.rows = 1, turned.fitRotation = LP_ORIENT_LANDSCAPE;
  const Layout layouts[] = {wide, wideOverlap, tall, tallOverlap, turned};
  for (int i = 0; i < 5; ++i) Feed(Control(i), dialogs_, layouts[i]);
  const Poster ps = ExpectPoster(wide);
  const int I = 200 * 10000 / (ps.S * ps.q);  // A4 tiles: the relative size takes the shrink's place
  ASSERT_GT(I, 2);
  const RECT w0 = RedExtent(Picture(Control(0))), w1 = RedExtent(Picture(Control(1)));
  const RECT t0 = RedExtent(Picture(Control(2))), t1 = RedExtent(Picture(Control(3)));
  EXPECT_EQ((w1.right - w1.left) - (w0.right - w0.left), I);
  EXPECT_EQ(w1.bottom - w1.top, w0.bottom - w0.top);
  EXPECT_EQ((t1.bottom - t1.top) - (t0.bottom - t0.top), I);
  EXPECT_EQ(t1.right - t1.left, t0.right - t0.left);
  // Two A4 tiles turned to landscape, side by side: a poster twice as wide as high.
  const Poster pt = ExpectPoster(turned);
  EXPECT_EQ(pt.C, (kSide - 24) * 70 / 100);
  EXPECT_LT(pt.D, pt.C * 3 / 4);
  Picture p(Control(4));
  EXPECT_EQ(p.At(pt.left, pt.top + pt.D / 3), kBlack);
  EXPECT_EQ(p.At(pt.left - 1, pt.top + pt.D / 3), Face());
  EXPECT_EQ(p.At(pt.left + pt.C / 3, pt.top), kBlack);
  EXPECT_EQ(p.At(pt.left + pt.C / 3, pt.top - 1), Face());
  Picture(Control(0)).Keep("poster_overlap_turned");
}

// Five columns in one row (a grid the joints do not draw): no joints, bands or marks, and the
// arrow shrinks to a dot and a right-pointing head at the poster's centre.
TEST_F(LayoutBookletPoster, PosterOfFiveColumnsHasNoJoints) {
  Open(1);
  Layout l;
  l.mode = LP_MODE_POSTER;
  l.poster = -1, l.columns = 5, l.rows = 1;
  l.marks = 1, l.overlap = 1, l.overlapWidth = 100;
  Feed(Control(0), dialogs_, l);
  const Poster ps = ExpectPoster(l);
  Picture p(Control(0));
  int left = kSide, right = 0, top = kSide, bottom = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (ArrowColour(p.At(x, y))) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  const int cx = ps.left + ps.C / 2, cy = ps.top + ps.D / 2;
  EXPECT_GE(left, cx - 6);
  EXPECT_LE(right, cx + 6);
  EXPECT_GE(top, cy - 6);
  EXPECT_LE(bottom, cy + 6);
  EXPECT_EQ(p.Count(ps.left + 1, ps.top + 1, ps.left + ps.C - 1, ps.top + ps.D - 1, [](COLORREF c) { return c == kBlack; }), 0);
  p.Keep("poster_five_columns");
}

// Values no page sends and controls too small for a drawing: nothing inside the frame, or a
// drawing that stays inside it, and never a trap.
TEST_F(LayoutBookletPoster, OddValuesAndTinyControlsAreSafe) {
  struct OddCase {
    const char* name;
    Layout layout;
    bool drawn;
  };
  auto booklet = [](auto change) {
    Layout l;
    change(l);
    return l;
  };
  auto poster = [](auto change) {
    Layout l;
    l.mode = LP_MODE_POSTER;
    change(l);
    return l;
  };
  const OddCase cases[] = {
      {"booklet of no sheets", booklet([](Layout& l) { l.choice = 0; }), false},
      {"booklet of a negative sheet count", booklet([](Layout& l) { l.choice = -5; }), false},
      {"booklet of a billion sheets", booklet([](Layout& l) { l.choice = 1000000000; }), true},
      {"booklet without an output size", booklet([](Layout& l) { l.outWidth = 0; }), false},
      {"booklet of negative length", booklet([](Layout& l) { l.outLength = -2970; }), false},
      {"booklet of the largest sizes", booklet([](Layout& l) { l.outWidth = l.outLength = 32767; }), true},
      {"booklet with a huge binding margin", booklet([](Layout& l) { l.binding = 1, l.margin = 32767; }), true},
      {"booklet with a negative binding margin", booklet([](Layout& l) { l.binding = 1, l.margin = -32768; }), true},
      {"booklet of a narrow strip", booklet([](Layout& l) { l.outWidth = 1, l.bit5 = 1; }), false},
      {"booklet in orientation 7", booklet([](Layout& l) { l.orientation = 7; }), true},
      {"poster of 0 columns", poster([](Layout& l) { l.poster = -1, l.columns = 0, l.rows = 2; }), false},
      {"poster of 0 rows", poster([](Layout& l) { l.poster = -1, l.columns = 2, l.rows = 0; }), false},
      {"poster of 0 x 0 tiles", poster([](Layout& l) { l.poster = -1, l.columns = 0, l.rows = 0; }), false},
      {"poster of -3 columns", poster([](Layout& l) { l.poster = -1, l.columns = -3, l.rows = 2; }), false},
      {"poster code 4 with 0 x 0 joints", poster([](Layout& l) { l.columns = 0, l.rows = 0, l.marks = 1, l.overlap = 1, l.overlapWidth = 100; }), true},
      {"poster without a largest paper", poster([](Layout& l) { l.maxLength = 0; }), false},
      {"poster without a document size", poster([](Layout& l) { l.docWidth = 0; }), true},
      {"poster of huge tiles", poster([](Layout& l) { l.poster = -1, l.columns = 4, l.rows = 4, l.outWidth = l.outLength = 32767; }), true},
      {"poster of 2 x 32767 wide strips with bands and marks", poster([](Layout& l) {
         l.poster = -1, l.columns = 2, l.rows = 32767, l.outWidth = 32767, l.outLength = 100;
         l.marks = 1, l.overlap = 1, l.overlapWidth = 200;
       }), true},
      {"poster with the widest overlap", poster([](Layout& l) { l.overlap = 1, l.overlapWidth = 32767, l.marks = 1; }), true},
      {"poster with a negative overlap", poster([](Layout& l) { l.overlap = 1, l.overlapWidth = -200; }), true},
      {"poster in orientation 0", poster([](Layout& l) { l.orientation = 0, l.poster = 7; }), true},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(1);
    Feed(Control(0), dialogs_, c.layout);
    Picture p(Control(0));
    const int drawn = p.Count(1, 1, kSide - 1, kSide - 1, [](COLORREF x) { return x != Face(); });
    if (c.drawn) {
      EXPECT_GT(drawn, 0);
    } else {
      EXPECT_EQ(drawn, 0);
    }
  }
  // Controls of 30, 20, 1 and 0 pixels: no room for a booklet or a poster, or one that fits.
  for (SHORT mode : {LP_MODE_BOOKLET, LP_MODE_POSTER}) {
    for (int side : {30, 20, 1, 0}) {
      SCOPED_TRACE(std::to_string(mode) + ", " + std::to_string(side) + " pixels");
      Open(1);
      MoveWindow(Control(0), kGap, kGap, side, side, FALSE);
      Layout l;
      l.mode = mode;
      l.choice = -1;
      l.marks = l.overlap = 1, l.overlapWidth = 100;
      Feed(Control(0), dialogs_, l);
      Picture p(Control(0));
      if (side <= 24) {
        EXPECT_EQ(p.Count(1, 1, side - 1, side - 1, [](COLORREF x) { return x != Face(); }), 0);
      }
    }
  }
}

}  // namespace
