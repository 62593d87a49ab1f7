// Pages per sheet in the layout preview. All arithmetic is integer arithmetic truncating toward
// zero, on 16-bit pixel values, so that the picture is the same wherever it is drawn.
#include "controls/nup_drawing.h"

#include "controls/preview_marks.h"

namespace {

// ---- tables ----

// The grids of the page counts the pages send, by orientation (1 portrait, 2 landscape).
const NupLayoutRow kNupLayoutTable[] = {
    {1, 1, 0, 0, 1, 1, 0, 0},  {1, 2, 0, 0, 1, 1, 0, 0},  {2, 1, 1, 0, 2, 1, 0, 0},
    {2, 2, 1, 0, 1, 2, 0, 0},  {4, 1, 0, 0, 2, 2, 0, 0},  {4, 2, 0, 0, 2, 2, 0, 0},
    {6, 1, 1, 0, 3, 2, 0, 0},  {6, 2, 1, 0, 2, 3, 0, 0},  {9, 1, 0, 0, 3, 3, 0, 0},
    {9, 2, 0, 0, 3, 3, 0, 0},  {16, 1, 0, 0, 4, 4, 0, 0}, {16, 2, 0, 0, 4, 4, 0, 0},
};
const int kNupLayoutRows = sizeof(kNupLayoutTable) / sizeof(kNupLayoutTable[0]);

// One staple line per code, in 0.1 mm from the sheet's top-left corner; a negative x counts from
// the right edge.
struct StaplePosition {
  SHORT code;
  SHORT x1, y1, x2, y2;
};
const StaplePosition kStaplePositionTable[] = {
    {LP_STAPLE_TOP_LEFT_VERT, 150, 300, 150, 60},    {LP_STAPLE_TOP_LEFT_HORZ, 150, 100, 400, 100},
    {LP_STAPLE_TOP_RIGHT_VERT, -200, 300, -200, 60}, {LP_STAPLE_TOP_RIGHT_HORZ, -200, 100, -450, 100},
    {LP_STAPLE_TWO_TOP, 0, 100, 200, 100},           {LP_STAPLE_TWO_LEFT, 150, 320, 150, 40},
    {LP_STAPLE_TWO_RIGHT, -200, 320, -200, 40},
};
const int kStaplePositions = sizeof(kStaplePositionTable) / sizeof(kStaplePositionTable[0]);

// Hole offsets in 0.1 mm from the middle of the punched edge.
const SHORT kPunchTwo[] = {-400, 400};
const SHORT kPunchThree[] = {-800, 0, 800};
const SHORT kPunchFour[] = {-1200, -400, 400, 1200};

// The reference sheet of the preview (A3, 0.1 mm): every paper is drawn in proportion to it.
const int kReferenceWidth = 2970;
const int kReferenceLength = 4200;

// The pixels kept free around the sheet inside the control.
const int kSheetInset = 24;

// The folded corner of a duplex sheet, in pixels.
const int kCornerCut = 20;

// The corner of a duplex sheet that is folded.
enum FoldedCorner { FOLD_BOTTOM_RIGHT, FOLD_BOTTOM_LEFT, FOLD_TOP_RIGHT };

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

// A length in 0.1 mm on the sheet, in pixels: first scaled by the shrink percentage g of an
// oversized paper, then by the scale S.
SHORT SheetPixels(int tenthsMm, int g, int scale) { return (SHORT)(((tenthsMm * 100 / g) * 100) / scale); }

POINT Pt(int x, int y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, NULL);
  LineTo(dc, x2, y2);
}

// Selects a polygon as the DC's clip region (the DC keeps a copy).
void ClipToPolygon(HDC dc, const POINT* points, int count) {
  HRGN region = CreatePolygonRgn(points, count, ALTERNATE);
  if (region == NULL) return;
  SelectClipRgn(dc, region);
  DeleteObject(region);
}

// ---- the sheet ----

struct SheetGeometry {
  int clientWidth, clientHeight;
  int g;                     // percentage an oversized paper was shrunk by (100: not shrunk)
  int scale;                 // S: 0.1 mm per 100 pixels
  int pageWidth, pageLength; // width' and length', the paper after shrinking, 0.1 mm
  int left, top, right, bottom, sw, sh;
  int bindingPixels;         // mp
};

// Steps 1, 2 and 4 of the drawing: the scale, the sheet's place and the binding margin. FALSE
// while a size it needs is not set (or the control is too small to hold a sheet).
BOOL MeasureSheet(const LayoutPreviewState* s, const RECT& client, BOOL rotate, SheetGeometry* out) {
  out->clientWidth = client.right - client.left;
  out->clientHeight = client.bottom - client.top;
  const int outWidth = s->outWidth, outLength = s->outLength;
  if (outWidth <= 0 || outLength <= 0) return FALSE;

  // The reference length and the paper's size, shrunk when its long side exceeds A3's.
  const int longSide = s->orientation == LP_ORIENT_LANDSCAPE ? outWidth : outLength;
  int reference = kReferenceLength;
  if (longSide > kReferenceLength) {
    reference = s->orientation == LP_ORIENT_LANDSCAPE ? s->maxWidth : s->maxLength;
    if (reference <= 0) return FALSE;
    if (outLength < outWidth) {
      out->g = outWidth * 100 / reference;
      if (out->g <= 0) return FALSE;
      out->pageWidth = reference;
      out->pageLength = outLength * 100 / out->g;
    } else {
      out->g = outLength * 100 / reference;
      if (out->g <= 0) return FALSE;
      out->pageLength = reference;
      out->pageWidth = outWidth * 100 / out->g;
    }
  } else {
    out->g = 100;
    out->pageWidth = outWidth;
    out->pageLength = outLength;
  }

  const int room = Min(out->clientWidth, out->clientHeight) - kSheetInset;
  if (room <= 0) return FALSE;
  out->scale = (SHORT)(reference * 100 / room);
  if (out->scale <= 0) return FALSE;

  // A turned sheet swaps its sides; the pages keep the paper's shape.
  const int sheetWidth = rotate ? out->pageLength : out->pageWidth;
  const int sheetLength = rotate ? out->pageWidth : out->pageLength;
  out->sw = (SHORT)(sheetWidth * 100 / out->scale);
  out->sh = (SHORT)(sheetLength * 100 / out->scale);
  if (out->sw <= 0 || out->sh <= 0) return FALSE;
  out->left = (out->clientWidth - out->sw) / 2;
  out->top = (out->clientHeight - out->sh) / 2;
  out->right = out->left + out->sw;
  out->bottom = out->top + out->sh;
  out->bindingPixels = SheetPixels(s->bindingMargin, out->g, out->scale);
  return TRUE;
}

FoldedCorner FoldFor(SHORT bindingEdge) {
  if (bindingEdge == LP_BINDING_RIGHT) return FOLD_BOTTOM_LEFT;
  if (bindingEdge == LP_BINDING_BOTTOM) return FOLD_TOP_RIGHT;
  return FOLD_BOTTOM_RIGHT;
}

// The white sheet with its shadow; a duplex sheet with its folded, hatched corner, after
// which everything is clipped to the sheet without that corner.
void DrawPaper(HDC dc, const LayoutPreviewState* s, const SheetGeometry& g, const LayoutPreviewPens* pens) {
  const int l = g.left, t = g.top, r = g.right, b = g.bottom;
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, pens->black);
  if (s->duplex == LP_DUPLEX_NONE) {
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, pens->shadow);
    MoveToEx(dc, r, t + 1, NULL);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
    SelectObject(dc, pens->black);
    return;
  }

  const int c = kCornerCut;
  POINT sheet[5], shadow[4], flap[3], rest[6];
  int shadowCount = 0;
  const FoldedCorner fold = FoldFor(s->bindingEdge);
  if (fold == FOLD_BOTTOM_RIGHT) {
    sheet[0] = Pt(l, t), sheet[1] = Pt(l, b - 1), sheet[2] = Pt(r - c - 1, b - 1), sheet[3] = Pt(r - 1, b - c - 1),
    sheet[4] = Pt(r - 1, t);
    shadow[0] = Pt(l, b), shadow[1] = Pt(r - c - 1, b), shadow[2] = Pt(r, b - c - 1), shadow[3] = Pt(r, t);
    shadowCount = 4;
    flap[0] = Pt(r - c - 1, b - 1), flap[1] = Pt(r - c - 1, b - c - 1), flap[2] = Pt(r - 1, b - c - 1);
    rest[0] = Pt(l, t), rest[1] = Pt(l, b - 1), rest[2] = Pt(r - c - 1, b - 1), rest[3] = Pt(r - c - 1, b - c - 1),
    rest[4] = Pt(r - 1, b - c - 1), rest[5] = Pt(r - 1, t);
  } else if (fold == FOLD_BOTTOM_LEFT) {
    sheet[0] = Pt(l, t), sheet[1] = Pt(l, b - c - 1), sheet[2] = Pt(l + c, b - 1), sheet[3] = Pt(r - 1, b - 1),
    sheet[4] = Pt(r - 1, t);
    shadow[0] = Pt(l + c, b), shadow[1] = Pt(r, b), shadow[2] = Pt(r, t);
    shadowCount = 3;
    flap[0] = Pt(l, b - c - 1), flap[1] = Pt(l + c, b - c - 1), flap[2] = Pt(l + c, b - 1);
    rest[0] = Pt(l, t), rest[1] = Pt(l, b - c - 1), rest[2] = Pt(l + c + 1, b - c - 1), rest[3] = Pt(l + c + 1, b - 1),
    rest[4] = Pt(r - 1, b - 1), rest[5] = Pt(r - 1, t);
  } else {
    sheet[0] = Pt(l, t), sheet[1] = Pt(l, b - 1), sheet[2] = Pt(r - 1, b - 1), sheet[3] = Pt(r - 1, t + c),
    sheet[4] = Pt(r - c - 1, t);
    shadow[0] = Pt(l, b), shadow[1] = Pt(r, b), shadow[2] = Pt(r, t + c);
    shadowCount = 3;
    flap[0] = Pt(r - c - 1, t), flap[1] = Pt(r - c - 1, t + c), flap[2] = Pt(r - 1, t + c);
    rest[0] = Pt(l, t), rest[1] = Pt(l, b - 1), rest[2] = Pt(r - 1, b - 1), rest[3] = Pt(r - 1, t + c + 1),
    rest[4] = Pt(r - c - 1, t + c + 1), rest[5] = Pt(r - c - 1, t);
  }
  Polygon(dc, sheet, 5);
  SelectObject(dc, pens->shadow);
  Polyline(dc, shadow, shadowCount);
  SelectObject(dc, pens->black);
  Polyline(dc, flap, 3);

  // The flap is hatched with vertical lines 3 pixels apart, from 17 pixels inside the sheet's edge
  // to the edge, clipped to the flap's triangle.
  ClipToPolygon(dc, flap, 3);
  const int hatchReach = 17, hatchStep = 3;
  if (fold == FOLD_BOTTOM_RIGHT) {
    for (int x = r - hatchReach; x < r; x += hatchStep) Line(dc, x, b - hatchReach, x, b);
  } else if (fold == FOLD_BOTTOM_LEFT) {
    for (int x = l + hatchReach; x > l; x -= hatchStep) Line(dc, x, b - hatchReach, x, b);
  } else {
    for (int x = r - hatchReach; x < r; x += hatchStep) Line(dc, x, t + hatchReach, x, t);
  }
  ClipToPolygon(dc, rest, 6);
}

// The binding strip along the bound edge, and the page area that is left beside it.
void DrawBindingStrip(HDC dc, const LayoutPreviewState* s, const SheetGeometry& g, BOOL numbersShown,
                      const LayoutPreviewPens* pens, RECT* area) {
  area->left = g.left, area->top = g.top, area->right = g.right, area->bottom = g.bottom;
  const SHORT edge = s->bindingEdge;
  if (edge < LP_BINDING_LEFT || edge > LP_BINDING_BOTTOM) return;
  const int t = numbersShown ? 3 : 4;
  const int mp = g.bindingPixels;
  SelectObject(dc, pens->face);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  switch (edge) {
    case LP_BINDING_LEFT: Rectangle(dc, g.left + 2, g.top + 2, g.left + t + mp, g.bottom - 2); break;
    case LP_BINDING_TOP: Rectangle(dc, g.left + 2, g.top + 2, g.right - 2, g.top + t + mp); break;
    case LP_BINDING_RIGHT: Rectangle(dc, g.right - t - mp, g.top + 2, g.right - 2, g.bottom - 2); break;
    default: Rectangle(dc, g.left + 2, g.bottom - t - mp, g.right - 2, g.bottom - 2); break;
  }
  // The page area keeps the sheet's shape.
  if (edge == LP_BINDING_LEFT || edge == LP_BINDING_RIGHT) {
    const int width = g.sw - mp;
    const int height = ((g.sw - mp) * 100 / g.sw) * g.sh / 100;
    area->left = g.left + (edge == LP_BINDING_LEFT ? mp : 0);
    area->top = g.top + (g.sh - height) / 2;
    area->right = area->left + width;
    area->bottom = area->top + height;
  } else {
    const int height = g.sh - mp;
    const int width = ((g.sh - mp) * 100 / g.sh) * g.sw / 100;
    area->left = g.left + (g.sw - width) / 2;
    area->top = g.top + (edge == LP_BINDING_TOP ? mp : 0);
    area->right = area->left + width;
    area->bottom = area->top + height;
  }
}

// The page number of the cell in row r, column c.
int PageNumber(const NupLayoutRow& grid, SHORT pageOrder, int r, int c) {
  if (grid.pages == 1) return 1;
  const int columns = grid.columns, rows = grid.rows;
  if (grid.pages == 2) {
    const BOOL first = r == 0 && c == 0;
    if (pageOrder == LP_ORDER_ROWS_RIGHT || pageOrder == LP_ORDER_COLUMNS_RIGHT) return first ? 2 : 1;
    return first ? 1 : 2;
  }
  switch (pageOrder) {
    case LP_ORDER_COLUMNS_LEFT: return r + c * rows + 1;
    case LP_ORDER_ROWS_RIGHT: return (r + 1) * columns - c;
    case LP_ORDER_COLUMNS_RIGHT: return r + (columns - c - 1) * rows + 1;
    default: return c + r * columns + 1;
  }
}

// The slot of the order path a cell fills, or -1 for a cell that is no corner.
int PathSlot(const NupLayoutRow& grid, SHORT pageOrder, int r, int c, int page) {
  if (grid.pages == 2) return page - 1;
  const BOOL top = r == 0, bottom = r == grid.rows - 1, leftmost = c == 0, rightmost = c == grid.columns - 1;
  // A cell that is two corners (a single row or column) counts as the first of these it is.
  if (top && leftmost) {
    if (pageOrder == LP_ORDER_ROWS_RIGHT) return 1;
    if (pageOrder == LP_ORDER_COLUMNS_RIGHT) return 2;
    return 0;
  }
  if (top && rightmost) {
    if (pageOrder == LP_ORDER_COLUMNS_LEFT) return 2;
    if (pageOrder == LP_ORDER_ROWS_RIGHT || pageOrder == LP_ORDER_COLUMNS_RIGHT) return 0;
    return 1;
  }
  if (bottom && leftmost) {
    if (pageOrder == LP_ORDER_COLUMNS_LEFT) return 1;
    if (pageOrder == LP_ORDER_ROWS_RIGHT || pageOrder == LP_ORDER_COLUMNS_RIGHT) return 3;
    return 2;
  }
  if (bottom && rightmost) {
    if (pageOrder == LP_ORDER_ROWS_RIGHT) return 2;
    if (pageOrder == LP_ORDER_COLUMNS_RIGHT) return 1;
    return 3;
  }
  return -1;
}

ArrowDirection ArrowFor(const NupLayoutRow& grid, const LayoutPreviewState* s) {
  const BOOL fromRight = s->pageOrder == LP_ORDER_ROWS_RIGHT || s->pageOrder == LP_ORDER_COLUMNS_RIGHT;
  if (grid.pages == 2) {
    if (s->orientation == LP_ORIENT_LANDSCAPE) return fromRight ? ARROW_UP : ARROW_DOWN;
    return fromRight ? ARROW_LEFT : ARROW_RIGHT;
  }
  if (s->pageOrder == LP_ORDER_COLUMNS_LEFT || s->pageOrder == LP_ORDER_COLUMNS_RIGHT) return ARROW_DOWN;
  if (s->pageOrder == LP_ORDER_ROWS_RIGHT) return ARROW_LEFT;
  return ARROW_RIGHT;
}

// The staple of the code, drawn doubled with the black pen.
void DrawStaples(HDC dc, const LayoutPreviewState* s, const SheetGeometry& g, const LayoutPreviewPens* pens) {
  const StaplePosition* entry = NULL;
  for (int i = 0; i < kStaplePositions; ++i)
    if (kStaplePositionTable[i].code == s->stapleCode) entry = &kStaplePositionTable[i];
  if (entry == NULL) return;  // none, saddle stitching and unknown codes
  const BOOL fromRight = entry->x1 < 0;
  const int x1 = g.left + SheetPixels(entry->x1, g.g, g.scale) + (fromRight ? g.sw : 0);
  const int x2 = g.left + SheetPixels(entry->x2, g.g, g.scale) + (fromRight ? g.sw : 0);
  const int y1 = g.top + SheetPixels(entry->y1, g.g, g.scale);
  const int y2 = g.top + SheetPixels(entry->y2, g.g, g.scale);
  SelectObject(dc, pens->black);
  switch (s->stapleCode) {
    case LP_STAPLE_TOP_LEFT_HORZ:
    case LP_STAPLE_TOP_RIGHT_HORZ:
      Line(dc, x1, y1, x2, y2);
      Line(dc, x1, y1 + 1, x2, y2 + 1);
      break;
    case LP_STAPLE_TOP_LEFT_VERT:
    case LP_STAPLE_TOP_RIGHT_VERT:
      Line(dc, x1, y1, x2, y2);
      Line(dc, x1 + 1, y1, x2 + 1, y2);
      break;
    case LP_STAPLE_TWO_TOP: {
      // Two staples either side of the control's middle.
      const int d = x2 - x1, cx = g.clientWidth / 2;
      Line(dc, cx - 2 * d, y1, cx - d, y2);
      Line(dc, cx - 2 * d, y1 + 1, cx - d, y2 + 1);
      Line(dc, cx + d, y1, cx + 2 * d, y2);
      Line(dc, cx + d, y1 + 1, cx + 2 * d, y2 + 1);
      break;
    }
    default: {
      const int d = y2 - y1, cy = g.clientHeight / 2;
      Line(dc, x1, cy - 2 * d, x1, cy - d);
      Line(dc, x1 + 1, cy - 2 * d, x1 + 1, cy - d);
      Line(dc, x1, cy + 2 * d, x1, cy + d);
      Line(dc, x1 + 1, cy + 2 * d, x1 + 1, cy + d);
      break;
    }
  }
}

// The punch holes along the punched edge, clipped to the sheet.
void DrawPunchHoles(HDC dc, const LayoutPreviewState* s, const SheetGeometry& g, const LayoutPreviewPens* pens) {
  if ((s->punch & LP_PUNCH_COUNT_MASK) == 0) return;
  HRGN sheet = CreateRectRgn(g.left, g.top, g.right + 1, g.bottom + 1);
  if (sheet != NULL) {
    SelectClipRgn(dc, sheet);
    DeleteObject(sheet);
  }
  const SHORT* offsets = kPunchTwo;
  int holes = 2;
  if ((s->punch & LP_PUNCH_COUNT_MASK) == LP_PUNCH_THREE) offsets = kPunchThree, holes = 3;
  else if ((s->punch & LP_PUNCH_COUNT_MASK) == LP_PUNCH_FOUR) offsets = kPunchFour, holes = 4;
  SelectObject(dc, pens->black);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  const int size = 6;
  for (int i = 0; i < holes; ++i) {
    const int o = SheetPixels(offsets[i], g.g, g.scale);
    int x, y;
    switch (s->punch & LP_PUNCH_EDGE_MASK) {
      case LP_PUNCH_EDGE_TOP: x = g.left + o + g.sw / 2 - 3, y = g.top + 5; break;
      case LP_PUNCH_EDGE_RIGHT: x = g.left + g.sw - 11, y = g.top + o + g.sh / 2 - 3; break;
      default: x = g.left + 5, y = g.top + o + g.sh / 2 - 3; break;
    }
    Ellipse(dc, x, y, x + size, y + size);
  }
}

}  // namespace

BOOL FindNupGrid(SHORT nupCode, SHORT orientation, NupLayoutRow* grid) {
  ZeroMemory(grid, sizeof(*grid));
  if (nupCode > 255) {
    grid->columns = (SHORT)((nupCode >> 8) & 0xFF);
    grid->rows = (SHORT)(nupCode & 0xFF);
    grid->pages = (SHORT)(grid->columns * grid->rows);
    grid->rotate = grid->columns != grid->rows ? 1 : 0;
    grid->orientation = orientation;
    return grid->columns > 0 && grid->rows > 0;
  }
  for (int i = 0; i < kNupLayoutRows; ++i) {
    if (kNupLayoutTable[i].pages == nupCode && kNupLayoutTable[i].orientation == orientation) {
      *grid = kNupLayoutTable[i];
      return TRUE;
    }
  }
  return FALSE;
}

void DrawPagesPerSheet(HWND hWnd, HDC dc, const LayoutPreviewState* s, const LayoutPreviewPens* pens) {
  RECT client;
  GetClientRect(hWnd, &client);
  // A code without a grid (other than those the pages send) draws nothing inside the frame.
  NupLayoutRow grid;
  if (!FindNupGrid(s->nupCode, s->orientation, &grid)) return;
  SheetGeometry g;
  if (!MeasureSheet(s, client, grid.rotate != 0, &g)) return;

  HFONT font = (HFONT)SendMessageW(GetParent(hWnd), WM_GETFONT, 0, 0);
  const BOOL numbersShown = grid.pages != 1 && s->pageOrder != LP_ORDER_DEFAULT && font != NULL;

  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ previousPen = SelectObject(dc, pens->black);
  DrawPaper(dc, s, g, pens);

  RECT area;
  DrawBindingStrip(dc, s, g, numbersShown, pens, &area);

  // The cells and the page picture's size, the same for every cell.
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  const int columns = grid.columns, rows = grid.rows;
  const int cw = (aw - 3 * columns - 3) / columns;
  const int rw = aw - columns * (cw + 3) - 3;
  const int ch = (ah - 3 * rows - 3) / rows;
  const int rh = ah - rows * (ch + 3) - 3;
  int pictureScale = Max(g.pageLength * 100 / (ch != 0 ? ch : 1), g.pageWidth * 100 / (cw != 0 ? cw : 1));
  if (pictureScale <= 0) pictureScale = 1;
  const int pw = (SHORT)(g.pageWidth * 100 / pictureScale);
  const int ph = (SHORT)(g.pageLength * 100 / pictureScale);

  // The page pictures of the orientation and colour.
  const BOOL landscape = s->orientation == LP_ORIENT_LANDSCAPE;
  UINT firstId, otherId;
  if (s->colour != 0) {
    firstId = landscape ? IDB_LAYOUT_PAGE_FIRST_COLOR_LAND : IDB_LAYOUT_PAGE_FIRST_COLOR;
    otherId = landscape ? IDB_LAYOUT_PAGE_OTHER_COLOR_LAND : IDB_LAYOUT_PAGE_OTHER_COLOR;
  } else {
    firstId = landscape ? IDB_LAYOUT_PAGE_FIRST_MONO_LAND : IDB_LAYOUT_PAGE_FIRST_MONO;
    otherId = landscape ? IDB_LAYOUT_PAGE_OTHER_MONO_LAND : IDB_LAYOUT_PAGE_OTHER_MONO;
  }
  HBITMAP firstPicture = NULL, otherPicture = NULL;
  if (s->bitmapModule != NULL) {
    firstPicture = LoadBitmapW(s->bitmapModule, MAKEINTRESOURCEW(firstId));
    otherPicture = LoadBitmapW(s->bitmapModule, MAKEINTRESOURCEW(otherId));
  }
  HDC pictureDc = CreateCompatibleDC(dc);
  const int previousStretch = SetStretchBltMode(dc, COLORONCOLOR);

  // The page numbers' font, alignment and background, put back after the punch holes.
  HGDIOBJ previousFont = NULL;
  UINT previousAlign = 0;
  COLORREF previousBackground = 0;
  if (numbersShown) {
    previousFont = SelectObject(dc, font);
    previousAlign = SetTextAlign(dc, TA_LEFT);
    previousBackground = SetBkColor(dc, RGB(255, 255, 255));
  }

  // Each cell, rows outer, columns inner.
  POINT slots[4];
  BOOL filled[4] = {FALSE, FALSE, FALSE, FALSE};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int x = area.left + 3 + c * (cw + 3) + Min(c + 1, rw) + (cw - pw) / 2;
      const int y = area.top + 3 + r * (ch + 3) + Min(r + 1, rh) + (ch - ph) / 2;
      if (grid.pages != 1) {
        HPEN outline = s->border != 0 ? pens->shadow : pens->face;
        SelectObject(dc, outline);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, x, y, x + pw, y + ph);
        MoveToEx(dc, x + pw, y + 1, NULL);
        LineTo(dc, x + pw, y + ph);
        LineTo(dc, x, y + ph);
      }
      const int page = PageNumber(grid, s->pageOrder, r, c);
      HBITMAP picture = page == 1 ? firstPicture : otherPicture;
      if (picture != NULL && pictureDc != NULL) {
        BITMAP info;
        if (GetObjectW(picture, sizeof(info), &info) != 0) {
          HGDIOBJ previousPicture = SelectObject(pictureDc, picture);
          StretchBlt(dc, x + 1, y + 1, pw - 2, ph - 2, pictureDc, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
          SelectObject(pictureDc, previousPicture);
        }
      }
      if (numbersShown) {
        WCHAR text[16];
        const int length = wsprintfW(text, TEXT("%d"), page);
        SIZE extent;
        extent.cx = extent.cy = 0;
        GetTextExtentPoint32W(dc, text, length, &extent);
        RECT pageRect, textRect, clip;
        SetRect(&pageRect, x, y, x + pw, y + ph);
        SetRect(&textRect, x + 1, y + 1, x + 1 + extent.cx, y + 1 + extent.cy);
        IntersectRect(&clip, &pageRect, &textRect);
        ExtTextOutW(dc, x + 1, y + 1, ETO_CLIPPED | ETO_OPAQUE, &clip, text, length, NULL);
        const int slot = PathSlot(grid, s->pageOrder, r, c, page);
        if (slot >= 0 && slot < 4) {
          slots[slot] = Pt(x + pw / 2, y + ph / 2);
          filled[slot] = TRUE;
        }
      }
    }
  }

  DrawStaples(dc, s, g, pens);
  DrawPunchHoles(dc, s, g, pens);

  if (numbersShown) {
    SelectObject(dc, previousFont);
    SetTextAlign(dc, previousAlign);
    SetBkColor(dc, previousBackground);
  }

  POINT path[4];
  int points = 0;
  for (int i = 0; i < 4; ++i)
    if (filled[i]) path[points++] = slots[i];
  // The path through the corner pages, a dot at its start and an arrow head at its end.
  if (points > 0) DrawOrderArrow(dc, path, points, ArrowFor(grid, s));

  // No clip, the DC's objects back, every temporary object freed.
  SelectClipRgn(dc, NULL);
  SetStretchBltMode(dc, previousStretch);
  SelectObject(dc, previousBrush);
  SelectObject(dc, previousPen);
  if (pictureDc != NULL) DeleteDC(pictureDc);
  if (firstPicture != NULL) DeleteObject(firstPicture);
  if (otherPicture != NULL) DeleteObject(otherPicture);
}
