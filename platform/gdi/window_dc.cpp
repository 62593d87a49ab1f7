// Surface DCs for the window layer and PNG pictures of bitmaps (window_dc.h).
#include "gdi/window_dc.h"

#include <cairo.h>

#include "gdi/raster.h"

namespace platform::gdi {

HBITMAP CreateWindowSurface(int width, int height, COLORREF fill) {
  // The surface is always 32 bits deep because CreateSurfaceDc refuses any other depth.
  auto b = Bitmap::Create(width, height, 32, true);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The fill is converted once into the bitmap's own pixel value, so the loop stores raw values
  // without converting each pixel.
  const uint32_t v = b->FromRgb(fill);
  for (LONG y = 0; y < b->height; ++y)
    for (LONG x = 0; x < b->width; ++x) b->Set(x, y, v);
  return static_cast<HBITMAP>(PublishObject(b));
}

namespace {

// Shared last step of both creators: it builds the DC, attaches the pixels and publishes the
// handle. An empty owner means that the bitmap reference alone keeps the pixels alive.
HDC SurfaceDc(std::shared_ptr<Bitmap> target, POINT origin, const RECT& bounds, std::shared_ptr<void> owner) {
  auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::kSurface);
  SelectDefaults(&dc->state);
  dc->surface = std::move(target);
  dc->surfaceOrigin = origin;
  dc->surfaceBounds = bounds;
  dc->surfaceOwner = std::move(owner);
  HDC h = PublishDc(dc);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

}  // namespace

HDC CreateSurfaceDc(HBITMAP surface, POINT origin, const RECT& bounds) {
  auto b = ReferenceBitmap(surface);
  if (!b) return nullptr;
  // Both creators accept only 32-bit pixels, so a surface DC never sits on a bitmap of another
  // depth.
  if (b->bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return SurfaceDc(b, origin, bounds, nullptr);
}

bool MoveSurfaceDc(HDC hdc, POINT origin, const RECT& bounds) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || dc->dcType != DeviceContext::Type::kSurface) return false;
  // Origin, bounds and clip change under one lock, so other code that takes the lock never sees
  // the new origin with the old bounds.
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  dc->surfaceOrigin = origin;
  dc->surfaceBounds = bounds;
  // The clip was set for the previous window; left in place, it would go on limiting drawing after
  // the move.
  dc->state.hasClip = false;
  dc->state.clip.clear();
  return true;
}

HDC CreateCairoSurfaceDc(cairo_surface_t* surface, POINT origin, const RECT& bounds) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 &&
       cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Cairo must finish its pending drawing before the pixels are accessed directly.
  cairo_surface_flush(surface);
  auto b = Bitmap::Wrap(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The reference is taken only once wrapping has succeeded, so the error returns above have
  // nothing to release. The deleter below gives it back.
  cairo_surface_reference(surface);
  std::shared_ptr<void> owner(surface, [](void* s) {
    auto* cs = static_cast<cairo_surface_t*>(s);
    // Tells cairo that the pixels changed behind its back, and must come before the reference is
    // dropped.
    cairo_surface_mark_dirty(cs);
    cairo_surface_destroy(cs);
  });
  return SurfaceDc(b, origin, bounds, owner);
}

namespace {

bool WritePng(const Bitmap& b, const std::string& path) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.width, b.height);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return false;
  }
  cairo_surface_flush(out);
  unsigned char* data = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  for (LONG y = 0; y < b.height; ++y) {
    // The stride counts bytes, and the cast widens the product: row 30000 with a stride of 80000
    // gives 2400000000, too large for a 32-bit int.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (LONG x = 0; x < b.width; ++x) {
      const COLORREF c = b.ToRgb(b.Get(x, y));
      // COLORREF keeps red in the low byte while cairo wants it in bits 16 to 23, so 0x00332211
      // becomes 0xFF112233.
      row[x] = 0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  cairo_surface_mark_dirty(out);
  const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  return ok;
}

}  // namespace

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
  auto b = ReferenceBitmap(bitmap);
  return b && WritePng(*b, path);
}

bool WriteDcPng(HDC hdc, const std::string& path) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return false;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  // A memory DC draws into its selected bitmap, the other types into their surface; a DC with
  // neither has no pixels to write.
  const std::shared_ptr<Bitmap>& b = dc->dcType == DeviceContext::Type::kMemory ? dc->state.bitmap : dc->surface;
  if (!b) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  return WritePng(*b, path);
}

}  // namespace platform::gdi
