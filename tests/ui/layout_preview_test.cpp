// The layout preview control in dialogs built from templates, fed as the pages feed it and
// painted: the sunken frame, sheets of 1 to 16 pages in every page order (the first page's
// picture in the cell the order gives it, the reading-order path only with an order), borders,
// duplex corners, binding strips, staples and punch holes at their places, an oversized paper,
// and the hidden popup driven by the scripted user. Set KELV_CONTROL_PICTURES to a folder to keep
// the pictures.
#include <windows.h>

#include <string>
#include <vector>

#include "controls/control_registration.h"
#include "controls/layout_preview.h"
#include "controls_fixture.h"

namespace {

using controls_fixture::LayoutPreviewDialogTest;
using controls_fixture::Pair;
using controls_fixture::Picture;
using controls_fixture::TemplateItem;
using controls_fixture::TestInstance;
using platform::user::ScriptedUser;
using platform::user::ScriptScope;

constexpr int kSide = controls_fixture::kPreviewSide;  // client size of every preview, in pixels
constexpr int kGap = controls_fixture::kPreviewGap;

// What a page sends the control (the layout feeder's messages).
struct Layout {
  SHORT width = 2100, length = 2970;  // A4, 0.1 mm, orientation applied
  SHORT orientation = LP_ORIENT_PORTRAIT;
  SHORT nup = 1, order = LP_ORDER_DEFAULT;
  WORD border = 0;
  SHORT duplex = LP_DUPLEX_NONE, binding = LP_BINDING_NONE, margin = 0;
  WORD punch = 0;  // the message's low word: stored shifted left by 16
  SHORT staple = LP_STAPLE_NONE;
  SHORT mode = LP_MODE_PAGES_PER_SHEET;
  SHORT maxWidth = 2970, maxLength = 4200;
  WORD colour = 1;
};

void Feed(HWND control, HMODULE pictures, const Layout& l) {
  SendMessageW(control, LPM_SETBITMAPMODULE, reinterpret_cast<WPARAM>(pictures), 0);
  SendMessageW(control, LPM_SETCOLOR, l.colour, 0);
  SendMessageW(control, LPM_SETORIENTATION, 0, l.orientation);
  SendMessageW(control, LPM_SETPAPERSIZE, 0, Pair(l.width, l.length));
  SendMessageW(control, LPM_SETMAXPAPERSIZE, 0, Pair(l.maxWidth, l.maxLength));
  SendMessageW(control, LPM_SETOUTPUTSIZE, 0, Pair(l.width, l.length));
  SendMessageW(control, LPM_SETNUP, 0, Pair(l.nup, l.order));
  SendMessageW(control, LPM_SETBORDER, 0, l.border);
  SendMessageW(control, LPM_SETDUPLEX, static_cast<WORD>(l.duplex), 0);
  SendMessageW(control, LPM_SETBINDING, static_cast<WORD>(l.binding), static_cast<WORD>(l.margin));
  SendMessageW(control, LPM_SETFINISHING, l.punch, static_cast<WORD>(l.staple));
  SendMessageW(control, LPM_SETLAYOUTMODE, static_cast<WORD>(l.mode), 0);
  SendMessageW(control, LPM_REDRAW, 1, 0);
}

LayoutPreviewState StateOf(HWND control) { return controls_fixture::ControlState<LayoutPreviewState>(control); }

// Where the drawing puts a sheet's cells, from the sizes the control is given (the geometry a
// person measures on the picture): the sheet and the page rectangle of each cell.
struct Cells {
  RECT sheet;
  int columns = 1, rows = 1;
  std::vector<RECT> pages;  // rows outer, columns inner
};

Cells Expect(const Layout& l) {
  struct Grid {
    int pages, columns, rows;
    bool rotate;
  };
  const bool land = l.orientation == LP_ORIENT_LANDSCAPE;
  const Grid grids[] = {{1, 1, 1, false},          {2, land ? 1 : 2, land ? 2 : 1, true}, {4, 2, 2, false},
                        {6, land ? 2 : 3, land ? 3 : 2, true}, {9, 3, 3, false},           {16, 4, 4, false}};
  Grid g{1, 1, 1, false};
  for (const Grid& x : grids)
    if (x.pages == l.nup) g = x;
  const int scale = 4200 * 100 / (kSide - 24);
  const int sheetW = g.rotate ? l.length : l.width, sheetL = g.rotate ? l.width : l.length;
  const int sw = sheetW * 100 / scale, sh = sheetL * 100 / scale;
  Cells c;
  c.sheet = RECT{(kSide - sw) / 2, (kSide - sh) / 2, (kSide - sw) / 2 + sw, (kSide - sh) / 2 + sh};
  c.columns = g.columns;
  c.rows = g.rows;
  const int cw = (sw - 3 * g.columns - 3) / g.columns, rw = sw - g.columns * (cw + 3) - 3;
  const int ch = (sh - 3 * g.rows - 3) / g.rows, rh = sh - g.rows * (ch + 3) - 3;
  const int s = std::max(l.length * 100 / ch, l.width * 100 / cw);
  const int pw = l.width * 100 / s, ph = l.length * 100 / s;
  for (int r = 0; r < g.rows; ++r)
    for (int col = 0; col < g.columns; ++col) {
      const int x = c.sheet.left + 3 + col * (cw + 3) + std::min(col + 1, rw) + (cw - pw) / 2;
      const int y = c.sheet.top + 3 + r * (ch + 3) + std::min(r + 1, rh) + (ch - ph) / 2;
      c.pages.push_back(RECT{x, y, x + pw, y + ph});
    }
  return c;
}

// The first page's picture has a title bar of this blue; the other pages' pictures have none.
bool FirstPageBlue(COLORREF c) { return c == RGB(40, 90, 190); }
// The reading-order path over white paper.
bool PathColour(COLORREF c) { return c == RGB(0x40, 0x80, 0x80); }

using LayoutPreview = LayoutPreviewDialogTest;

// The sunken frame on the button face, and nothing inside it until the sizes are set or in a
// layout mode without a drawing.
TEST_F(LayoutPreview, FrameAloneUntilThereIsSomethingToDraw) {
  Open(3);
  Layout mode3;
  mode3.mode = 3;
  Feed(Control(1), dialogs_, mode3);
  // Values set without LPM_REDRAW are kept; the control draws only what its state says.
  SendMessageW(Control(2), LPM_SETOUTPUTSIZE, 0, Pair(2100, 2970));
  SendMessageW(Control(2), LPM_SETNUP, 0, Pair(4, 1));
  SendMessageW(Control(2), LPM_REDRAW, 0, 0);  // wParam 0: does nothing
  EXPECT_EQ(StateOf(Control(2)).nupCode, 4);
  EXPECT_EQ(StateOf(Control(2)).outWidth, 2100);

  // An orientation was never sent: the control has no grid for it and draws nothing.
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i == 0 ? "empty state" : i == 1 ? "layout mode 3" : "no orientation");
    Picture p(Control(i));
    EXPECT_EQ(p.At(0, 40), shadow);
    EXPECT_EQ(p.At(40, 0), shadow);
    EXPECT_EQ(p.At(kSide - 1, 40), highlight);
    EXPECT_EQ(p.At(40, kSide - 1), highlight);
    EXPECT_EQ(p.Count(1, 1, kSide - 1, kSide - 1, [&](COLORREF c) { return c != face; }), 0);
  }
  Picture(Control(0)).Keep("layout_empty_mode3_no_orientation");
}

// 1, 2, 4, 6, 9 and 16 pages in both orientations and every order: the first page's picture is
// in the cell the order makes page 1 (top-left, or top-right for the orders from the right), the
// path is drawn only with an order and more than one page, and one page has no outline.
TEST_F(LayoutPreview, PagesPerSheetInEveryOrder) {
  const SHORT counts[] = {1, 2, 4, 6, 9, 16};
  for (SHORT orientation : {LP_ORIENT_PORTRAIT, LP_ORIENT_LANDSCAPE}) {
    for (SHORT order = 0; order <= 4; ++order) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + ", order " + std::to_string(order));
      Open(6);
      for (int i = 0; i < 6; ++i) {
        Layout l;
        l.orientation = orientation;
        if (orientation == LP_ORIENT_LANDSCAPE) std::swap(l.width, l.length), std::swap(l.maxWidth, l.maxLength);
        l.nup = counts[i];
        l.order = order;
        Feed(Control(i), dialogs_, l);
      }
      for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(std::to_string(counts[i]) + " pages");
        Layout l;
        l.orientation = orientation;
        if (orientation == LP_ORIENT_LANDSCAPE) std::swap(l.width, l.length);
        l.nup = counts[i];
        const Cells cells = Expect(l);
        Picture p(Control(i));
        // The sheet's left edge is the black pen, its right edge the shadow one pixel outside.
        const int midY = (cells.sheet.top + cells.sheet.bottom) / 2;
        EXPECT_EQ(p.At(cells.sheet.left, midY), RGB(0, 0, 0));
        EXPECT_EQ(p.At(cells.sheet.right, midY), GetSysColor(COLOR_BTNSHADOW));
        const bool fromRight = order == LP_ORDER_ROWS_RIGHT || order == LP_ORDER_COLUMNS_RIGHT;
        const size_t firstCell = fromRight ? (counts[i] == 2 ? 1 : cells.columns - 1) : 0;
        for (size_t k = 0; k < cells.pages.size(); ++k) {
          const RECT& r = cells.pages[k];
          const int blue = p.Count(r.left, r.top, r.right, r.bottom, FirstPageBlue);
          if (counts[i] == 1 || k == firstCell) EXPECT_GT(blue, 0) << "cell " << k;
          else EXPECT_EQ(blue, 0) << "cell " << k;
        }
        // No outline around a single page; the face-coloured outline otherwise (no border).
        const RECT& first = cells.pages[0];
        EXPECT_EQ(p.At(first.left, (first.top + first.bottom) / 2),
                  counts[i] == 1 ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
        const int path = p.Count(0, 0, kSide, kSide, PathColour);
        if (counts[i] == 1 || order == 0) EXPECT_EQ(path, 0);
        else EXPECT_GT(path, 0);
      }
      Picture all(Control(0));
      all.Keep(std::string("layout_pages_") + (orientation == 1 ? "portrait" : "landscape") + "_order" +
               std::to_string(order));
      DestroyWindow(dialog_);
      dialog_ = nullptr;
    }
  }
}

// The order path of 4 pages: a dot at its start and an arrow head at its end, both over the
// corner pages' centres, reading 1 2 / 3 4 for order 1 and 2 1 / 4 3 for order 3.
TEST_F(LayoutPreview, OrderPathStartsWithADotAndEndsWithAnArrow) {
  struct PathCase {
    SHORT order;
    int first, last;  // cells, rows outer
    int dx, dy;       // a point beside the centre that the dot covers and the arrow does not
  };
  const PathCase cases[] = {{1, 0, 3, 0, -4}, {2, 0, 3, -4, 0}, {3, 1, 2, 0, -4}, {4, 1, 2, -4, 0}};
  Open(4);
  for (int i = 0; i < 4; ++i) {
    Layout l;
    l.nup = 4;
    l.order = cases[i].order;
    Feed(Control(i), dialogs_, l);
  }
  Layout l;
  l.nup = 4;
  const Cells cells = Expect(l);
  auto masked = [](COLORREF c) { return GetRValue(c) <= 0x40 && GetGValue(c) <= 0x80 && GetBValue(c) <= 0x80; };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("order " + std::to_string(cases[i].order));
    Picture p(Control(i));
    auto centre = [&](int cell) {
      const RECT& r = cells.pages[cell];
      return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    };
    for (int cell = 0; cell < 4; ++cell) EXPECT_TRUE(masked(p.At(centre(cell).x, centre(cell).y))) << cell;
    const POINT a = centre(cases[i].first), b = centre(cases[i].last);
    EXPECT_TRUE(masked(p.At(a.x + cases[i].dx, a.y + cases[i].dy)));
    EXPECT_FALSE(masked(p.At(b.x + cases[i].dx, b.y + cases[i].dy)));
  }
  Picture(Control(0)).Keep("layout_order_paths_4up");
}

// Borders: the page outlines take the shadow colour with a border and the button face without.
TEST_F(LayoutPreview, BorderColoursThePageOutlines) {
  Open(2);
  for (int i = 0; i < 2; ++i) {
    Layout l;
    l.nup = 4;
    l.order = 1;
    l.border = static_cast<WORD>(i);
    Feed(Control(i), dialogs_, l);
  }
  Layout l;
  l.nup = 4;
  const Cells cells = Expect(l);
  for (int i = 0; i < 2; ++i) {
    Picture p(Control(i));
    const RECT& r = cells.pages[3];
    const COLORREF want = i ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(p.At(r.left, r.top + 10), want);
    EXPECT_EQ(p.At(r.right, r.top + 10), want);   // the outline's own shadow line
    EXPECT_EQ(p.At(r.left + 10, r.bottom), want);
  }
  Picture(Control(0)).Keep("layout_border_off_on");
}

// Duplex folds a corner by the binding edge (bottom-right; bottom-left for binding on the right;
// top-right for binding at the bottom); the binding strip lies along the bound edge and moves
// the pages off it.
TEST_F(LayoutPreview, DuplexCornersAndBindingStrips) {
  struct DuplexCase {
    SHORT duplex, binding;
    int corner;  // 0 bottom-right, 1 bottom-left, 2 top-right
  };
  const DuplexCase cases[] = {{LP_DUPLEX_LONG_EDGE, LP_BINDING_LEFT, 0},  {LP_DUPLEX_SHORT_EDGE, LP_BINDING_TOP, 0},
                              {LP_DUPLEX_LONG_EDGE, LP_BINDING_RIGHT, 1}, {LP_DUPLEX_SHORT_EDGE, LP_BINDING_BOTTOM, 2},
                              {LP_DUPLEX_LONG_EDGE, LP_BINDING_NONE, 0}};
  Open(5);
  for (int i = 0; i < 5; ++i) {
    Layout l;
    l.nup = 2;
    l.order = 1;
    l.duplex = cases[i].duplex;
    l.binding = cases[i].binding;
    l.margin = 100;  // 10 mm
    Feed(Control(i), dialogs_, l);
  }
  Layout l;
  l.nup = 2;
  const RECT sheet = Expect(l).sheet;
  const int L = sheet.left, T = sheet.top, R = sheet.right, B = sheet.bottom;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), grey = RGB(192, 192, 192);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("binding " + std::to_string(cases[i].binding));
    Picture p(Control(i));
    // The cut corner shows the button face; the flap is hatched from 17 pixels inside the edge.
    switch (cases[i].corner) {
      case 0:
        EXPECT_EQ(p.At(R - 3, B - 3), face);
        EXPECT_EQ(p.At(R - 17, B - 8), RGB(0, 0, 0));
        EXPECT_EQ(p.At(R - 16, B - 8), RGB(255, 255, 255));
        EXPECT_EQ(p.At(L + 1, B - 3), RGB(255, 255, 255));
        break;
      case 1:
        EXPECT_EQ(p.At(L + 2, B - 3), face);
        EXPECT_EQ(p.At(L + 17, B - 8), RGB(0, 0, 0));
        EXPECT_EQ(p.At(R - 2, B - 2), RGB(255, 255, 255));
        break;
      default:
        EXPECT_EQ(p.At(R - 3, T + 2), face);
        EXPECT_EQ(p.At(R - 17, T + 8), RGB(0, 0, 0));
        EXPECT_EQ(p.At(R - 2, B - 2), RGB(255, 255, 255));
        break;
    }
    // The strip: the margin is 10 mm = 1000 * 100 / S pixels wide beside a 3-pixel base.
    const int mp = (100 * 100) / (4200 * 100 / (kSide - 24));
    const int midX = (L + R) / 2, midY = (T + B) / 2;
    switch (cases[i].binding) {
      case LP_BINDING_LEFT: EXPECT_EQ(p.At(L + 3, midY), grey); EXPECT_EQ(p.At(L + 3 + mp - 2, midY), grey); break;
      case LP_BINDING_TOP: EXPECT_EQ(p.At(midX, T + 3), grey); break;
      case LP_BINDING_RIGHT: EXPECT_EQ(p.At(R - 4, midY), grey); break;
      case LP_BINDING_BOTTOM: EXPECT_EQ(p.At(midX - 20, B - 4), grey); break;
      default: EXPECT_EQ(p.Count(L, T, R, B, [&](COLORREF c) { return c == grey; }), 0); break;
    }
  }
  Picture(Control(0)).Keep("layout_duplex_binding");
}

// Staples at their table positions (doubled lines of the black pen), pairs either side of the
// control's middle, none for saddle stitching; punch holes along the punched edge.
TEST_F(LayoutPreview, StaplesAndPunchHoles) {
  struct FinishCase {
    SHORT staple;
    WORD punch;
    int x, y;  // a black pixel the staple or hole puts there (control coordinates)
  };
  Layout a4;
  const RECT s = Expect(a4).sheet;
  const int scale = 4200 * 100 / (kSide - 24);
  auto px = [&](int tenths) { return (tenths * 100) / scale; };
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const int d = px(320) - px(40);  // the length of each of a pair of side staples
  const FinishCase cases[] = {
      {LP_STAPLE_TOP_LEFT_VERT, 0, s.left + px(150), s.top + px(200)},
      {LP_STAPLE_TOP_LEFT_HORZ, 0, s.left + px(300), s.top + px(100) + 1},
      {LP_STAPLE_TOP_RIGHT_VERT, 0, s.left + px(-200) + sw + 1, s.top + px(200)},
      {LP_STAPLE_TOP_RIGHT_HORZ, 0, s.left + px(-300) + sw, s.top + px(100)},
      {LP_STAPLE_TWO_TOP, 0, kSide / 2 - px(200) - px(200) / 2, s.top + px(100)},
      {LP_STAPLE_TWO_LEFT, 0, s.left + px(150), kSide / 2 + d + d / 2},
      {LP_STAPLE_TWO_RIGHT, 0, s.left + px(-200) + sw, kSide / 2 - d - d / 2},
      {LP_STAPLE_SADDLE, 0, -1, -1},
      {0, 0x1, s.left + 5 + 3, s.top + sh / 2 - 3 - px(400)},  // a count other than 2 or 4: two holes, left
      {0, 0x3, s.left + 5 + 3, s.top + sh / 2 - 3 + px(400)},
      {0, 0x12, s.left + sw / 2 - 3 + 3, s.top + 5},                                // three holes, top
      {0, 0x44, s.left + sw - 11 + 3, s.top + sh / 2 - 3 + px(1200)},               // four holes, right
  };
  const int n = sizeof(cases) / sizeof(cases[0]);
  Open(n);
  for (int i = 0; i < n; ++i) {
    Layout l;
    l.staple = cases[i].staple;
    l.punch = cases[i].punch;
    Feed(Control(i), dialogs_, l);
  }
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Picture p(Control(i));
    if (cases[i].x < 0) {
      // Saddle stitching: the sheet's corner areas stay white (no staple drawn here).
      EXPECT_EQ(p.Count(s.left + 2, s.top + 2, s.left + 20, s.top + 10, [](COLORREF c) { return c == 0; }), 0);
      continue;
    }
    EXPECT_EQ(p.At(cases[i].x, cases[i].y), RGB(0, 0, 0));
  }
  // The holes are filled with light grey.
  Picture holes(Control(10));
  EXPECT_EQ(holes.At(s.left + sw / 2, s.top + 5 + 3), RGB(192, 192, 192));
  Picture(Control(0)).Keep("layout_staples_punch");
}

// Grids of columns x rows: one column of three pages read in order 1 gives a straight path from
// the top page to the bottom one; the other grids of the popup are drawn for people to look at.
TEST_F(LayoutPreview, GridsOfColumnsAndRows) {
  const SHORT grids[] = {LP_NUP_GRID(1, 3), LP_NUP_GRID(1, 2), LP_NUP_GRID(4, 2), LP_NUP_GRID(2, 4),
                         LP_NUP_GRID(3, 4), LP_NUP_GRID(4, 3), LP_NUP_GRID(5, 5)};
  const int n = sizeof(grids) / sizeof(grids[0]);
  Open(n);
  for (int i = 0; i < n; ++i) {
    Layout l;
    l.nup = grids[i];
    l.order = 1;
    Feed(Control(i), dialogs_, l);
  }
  Picture p(Control(0));
  int count = 0, left = kSide, right = 0, top = kSide, bottom = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (PathColour(p.At(x, y))) {
        ++count;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_GT(count, 0);
  EXPECT_GT(bottom - top, 20);  // from the top page down to the bottom one
  // Between the dot and the arrow head the path is one vertical line of the 3-pixel pen.
  int lineLeft = kSide, lineRight = 0;
  for (int y = top + 12; y < bottom - 12; ++y)
    for (int x = 0; x < kSide; ++x)
      if (PathColour(p.At(x, y))) lineLeft = std::min(lineLeft, x), lineRight = std::max(lineRight, x);
  EXPECT_LE(lineRight - lineLeft, 2);
  EXPECT_LE(right - left, 12);  // the dot and the arrow are no wider than their marks
  p.Keep("layout_grids");
}

// Monochrome pictures: nothing but greys on the sheet, without an order.
TEST_F(LayoutPreview, MonochromePictures) {
  Open(2);
  for (int i = 0; i < 2; ++i) {
    Layout l;
    l.nup = i ? 4 : 1;
    l.colour = 0;
    Feed(Control(i), dialogs_, l);
  }
  for (int i = 0; i < 2; ++i) {
    Picture p(Control(i));
    EXPECT_EQ(p.Count(0, 0, kSide, kSide, [](COLORREF c) { return GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c); }),
              0);
    EXPECT_GT(p.Count(0, 0, kSide, kSide, [](COLORREF c) { return c == RGB(96, 96, 96); }), 0);
  }
  Picture(Control(0)).Keep("layout_monochrome");
}

// A paper whose long side exceeds 420 mm is drawn with that side as long as the largest paper's,
// filling the control less 24 pixels.
TEST_F(LayoutPreview, OversizedPaperFillsThePreview) {
  Open(1);
  Layout l;
  l.width = 3300;
  l.length = 9000;
  l.maxWidth = 3300;
  l.maxLength = 4870;
  Feed(Control(0), dialogs_, l);
  Picture p(Control(0));
  const int scale = 4870 * 100 / (kSide - 24);
  const int g = 9000 * 100 / 4870, width = 3300 * 100 / g;
  const int sh = 4870 * 100 / scale, sw = width * 100 / scale;
  const int left = (kSide - sw) / 2, top = (kSide - sh) / 2;
  EXPECT_EQ(sh, kSide - 24);
  EXPECT_EQ(p.At(left, top + sh / 2), RGB(0, 0, 0));
  EXPECT_EQ(p.At(left - 1, top + sh / 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p.At(left + sw / 2, top), RGB(0, 0, 0));
  EXPECT_EQ(p.At(left + sw / 2, top - 1), GetSysColor(COLOR_BTNFACE));
  p.Keep("layout_oversized");
}

// Values no page sends, and controls too small for a sheet, draw nothing inside the frame (or a
// sheet that stays inside it) and never trap: no grid for the code, no largest paper for an
// oversized one, sizes of zero and below, extreme margins, grids of zero or huge sizes.
TEST_F(LayoutPreview, OddValuesAndTinyControlsAreSafe) {
  struct OddCase {
    const char* name;
    Layout layout;
    bool sheetDrawn;
  };
  auto with = [](auto change) {
    Layout l;
    change(l);
    return l;
  };
  const OddCase cases[] = {
      {"three pages (no grid)", with([](Layout& l) { l.nup = 3; }), false},
      {"orientation 7", with([](Layout& l) { l.orientation = 7; }), false},
      {"oversized without a largest paper", with([](Layout& l) { l.length = 9000, l.maxLength = 0; }), false},
      {"largest paper far above the paper", with([](Layout& l) { l.length = 4300, l.maxLength = 32767; }), true},
      {"zero width", with([](Layout& l) { l.width = 0; }), false},
      {"negative length", with([](Layout& l) { l.length = -2970; }), false},
      {"huge binding margin", with([](Layout& l) { l.binding = LP_BINDING_LEFT, l.margin = 32767, l.nup = 4; }), true},
      {"negative binding margin", with([](Layout& l) { l.binding = LP_BINDING_TOP, l.margin = -32768, l.nup = 4; }), true},
      {"grid of 0 columns", with([](Layout& l) { l.nup = LP_NUP_GRID(0, 3); }), false},
      {"grid of 10 x 10", with([](Layout& l) { l.nup = LP_NUP_GRID(10, 10), l.order = 1; }), true},
      {"every finishing bit", with([](Layout& l) { l.punch = 0xFFFF, l.staple = -1, l.duplex = 9, l.binding = 9; }), true},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(1);
    Feed(Control(0), dialogs_, c.layout);
    Picture p(Control(0));
    const int white = p.Count(1, 1, kSide - 1, kSide - 1, [](COLORREF c) { return c == RGB(255, 255, 255); });
    if (c.sheetDrawn) EXPECT_GT(white, 0);
    else EXPECT_EQ(white, 0);
    DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
  // Controls of 20 x 20 pixels and of nothing at all have no room for a sheet.
  for (int side : {20, 1, 0}) {
    SCOPED_TRACE(side);
    Open(1);
    MoveWindow(Control(0), kGap, kGap, side, side, FALSE);
    Feed(Control(0), dialogs_, Layout{});
    Picture p(Control(0));
    // Inside the frame, whose highlight lines are white as well.
    EXPECT_EQ(p.Count(1, 1, side - 1, side - 1, [](COLORREF c) { return c == RGB(255, 255, 255); }), 0);
    DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
  // 16 numbered pages on a sheet of 8 x 11 pixels: cells of less than nothing, still no trap.
  Open(1);
  MoveWindow(Control(0), kGap, kGap, 40, 40, FALSE);
  Layout sixteen;
  sixteen.nup = 16;
  sixteen.order = 1;
  Feed(Control(0), dialogs_, sixteen);
  Picture p(Control(0));
  EXPECT_GT(p.Count(1, 1, 39, 39, [](COLORREF c) { return c == RGB(255, 255, 255); }), 0);
}

// The hidden popup: Ctrl and Shift with a left click open it; "Border" twice gives the border
// back, a grid and an order chosen from it are drawn; Ctrl alone opens nothing.
TEST_F(LayoutPreview, HiddenPopupChangesOnlyTheControl) {
  static LayoutPreviewState s_after;
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
      if (message == WM_INITDIALOG) {
        HWND c = GetDlgItem(dialog, 30);
        MoveWindow(c, kGap, kGap, kSide, kSide, FALSE);
        Layout layout;
        layout.nup = 4;
        Feed(c, reinterpret_cast<HMODULE>(lParam), layout);
        return TRUE;
      }
      if (message == WM_CLOSE) {
        s_after = StateOf(GetDlgItem(dialog, 30));
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
  };
  std::vector<TemplateItem> items = {{LAYOUT_PREVIEW_CLASS, 30, 0, 4, 4, 50, 50, u""}};
  const auto words = controls_fixture::BuildTemplate(120, 110, items);
  const std::string png = machine_.host("popup.png");
  // The script as printhost reads it from a file.
  ScriptedUser script;
  std::string error;
  ASSERT_TRUE(script.Parse("press 30 ctrl+shift\nmenu \"Border\"\nrelease 30\n"
                           "press 30 ctrl+shift\nmenu \"Border\"\nrelease 30\n"
                           "press 30 ctrl+shift\nmenu \"3x4\"\nrelease 30\n"
                           "press 30 ctrl+shift\nmenu 13\nrelease 30\n"
                           "# Ctrl or Shift alone opens nothing.\n"
                           "press 30 ctrl\nrelease 30\npress 30 shift\nrelease 30\n"
                           "press 30 ctrl+shift\nmenu cancel\nrelease 30\n",
                           &error))
      << error;
  script.Paint(png).Close();
  for (const char* bad : {"press 30 alt", "release 30 inside", "menu", "menu -1"}) {
    ScriptedUser refused;
    EXPECT_FALSE(refused.Parse(bad, &error)) << bad;
  }
  ScriptScope scope(script);
  EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), controls_fixture::AsTemplate(words), nullptr, Probe::Proc,
                                    reinterpret_cast<LPARAM>(dialogs_)),
            IDCANCEL);
  EXPECT_FALSE(script.failed()) << script.failure();
  ASSERT_EQ(script.popupMenus().size(), 5u);
  const std::vector<std::u16string> expected = {
      u"1-UP",          u"2-UP",          u"4-UP",          u"6-UP",          u"9-UP",        u"16-UP",
      u"",              u"1x2",           u"4x2",           u"2x4",           u"3x4",         u"4x3",
      u"5x5",           u"",              u"N-UP DEFAULT",  u"N-UP LRLR",     u"N-UP LLRR",   u"N-UP RLRL",
      u"N-UP RRLL",     u"",              u"Border",        u"",              u"Duplex None", u"Duplex Vert.",
      u"Duplex Hori.",  u"",              u"Bainding none", u"Bainding Left", u"Bainding Top", u"Bainding Right",
      u"Bainding Bottom"};
  EXPECT_EQ(script.popupMenus()[0].items, expected);
  EXPECT_EQ(script.popupMenus()[0].chosen, 20u);
  EXPECT_EQ(script.popupMenus()[4].chosen, 0u);
  EXPECT_EQ(s_after.border, 0);
  EXPECT_EQ(s_after.nupCode, 0x304);
  EXPECT_EQ(s_after.pageOrder, 3);
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
