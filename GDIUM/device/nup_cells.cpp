// N-up cells of the raster route (see nup_cells.h).
#include "device/nup_cells.h"

#include "record/render_device.h"

namespace {

// How a cell index walks the grid: along rows or down columns, and from which edges. The order
// codes 0 to 7 of the raster route.
struct CellWalk {
  bool downColumns;  // index runs down a column first
  bool fromRight;    // columns are counted from the right edge
  bool fromBottom;   // rows are counted from the bottom edge
};

constexpr CellWalk kCellWalks[8] = {
    {false, false, false},  // 0 rows left to right, top to bottom
    {true, false, false},   // 1 columns top to bottom, left to right
    {false, true, false},   // 2 rows right to left, top to bottom
    {true, true, false},    // 3 columns top to bottom, right to left
    {false, false, true},   // 4 rows left to right, bottom to top
    {true, false, true},    // 5 columns bottom to top, left to right
    {false, true, true},    // 6 rows right to left, bottom to top
    {true, true, true},     // 7 columns bottom to top, right to left
};

// The order code of each order bit (rows of the table) for each band-order column. The vector
// route places cells by the order bit alone, and both routes must read a sheet the same way, so
// the raster route takes column 0 whatever band order RenderFlags asks for; the other columns are
// kept beside it for what they stand for.
constexpr BYTE kOrderCodes[4][4] = {
    {0, 3, 2, 6},
    {1, 5, 3, 7},
    {2, 6, 0, 4},
    {3, 7, 1, 5},
};
constexpr int kReadingOrderColumn = 0;

constexpr DWORD kOrderBits = 0xF;  // bits 0..3 of each half of NupOrder

}  // namespace

void GetNupCellOrigin(const RenderDevice* device, LONG cell, POINTL* origin) {
  if (origin == nullptr) return;
  origin->x = 0;
  origin->y = 0;
  if (device == nullptr || cell < 0) return;
  const PrivateDevmode& priv = device->devmode.Private;
  const LONG across = device->pageRotated ? priv.NupRows : priv.NupColumns;
  const LONG down = device->pageRotated ? priv.NupColumns : priv.NupRows;
  if (across <= 0 || down <= 0) return;

  const DWORD half = device->devmode.Public.dmOrientation == DMORIENT_LANDSCAPE ? (priv.NupOrder >> 16)
                                                                               : (priv.NupOrder & 0xFFFF);
  const DWORD mask = half & kOrderBits;
  int bit = 0;  // an order without any of the bits reads rows from the left, as the vector route
  while (bit < 4 && (mask & (1u << bit)) == 0) ++bit;
  if (bit == 4) bit = 0;
  const CellWalk& walk = kCellWalks[kOrderCodes[bit][kReadingOrderColumn]];

  LONG column = walk.downColumns ? cell / down : cell % across;
  LONG row = walk.downColumns ? cell % down : cell / across;
  if (walk.fromRight) column = across - 1 - column;
  if (walk.fromBottom) row = down - 1 - row;
  origin->x = column * device->pageWidth;
  origin->y = row * device->pageHeight;
}
