// Lines and shapes on memory and surface DCs: MoveToEx/LineTo, Polyline, Polygon, PolyPolygon,
// Rectangle, Ellipse, RoundRect and the region fills, with GDI's pixel rules: one-pixel pens are
// drawn pixel by pixel and leave out a line's last pixel, a rectangle covers its left and top
// edges but not its right and bottom ones, and without a pen its fill is one pixel smaller.
// Fills and wide pens are rasterised by cairo into masks (raster.h); the DC's binary raster
// operation (SetROP2) applies to both.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "gdi/printer_draw.h"
#include "gdi/raster.h"

namespace platform::gdi {

// Turns GDI shape calls into pixels on a DC's canvas. Shape functions first offer the call to
// RoutePathCall and, when it is not taken, run a body through Draw, which holds the DC's lock
// while a Drawing maps logical points to target pixels. Fills and wide outlines become cairo paths
// that PathMask rasterises into a byte mask, which ApplyMask then combines with the canvas; thin
// polygon and line outlines are plotted directly. Where a shape has both, the fill comes first and
// the outline lies on top. Region fills take rectangles instead and need no mask.
bool PathMask(const RECT& bounds, const std::function<void(cairo_t*)>& path, bool winding, double strokeWidth,
              Mask* out) {
  const LONG w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // An empty box, or one too large to rasterise, ends here with `out` untouched; callers take
  // false as nothing to draw.
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // cairo_image_surface_create returns an error surface rather than null when it fails, so it is
    // destroyed like a real one.
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  // Without antialiasing a pixel is either fully covered or not at all, so a raster operation
  // never has to deal with partly covered edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Lets path callbacks work in target pixels: with bounds.left at 100, x = 100 lands in column 0
  // of the mask.
  cairo_translate(cr, -bounds.left, -bounds.top);
  path(cr);
  if (strokeWidth > 0) {
    // The width is read in the coordinate system in force at the stroke. Path callbacks must
    // therefore undo their own scaling, or the pen would be stretched with the shape.
    cairo_set_line_width(cr, strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo may still hold pending drawing; the flush must come before the pixels are read directly.
  cairo_surface_flush(surface);
  out->area = bounds;
  out->coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, while the mask is packed at w bytes a row, so the copy goes row by
  // row.
  const int stride = cairo_image_surface_get_stride(surface);
  // Records whether a pixel was covered. Once one is found the scan stops, but the remaining rows
  // are still copied.
  bool any = false;
  for (LONG y = 0; y < h; ++y) {
    std::memcpy(&out->coverage[static_cast<size_t>(y) * static_cast<size_t>(w)], data + static_cast<ptrdiff_t>(y) * stride,
                static_cast<size_t>(w));
    if (!any)
      for (LONG x = 0; x < w; ++x)
        if (data[static_cast<ptrdiff_t>(y) * stride + x]) any = true;
  }
  cairo_surface_destroy(surface);
  return any;
}

namespace {

// One drawing call on a DC: its canvas, the pen and brush as target pixels and the ROP.
struct Drawing {
  // A plain reference: Draw keeps the DC referenced and locked for as long as the Drawing lives.
  DeviceContext& dc;
  Canvas canvas;
  uint32_t rop3 = 0;
  // False when no canvas could be made; Draw checks it before running a body, so the other methods
  // may rely on `canvas`.
  bool ok = false;

  explicit Drawing(DeviceContext& d) : dc(d) {
    ok = MakeCanvas(d, &canvas);
    rop3 = Rop2ToRop3(d.state.rop2);
  }
  // Logical point to target pixels.
  POINT P(LONG x, LONG y) const {
    const POINT p = dc.ToDevice(x, y);
    // ToDevice gives device coordinates; the canvas origin then shifts them to where the DC lies
    // within the target.
    return POINT{p.x + canvas.origin.x, p.y + canvas.origin.y};
  }
  const Pen* PenObject() const { return dc.state.pen.get(); }
  bool HasPen() const { return PenObject() && PenObject()->LineStyle() != PS_NULL; }
  bool HasBrush() const { return dc.state.brush && dc.state.brush->style != BS_NULL; }
  // Dereferences the pen without a check, as PenWidth does, so callers must have tested HasPen
  // first. A pen marked dcPen takes its colour from the DC's state instead of its own.
  COLORREF PenColor() const {
    const Pen* p = PenObject();
    return ResolveColor(dc, p->dcPen ? dc.state.dcPenColor : p->color);
  }
  // A pen of width 0 counts as one pixel wide.
  int PenWidth() const { return std::max(1, PenObject()->width); }

  void Fill(const Mask& mask) {
    ApplyMask(canvas, mask, PatternSource(dc, dc.state.brush.get(), *canvas.target), rop3);
  }
  // Rasterises a path over `bounds` (target pixels, grown by `margin`) and fills or strokes it.
  void PathFill(RECT bounds, const std::function<void(cairo_t*)>& path) {
    Mask m;
    // The bounds are cut to the canvas before rasterising, so a huge shape costs no more than its
    // visible part. An empty mask skips the fill.
    if (Clamp(&bounds, 1) && PathMask(bounds, path, dc.state.polyFillMode == WINDING, 0, &m)) Fill(m);
  }
  void PathStroke(RECT bounds, const std::function<void(cairo_t*)>& path) {
    const int w = PenWidth();
    Mask m;
    // The margin holds the half of the pen that lies outside the path, plus slack: width 5 gives 5
    // / 2 + 2 = 4 pixels for an overhang of 2.5. The winding argument has no effect on a stroke.
    if (!Clamp(&bounds, w / 2 + 2) || !PathMask(bounds, path, true, w, &m)) return;
    ApplyMask(canvas, m, PatternSource::Solid(canvas.target->FromRgb(PenColor())), rop3);
  }
  // Grows `r` by `margin` and cuts it to the canvas; false when nothing is left.
  bool Clamp(RECT* r, LONG margin) const {
    const RECT b = canvas.Bounds();
    r->left = std::max(r->left - margin, b.left);
    r->top = std::max(r->top - margin, b.top);
    r->right = std::min(r->right + margin, b.right);
    r->bottom = std::min(r->bottom + margin, b.bottom);
    // The right and bottom sides are exclusive, so equal sides mean an empty rectangle.
    return r->left < r->right && r->top < r->bottom;
  }

  // A one-pixel line from a to b in target pixels, without its last pixel (Bresenham), in the
  // pen's style: dots and dashes restart at each call, gaps take the background colour when the
  // background mode is OPAQUE.
  void PixelLine(POINT a, POINT b) {
    // Run lengths in pixels, alternating between drawn and gap. Each table has an even number of
    // entries, so an even index is a drawn run even after wrapping round.
    static const int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6}, kDashDotDot[] = {9, 3, 3, 3, 3, 3},
                     kAlternate[] = {1, 1};
    const int* pattern = nullptr;
    int count = 0;
    switch (PenObject()->LineStyle()) {
      case PS_DASH: pattern = kDash, count = 2; break;
      case PS_DOT: pattern = kDot, count = 2; break;
      case PS_DASHDOT: pattern = kDashDot, count = 4; break;
      case PS_DASHDOTDOT: pattern = kDashDotDot, count = 6; break;
      case PS_ALTERNATE: pattern = kAlternate, count = 2; break;
      // Solid and PS_INSIDEFRAME pens leave `pattern` null, which makes every step a drawn pixel.
      default: break;
    }
    const uint32_t on = canvas.target->FromRgb(PenColor());
    const uint32_t off = canvas.target->FromRgb(ResolveColor(dc, dc.state.bkColor));
    const bool opaqueGaps = dc.state.bkMode == OPAQUE;
    // dy is kept negative so that one error term serves both axes in all directions.
    LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    LONG err = dx + dy, x = a.x, y = a.y;
    int segment = 0, left = pattern ? pattern[0] : 0;
    // Stops before plotting b, so equal end points draw nothing. From (0,0) to (4,2) the pixels
    // are (0,0), (1,1), (2,1) and (3,2).
    while (!(x == b.x && y == b.y)) {
      const bool dash = !pattern || (segment % 2 == 0);
      if (dash) PlotPixel(canvas, x, y, on, rop3);
      else if (opaqueGaps) PlotPixel(canvas, x, y, off, rop3);
      // The pattern advances per pixel stepped, not by true length, and moves to its next run when
      // the current one is used up.
      if (pattern && --left == 0) segment = (segment + 1) % count, left = pattern[segment];
      // Both tests must use the error from before this step, hence the copy. When both hold, the
      // step is diagonal.
      const LONG e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }

  // The outline through `points` (target pixels), closed or open.
  void Outline(const std::vector<POINT>& points, bool closed) {
    if (!HasPen() || points.size() < 2) return;
    if (PenObject()->width <= 1) {
      // Each segment leaves out its end, which the next one plots as its start. Joints are thus
      // plotted once, which matters for raster operations such as XOR, where a second plot would
      // undo the first.
      for (size_t i = 0; i + 1 < points.size(); ++i) PixelLine(points[i], points[i + 1]);
      if (closed) PixelLine(points.back(), points.front());
      return;
    }
    // The bounds of the points alone; PathStroke adds the room for the pen. The + 1 below makes
    // right and bottom exclusive.
    RECT b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
      b.left = std::min(b.left, p.x), b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x + 1), b.bottom = std::max(b.bottom, p.y + 1);
    }
    PathStroke(b, [&](cairo_t* cr) {
      // The half shifts the line to pixel centres: a vertical line at x = 10 with width 3 runs
      // along 10.5 and covers exactly columns 9 to 11.
      cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
      for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
      if (closed) cairo_close_path(cr);
    });
  }
};

// Runs `body` with a ready Drawing while the DC is locked, so state read or changed in the body
// stays consistent for the whole call. Without a canvas it sets ERROR_NOT_SUPPORTED and the body
// does not run.
template <class F>
BOOL Draw(HDC hdc, F body) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  Drawing d(*dc);
  if (!d.ok) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return body(d);
}

// Orders the corners, which may arrive swapped from the caller or be swapped by a mirroring
// coordinate mapping.
RECT Normal(LONG l, LONG t, LONG r, LONG b) { return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

// Draws a unit circle under a scaled matrix. The zero check is needed because scaling by 0 puts
// the cairo context into an error state, and the restore brings back the unscaled matrix before a
// stroke.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  // ew and eh are full corner diameters, so they are halved, then capped at half the box: ew = 20
  // on a box 12 wide gives rx = 6, and the two arcs meet in the middle.
  const double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // Adds a quarter ellipse from angle a0. cairo_arc joins it to the current point with a straight
  // line, so the sides need no calls of their own.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  // With y pointing down, growing angles run clockwise: top right, bottom right, bottom left, top
  // left. Another order would make the joining lines cross the shape.
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}

// A shape in a rectangle (logical coordinates): the fill of `path` over the rectangle, then its
// outline; `inset` makes PS_INSIDEFRAME pens stay inside the rectangle.
template <class PathFn>
BOOL BoxShape(HDC hdc, int left, int top, int right, int bottom, PathFn path) {
  return Draw(hdc, [&](Drawing& d) -> BOOL {
    const POINT a = d.P(left, top), c = d.P(right, bottom);
    // Mapped first and ordered afterwards, so all later steps work on target pixels with left
    // below right.
    RECT r = Normal(a.x, a.y, c.x, c.y);
    if (!d.HasPen()) r.right -= 1, r.bottom -= 1;  // without a pen the shape is a pixel smaller
    // An empty shape counts as success. This follows the shrink above, so a box one pixel wide
    // draws nothing when there is no pen.
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    const int w = d.HasPen() ? d.PenWidth() : 0;
    // Half the pen width puts the outer edge of the stroke on the rectangle: with left = 10 and
    // width 4 the centre line is at 12 and the pen covers 10 to 14. Other pens are centred on 10.5
    // and reach outside.
    const double inset = (d.HasPen() && d.PenObject()->LineStyle() == PS_INSIDEFRAME && w > 1) ? w / 2.0 : 0;
    if (d.HasBrush()) d.PathFill(r, [&](cairo_t* cr) { path(cr, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset); });
    if (!d.HasPen()) return TRUE;
    if (w <= 1) {
      // One pixel wide: through the centres of the outermost pixels.
      Mask m;
      // Only the copy is cut to the canvas. The path keeps using `r`, otherwise a partly visible
      // shape would be squeezed into the visible part.
      RECT b = r;
      if (d.Clamp(&b, 1) &&
          PathMask(b, [&](cairo_t* cr) { path(cr, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5); }, true, 1.0, &m))
        ApplyMask(d.canvas, m, PatternSource::Solid(d.canvas.target->FromRgb(d.PenColor())), d.rop3);
      return TRUE;
    }
    d.PathStroke(r, [&](cairo_t* cr) {
      const double o = inset ? inset : 0.5;
      path(cr, r.left + o, r.top + o, r.right - o, r.bottom - o);
    });
    return TRUE;
  });
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  // The old position must be read before it is overwritten. It is kept in logical coordinates and
  // mapped only when a line is drawn.
  if (lppt) *lppt = dc->state.position;
  dc->state.position = POINT{x, y};
  PathMoveTo(*dc, x, y);  // a new figure of the path being recorded
  return TRUE;
}

extern "C" BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  // When RoutePathCall takes the call, its result is returned and neither the canvas nor the
  // position is touched here.
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathLineTo(dc, x, y); }, &routed)) return routed;
  return Draw(hdc, [&](Drawing& d) -> BOOL {
    const POINT from = d.dc.state.position;
    // The position moves even when the pen is null and nothing is drawn, but stays put when Draw
    // finds no canvas.
    d.dc.state.position = POINT{x, y};
    d.Outline({d.P(from.x, from.y), d.P(x, y)}, false);
    return TRUE;
  });
}

extern "C" BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathPolyline(dc, apt, cpt); }, &routed)) return routed;
  return Draw(hdc, [&](Drawing& d) -> BOOL {
    std::vector<POINT> points;
    // Points are mapped one by one into a new list; the caller's array and the DC's current
    // position are left alone.
    for (int i = 0; i < cpt; ++i) points.push_back(d.P(apt[i].x, apt[i].y));
    d.Outline(points, false);
    return TRUE;
  });
}

extern "C" BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All counts are checked before anything is routed or drawn, so a bad one cannot leave half of
  // the polygons on the DC.
  for (int i = 0; i < csz; ++i)
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathPolyPolygon(dc, apt, asz, csz); }, &routed))
    return routed;
  return Draw(hdc, [&](Drawing& d) -> BOOL {
    std::vector<std::vector<POINT>> polygons;
    // Starts inside out, so the first point sets all four sides. The checks above guarantee at
    // least two points.
    RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // Runs on from one polygon to the next, since `apt` holds the points of all of them one after
    // another.
    const POINT* p = apt;
    for (int i = 0; i < csz; ++i) {
      std::vector<POINT> poly;
      for (int k = 0; k < asz[i]; ++k, ++p) {
        poly.push_back(d.P(p->x, p->y));
        b.left = std::min(b.left, poly.back().x), b.top = std::min(b.top, poly.back().y);
        b.right = std::max(b.right, poly.back().x + 1), b.bottom = std::max(b.bottom, poly.back().y + 1);
      }
      polygons.push_back(std::move(poly));
    }
    if (d.HasBrush())
      d.PathFill(b, [&](cairo_t* cr) {
        // All polygons go into one path, so the fill mode decides where they overlap: in alternate
        // mode a square inside another leaves a hole. Corners are used without the half-pixel
        // shift, so a square from 0 to 10 fills columns 0 to 9.
        for (const auto& poly : polygons) {
          cairo_move_to(cr, poly[0].x, poly[0].y);
          for (size_t k = 1; k < poly.size(); ++k) cairo_line_to(cr, poly[k].x, poly[k].y);
          cairo_close_path(cr);
        }
      });
    for (const auto& poly : polygons) d.Outline(poly, true);
    return TRUE;
  });
}

extern "C" BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  // One polygon is a list of one count. A count below 2 is rejected by PolyPolygon's own check.
  const INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

extern "C" BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathRectangle(dc, left, top, right, bottom); }, &routed)) return routed;
  return BoxShape(hdc, left, top, right, bottom,
                  [](cairo_t* cr, double l, double t, double r, double b) { cairo_rectangle(cr, l, t, r - l, b - t); });
}

extern "C" BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathEllipse(dc, left, top, right, bottom); }, &routed)) return routed;
  return BoxShape(hdc, left, top, right, bottom, [](cairo_t* cr, double l, double t, double r, double b) {
    // Centre and radii come from the corners: a ten-pixel box drawn through its pixel centres has
    // l = 0.5 and r = 9.5, giving centre 5 and radius 4.5.
    EllipsePath(cr, (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2);
  });
}

extern "C" BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  if (BOOL routed; RoutePathCall(hdc, [&](DeviceContext& dc) { return PathRoundRect(dc, left, top, right, bottom, width, height); }, &routed)) return routed;
  return BoxShape(hdc, left, top, right, bottom, [&](cairo_t* cr, double l, double t, double r, double b) {
    // The sign of the corner sizes does not matter; a zero size gives square corners in
    // RoundRectPath.
    RoundRectPath(cr, l, t, r, b, std::abs(width), std::abs(height));
  });
}

namespace {

// Fills the rectangles of a region (logical coordinates) with a brush.
BOOL FillRects(HDC hdc, const std::vector<RECT>& rects, const std::shared_ptr<Brush>& brush) {
  // Printer DCs are handed over whole, with the rectangles still in logical coordinates, and do
  // not reach Draw.
  if (auto dc = ReferenceAnyDc(hdc); dc && dc->dcType == DeviceContext::Type::kPrinter) {
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return PrinterPaintRects(*dc, rects, brush);
  }
  return Draw(hdc, [&](Drawing& d) -> BOOL {
    const PatternSource pattern(d.dc, brush.get(), *d.canvas.target);
    for (const RECT& r : rects) {
      const POINT a = d.P(r.left, r.top), b = d.P(r.right, r.bottom);
      // The raster operation is fixed to a plain copy, so the DC's rop2 setting plays no part in
      // region fills.
      FillRectPixels(d.canvas, RECT{a.x, a.y, b.x, b.y}, pattern, Rop2ToRop3(R2_COPYPEN));
    }
    return TRUE;
  });
}

// Takes the list by value, so the caller's region keeps its place while the copy is moved.
std::vector<RECT> Offset(std::vector<RECT> rects, LONG x, LONG y) {
  for (RECT& r : rects) r.left += x, r.right += x, r.top += y, r.bottom += y;
  return rects;
}

}  // namespace

extern "C" BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto region = ReferenceObjectAs<Region>(hrgn, OBJ_REGION);
  auto brush = ReferenceObjectAs<Brush>(hbr, OBJ_BRUSH);
  if (!region || !brush) return FALSE;
  return FillRects(hdc, region->rects, brush);
}

extern "C" BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  auto region = ReferenceObjectAs<Region>(hrgn, OBJ_REGION);
  auto dc = ReferenceAnyDc(hdc);
  if (!region || !dc) return FALSE;
  std::shared_ptr<Brush> brush;
  {
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // The shared pointer is copied under the lock and keeps the brush alive after it is released,
    // even if another brush is selected meanwhile. FillRects then locks the DC itself.
    brush = dc->state.brush;
  }
  return FillRects(hdc, region->rects, brush);
}

// The frame: the part of the region that the region moved by up to w and h pixels does not cover.
extern "C" BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto region = ReferenceObjectAs<Region>(hrgn, OBJ_REGION);
  auto brush = ReferenceObjectAs<Brush>(hbr, OBJ_BRUSH);
  if (!region || !brush || w < 0 || h < 0) return FALSE;
  const auto& r = region->rects;
  std::vector<RECT> inner = r;
  // Each step keeps only what is also covered after a shift. For a rectangle from 0 to 10 and w =
  // 2, the shifts cover 2 to 12 and -2 to 8, so 2 to 8 remains and the frame is 0 to 2 and 8 to
  // 10.
  inner = CombineRects(inner, Offset(r, w, 0), RGN_AND);
  inner = CombineRects(inner, Offset(r, -w, 0), RGN_AND);
  inner = CombineRects(inner, Offset(r, 0, h), RGN_AND);
  inner = CombineRects(inner, Offset(r, 0, -h), RGN_AND);
  return FillRects(hdc, CombineRects(r, inner, RGN_DIFF), brush);
}
