// The poster in the layout preview. Integer arithmetic truncating toward zero; the scale is a
// 16-bit value, so that the picture is the same wherever it is drawn.
#include "controls/poster_drawing.h"

#include "controls/preview_marks.h"

namespace {

// The pixels kept free around the poster inside the control.
const int kPosterInset = 24;
// Tiles up to A3's long side (0.1 mm) are drawn in proportion to A3 tiles.
const int kReferenceLength = 4200;
// The 5-mm gap beside each joint that an overlap band adds, in 0.1 mm times 100.
const LONGLONG kJointGap = 500000;
// Joints, bands and marks are drawn for these tile counts on an axis.
const int kFewestJoined = 2;
const int kMostJoined = 4;
// Half the side of a joint mark, half the width of a joint bar.
const int kMarkHalf = 5;
const int kBarHalf = 2;

// The outline of the document picture.
const COLORREF kOutlineColor = 0x0000FF;  // red

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

BOOL Joined(int count) { return count >= kFewestJoined && count <= kMostJoined; }

// A pixel length kept to the 16-bit range of the drawing's pixel values.
LONGLONG Pixels16(LONGLONG value) { return value > 0x7FFF ? 0x7FFF : value < -0x8000 ? -0x8000 : value; }

POINT Pt(int x, int y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

// The poster's place on the control.
struct PosterGeometry {
  int clientWidth, clientHeight;
  int scale;                 // S: 0.1 mm per 100 pixels
  LONGLONG shrink;           // p (or q for small tiles): percentage of the overlap arithmetic
  BOOL largeTiles;           // the tiles' long side exceeds A3's
  int gridColumns, gridRows; // the grid of the picture's overlap
  int left, top, right, bottom, C, D;
  int docWidth, docLength;   // the document page after shrinking, 0.1 mm
};

// The poster's extent, shrunk to the largest paper and scaled to the control.
// FALSE while a size it needs is not set or the control has no room for a poster.
BOOL MeasurePoster(const LayoutPreviewState* s, const RECT& client, PosterGeometry* g) {
  g->clientWidth = client.right - client.left;
  g->clientHeight = client.bottom - client.top;
  const int outWidth = s->outWidth, outLength = s->outLength;
  const BOOL landscape = s->orientation == LP_ORIENT_LANDSCAPE;
  LONGLONG width, height;
  switch (s->posterCode) {
    case LP_POSTER_CUSTOM: {
      // The tiles turned by the fit rotation when it differs from the document's orientation.
      const BOOL kept = s->fitRotation == s->orientation;
      width = (LONGLONG)s->posterColumns * (kept ? outWidth : outLength);
      height = (LONGLONG)s->posterRows * (kept ? outLength : outWidth);
      g->gridColumns = s->posterColumns, g->gridRows = s->posterRows;
      break;
    }
    case LP_POSTER_FOUR:
      width = 2LL * outWidth, height = 2LL * outLength;
      g->gridColumns = 2, g->gridRows = 2;
      break;
    case LP_POSTER_NINE:
      width = 3LL * outWidth, height = 3LL * outLength;
      g->gridColumns = 3, g->gridRows = 3;
      break;
    default:
      // Two sheets, turned, side by side in landscape and one above the other in portrait.
      if (landscape) width = 2LL * outLength, height = outWidth, g->gridColumns = 2, g->gridRows = 1;
      else width = outLength, height = 2LL * outWidth, g->gridColumns = 1, g->gridRows = 2;
      break;
  }
  if (width <= 0 || height <= 0) return FALSE;

  // The longer side becomes the largest paper's.
  const int largest = landscape ? s->maxWidth : s->maxLength;
  if (largest <= 0) return FALSE;
  const LONGLONG longer = height < width ? width : height, shorter = height < width ? height : width;
  const LONGLONG p = longer * 100 / largest;
  if (p <= 0) return FALSE;
  const LONGLONG shorterPx = shorter * 100 / p;
  const LONGLONG widthShrunk = height < width ? largest : shorterPx;
  const LONGLONG heightShrunk = height < width ? shorterPx : largest;
  g->docWidth = (int)(s->docWidth * 100LL / p);
  g->docLength = (int)(s->docLength * 100LL / p);

  const int room = Min(g->clientWidth, g->clientHeight) - kPosterInset;
  if (room <= 0) return FALSE;
  g->scale = (SHORT)(Max(s->maxWidth, s->maxLength) * 100 / room);
  if (g->scale <= 0) return FALSE;
  LONGLONG C = widthShrunk * 100 / g->scale, D = heightShrunk * 100 / g->scale;

  // Tiles up to A3 are drawn in proportion to A3 tiles (A4 tiles at 70 %).
  const int tileLong = landscape ? outWidth : outLength;
  g->largeTiles = (s->orientation == LP_ORIENT_PORTRAIT || landscape) && tileLong > kReferenceLength;
  g->shrink = p;
  if (!g->largeTiles) {
    const int q = Max(outLength, outWidth) / 42;
    C = C * q / 100, D = D * q / 100;
    g->shrink = q;
  }
  if (C <= 0 || D <= 0 || C > 0x7FFF || D > 0x7FFF) return FALSE;
  g->C = (int)C, g->D = (int)D;
  g->left = (g->clientWidth - g->C) / 2;
  g->top = (g->clientHeight - g->D) / 2;
  g->right = g->left + g->C;
  g->bottom = g->top + g->D;
  return TRUE;
}

// The document picture fitted into the poster, widened across the joints by the
// overlap. FALSE without a document size.
BOOL PlacePicture(const LayoutPreviewState* s, const PosterGeometry& g, RECT* picture) {
  const int dw = g.docWidth * 100 / g.scale, dh = g.docLength * 100 / g.scale;
  if (dw <= 0 || dh <= 0) return FALSE;
  const int f = Min(g.C * 100 / dw, g.D * 100 / dh);
  int G = dw * f / 100, F = dh * f / 100;
  if (s->overlap != 0 && g.shrink > 0) {
    const LONGLONG I = Pixels16((LONGLONG)s->overlapWidth * 10000 / ((LONGLONG)g.scale * g.shrink));
    const int cols = g.gridColumns, rows = g.gridRows;
    const LONGLONG narrowed = (F - I * (rows - 1) / 2) * (G - I * (cols - 1) / 2);
    if (rows < cols) {
      if (g.C - G <= 1) {
        if (G != 0) F = (int)(narrowed / G);
      } else {
        G = (int)(G + I);
      }
    } else if (cols < rows) {
      if (g.D - F <= 1) {
        if (F != 0) G = (int)(narrowed / F);
      } else {
        F = (int)(F + I);
      }
    }
  }
  if (G <= 0 || F <= 0) return FALSE;
  picture->left = (g.clientWidth - G) / 2;
  picture->top = (g.clientHeight - F) / 2;
  picture->right = picture->left + G;
  picture->bottom = picture->top + F;
  return TRUE;
}

void DrawDocumentPicture(HDC dc, const LayoutPreviewState* s, const RECT& r) {
  if (s->bitmapModule == NULL) return;
  const BOOL landscape = s->orientation == LP_ORIENT_LANDSCAPE;
  UINT id;
  if (s->colour != 0) id = landscape ? IDB_LAYOUT_PAGE_FIRST_COLOR_LAND : IDB_LAYOUT_PAGE_FIRST_COLOR;
  else id = landscape ? IDB_LAYOUT_PAGE_FIRST_MONO_LAND : IDB_LAYOUT_PAGE_FIRST_MONO;
  HBITMAP picture = LoadBitmapW(s->bitmapModule, MAKEINTRESOURCEW(id));
  if (picture == NULL) return;
  HDC pictureDc = CreateCompatibleDC(dc);
  BITMAP info;
  if (pictureDc != NULL && GetObjectW(picture, sizeof(info), &info) != 0) {
    const int previousStretch = SetStretchBltMode(dc, COLORONCOLOR);
    HGDIOBJ previous = SelectObject(pictureDc, picture);
    StretchBlt(dc, r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4, pictureDc, 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    SelectObject(pictureDc, previous);
    SetStretchBltMode(dc, previousStretch);
  }
  if (pictureDc != NULL) DeleteDC(pictureDc);
  DeleteObject(picture);
}

int JointX(const PosterGeometry& g, int k, int columns) { return g.left + k * g.C / columns; }
int JointY(const PosterGeometry& g, int k, int rows) { return g.top + k * g.D / rows; }

// A light band around each joint where the tiles overlap, masked into the picture.
void DrawOverlapBands(HDC dc, const LayoutPreviewState* s, const PosterGeometry& g, const LayoutPreviewPens* pens) {
  const LONGLONG scaleShrink = (LONGLONG)g.scale * g.shrink;
  if (scaleShrink <= 0) return;
  const int a = (int)Pixels16(g.largeTiles ? (LONGLONG)s->overlapWidth * 10000 / scaleShrink
                                           : (LONGLONG)s->overlapWidth * 100 / g.scale);
  if (a == 0) return;
  const int reach = (int)(kJointGap / scaleShrink) + a + 2;
  const int columns = s->posterColumns, rows = s->posterRows;
  HGDIOBJ previousPen = SelectObject(dc, pens->face);
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  const int previousRop = SetROP2(dc, R2_MASKPEN);
  if (Joined(columns))
    for (int k = 1; k < columns; ++k) {
      const int x = JointX(g, k, columns);
      Rectangle(dc, x - reach, g.top + 1, x + reach, g.bottom - 1);
    }
  if (Joined(rows))
    for (int k = 1; k < rows; ++k) {
      const int y = JointY(g, k, rows);
      Rectangle(dc, g.left + 1, y - reach, g.right - 1, y + reach);
    }
  SetROP2(dc, previousRop);
  SelectObject(dc, previousPen);
  SelectObject(dc, previousBrush);
}

// A square mark wherever an inner joint meets a grid line or the poster's edge.
void DrawJointMarks(HDC dc, const LayoutPreviewState* s, const PosterGeometry& g) {
  const int columns = s->posterColumns, rows = s->posterRows, m = kMarkHalf;
  if (Joined(columns) && rows > 0)
    for (int k = 1; k < columns; ++k)
      for (int r = 0; r <= rows; ++r) {
        const int x = JointX(g, k, columns), y = JointY(g, r, rows);
        Rectangle(dc, x - m, y - m, x + m, y + m);
      }
  if (Joined(rows) && columns > 0)
    for (int k = 1; k < rows; ++k)
      for (int c = 0; c <= columns; ++c) {
        const int x = JointX(g, c, columns), y = JointY(g, k, rows);
        Rectangle(dc, x - m, y - m, x + m, y + m);
      }
}

// The joints, a black bar with a light line in its middle.
void DrawJoints(HDC dc, const LayoutPreviewState* s, const PosterGeometry& g, const LayoutPreviewPens* pens) {
  const int columns = s->posterColumns, rows = s->posterRows, b = kBarHalf;
  for (int pass = 0; pass < 2; ++pass) {
    SelectObject(dc, pass == 0 ? pens->black : pens->face);
    SelectObject(dc, GetStockObject(pass == 0 ? BLACK_BRUSH : LTGRAY_BRUSH));
    if (Joined(columns))
      for (int k = 1; k < columns; ++k) {
        const int x = JointX(g, k, columns);
        if (pass == 0) Rectangle(dc, x - b, g.top, x + b, g.bottom);
        else Rectangle(dc, x, g.top, x + 1, g.bottom + 1);
      }
    if (Joined(rows))
      for (int k = 1; k < rows; ++k) {
        const int y = JointY(g, k, rows);
        if (pass == 0) Rectangle(dc, g.left, y - b, g.right, y + b);
        else Rectangle(dc, g.left, y, g.right + 1, y + 1);
      }
  }
}

// The red outline just inside the document picture.
void DrawPictureOutline(HDC dc, const RECT& r) {
  HPEN red = CreatePen(PS_SOLID, 1, kOutlineColor);
  if (red == NULL) return;
  HGDIOBJ previous = SelectObject(dc, red);
  const int x = r.left, y = r.top, G = r.right - r.left, F = r.bottom - r.top;
  MoveToEx(dc, x + 1, y + 1, NULL);
  LineTo(dc, x + 1, y + F - 2);
  LineTo(dc, x + G - 2, y + F - 2);
  LineTo(dc, x + G - 2, y + 1);
  LineTo(dc, x + 1, y + 1);
  SelectObject(dc, previous);
  DeleteObject(red);
}

// Where the arrow meets the tiles of one axis: the middles of the first and last tile for 2, 3
// or 4 tiles, the poster's middle for any other count.
void ArrowStops(int start, int size, int count, int* first, int* last) {
  static const int kDivisor[kMostJoined + 1] = {0, 0, 4, 6, 8};
  if (Joined(count)) {
    *first = start + size / kDivisor[count];
    *last = start + size - size / kDivisor[count];
  } else {
    *first = *last = start + size / 2;
  }
}

// The printing order, across the first row of tiles and back to the last row.
void DrawPrintingOrder(HDC dc, const LayoutPreviewState* s, const PosterGeometry& g) {
  if (s->posterColumns == 1 && s->posterRows == 1) return;
  int x1, x2, y1, y2;
  ArrowStops(g.left, g.C, s->posterColumns, &x1, &x2);
  ArrowStops(g.top, g.D, s->posterRows, &y1, &y2);
  const POINT path[4] = {Pt(x1, y1), Pt(x2, y1), Pt(x1, y2), Pt(x2, y2)};
  // Down a single column, to the right otherwise.
  DrawOrderArrow(dc, path, 4, s->posterColumns == 1 ? ARROW_DOWN : ARROW_RIGHT);
}

}  // namespace

void DrawPoster(HWND hWnd, HDC dc, const LayoutPreviewState* s, const LayoutPreviewPens* pens) {
  RECT client;
  GetClientRect(hWnd, &client);
  PosterGeometry g;
  if (!MeasurePoster(s, client, &g)) return;

  // The white poster with its shadow.
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ previousPen = SelectObject(dc, pens->black);
  Rectangle(dc, g.left, g.top, g.right, g.bottom);
  SelectObject(dc, pens->shadow);
  MoveToEx(dc, g.right, g.top + 1, NULL);
  LineTo(dc, g.right, g.bottom);
  LineTo(dc, g.left, g.bottom);
  SelectObject(dc, pens->black);

  // The picture, bands and marks stay inside the poster's outline.
  HRGN inside = CreateRectRgn(g.left + 1, g.top + 1, g.right - 1, g.bottom - 1);
  if (inside != NULL) {
    SelectClipRgn(dc, inside);
    DeleteObject(inside);
  }
  RECT picture;
  const BOOL hasPicture = PlacePicture(s, g, &picture);
  if (hasPicture) DrawDocumentPicture(dc, s, picture);
  if (s->overlap != 0) DrawOverlapBands(dc, s, g, pens);
  if (s->overlapMarks != 0) DrawJointMarks(dc, s, g);
  SelectClipRgn(dc, NULL);

  DrawJoints(dc, s, g, pens);
  if (hasPicture) DrawPictureOutline(dc, picture);
  DrawPrintingOrder(dc, s, g);
  SelectObject(dc, previousBrush);
  SelectObject(dc, previousPen);
}
