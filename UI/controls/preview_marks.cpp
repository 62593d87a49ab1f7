// The order arrow of the layout preview's drawings (pages per sheet, booklet and poster).
#include "controls/preview_marks.h"

namespace {

// The arrow: a 3-pixel line of this colour, masked into what lies beneath.
const COLORREF kArrowColor = 0x808040;
const int kArrowWidth = 3;
const int kArrowMark = 5;  // half-size of the dot and of the arrow head

POINT Pt(int x, int y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

}  // namespace

void DrawOrderArrow(HDC dc, const POINT* path, int count, ArrowDirection direction) {
  HPEN pen = CreatePen(PS_SOLID, kArrowWidth, kArrowColor);
  HBRUSH brush = CreateSolidBrush(kArrowColor);
  const int previousRop = SetROP2(dc, R2_MASKPEN);
  HGDIOBJ previousPen = SelectObject(dc, pen);
  HGDIOBJ previousBrush = SelectObject(dc, brush);
  Polyline(dc, path, count);
  SelectObject(dc, GetStockObject(NULL_PEN));
  const int m = kArrowMark;
  Ellipse(dc, path[0].x - m, path[0].y - m, path[0].x + m, path[0].y + m);
  const int x = path[count - 1].x, y = path[count - 1].y;
  POINT head[3];
  switch (direction) {
    case ARROW_LEFT: head[0] = Pt(x - m, y), head[1] = Pt(x + m, y - m), head[2] = Pt(x + m, y + m); break;
    case ARROW_DOWN: head[0] = Pt(x, y + m), head[1] = Pt(x - m, y - m), head[2] = Pt(x + m, y - m); break;
    case ARROW_UP: head[0] = Pt(x, y - m), head[1] = Pt(x - m, y + m), head[2] = Pt(x + m, y + m); break;
    default: head[0] = Pt(x + m, y), head[1] = Pt(x - m, y - m), head[2] = Pt(x - m, y + m); break;
  }
  Polygon(dc, head, 3);
  SetROP2(dc, previousRop);
  SelectObject(dc, previousPen);
  SelectObject(dc, previousBrush);
  if (pen != NULL) DeleteObject(pen);
  if (brush != NULL) DeleteObject(brush);
}
