// Regions and the clip region of a DC (dc.h, raster.h). A region is a band-sorted list of
// rectangles; every operation rebuilds that form, so equal areas give equal lists.
#include <algorithm>
#include <cairo.h>

#include "gdi/raster.h"

namespace platform::gdi {

namespace {

// Implements GDI regions and DC clip regions as lists of half-open pixel rectangles. CombineRects
// is the core: it cuts both inputs into horizontal bands, combines the x spans of each band, and
// joins neighbouring bands whose spans match. Rectangles, ellipses, polygons and masks are passed
// through it before they are stored, and comparison and classification rely on the resulting form.
// The clip functions work on the DC's state under its lock, in device coordinates, where an absent
// clip means the whole extent of the DC.
struct Span {
  LONG left, right;
};

// The x spans of `rects` that cover the whole band [top, bottom), merged.
std::vector<Span> SpansIn(const std::vector<RECT>& rects, LONG top, LONG bottom) {
  // A rectangle that covers the band only partly is dropped, so the band edges must come from a
  // list holding every rectangle's top and bottom, as CombineRects builds it.
  std::vector<Span> spans;
  for (const RECT& r : rects)
    if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.push_back({r.left, r.right});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
  std::vector<Span> merged;
  for (const Span& s : spans) {
    // The <= also merges spans that merely touch: [0, 5) and [5, 9) become [0, 9). This works in
    // one pass because the spans are sorted by left edge.
    if (!merged.empty() && s.left <= merged.back().right) merged.back().right = std::max(merged.back().right, s.right);
    else merged.push_back(s);
  }
  return merged;
}

bool Inside(const std::vector<Span>& spans, LONG x) {
  for (const Span& s : spans)
    if (x >= s.left && x < s.right) return true;
  return false;
}

// Cuts the x axis at every span edge and decides each cell by the mode. With a = [0, 10) and b =
// [5, 15) the cuts are 0, 5, 10, 15: RGN_DIFF keeps [0, 5), and RGN_XOR keeps [0, 5) and [10, 15).
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  std::vector<LONG> xs;
  for (const Span& s : a) xs.push_back(s.left), xs.push_back(s.right);
  for (const Span& s : b) xs.push_back(s.left), xs.push_back(s.right);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<Span> out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    // No span edge lies strictly between two neighbouring cuts, so testing the cell's left end
    // answers for the whole cell.
    const bool ia = Inside(a, xs[i]), ib = Inside(b, xs[i]);
    bool on = false;
    switch (mode) {
      case RGN_AND: on = ia && ib; break;
      case RGN_OR: on = ia || ib; break;
      case RGN_XOR: on = ia != ib; break;
      case RGN_DIFF: on = ia && !ib; break;
      default: on = ia; break;
    }
    if (!on) continue;
    // Joining adjacent cells keeps the result free of touching spans, which EmitBand's comparison
    // and EqualRgn both need.
    if (!out.empty() && out.back().right == xs[i]) out.back().right = xs[i + 1];
    else out.push_back({xs[i], xs[i + 1]});
  }
  return out;
}

// Rebuilds band-sorted rectangles from bands of spans, joining bands with equal spans.
void EmitBand(std::vector<RECT>* out, size_t* bandStart, const std::vector<Span>& spans, LONG top, LONG bottom) {
  // Join with the band above when it ends here with the same spans.
  const size_t prevCount = out->size() - *bandStart;
  // bandStart indexes the first rectangle of the last band written, so the tail of the list is
  // that band. The bottom == top test stops a join across an empty gap, where bandStart still
  // points at the band above the gap.
  if (prevCount == spans.size() && prevCount > 0 && (*out)[*bandStart].bottom == top) {
    bool same = true;
    for (size_t i = 0; i < spans.size(); ++i)
      if ((*out)[*bandStart + i].left != spans[i].left || (*out)[*bandStart + i].right != spans[i].right) same = false;
    if (same) {
      for (size_t i = 0; i < spans.size(); ++i) (*out)[*bandStart + i].bottom = bottom;
      return;
    }
  }
  if (spans.empty()) return;
  *bandStart = out->size();
  for (const Span& s : spans) out->push_back(RECT{s.left, top, s.right, bottom});
}

}  // namespace

// With an empty b and RGN_OR this just normalises a: overlaps vanish, order is fixed and
// rectangles without area drop out. The union of {0,0,10,10} and {5,5,15,15} has cuts at y = 0, 5,
// 10, 15 and gives three rectangles: {0,0,10,5}, {0,5,15,10} and {5,10,15,15}.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  std::vector<LONG> ys;
  for (const RECT& r : a)
    if (r.left < r.right && r.top < r.bottom) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const RECT& r : b)
    if (r.left < r.right && r.top < r.bottom) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  size_t bandStart = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const auto spans = CombineSpans(SpansIn(a, ys[i], ys[i + 1]), SpansIn(b, ys[i], ys[i + 1]), mode);
    EmitBand(&out, &bandStart, spans, ys[i], ys[i + 1]);
  }
  return out;
}

// A pixel counts as covered from 128 of 255 upwards. Each run becomes a rectangle one row high,
// and the final CombineRects stacks equal rows, so three rows covering [2, 6) end up as one
// rectangle.
std::vector<RECT> MaskToRects(const Mask& mask) {
  std::vector<RECT> rows;
  for (LONG y = mask.area.top; y < mask.area.bottom; ++y) {
    LONG x = mask.area.left;
    while (x < mask.area.right) {
      while (x < mask.area.right && mask.At(x, y) < 128) ++x;
      const LONG start = x;
      while (x < mask.area.right && mask.At(x, y) >= 128) ++x;
      // A row that ends in uncovered pixels leaves x equal to start at the right edge, so no empty
      // rectangle is added.
      if (x > start) rows.push_back(RECT{start, y, x, y + 1});
    }
  }
  return CombineRects(rows, {}, RGN_OR);
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// The count alone decides the kind, which holds only for normalised lists: two touching halves of
// one rectangle would otherwise be reported as complex.
int KindOf(const std::vector<RECT>& rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Ordered(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

HRGN MakeRegion(std::vector<RECT> rects) {
  auto r = std::make_shared<Region>();
  r->rects = CombineRects(rects, {}, RGN_OR);
  return static_cast<HRGN>(PublishObject(r));
}

std::shared_ptr<Region> RegionOf(HRGN h) { return ReferenceObjectAs<Region>(h, OBJ_REGION); }

// A region from a path drawn by cairo (ellipses and polygons).
HRGN PathRegion(const RECT& bounds, const std::function<void(cairo_t*)>& path, bool winding) {
  Mask mask;
  // The stroke width of 0 asks PathMask to fill the path. When nothing is covered the caller still
  // gets a region, an empty one, not a null handle.
  if (!PathMask(bounds, path, winding, 0, &mask)) return MakeRegion({});
  return MakeRegion(MaskToRects(mask));
}

}  // namespace

extern "C" HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) { return MakeRegion({Ordered(x1, y1, x2, y2)}); }

extern "C" HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

extern "C" HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  const RECT r = Ordered(x1, y1, x2, y2);
  return PathRegion(r, [&](cairo_t* cr) {
    const double w = r.right - r.left, h = r.bottom - r.top;
    // A zero scale would leave cairo with a matrix it cannot invert and put the context into an
    // error state, so a flat ellipse adds no path.
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, r.left + w / 2, r.top + h / 2);
    // cairo_arc draws only circles, so a unit circle is stretched to the half axes. They are
    // doubles so that odd sizes keep their centre: a width of 5 is centred 2.5 from the left. The
    // path survives cairo_restore; only the transformation is undone.
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
    cairo_restore(cr);
  }, true);
}

extern "C" HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The bounding box of the vertices becomes the mask area. Its right and bottom are exclusive, so
  // the pixel column and row starting at the largest coordinates are left out.
  RECT b{pptl[0].x, pptl[0].y, pptl[0].x, pptl[0].y};
  for (int i = 1; i < cPoint; ++i) {
    b.left = std::min(b.left, pptl[i].x), b.top = std::min(b.top, pptl[i].y);
    b.right = std::max(b.right, pptl[i].x), b.bottom = std::max(b.bottom, pptl[i].y);
  }
  return PathRegion(b, [&](cairo_t* cr) {
    cairo_move_to(cr, pptl[0].x, pptl[0].y);
    for (int i = 1; i < cPoint; ++i) cairo_line_to(cr, pptl[i].x, pptl[i].y);
    cairo_close_path(cr);
  }, iMode == WINDING);
}

extern "C" BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = RegionOf(hrgn);
  if (!r) return FALSE;
  r->rects = CombineRects({Ordered(left, top, right, bottom)}, {}, RGN_OR);
  return TRUE;
}

extern "C" int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto dst = RegionOf(hrgnDst), a = RegionOf(hrgnSrc1);
  if (!dst || !a) return ERROR;
  // RGN_COPY returns before hrgnSrc2 is looked up, so that handle may be null in this mode.
  if (iMode == RGN_COPY) {
    dst->rects = a->rects;
    return KindOf(dst->rects);
  }
  auto b = RegionOf(hrgnSrc2);
  if (!b || iMode < RGN_AND || iMode > RGN_DIFF) return ERROR;
  // The destination may also be one of the sources, because CombineRects builds a new list before
  // the assignment replaces the old one.
  dst->rects = CombineRects(a->rects, b->rects, iMode);
  return KindOf(dst->rects);
}

extern "C" int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = RegionOf(hrgn);
  if (!r) return ERROR;
  // Moving every rectangle by the same amount keeps the band order, so the list needs no
  // rebuilding.
  for (RECT& rc : r->rects) rc.left += x, rc.right += x, rc.top += y, rc.bottom += y;
  return KindOf(r->rects);
}

extern "C" int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = RegionOf(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = RECT{0, 0, 0, 0};
  if (!r->rects.empty()) {
    *lprc = r->rects.front();
    // The first rectangle lies in the top band but need not be the leftmost or widest, so all of
    // them are scanned. An empty region leaves the zero rectangle and returns NULLREGION.
    for (const RECT& rc : r->rects) {
      lprc->left = std::min(lprc->left, rc.left), lprc->top = std::min(lprc->top, rc.top);
      lprc->right = std::max(lprc->right, rc.right), lprc->bottom = std::max(lprc->bottom, rc.bottom);
    }
  }
  return KindOf(r->rects);
}

extern "C" BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = RegionOf(hrgn);
  if (!r) return FALSE;
  for (const RECT& rc : r->rects)
    if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return TRUE;
  return FALSE;
}

extern "C" BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = RegionOf(hrgn);
  if (!r || !lprect) return FALSE;
  const RECT q = Ordered(lprect->left, lprect->top, lprect->right, lprect->bottom);
  // The strict comparisons mean shared edges do not count: a query starting at x = 10 misses a
  // rectangle whose right is 10.
  for (const RECT& rc : r->rects)
    if (rc.left < q.right && q.left < rc.right && rc.top < q.bottom && q.top < rc.bottom) return TRUE;
  return FALSE;
}

extern "C" BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = RegionOf(hrgn1), b = RegionOf(hrgn2);
  // ERROR is 0, so a failed lookup reads as FALSE to the caller.
  if (!a || !b) return ERROR;
  if (a->rects.size() != b->rects.size()) return FALSE;
  // Comparing entry by entry is enough because equal areas have identical normalised lists.
  for (size_t i = 0; i < a->rects.size(); ++i) {
    const RECT &p = a->rects[i], &q = b->rects[i];
    if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom) return FALSE;
  }
  return TRUE;
}

// ---- the clip region of a DC (device coordinates) ----

namespace {

// The rectangle the DC can draw into at all, in device coordinates.
RECT DcExtent(const DeviceContext& dc) {
  // A memory DC without a bitmap falls through to the fixed rectangle at the end. For a surface
  // the bounds are shifted by the origin, so bounds starting at 100 with an origin of 100 begin at
  // device 0.
  if (dc.dcType == DeviceContext::Type::kMemory && dc.state.bitmap)
    return RECT{0, 0, dc.state.bitmap->width, dc.state.bitmap->height};
  if (dc.dcType == DeviceContext::Type::kSurface)
    return RECT{dc.surfaceBounds.left - dc.surfaceOrigin.x, dc.surfaceBounds.top - dc.surfaceOrigin.y,
                dc.surfaceBounds.right - dc.surfaceOrigin.x, dc.surfaceBounds.bottom - dc.surfaceOrigin.y};
  return RECT{0, 0, 0x7FFFFFF, 0x7FFFFFF};
}

template <class F>
int WithClip(HDC hdc, F body) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return ERROR;
  // The lock is held for the whole body, so reading the clip, combining it and storing the result
  // is one step for other threads that take this lock.
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return body(*dc, dc->state);
}

int ClipKind(const DcState& s) { return s.hasClip ? KindOf(s.clip) : SIMPLEREGION; }

}  // namespace

extern "C" int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  return WithClip(hdc, [&](DeviceContext& dc, DcState& s) {
    // A null region removes the clip, and only RGN_COPY accepts it. hasClip is kept apart from the
    // list because an empty list with hasClip set means that nothing may be drawn, the opposite of
    // having no clip.
    if (!hrgn) {
      if (mode != RGN_COPY) return ERROR;
      s.hasClip = false;
      s.clip.clear();
      return SIMPLEREGION;
    }
    auto r = RegionOf(hrgn);
    if (!r) return ERROR;
    if (mode == RGN_COPY) {
      s.clip = r->rects;
    } else if (mode >= RGN_AND && mode <= RGN_DIFF) {
      // Without a clip the DC's extent is the starting area, since RGN_DIFF needs something to
      // subtract from. Unlike the rectangle variants below, the region is taken as device
      // coordinates and is not passed through ToDevice.
      const std::vector<RECT> current = s.hasClip ? s.clip : std::vector<RECT>{DcExtent(dc)};
      s.clip = CombineRects(current, r->rects, mode);
    } else {
      return ERROR;
    }
    s.hasClip = true;
    return KindOf(s.clip);
  });
}

extern "C" int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

extern "C" int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithClip(hdc, [&](DeviceContext& dc, DcState& s) {
    const RECT r = dc.ToDevice(Ordered(left, top, right, bottom));
    const std::vector<RECT> current = s.hasClip ? s.clip : std::vector<RECT>{DcExtent(dc)};
    s.clip = CombineRects(current, {r}, RGN_AND);
    s.hasClip = true;
    return KindOf(s.clip);
  });
}

extern "C" int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithClip(hdc, [&](DeviceContext& dc, DcState& s) {
    const RECT r = dc.ToDevice(Ordered(left, top, right, bottom));
    const std::vector<RECT> current = s.hasClip ? s.clip : std::vector<RECT>{DcExtent(dc)};
    // On a 100 x 50 bitmap with no clip, excluding device rectangle {0,0,10,50} stores
    // {10,0,100,50} and returns SIMPLEREGION.
    s.clip = CombineRects(current, {r}, RGN_DIFF);
    s.hasClip = true;
    return KindOf(s.clip);
  });
}

extern "C" int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  return WithClip(hdc, [&](DeviceContext&, DcState& s) {
    // Without a clip the list is normally empty, so nothing moves and ClipKind reports
    // SIMPLEREGION.
    for (RECT& rc : s.clip) rc.left += x, rc.right += x, rc.top += y, rc.bottom += y;
    return ClipKind(s);
  });
}

extern "C" int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  if (!lprect) return ERROR;
  return WithClip(hdc, [&](DeviceContext& dc, DcState& s) {
    // The stored clip may reach past the drawable area, as RGN_COPY stores a region uncut, so it
    // is intersected with the extent here. The box is then shifted back by the origins: with a
    // viewport origin of 20 and a window origin of 5, device x 15 becomes logical 0.
    const std::vector<RECT> visible = CombineRects(s.hasClip ? s.clip : std::vector<RECT>{DcExtent(dc)}, {DcExtent(dc)}, RGN_AND);
    RECT box{0, 0, 0, 0};
    if (!visible.empty()) {
      box = visible.front();
      for (const RECT& rc : visible) {
        box.left = std::min(box.left, rc.left), box.top = std::min(box.top, rc.top);
        box.right = std::max(box.right, rc.right), box.bottom = std::max(box.bottom, rc.bottom);
      }
    }
    // Back into logical coordinates.
    const LONG dx = s.viewportOrg.x - s.windowOrg.x, dy = s.viewportOrg.y - s.windowOrg.y;
    *lprect = RECT{box.left - dx, box.top - dy, box.right - dx, box.bottom - dy};
    // The kind describes the visible area, not the box, so a clip of several rectangles still
    // returns COMPLEXREGION.
    return KindOf(visible);
  });
}

// 1 and a copy of the clip region when the DC has one, 0 when it has none, -1 on failure.
extern "C" int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto r = RegionOf(hrgn);
  if (!r) return -1;
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return -1;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  // Returning here leaves the caller's region as it was; it is overwritten only when a clip
  // exists.
  if (!dc->state.hasClip) return 0;
  r->rects = dc->state.clip;
  return 1;
}

extern "C" BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return -1;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  const POINT p = dc->ToDevice(x, y);
  // The extent is tested before the clip because a stored clip can be larger than the surface.
  const RECT e = DcExtent(*dc);
  if (p.x < e.left || p.x >= e.right || p.y < e.top || p.y >= e.bottom) return FALSE;
  if (!dc->state.hasClip) return TRUE;
  for (const RECT& rc : dc->state.clip)
    if (p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom) return TRUE;
  return FALSE;
}
