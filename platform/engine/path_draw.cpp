// The engine's own path drawing: what GDI falls back on when a driver does not hook a path call or
// refuses it. The path is rasterised by cairo (no anti-aliasing, GDI's pixel centres on the integer
// device coordinates) into a one-bit mask over the part of the surface it can touch, and the mask
// goes through EngBitBlt with the brush and the mix's foreground operation, so that clipping,
// brushes, raster operations and device surfaces (reached through DrvCopyBits) work as for blits.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/objects.h"
#include "engine/path.h"

namespace platform::engine {

namespace {

// The ternary raster operation of a binary one (R2_* 1..16): pattern and destination only.
ULONG Rop3OfMix(ULONG r2) {
  const ULONG k = (r2 - 1) & 0xF;
  ULONG rop3 = 0;
  for (ULONG i = 0; i < 8; ++i) {
    const ULONG p = (i >> 2) & 1, d = i & 1;
    if ((k >> (p * 2 + d)) & 1) rop3 |= 1u << i;
  }
  return rop3;
}

struct StrokeStyle {
  double width = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double miter = 10;
  std::vector<double> dashes;
  double offset = 0;
};

// The stroke of a line as cairo draws it: cosmetic lines one pixel wide, styled in style units of
// the device; geometric lines in their width, caps, joins and style through the world transform.
StrokeStyle StyleOf(const LINEATTRS* la, XFORMOBJ* pxo, HDEV hdev) {
  StrokeStyle s;
  if (!la) return s;
  std::vector<double> entries;
  double unit = 1;
  if (la->fl & LA_GEOMETRIC) {
    const double scale = XformFromObject(pxo) ? XformFromObject(pxo)->Scale() : 1.0;
    s.width = std::max(1.0, static_cast<double>(la->elWidth.e) * scale);
    s.cap = la->iEndCap == ENDCAP_ROUND ? CAIRO_LINE_CAP_ROUND
            : la->iEndCap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                           : CAIRO_LINE_CAP_BUTT;
    s.join = la->iJoin == JOIN_ROUND ? CAIRO_LINE_JOIN_ROUND
             : la->iJoin == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                       : CAIRO_LINE_JOIN_MITER;
    s.miter = std::max(1.0f, la->eMiterLimit);
    unit = scale;
    for (ULONG i = 0; la->pstyle && i < la->cstyle && i < 64; ++i) entries.push_back(la->pstyle[i].e);
    s.offset = la->elStyleState.e * unit;
  } else {
    unit = CosmeticStyleUnit(hdev);
    if (la->fl & LA_ALTERNATE) {
      entries = {1, 1};
      unit = 1;
    } else {
      for (ULONG i = 0; la->pstyle && i < la->cstyle && i < 64; ++i) entries.push_back(la->pstyle[i].l);
    }
    s.offset = (la->elStyleState.l & 0xFFFF) * unit;
  }
  double total = 0;
  for (double& e : entries) e = std::max(0.0, e * unit), total += e;
  if (total <= 0) return s;
  if (entries.size() % 2) {
    const auto copy = entries;
    entries.insert(entries.end(), copy.begin(), copy.end());
  }
  if (la->fl & LA_STARTGAP) {
    // The first entry is a gap: an empty dash before it.
    entries.insert(entries.begin(), 0.0);
    entries.push_back(0.0);
  }
  s.dashes = entries;
  return s;
}

void TracePath(cairo_t* cr, const Path& path) {
  for (const Path::Figure& f : path.Figures()) {
    if (f.points.empty()) continue;
    auto X = [](FIX v) { return v / 16.0 + 0.5; };
    cairo_move_to(cr, X(f.points[0].x), X(f.points[0].y));
    for (size_t i = 1; i < f.points.size();) {
      if (f.curve[i - 1] && i + 2 < f.points.size()) {
        cairo_curve_to(cr, X(f.points[i].x), X(f.points[i].y), X(f.points[i + 1].x), X(f.points[i + 1].y),
                       X(f.points[i + 2].x), X(f.points[i + 2].y));
        i += 3;
      } else {
        cairo_line_to(cr, X(f.points[i].x), X(f.points[i].y));
        ++i;
      }
    }
    if (f.closed) cairo_close_path(cr);
  }
}

// The pixels of the surface the drawing may touch: the path's bounds grown by `margin`, cut by the
// clip's bounds and the surface. False when nothing is left.
bool AreaOf(SURFOBJ* pso, CLIPOBJ* pco, const Path& path, double margin, RECTL* area) {
  const RECTFX b = path.Bounds();
  const LONG m = static_cast<LONG>(std::ceil(margin)) + 2;
  RECTL r{(b.xLeft >> 4) - m, (b.yTop >> 4) - m, (b.xRight >> 4) + m + 1, (b.yBottom >> 4) + m + 1};
  r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, pso->sizlBitmap.cx), r.bottom = std::min<LONG>(r.bottom, pso->sizlBitmap.cy);
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    r.left = std::max(r.left, pco->rclBounds.left), r.top = std::max(r.top, pco->rclBounds.top);
    r.right = std::min(r.right, pco->rclBounds.right), r.bottom = std::min(r.bottom, pco->rclBounds.bottom);
  }
  *area = r;
  return r.left < r.right && r.top < r.bottom;
}

// Rasterises and blits. `stroke` null fills with the winding or even-odd rule.
BOOL DrawPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
              const StrokeStyle* stroke, bool winding) {
  Path* path = PathFromObject(ppo);
  if (!pso || !path || !pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL area;
  const double margin = stroke ? stroke->width * std::max(1.0, stroke->miter) : 0;
  if (path->Empty() || !AreaOf(pso, pco, *path, margin, &area)) return TRUE;
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  if (static_cast<long long>(w) * h > 256LL * 1024 * 1024) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -area.left, -area.top);
  TracePath(cr, *path);
  if (stroke) {
    cairo_set_line_width(cr, stroke->width);
    cairo_set_line_cap(cr, stroke->cap);
    cairo_set_line_join(cr, stroke->join);
    cairo_set_miter_limit(cr, stroke->miter);
    if (!stroke->dashes.empty())
      cairo_set_dash(cr, stroke->dashes.data(), static_cast<int>(stroke->dashes.size()), stroke->offset);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // The coverage as a one-bit mask (set where at least half covered).
  HBITMAP maskHandle = EngCreateBitmap(SIZEL{w, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* mask = maskHandle ? EngLockSurface(reinterpret_cast<HSURF>(maskHandle)) : nullptr;
  if (!mask) {
    if (maskHandle) EngDeleteSurface(reinterpret_cast<HSURF>(maskHandle));
    cairo_surface_destroy(surface);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  bool any = false;
  auto maskSurface = SurfaceFromObject(mask);
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = maskSurface->Row(y);
    std::memset(row, 0, maskSurface->RowBytes());
    const unsigned char* cov = data + static_cast<ptrdiff_t>(y) * stride;
    for (LONG x = 0; x < w; ++x)
      if (cov[x] >= 128) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)), any = true;
  }
  cairo_surface_destroy(surface);
  BOOL ok = TRUE;
  if (any) {
    POINTL maskOrigin{0, 0};
    const ROP4 rop4 = 0xAA00 | Rop3OfMix(mix & 0xFF);
    ok = EngBitBlt(pso, nullptr, mask, pco, nullptr, &area, nullptr, &maskOrigin, pbo, org, rop4);
  }
  EngUnlockSurface(mask);
  EngDeleteSurface(reinterpret_cast<HSURF>(maskHandle));
  return ok;
}

HDEV DeviceOf(SURFOBJ* pso) {
  auto s = SurfaceFromObject(pso);
  return s ? s->Device() : nullptr;
}

}  // namespace

}  // namespace platform::engine

using namespace platform::engine;

extern "C" BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  const StrokeStyle style = StyleOf(plineattrs, pxo, DeviceOf(pso));
  return DrawPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, &style, false);
}

extern "C" BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions) {
  return DrawPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, nullptr, (flOptions & FP_WINDINGMODE) != 0);
}

extern "C" BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

extern "C" BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (!pso || !pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL area{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  if (pco && pco->iDComplexity != DC_TRIVIAL) area = pco->rclBounds;
  if (area.left >= area.right || area.top >= area.bottom) return TRUE;
  const ULONG rop3 = Rop3OfMix(mix & 0xFF);
  return EngBitBlt(pso, nullptr, nullptr, pco, nullptr, &area, nullptr, nullptr, pbo, pptlBrushOrg, rop3 | (rop3 << 8));
}
