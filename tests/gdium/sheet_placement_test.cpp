// Sheet placement: N-up cells in every order, booklet halves and sides, pages stacked on long
// paper, the binding edge and side offsets of one- and two-sided printing (duplex unit and manual
// passes), PCL orientation codes, the print-position shift, and the sheet end with its frames and
// poster registration marks. Counts of zero (grid columns or rows, poster tiles, resolution) give
// the neutral result.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "device/binding_state.h"
#include "device/render_layout.h"
#include "job/sheet_placement.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/page_scaling.h"
#include "record/render_device.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

// Searching resumes one character after each hit, so overlapping matches would be counted too. The
// two-letter commands counted here (PU, PE) cannot overlap themselves, so the result is the number
// of times the command was written.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// N-up order codes
// ---------------------------------------------------------------------------------------------

TEST(NupCell, EveryOrderOnAThreeByTwoGrid) {
  // One row is one order code on a grid 3 columns wide and 2 rows high. That grid is not square,
  // so a mix-up of columns and rows changes the string.
  struct Case {
    DWORD code;
    const char* cells;  // column and row of cells 0..5
  };
  // Codes 1, 4, 16 and 48 fill row by row, from the top left, top right, bottom left and bottom
  // right. Codes 2, 8, 32 and 64 fill column by column from the same four corners. For code 8,
  // cell 0 is 20 (top right), cell 1 is 21 below it, and cell 2 moves one column left to 10. Code
  // 48 is the one value here that is not a single bit, so codes have to be compared whole and not
  // tested as flags.
  const Case cases[] = {
      {1, "00 10 20 01 11 21"},  {2, "00 01 10 11 20 21"},  {4, "20 10 00 21 11 01"},
      {8, "20 21 10 11 00 01"},  {16, "01 11 21 00 10 20"}, {32, "01 00 11 10 21 20"},
      {48, "21 11 01 20 10 00"}, {64, "21 20 11 10 01 00"},
  };
  for (const Case& c : cases) {
    // An order code may sit in the low or the high half of the word and must give the same cells
    // from either place: 8 and 0x80000 both start at the top right.
    for (DWORD code : {c.code, c.code << 16}) {
      SCOPED_TRACE(code);
      std::string got;
      for (LONG i = 0; i < 6; ++i) {
        // Starting from -1 means that a call which leaves an output unset shows up in the string
        // instead of passing as column or row 0.
        LONG column = -1, row = -1;
        GetNupCell(code, i, 3, 2, &column, &row);
        if (i) got += ' ';
        // Both coordinates stay below 10 on this grid, so two digits without a separator are
        // unambiguous.
        got += std::to_string(column) + std::to_string(row);
      }
      EXPECT_EQ(got, c.cells);
    }
  }
}

TEST(NupCell, NamedCasesUnknownCodesAndEmptyGrids) {
  struct Case {
    DWORD code;
    LONG index, columns, rows;
    LONG column, row;
  };
  // The fallback rows ask for cell 4 of a 3-column grid, where code 1 gives column 4 % 3 = 1 and
  // row 4 / 3 = 1. A word with a code in both halves, such as 0x10001, is not accepted as either
  // of them and takes the same fallback. An empty grid gives cell (0, 0) even for index 5, so the
  // division by the column or row count must not be reached.
  const Case cases[] = {
      {1, 3, 2, 2, 1, 1},    // 2 x 2, code 1: cell 3 bottom right
      {64, 0, 2, 2, 1, 1},   // code 64 starts at the bottom right
      {8, 2, 3, 2, 1, 0},    // 3 columns, 2 rows, code 8: cell 2 in column 1, row 0
      {3, 4, 3, 2, 1, 1},    // not a code: counts as 1
      {0, 4, 3, 2, 1, 1},
      {0x10001, 4, 3, 2, 1, 1},
      {2, 5, 0, 2, 0, 0},    // no columns
      {2, 5, 3, 0, 0, 0},    // no rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " #" << c.index);
    LONG column = -1, row = -1;
    GetNupCell(c.code, c.index, c.columns, c.rows, &column, &row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.row);
  }
}

// ---------------------------------------------------------------------------------------------
// Binding state
// ---------------------------------------------------------------------------------------------

TEST(BindingState, EdgeByDirectionSideAndTurn) {
  struct Case {
    const char* what;
    // The low four bits name the edge: 1 left, 2 top, 3 right, 4 bottom, anything else none. Bit
    // 0x10 switches the gutter on and has no say in the edge.
    WORD bindingEdge;
    SHORT duplex;
    // A 1 here means that the job starts on a back side, which moves the binding to the opposite
    // edge in a duplex job.
    WORD pageSetupWord;
    SHORT manualDuplex;
    // A manual duplex counts as in progress from 2 upwards; at 1 it has been set up but not
    // started. In progress, the back-side swap is left out here, because the pass decides the
    // placement later in ComputeBindingOffset.
    LONG manualState;
    // The portrait direction acts on an upright page and the landscape direction on a turned one,
    // so a row sets the one that matches its rotation.
    SHORT portDirect, landDirect;
    LONG rotated;
    LONG expectState;
  };
  // The edge is first turned with the page, then swapped for a back side. With the landscape
  // direction set, left becomes top and bottom becomes left; with it clear, the turn goes the
  // other way, so left becomes bottom and right becomes top. In the row "turned, back side,
  // direction clear" top turns to left, and the back side then makes it right.
  const Case cases[] = {
      {"left, simplex, upright", 0x11, 1, 0, 0, 0, 0, 0, 0, kBindLeft},
      {"left, simplex, reversed direction", 0x11, 1, 0, 0, 0, 1, 0, 0, kBindRight},
      {"top, front side of a duplex job", 0x12, 2, 0, 0, 0, 0, 0, 0, kBindTop},
      {"top, job starting on a back side", 0x12, 2, 1, 0, 0, 0, 0, 0, kBindBottom},
      {"right, back first, manual duplex in progress", 0x13, 2, 1, 1, 2, 0, 0, 0, kBindRight},
      {"right, back first, manual duplex not started", 0x13, 2, 1, 1, 1, 0, 0, 0, kBindLeft},
      {"turned, landscape direction set", 0x11, 1, 0, 0, 0, 0, 1, 1, kBindTop},
      {"turned bottom, landscape direction set", 0x14, 1, 0, 0, 0, 0, 1, 1, kBindLeft},
      {"turned, landscape direction clear", 0x11, 1, 0, 0, 0, 0, 0, 1, kBindBottom},
      {"turned right, landscape direction clear", 0x13, 1, 0, 0, 0, 0, 0, 1, kBindTop},
      {"turned, back side, direction clear", 0x12, 3, 1, 0, 0, 0, 0, 1, kBindRight},
      {"no edge", 0x10, 1, 0, 0, 0, 0, 0, 0, kBindNone},
      {"edge 5", 0x15, 1, 0, 0, 0, 0, 0, 0, kBindNone},
      {"edge 15", 0x1F, 1, 0, 0, 0, 0, 0, 1, kBindNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    d->resolution = 600;
    PrivateDevmode& p = d->devmode.Private;
    p.BindingEdge = c.bindingEdge;
    d->devmode.Public.dmDuplex = c.duplex;
    p.PageSetupWord = c.pageSetupWord;
    p.ManualDuplex = c.manualDuplex;
    p.ManualDuplexState = c.manualState;
    p.PortDirect = c.portDirect;
    p.LandDirect = c.landDirect;
    d->pageRotated = c.rotated;
    // The margin is in tenths of a millimetre, 254 to the inch, so 100 at 600 dpi is 100 * 600 /
    // 254 = 236 dots after truncation.
    p.BindingMargin = 100;
    // 9 is not one of the binding states expected below, so a result that was never stored cannot
    // pass.
    d->bindingState = 9;
    // The gutter is the return value and does not depend on the edge: rows that end in kBindNone
    // still get 236, because bit 0x10 is set in their edge word.
    EXPECT_EQ(ComputeBindingState(d.get()), 236);
    EXPECT_EQ(d->bindingState, c.expectState);
  }
}

TEST(BindingState, GutterInDots) {
  struct Case {
    WORD bindingEdge;
    SHORT margin, resolution;
    LONG layout;
    SHORT gutter;
  };
  // A booklet gets twice the gutter, 472 instead of 236 at 600 dpi. The poster row also gives 472,
  // but from its 1200 dpi and not from doubling. A margin of 254 is exactly one inch and so equals
  // the resolution, 300. Without bit 0x10 (0x01), or with a margin of 0, the gutter is 0.
  const Case cases[] = {
      {0x11, 100, 600, kLayoutNup, 236}, {0x11, 100, 600, kLayoutBooklet, 472}, {0x01, 100, 600, kLayoutNup, 0},
      {0x11, 254, 300, kLayoutNup, 300}, {0x11, 0, 600, kLayoutNup, 0},          {0x11, 100, 1200, kLayoutPoster, 472},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bindingEdge << " " << c.margin << " " << c.resolution);
    TestDevice d;
    d->devmode.Private.BindingEdge = c.bindingEdge;
    d->devmode.Private.BindingMargin = c.margin;
    d->devmode.Private.FinishingMode = c.layout;
    d->resolution = c.resolution;
    EXPECT_EQ(ComputeBindingState(d.get()), c.gutter);
    EXPECT_EQ(d->bindingState, kBindLeft);  // the edge is set whether the gutter is on or not
  }
}

// ---------------------------------------------------------------------------------------------
// Binding offsets of the page sides
// ---------------------------------------------------------------------------------------------

struct OffsetCase {
  const char* what;
  LONG state;
  SHORT duplex;
  SHORT source;
  SHORT manualDuplex;
  // For a running manual duplex this is the number of the last side in the pass. It sets both
  // where the second half begins and which odd side is the last one.
  LONG manualState;
  SHORT portDirect;
  LONG rotated;
  // Sides are numbered from 1, so odd sides are fronts and even sides are backs in a duplex job.
  DWORD side;
  LONG x, y;  // G = 236, c = 40, paper offsets x 12, y 7
};

// Gutter, centring offset and the two paper offsets are all different numbers, so an exchanged
// axis or a wrong summand gives a sum that no other path produces. The paper offset is added to x
// alone: the x value 12 on an upright page, the y value 7 on a turned one.
void ExpectOffsets(const OffsetCase& c) {
  SCOPED_TRACE(testing::Message() << c.what << ", side " << c.side);
  TestDevice d;
  d->resolution = 600;
  d->gutter = 236;
  d->centringOffset = 40;
  d->printOffsetX = 12;
  d->printOffsetY = 7;
  d->bindingState = c.state;
  d->devmode.Public.dmDuplex = c.duplex;
  d->devmode.Public.dmDefaultSource = c.source;
  d->devmode.Private.ManualDuplex = c.manualDuplex;
  d->devmode.Private.ManualDuplexState = c.manualState;
  d->devmode.Private.PortDirect = c.portDirect;
  d->pageRotated = c.rotated;
  EXPECT_TRUE(ComputeBindingOffset(d.get(), c.side));
  EXPECT_EQ(d->bindingOffsetX, c.x);
  EXPECT_EQ(d->bindingOffsetY, c.y);
  // The same side again gives the same offsets: nothing accumulates.
  ComputeBindingOffset(d.get(), c.side);
  EXPECT_EQ(d->bindingOffsetX, c.x);
  EXPECT_EQ(d->bindingOffsetY, c.y);
}

TEST(BindingOffset, SimplexAndDuplexUnit) {
  // Without a back side the offsets before the paper offset are left (G, c), top (c, G), right (0,
  // c), bottom (c, 0) and none (0, 0). A duplex back takes the form of the opposite edge: right on
  // side 4 becomes (236, 40) and x ends as 236 + 12 = 248. Simplex ignores the parity of the side,
  // which the row with side 2 checks.
  const OffsetCase cases[] = {
      {"simplex left", kBindLeft, 1, 1, 0, 0, 0, 0, 1, 236 + 12, 40},
      {"simplex left, even side", kBindLeft, 1, 1, 0, 0, 0, 0, 2, 236 + 12, 40},
      {"simplex top", kBindTop, 1, 1, 0, 0, 0, 0, 1, 40 + 12, 236},
      {"simplex right", kBindRight, 1, 1, 0, 0, 0, 0, 1, 0 + 12, 40},
      {"simplex bottom", kBindBottom, 1, 1, 0, 0, 0, 0, 1, 40 + 12, 0},
      {"no binding", kBindNone, 1, 1, 0, 0, 0, 0, 1, 12, 0},
      {"turned page takes the y paper offset", kBindLeft, 1, 1, 0, 0, 0, 1, 1, 236 + 7, 40},
      {"long edge, front", kBindLeft, 2, 1, 0, 0, 0, 0, 1, 236 + 12, 40},
      {"long edge, back", kBindLeft, 2, 1, 0, 0, 0, 0, 2, 0 + 12, 40},
      {"long edge, right, back", kBindRight, 2, 1, 0, 0, 0, 0, 4, 236 + 12, 40},
      {"short edge, top, back", kBindTop, 3, 1, 0, 0, 0, 0, 2, 40 + 12, 0},
      {"short edge, bottom, back", kBindBottom, 3, 1, 0, 0, 0, 0, 2, 40 + 12, 236},
      {"short edge, bottom, front", kBindBottom, 3, 1, 0, 0, 0, 0, 3, 40 + 12, 0},
  };
  for (const OffsetCase& c : cases) ExpectOffsets(c);
}

// With an upper tray (1 or 259) the half of the pass decides: at d = 4, side 3 lies past 4 / 2 and
// is in the second half. With manual feed (4) the parity of the side decides, except that an odd
// side equal to d has no partner and is placed as N: side 3 at d = 3 gives 236 where side 3 at d =
// 4 would be an ordinary odd side. For a short-edge pass on an upright page, setting the direction
// exchanges the forms of the two halves.
TEST(BindingOffset, ManualDuplexPasses) {
  // ManualDuplexState d = 4: sides 1 and 2 are the first half of the pass, 3 and 4 the second.
  // State 1 (left) shows the three forms apart: N (236, 40), R (0, 40), M (0, 40); state 2 (top):
  // N (40, 236), R (40, 0), M (40, 236).
  const OffsetCase cases[] = {
      {"long edge, upper tray, first half", kBindLeft, 2, 1, 1, 4, 0, 0, 1, 0 + 12, 40},
      {"long edge, upper tray, second half", kBindLeft, 2, 1, 1, 4, 0, 0, 3, 236 + 12, 40},
      {"long edge, tray 259, direction set, first half", kBindLeft, 2, 259, 1, 4, 1, 0, 2, 236 + 12, 40},
      {"long edge, tray 259, direction set, second half", kBindLeft, 2, 259, 1, 4, 1, 0, 4, 0 + 12, 40},
      {"long edge, manual feed, turned, odd side", kBindLeft, 2, 4, 1, 4, 0, 1, 1, 0 + 7, 40},
      {"long edge, manual feed, turned, last side", kBindLeft, 2, 4, 1, 3, 0, 1, 3, 236 + 7, 40},
      {"long edge, manual feed, turned, even side", kBindLeft, 2, 4, 1, 4, 0, 1, 2, 236 + 7, 40},
      {"long edge, manual feed, even side", kBindLeft, 2, 4, 1, 4, 0, 0, 2, 236 + 12, 40},
      {"long edge, manual feed, odd side: form M", kBindLeft, 2, 4, 1, 4, 0, 0, 1, 0 + 12, 40},
      {"long edge, manual feed, odd side, top: form M", kBindTop, 2, 4, 1, 4, 0, 0, 1, 40 + 12, 236},
      {"long edge, manual feed, odd last side", kBindLeft, 2, 4, 1, 3, 0, 0, 3, 236 + 12, 40},
      {"long edge, manual feed, direction set, even side: form M", kBindTop, 2, 4, 1, 4, 1, 0, 2, 40 + 12, 236},
      {"short edge, upper tray, turned, first half", kBindTop, 3, 1, 1, 4, 0, 1, 1, 40 + 7, 0},
      {"short edge, upper tray, turned, second half", kBindTop, 3, 1, 1, 4, 0, 1, 4, 40 + 7, 236},
      {"short edge, upper tray, first half", kBindTop, 3, 1, 1, 4, 0, 0, 2, 40 + 12, 0},
      {"short edge, upper tray, direction set, second half", kBindTop, 3, 1, 1, 4, 1, 0, 3, 40 + 12, 0},
      {"short edge, upper tray, direction set, first half", kBindTop, 3, 1, 1, 4, 1, 0, 1, 40 + 12, 236},
      {"short edge, manual feed, direction set, odd", kBindTop, 3, 4, 1, 4, 1, 0, 1, 40 + 12, 236},
      {"short edge, manual feed, direction set, even", kBindTop, 3, 4, 1, 4, 1, 0, 2, 40 + 12, 0},
      {"short edge, manual feed, odd", kBindTop, 3, 4, 1, 4, 0, 0, 1, 40 + 12, 0},
      {"short edge, manual feed, odd last side", kBindTop, 3, 4, 1, 3, 0, 0, 3, 40 + 12, 236},
      // A pass the four combinations do not cover is placed as the duplex unit would place it.
      {"long edge, tray 257, odd", kBindLeft, 2, 257, 1, 4, 0, 0, 1, 236 + 12, 40},
      {"long edge, tray 257, even", kBindLeft, 2, 257, 1, 4, 0, 0, 2, 0 + 12, 40},
      // A manual duplex that has not started yet is placed as without one.
      {"manual duplex not started", kBindLeft, 2, 1, 1, 1, 0, 0, 1, 236 + 12, 40},
  };
  for (const OffsetCase& c : cases) ExpectOffsets(c);
}

// In raster mode neither the gutter nor the side enters the result. N-up adds resolution / 75 to
// both axes, 600 / 75 = 8, so (30, 0) becomes (38, 8). A booklet gives (0, 0) even when N-up is in
// force, so its check has to come before the N-up addition.
TEST(BindingOffset, RasterModeGivesThePaperOffsetOnly) {
  for (bool nup : {false, true}) {
    for (LONG layout : {kLayoutNup, kLayoutBooklet}) {
      SCOPED_TRACE(testing::Message() << nup << " " << layout);
      TestDevice d;
      d->devmode.Private.RenderMode = 1;
      d->devmode.Private.FinishingMode = layout;
      d->resolution = 600;
      d->printOffsetX = 30;
      d->printOffsetY = 50;
      // Outside raster mode a turned page would take the y paper offset, 50. The expected 30 shows
      // that raster mode keeps the x value whatever the turn.
      d->pageRotated = 1;
      d->nupFlags = nup ? kNupInForce : 0;
      d->devmode.Public.dmDuplex = 2;
      ComputeBindingOffset(d.get(), 2);
      if (layout == kLayoutBooklet) {
        EXPECT_EQ(d->bindingOffsetX, 0);
        EXPECT_EQ(d->bindingOffsetY, 0);
      } else {
        EXPECT_EQ(d->bindingOffsetX, nup ? 38 : 30);
        EXPECT_EQ(d->bindingOffsetY, nup ? 8 : 0);
      }
    }
  }
}

TEST(BindingOffset, BookletPlacesTheGutterAlongItsFold) {
  struct Case {
    LONG rotated, sheetRotation;
    LONG x, y;
  };
  // The gutter goes to y for an upright page and changes axis with each quarter turn, of the page
  // or of the sheet. Two such turns cancel, so a turned page on a sheet at 270 is back at (40,
  // 236), while 180 leaves the axis as the page set it.
  const Case cases[] = {{0, 0, 40, 236}, {1, 0, 236, 40}, {0, 90, 236, 40}, {1, 270, 40, 236}, {1, 180, 236, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotated << " " << c.sheetRotation);
    TestDevice d;
    d->devmode.Private.FinishingMode = kLayoutBooklet;
    d->gutter = 236;
    d->centringOffset = 40;
    // A booklet does not add the paper offset. 99 would be visible in x if it did.
    d->printOffsetX = 99;
    d->pageRotated = c.rotated;
    d->sheetRotation = c.sheetRotation;
    ComputeBindingOffset(d.get(), 1);
    EXPECT_EQ(d->bindingOffsetX, c.x);
    EXPECT_EQ(d->bindingOffsetY, c.y);
  }
}

// On an N-up sheet, ComputeBindingOffset replaces bindingState with the edge it used, which makes
// it both input and output. The state is therefore saved at cell 0 and read back for the later
// cells. Without that, left would alternate between right and left from cell to cell.
TEST(BindingOffset, NupSheetKeepsTheFirstCellsStateAndTurnsBackSides) {
  TestDevice d;
  d->resolution = 300;
  d->gutter = 100;
  d->nupFlags = kNupInForce;
  d->sheetOrientation = 2;
  d->nupOrderCode = 2;  // an order across a landscape sheet: sides turn over
  d->bindingState = kBindLeft;
  // Cell 0 is where savedBindingState is taken from bindingState, so the index has to be 0
  // whenever a new starting edge is to count.
  d->nupCellIndex = 0;
  ComputeBindingOffset(d.get(), 1);
  EXPECT_EQ(d->savedBindingState, kBindLeft);
  EXPECT_EQ(d->bindingState, kBindRight);
  EXPECT_EQ(d->bindingOffsetX, 0 + 4);  // right edge, front: (0, c), plus 300 / 75
  EXPECT_EQ(d->bindingOffsetY, 4);
  // Later cells start again from the saved state, so the turn does not add up.
  for (LONG cell = 1; cell < 4; ++cell) {
    d->nupCellIndex = cell;
    ComputeBindingOffset(d.get(), 1);
    EXPECT_EQ(d->bindingState, kBindRight);
  }
  // The turn needs the matching order: code 1 on a landscape sheet keeps the state.
  d->nupOrderCode = 1;
  // Going back to cell 0 makes the call save the new top edge. With the index still at 3, the
  // saved left edge would be used instead.
  d->nupCellIndex = 0;
  d->bindingState = kBindTop;
  ComputeBindingOffset(d.get(), 1);
  EXPECT_EQ(d->bindingState, kBindTop);
  // A job whose first page was landscape turns on a portrait sheet with codes 1 and 4.
  d->nupFlags = kNupInForce | kNupFirstPageLandscape;
  d->sheetOrientation = 1;
  // The cell index is still 0 here, so the top edge set below is saved afresh before it is turned
  // to the bottom.
  d->nupOrderCode = 4;
  d->bindingState = kBindTop;
  ComputeBindingOffset(d.get(), 1);
  EXPECT_EQ(d->bindingState, kBindBottom);
}

// ---------------------------------------------------------------------------------------------
// Orientation codes
// ---------------------------------------------------------------------------------------------

TEST(PageOrientation, CodesOfEveryKindOfSide) {
  // The expected values are the orientation numbers of the PCL page command: 0 portrait, 1
  // landscape, 2 reverse portrait, 3 reverse landscape. Codes two apart are half a turn apart, and
  // an odd code means a turned page.
  struct Case {
    const char* what;
    LONG layout;
    LONG rotated;
    SHORT portDirect, landDirect;
    DWORD side;
    // The low byte is added to the side number before the parity is taken for a booklet. Side 1
    // with the word at 1 gives 2, so it is coded as an even side.
    WORD pageSetupWord;
    DWORD bookletFlags;
    DWORD nupFlags;
    LONG sheetOrientation, nupOrderCode;
    // Value 1 turns the poster tiles. It combines with the turn of the page as an exclusive or:
    // one of them gives code 3, both together give an upright code 0.
    DWORD posterFlags;
    SHORT paper;
    // The A3 and envelope rules need the model flag as well as the matching paper. Envelope paper
    // 20 without MODEL_FLAG_ENV_ROTATE falls back to the plain code 0.
    DWORD modelFlags;
    SHORT geometryFlags;
    SHORT duplex, source, manualDuplex;
    LONG manualState;
    BYTE code;
  };
  const DWORD a3 = MODEL_FLAG_A3_PRINTER, env = MODEL_FLAG_ENV_ROTATE;
  // Special papers override the direction settings: paper 272 on an A3 printer is 2 although the
  // portrait direction is clear, and envelope 274 turned is 3 although the landscape direction is
  // set. Manual passes are looked at before the layout, but only for the combinations they cover.
  // The last row, a long-edge pass from the upper tray, is not covered, so it gets the booklet
  // code 2 of an odd side.
  const Case cases[] = {
      {"upright", kLayoutNup, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 0},
      {"upright, reversed", kLayoutNup, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"turned", kLayoutNup, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 3},
      {"turned, direction set", kLayoutNup, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 1},
      {"back-side turn of an N-up sheet", kLayoutNup, 0, 0, 0, 1, 0, 0, 1, 2, 8, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"A3 printer, paper 272", kLayoutNup, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 272, a3, 0, 1, 1, 0, 0, 2},
      {"A3 printer, paper 273, turned", kLayoutNup, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 273, a3, 2, 1, 1, 0, 0, 1},
      {"A3 printer, other paper", kLayoutNup, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, a3 | env, 2, 1, 1, 0, 0, 0},
      {"rotating envelope", kLayoutNup, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 91, env, 2, 1, 1, 0, 0, 2},
      {"envelope 274", kLayoutNup, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 274, env, 2, 1, 1, 0, 0, 3},
      {"other envelope", kLayoutNup, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 20, env, 2, 1, 1, 0, 0, 2},
      {"other envelope, turned", kLayoutNup, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 20, env, 2, 1, 1, 0, 0, 3},
      {"envelope without the model flag", kLayoutNup, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 20, 0, 2, 1, 1, 0, 0, 0},
      {"poster, tiles upright", kLayoutPoster, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"poster, tiles turned", kLayoutPoster, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 9, 0, 0, 1, 1, 0, 0, 3},
      {"poster, turned page and tiles", kLayoutPoster, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 9, 0, 0, 1, 1, 0, 0, 0},
      {"poster, paper 272", kLayoutPoster, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 272, 0, 0, 1, 1, 0, 0, 2},
      // Booklet sides: t is the parity of the side plus the set-up word's low byte.
      {"booklet, right to left, odd side", kLayoutBooklet, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"booklet, right to left, even side", kLayoutBooklet, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 0},
      {"booklet, right to left, turned, odd", kLayoutBooklet, 1, 0, 0, 3, 0, 2, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 3},
      {"booklet, right to left, back first", kLayoutBooklet, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 0},
      {"booklet, first page landscape, odd", kLayoutBooklet, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 0},
      {"booklet, first page landscape, even", kLayoutBooklet, 0, 0, 0, 2, 0, 0, 4, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"booklet, first landscape, turned odd", kLayoutBooklet, 1, 0, 0, 1, 0, 0, 4, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 3},
      {"booklet, odd side", kLayoutBooklet, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 2},
      {"booklet, even side", kLayoutBooklet, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 0},
      {"booklet, turned, even side", kLayoutBooklet, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 3},
      {"booklet, turned, odd side", kLayoutBooklet, 1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 1, 0, 0, 1},
      // Manual passes (ManualDuplexState 4, or 5 for the last-side rule).
      {"short-edge pass, second half", kLayoutNup, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 9, 0, 0, 3, 1, 1, 4, 2},
      {"short-edge pass, first half", kLayoutNup, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 9, 0, 0, 3, 259, 1, 4, 0},
      {"short-edge pass, direction clear, second", kLayoutNup, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 9, 0, 0, 3, 1, 1, 4, 0},
      {"short-edge pass, turned, first half", kLayoutNup, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 3, 1, 1, 4, 3},
      {"short-edge pass, turned, clear, second", kLayoutNup, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 9, 0, 0, 3, 1, 1, 4, 3},
      {"manual-feed pass, even side", kLayoutNup, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 9, 0, 0, 2, 4, 1, 5, 0},
      {"manual-feed pass, last side", kLayoutNup, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 9, 0, 0, 2, 4, 1, 5, 0},
      {"manual-feed pass, odd side", kLayoutNup, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 9, 0, 0, 2, 4, 1, 5, 2},
      {"manual-feed pass, turned, odd, set", kLayoutNup, 1, 0, 1, 3, 0, 0, 0, 0, 0, 0, 9, 0, 0, 2, 4, 1, 5, 3},
      // Other passes fall through to the layout rules: here a booklet.
      {"long-edge pass from the upper tray", kLayoutBooklet, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 2, 1, 1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    // The device holds a plain pointer to this local object, so the model has to stay alive
    // through the call under test.
    ModelInfo model{};
    model.Flags = c.modelFlags;
    d->modelInfo = &model;
    PrivateDevmode& p = d->devmode.Private;
    DEVMODEW& pub = d->devmode.Public;
    p.FinishingMode = c.layout;
    d->pageRotated = c.rotated;
    p.PortDirect = c.portDirect;
    p.LandDirect = c.landDirect;
    p.PageSetupWord = c.pageSetupWord;
    p.BookletFlags = c.bookletFlags;
    d->nupFlags = c.nupFlags;
    d->sheetOrientation = c.sheetOrientation;
    d->nupOrderCode = c.nupOrderCode;
    d->posterFlags = c.posterFlags;
    pub.dmPaperSize = c.paper;
    d->paperGeometry.flags = c.geometryFlags;
    pub.dmDuplex = c.duplex;
    pub.dmDefaultSource = c.source;
    p.ManualDuplex = c.manualDuplex;
    p.ManualDuplexState = c.manualState;
    EXPECT_EQ(GetPageOrientationCode(d.get(), c.side), c.code);
    // The model is declared after the device and so is destroyed before it. Clearing the pointer
    // keeps the device's own teardown from seeing a dangling address. The check above is an
    // EXPECT, so a failing row still gets here.
    d->modelInfo = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Print-position shift
// ---------------------------------------------------------------------------------------------

TEST(PrintShift, ZeroShiftGivesZeroOffsetsWhateverTheTurn) {
  TestDevice d;
  // The six slots start non-zero, so the zeros checked below must have been written by the call
  // and are not left over.
  for (LONG v = 0; v < 6; ++v) d->shiftOffsets[v] = 77;
  d->pageRotation = 90;
  d->jobFlags |= kJobSheetRotation;
  d->commandState.pclOrientation = 3;
  d->firstSheetOrientation = 0;
  // With a real shift, this origin would count as a page crossing the left edge and would show up
  // in the offsets. With a zero shift it must not.
  d->pageOriginX = -500;
  ComputePrintShiftOffsets(d.get(), 0);
  for (LONG v : d->shiftOffsets) EXPECT_EQ(v, 0);
}

// The last four offsets tell where the shifted page leaves the printable area. In the plain row x
// is 30 + 5000 - 4000 = 1030 past the right edge, so the HP-GL/2 shift is 0; y is -20, above the
// top edge, and appears in both pairs. With a page origin of (-100, 50), x becomes 30 - 100 = -70
// and crosses the left edge instead. An axis that stays inside gets 0.
TEST(PrintShift, TurnedShiftsAndPageCrossings) {
  struct Case {
    const char* what;
    // The turn is the difference of the two codes modulo 4. Codes 0 and 3 give -3, the same as one
    // quarter turn, so (30, -20) becomes (20, 30). 255 stands for an orientation not yet sent and
    // must be caught before the subtraction, since 255 modulo 4 is 3 and would turn the shift.
    BYTE pclOrientation, firstOrientation;
    LONG pageRotation;
    // The shift itself turns with pageRotation whether or not the rotation is in force. The flag
    // changes how the page is measured against the area: at 90 the crossing is (1020, 30) without
    // it and (20, 2030) with it.
    bool rotationInForce;
    // A non-zero value asks for the shift without the page rotation, so 270 gives the plain
    // result.
    LONG unrotated;
    LONG layout;
    // In a booklet an odd page count marks a back side, which turns the shift by half: count 3
    // gives (-30, 20), count 2 leaves it alone.
    DWORD pageCount;
    LONG originX, originY;
    LONG expect[6];  // pclShiftX, pclShiftY, hpglShiftX, hpglShiftY, shiftOrigin x, y
  };
  // Shift (30, -20); page area B 4000 x C 6000; page W 5000 x H 6000.
  const Case cases[] = {
      {"plain", 0, 0, 0, false, 0, kLayoutNup, 0, 0, 0, {30, -20, 0, -20, 1030, -20}},
      {"side a quarter turn on", 1, 0, 0, false, 0, kLayoutNup, 0, 0, 0, {20, 30, 0, 0, 1020, 30}},
      {"side three quarters back", 0, 3, 0, false, 0, kLayoutNup, 0, 0, 0, {20, 30, 0, 0, 1020, 30}},
      {"side a half turn on", 3, 1, 0, false, 0, kLayoutNup, 0, 0, 0, {-30, 20, -30, 0, -30, 20}},
      {"side a quarter turn back", 2, 3, 0, false, 0, kLayoutNup, 0, 0, 0, {-20, -30, -20, -30, -20, -30}},
      {"orientation not yet sent", 255, 0, 0, false, 0, kLayoutNup, 0, 0, 0, {30, -20, 0, -20, 1030, -20}},
      {"page origin moves the crossing", 0, 0, 0, false, 0, kLayoutNup, 0, -100, 50, {30, -20, -70, 0, -70, 30}},
      {"booklet back side", 0, 0, 0, false, 0, kLayoutBooklet, 3, 0, 0, {-30, 20, -30, 0, -30, 20}},
      {"booklet front side", 0, 0, 0, false, 0, kLayoutBooklet, 2, 0, 0, {30, -20, 0, -20, 1030, -20}},
      {"90 without the rotation in force", 0, 0, 90, false, 0, kLayoutNup, 0, 0, 0, {20, 30, 0, 0, 1020, 30}},
      {"90 in force", 0, 0, 90, true, 0, kLayoutNup, 0, 0, 0, {20, 30, 20, 0, 20, 2030}},
      {"180 in force", 0, 0, 180, true, 0, kLayoutNup, 0, 0, 0, {-30, 20, 0, 20, -1030, 20}},
      {"270 in force", 0, 0, 270, true, 0, kLayoutNup, 0, 0, 0, {-20, -30, -20, 0, -20, -2030}},
      {"270 but unrotated", 0, 0, 270, true, 1, kLayoutNup, 0, 0, 0, {30, -20, 0, -20, 1030, -20}},
      {"45 in force", 0, 0, 45, true, 0, kLayoutNup, 0, 0, 0, {30, -20, 0, -20, 1030, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    d->printShift[0] = 30;
    d->printShift[1] = -20;
    d->commandState.pclOrientation = c.pclOrientation;
    d->firstSheetOrientation = c.firstOrientation;
    d->pageRotation = c.pageRotation;
    if (c.rotationInForce) d->jobFlags |= kJobSheetRotation;
    d->devmode.Private.FinishingMode = c.layout;
    d->pageCount = c.pageCount;
    d->pageOriginX = c.originX;
    d->pageOriginY = c.originY;
    d->unrotatedPageSize[0] = 4000;
    d->unrotatedPageSize[1] = 6000;
    d->pageWidth = 5000;
    d->pageHeight = 6000;
    ComputePrintShiftOffsets(d.get(), c.unrotated);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->shiftOffsets[i], c.expect[i]) << "offset " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Page origins on the sheet
// ---------------------------------------------------------------------------------------------

// A 2 x 2 portrait sheet of 4000 x 6000 dots with binding offsets (8, 8).
void SetUpNupSheet(TestDevice& d, LONG columns = 2, LONG rows = 2) {
  // Having N-up in force is what sends SetNupPageOrigin to the cell calculation; without this flag
  // it would hand back the plain binding offsets.
  d->nupFlags = kNupInForce;
  d->devmode.Private.NupColumns = columns;
  d->devmode.Private.NupRows = rows;
  d->sheetWidth = 4000;
  d->sheetHeight = 6000;
  d->sheetOrientation = 1;
  // An even code keeps the grid as given. An odd one would exchange columns and rows before the
  // cell is looked up.
  d->commandState.pclOrientation = 0;
  d->bindingOffsetX = 8;
  d->bindingOffsetY = 8;
}

TEST(NupOrigin, CellsOfASheetInOrder) {
  struct Case {
    const char* what;
    // The low half holds the code for a portrait first page, the high half the one for a landscape
    // first page. In 0x20001 these are 1 and 2.
    DWORD nupOrder;
    DWORD nupFlags;
    LONG sheetOrientation;
    BYTE pclOrientation;
    LONG columns, rows;
    // May be shorter than the number of cells on the sheet; the loop below runs over the listed
    // origins alone.
    std::vector<POINTL> origins;  // cells 0, 1, ...
  };
  const Case cases[] = {
      {"code 1", 0x20001, kNupInForce, 1, 0, 2, 2, {{8, 8}, {2008, 8}, {8, 3008}, {2008, 3008}}},
      {"code 8", 0x20008, kNupInForce, 1, 0, 2, 2, {{2008, 8}, {2008, 3008}, {8, 8}, {8, 3008}}},
      // A landscape first page: the landscape half, turned for a portrait sheet (0x20000 -> 16).
      {"landscape code on a portrait sheet", 0x20001, kNupInForce | kNupFirstPageLandscape, 1, 0, 2, 2,
       {{8, 3008}, {2008, 3008}, {8, 8}, {2008, 8}}},
      {"landscape code on a landscape sheet", 0x20001, kNupInForce | kNupFirstPageLandscape, 2, 0, 2, 2,
       {{8, 8}, {8, 3008}, {2008, 8}, {2008, 3008}}},
      // A portrait code on a landscape sheet: 1 -> 8.
      {"portrait code on a landscape sheet", 0x20001, kNupInForce, 2, 0, 2, 2,
       {{2008, 8}, {2008, 3008}, {8, 8}, {8, 3008}}},
      // An odd orientation code swaps the grid: 3 columns, 2 rows become 2 columns of 3 rows.
      {"grid turned by the orientation", 0x20001, kNupInForce, 1, 1, 3, 2,
       {{8, 8}, {2008, 8}, {8, 2008}, {2008, 2008}, {8, 4008}}},
      // No columns: every cell at the binding offset, no trap.
      {"no columns", 0x20001, kNupInForce, 1, 0, 0, 2, {{8, 8}, {8, 8}, {8, 8}}},
      {"no rows", 0x20002, kNupInForce, 1, 0, 2, 0, {{8, 8}, {8, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    // This has to come before the assignments that follow, because it sets the N-up flags, sheet
    // orientation and orientation code to defaults that the row then replaces.
    SetUpNupSheet(d, c.columns, c.rows);
    d->devmode.Private.NupOrder = c.nupOrder;
    d->nupFlags = c.nupFlags;
    d->sheetOrientation = c.sheetOrientation;
    d->commandState.pclOrientation = c.pclOrientation;
    // Take hands over what has been written so far and empties the buffer, so the check after the
    // loop sees nothing but the output of SetNupPageOrigin.
    d.Take();
    for (size_t i = 0; i < c.origins.size(); ++i) {
      d->nupCellIndex = static_cast<LONG>(i);
      EXPECT_EQ(SetNupPageOrigin(d.get(), 1), 1);
      // An origin is the cell number times the cell size plus the binding offset. For 2 x 2 the
      // cell is 4000 / 2 by 6000 / 2 dots, so the bottom right cell starts at (2000 + 8, 3000 +
      // 8). In the turned grid of 2 columns and 3 rows the cell height is 6000 / 3 = 2000, which
      // puts cell 4 at (8, 4008).
      EXPECT_EQ(d->pageOriginX, c.origins[i].x) << "cell " << i;
      EXPECT_EQ(d->pageOriginY, c.origins[i].y) << "cell " << i;
    }
    EXPECT_EQ(d.Take(), "");  // origin only: nothing written
  }
}

TEST(NupOrigin, EachFurtherPageGetsItsFrameOfReference) {
  TestDevice d;
  SetUpNupSheet(d);
  d->devmode.Private.NupOrder = 0x20001;
  // The resolution becomes the scale of the frame. The IP points span 1016 plotter units, one
  // inch, and SC maps them to 0..600, so that one HP-GL/2 user unit equals one dot.
  d->devmode.Public.dmYResolution = 600;
  d->nupCellIndex = 3;
  d.Take();
  // A zero second argument asks for the frame commands in addition to the origin; the cell tests
  // above pass 1 and get no output.
  EXPECT_EQ(SetNupPageOrigin(d.get(), 0), 1);
  // Cursor to the cell, picture frame anchored there, HP-GL/2 with scaling points and scale.
  EXPECT_EQ(d.Take(), "\x1B*p2008x3008Y\x1B*c0T\x1B%0BIP0,0,1016,1016SC0,600,0,600;");
}

// One axis takes the fixed positions A and B of the two halves, and the other centres the page in
// its cell. For one page on each half, x is (4800 - 4000) / 2 + 10 = 410. With two pages, half the
// binding offset goes to the first cell and three halves to the second: in a 3000-dot cell with
// offset 30, y is 300 + 15 = 315 and then 3000 + 300 + 45 = 3345. On the axis of A and B the
// binding offset is not added.
TEST(NupOrigin, BookletHalves) {
  struct Case {
    const char* what;
    DWORD bookletFlags;
    DWORD nupFlags;
    LONG sheetOrientation;
    LONG rotated, sheetRotation;
    LONG columns, rows;
    LONG sheetWidth, sheetHeight;
    LONG bx, by;
    std::vector<POINTL> origins;
  };
  // A = 100, B = 3500; logical page 4000 wide, 2400 high.
  const Case cases[] = {
      // One page on each half of an upright sheet, positions along y: x centred in the cell.
      {"one page each half", 0, kNupInForce, 1, 0, 0, 1, 2, 4800, 6800, 10, 20, {{410, 100}, {410, 3500}}},
      // Right to left on a landscape sheet: code 0x200001 -> 32 (up columns from the left).
      {"one each, right to left, landscape", 2, kNupInForce, 2, 0, 0, 1, 2, 4800, 6800, 10, 20,
       {{410, 3500}, {410, 100}}},
      // Two pages on each half, turned page, positions along x (P = 2400).
      {"two each, right to left, turned", 0x22, kNupInForce, 2, 1, 0, 2, 2, 8000, 6000, 0, 30,
       {{100, 3345}, {100, 315}, {3500, 3345}, {3500, 315}}},
      {"two each, turned, portrait sheet", 0x20, kNupInForce, 1, 1, 0, 2, 2, 8000, 6000, 0, 30,
       {{100, 315}, {3500, 315}, {100, 3345}, {3500, 3345}}},
      // Halving truncates toward zero: (1000 - 2401) / 2 = -700, 3 x -3 / 2 = -4.
      {"negative halves", 0x20, kNupInForce, 1, 1, 0, 2, 2, 2000, 2000, 0, -3,
       {{100, -700 + -1}, {3500, -700 + -1}, {100, 1000 - 700 - 4}}},
      // A sheet rotation turns the positions back onto y.
      {"two each, sheet turned back", 0x20, kNupInForce, 1, 1, 90, 2, 2, 8000, 6000, 40, 0,
       {{800 + 20, 100}, {4000 + 800 + 60, 100}, {800 + 20, 3500}}},
      {"first page landscape, two each, right to left", 0x22, kNupInForce | kNupFirstPageLandscape, 1, 0, 0, 2, 2,
       8000, 6000, 0, 0, {{0, 3500}, {4000, 3500}, {0, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    d->devmode.Private.FinishingMode = kLayoutBooklet;
    d->devmode.Private.BookletFlags = c.bookletFlags;
    d->devmode.Private.NupColumns = c.columns;
    d->devmode.Private.NupRows = c.rows;
    d->nupFlags = c.nupFlags;
    d->sheetOrientation = c.sheetOrientation;
    d->pageRotated = c.rotated;
    d->sheetRotation = c.sheetRotation;
    d->sheetWidth = c.sheetWidth;
    d->sheetHeight = c.sheetHeight;
    d->bindingOffsetX = c.bx;
    d->bindingOffsetY = c.by;
    d->bookletOffsetA = 100;
    d->bookletOffsetB = 3500;
    d->logicalPageWidth = 4000;
    // The row with the 2000-dot sheet needs an odd height so that halving leaves a remainder. 1000
    // - 2401 is -1401, which truncates to -700 but would round down to -701; 2400 could not tell
    // the two apart.
    d->logicalPageHeight = c.sheetWidth == 2000 ? 2401 : 2400;
    d->commandState.pclOrientation = 0;
    for (size_t i = 0; i < c.origins.size(); ++i) {
      d->nupCellIndex = static_cast<LONG>(i);
      EXPECT_EQ(SetNupPageOrigin(d.get(), 1), 1);
      EXPECT_EQ(d->pageOriginX, c.origins[i].x) << "cell " << i;
      EXPECT_EQ(d->pageOriginY, c.origins[i].y) << "cell " << i;
    }
  }
}

TEST(NupOrigin, LongPaperStackingAndSingleSheets) {
  struct Case {
    const char* what;
    LONG stacking;
    // Counts the pages already placed on the long sheet, so 0 is the first page and 2 the third.
    DWORD stacked;
    SHORT orientation;
    // Stacking reports 1. Without stacking or N-up the result is 0, and the origin is still set,
    // to the binding offsets.
    LONG result, x, y;
  };
  // Sheet 5000 x 3000 dots at 600 dpi, EffSLPMargin 600 (1/600 inch) = 600 dots.
  const Case cases[] = {
      {"third page of a portrait sheet", 1, 2, 1, 1, 0, 2 * (3000 + 600)},
      {"second page of a landscape sheet", 1, 1, 2, 1, 5000 + 600, 0},
      {"first page", 1, 0, 1, 1, 0, 0},
      {"no stacking: the binding offsets", 0, 2, 1, 0, 11, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    d->longPaperStacking = c.stacking;
    d->stackedPageCount = c.stacked;
    // Portrait pages are stacked downwards by sheet height plus gap, landscape pages sideways by
    // sheet width plus gap. The third portrait page therefore starts at y = 2 * (3000 + 600) =
    // 7200 and x stays 0.
    d->devmode.Public.dmOrientation = c.orientation;
    d->devmode.Public.dmYResolution = 600;
    d->devmode.Private.EffSLPMargin = 600;
    d->sheetWidth = 5000;
    d->sheetHeight = 3000;
    d->bindingOffsetX = 11;
    d->bindingOffsetY = 22;
    d.Take();
    // The frame of reference is asked for here on purpose, so that the empty output checked below
    // comes from the layout and not from the argument.
    EXPECT_EQ(SetNupPageOrigin(d.get(), 0), c.result);
    EXPECT_EQ(d->pageOriginX, c.x);
    EXPECT_EQ(d->pageOriginY, c.y);
    EXPECT_EQ(d.Take(), "");  // only N-up cells write a frame of reference
  }
}

// SetNupPageOrigin has to refresh the shift offsets after it has placed the page, because a
// crossing depends on the cell. The same shift of -50 pushes cell 0 over the left edge but leaves
// cell 1 inside: it starts at 2008 - 50 = 1958 and ends at 3958, within the 4000-dot area.
TEST(NupOrigin, ShiftOffsetsFollowThePlacedPage) {
  TestDevice d;
  SetUpNupSheet(d);
  d->devmode.Private.NupOrder = 0x20001;
  d->printShift[0] = -50;
  d->printShift[1] = 0;
  d->unrotatedPageSize[0] = 4000;
  d->unrotatedPageSize[1] = 6000;
  d->pageWidth = 2000;
  d->pageHeight = 3000;
  d->nupCellIndex = 0;
  SetNupPageOrigin(d.get(), 1);
  EXPECT_EQ(d->shiftOffsets[kShiftOriginX], -42);  // 8 - 50: the page crosses the left edge
  d->nupCellIndex = 1;
  SetNupPageOrigin(d.get(), 1);
  EXPECT_EQ(d->shiftOffsets[kShiftOriginX], 0);
}

// ---------------------------------------------------------------------------------------------
// Page scaling
// ---------------------------------------------------------------------------------------------

TEST(PageScaling, ZoomAndSheetRotation) {
  struct Case {
    // Bit 0 turns the zoom on. With it clear, a zoom of 500 is ignored and the point passes
    // unchanged.
    WORD detailFlags;
    // In thousandths, so 500 halves both coordinates and 1000 keeps them.
    SHORT zoom;
    bool rotation;
    LONG angle;
    LONG x, y, outX, outY;
  };
  // For a page 4800 wide and 6800 high, 90 maps (x, y) to (y, 4800 - x), so (100, 200) becomes
  // (200, 4700). 180 gives (4800 - x, 6800 - y), and 270 gives (6800 - y, x). An angle of 90 does
  // nothing while the rotation flag is clear, as the first row shows.
  const Case cases[] = {
      {0, 500, false, 90, 1000, 2000, 1000, 2000}, {1, 500, false, 0, 1000, 2000, 500, 1000},
      {0, 1000, true, 90, 100, 200, 200, 4700},    {1, 500, true, 0, 1000, 2000, 500, 1000},
      {0, 1000, true, 180, 100, 200, 4700, 6600},  {0, 1000, true, 270, 100, 200, 6600, 100},
  };
  for (const Case& c : cases) {
    TestDevice d;
    d->devmode.Private.DetailFlags = c.detailFlags;
    d->zoom = c.zoom;
    if (c.rotation) d->jobFlags |= kJobSheetRotation;
    d->pageRotation = c.angle;
    d->logicalPageWidth = 4800;
    d->logicalPageHeight = 6800;
    LONG x = c.x, y = c.y;
    EXPECT_EQ(ScalePagePoint(d.get(), &x, &y), 1);
    EXPECT_EQ(x, c.outX);
    EXPECT_EQ(y, c.outY);
  }
}

// ---------------------------------------------------------------------------------------------
// Sheet end
// ---------------------------------------------------------------------------------------------

TEST(EjectSheet, PlainSheetIsOnlyTheFormFeed) {
  TestDevice d;
  d.Take();
  EXPECT_TRUE(EjectSheet(d.get()));
  EXPECT_EQ(d.Take(), "\x0C");
  // From HP-GL/2 the output returns to PCL first.
  SetHpglMode(d.get(), kHpglContext);
  // Text has to be written in HP-GL/2 so that the output really is in that mode. The sheet end
  // must then send the return to PCL, since a form feed byte is a PCL control code.
  HpglPrintf(d.get(), "PU;");
  d.Take();
  d->devmode.Private.PosterFlags = 0x4;  // marks asked for, but not a poster
  d->devmode.Private.PageBorder = 1;     // a border, but no N-up
  EXPECT_TRUE(EjectSheet(d.get()));
  EXPECT_EQ(d.Take(), "\x1B%0A\x0C");
}

TEST(EjectSheet, NupFramesOfEveryCell) {
  struct Case {
    LONG border;
    const char* lineType;
  };
  const Case cases[] = {{1, "LT;"}, {2, "LT2,5,1;"}, {3, "LT2,2,1;"}, {4, "LT5,8,1;"}, {5, "LT6,10,1;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    TestDevice d;
    SetUpNupSheet(d, 3, 2);
    d->devmode.Private.PageBorder = c.border;
    // A decipoint is 1/720 inch, so the frame of 4000 dots is 4000 * 720 / 600 = 4800 wide and
    // that of 6000 dots is 7200 high.
    d->devmode.Public.dmYResolution = 600;
    // Zoom and sheet rotation are both switched on because either would move the frame if it were
    // applied. The frame is drawn in sheet coordinates, so EjectSheet has to suspend them and put
    // them back afterwards.
    d->devmode.Private.DetailFlags = 0x1;
    d->jobFlags |= kJobSheetRotation;
    // The page size and rectangle are those of one cell, 4000 / 3 = 1333 wide. The frame needs the
    // whole sheet, which is why these fields are borrowed while it is drawn.
    d->logicalPageWidth = 1333;
    d->logicalPageHeight = 3000;
    d->pageRect = RECTL{0, 0, 1333, 3000};
    d->commandState.lineJoin = 1;
    d->commandState.penWidth = 5;
    d->commandState.lineType = 3;  // something else in force, so that the frame's type is sent
    d.Take();
    EXPECT_TRUE(EjectSheet(d.get()));
    const std::string out = d.Take();
    // The frame of the whole sheet, 4000 x 6000 dots at 600 dpi in decipoints.
    EXPECT_NE(out.find("\x1B*c4800.0x7200.0Y"), std::string::npos);
    EXPECT_NE(out.find("LA1,4,2,4,3,32767PW0.08"), std::string::npos);
    EXPECT_NE(out.find(c.lineType), std::string::npos);
    // Lines at x = 1, 1333, 2666, 3997 and y = 5998, 2999, 1: seven lines.
    EXPECT_EQ(Count(out, "PU"), 7u);
    EXPECT_EQ(Count(out, "PE"), 7u);
    // Calling back() on an empty string is undefined, so this check has to stop the test instead
    // of letting it go on.
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out.back(), '\x0C');
    // What the frame borrowed is given back; the line attributes count as not sent.
    EXPECT_EQ(d->logicalPageWidth, 1333);
    EXPECT_EQ(d->pageRect.right, 1333);
    EXPECT_EQ(d->logicalPageHeight, 3000);
    EXPECT_NE(d->jobFlags & kJobSheetRotation, 0u);
    EXPECT_EQ(d->devmode.Private.DetailFlags, 0x1);
    // The frame leaves its own join, cap and width active in the printer. Resetting the remembered
    // values makes the next line send its attributes again instead of relying on the old 1 and 5.
    EXPECT_EQ(d->commandState.lineJoin, kLineJoinNone);
    EXPECT_EQ(d->commandState.lineCap, kLineCapNone);
    EXPECT_EQ(d->commandState.penWidth, 0u);
  }
}

// The resolution divides the frame size and the grid counts divide the sheet, so zeros in both
// must be caught before the division. The size becomes 0.0, and the inner lines, columns - 1 plus
// rows - 1 of them in a real grid, drop out.
TEST(EjectSheet, NupFramesWithoutAResolutionOrGrid) {
  TestDevice d;
  SetUpNupSheet(d, 0, 0);
  d->devmode.Private.PageBorder = 1;
  d->devmode.Public.dmYResolution = 0;
  d.Take();
  EXPECT_TRUE(EjectSheet(d.get()));
  const std::string out = d.Take();
  EXPECT_NE(out.find("\x1B*c0.0x0.0Y"), std::string::npos);
  EXPECT_EQ(Count(out, "PU"), 4u);  // the outer edges only
}

TEST(EjectSheet, PosterRegistrationMarksOnInnerCorners) {
  struct Case {
    const char* what;
    // -1 selects a custom poster, which takes its grid from posterRows and posterColumns; the
    // other rows leave those two at 0.
    LONG posterSheets, posterRows, posterColumns;
    LONG rotated;
    // Counts sheets over the whole job, so the tile is the remainder by the poster's size. Sheet 4
    // of a 2 x 2 poster is tile 0 again, and sheet 5 of a 1 x 3 poster is tile 2, its last.
    DWORD sheetCount;
    size_t marks;
  };
  // A tile gets a mark on each of its corners that is not a corner of the whole poster. In 2 x 2
  // every tile has one such outer corner, leaving 3. In 3 x 3 the middle and edge tiles have none
  // and get 4, and a corner tile gets 3. The end tile of a single row or column has two and gets
  // 2. A single tile has four and gets no mark.
  const Case cases[] = {
      {"2 x 2, first tile", 4, 0, 0, 0, 0, 3},
      {"2 x 2, second tile", 4, 0, 0, 0, 1, 3},
      {"2 x 2, last tile", 4, 0, 0, 0, 3, 3},
      {"2 x 2, next poster's first tile", 4, 0, 0, 0, 4, 3},
      {"3 x 3, middle tile", 9, 0, 0, 0, 4, 4},
      {"3 x 3, corner tile", 9, 0, 0, 0, 8, 3},
      {"3 x 3, edge tile", 9, 0, 0, 0, 1, 4},
      {"two sheets", 2, 0, 0, 0, 0, 2},
      {"two sheets side by side", 2, 0, 0, 1, 1, 2},
      {"custom 1 x 3, middle", -1, 1, 3, 0, 1, 4},
      // A custom poster without rows or columns has one of them.
      {"custom without rows: one row", -1, 0, 3, 0, 5, 2},
      {"custom without columns: one column", -1, 2, 0, 0, 5, 2},
      {"not a poster size: one tile", 7, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice d;
    PrivateDevmode& p = d->devmode.Private;
    p.FinishingMode = kLayoutPoster;
    p.PosterFlags = 0x4;
    p.PosterSheets = c.posterSheets;
    p.PosterRows = c.posterRows;
    p.PosterColumns = c.posterColumns;
    // A Windows colour value keeps red in its lowest byte, so 0x0000FF is red and must arrive in
    // the pen command as 255,0,0 and not reversed.
    p.RegistMarkColor = 0x0000FF;
    d->pageRotated = c.rotated;
    d->sheetCount = c.sheetCount;
    d->resolution = 600;
    d->posterGeometry[2] = 200;
    d->pageRect = RECTL{0, 0, 4000, 6000};
    // Non-zero page shifts are set because the marks are drawn relative to the sheet. The values
    // must come back unchanged once the sheet has been ejected.
    d->pageShiftX = 31;
    d->pageShiftY = 32;
    d.Take();
    EXPECT_TRUE(EjectSheet(d.get()));
    const std::string out = d.Take();
    // A mark is drawn as two separate strokes, each with its own pen-up move and polyline, so both
    // commands appear twice per mark.
    EXPECT_EQ(Count(out, "PU"), 2 * c.marks);
    EXPECT_EQ(Count(out, "PE"), 2 * c.marks);
    // The pen colour is expected in every row, including the single tile that ends up without a
    // mark.
    EXPECT_NE(out.find("PC1,255,0,0"), std::string::npos);  // pen 1 in the mark colour
    EXPECT_EQ(out.back(), '\x0C');
    EXPECT_EQ(d->pageShiftX, 31);
    EXPECT_EQ(d->pageShiftY, 32);
  }
}

}  // namespace
