// PCL raster images of vector mode (see image_raster.h).
#include "vector/image_raster.h"

#include "output/command_encoders.h"
#include "raster/row_compression.h"
#include "record/render_device.h"

namespace {

constexpr SHORT kColorModeColor = 1;
constexpr SHORT kColorModeGray = 8;
constexpr LONG kThinOutMinimumPixels = 10000;
constexpr LONG kStartModeScaled = 3;
constexpr BYTE kGrayFloor = 2;  // the darkest gray an image row carries
constexpr DWORD kIdentityProbe = 0x123456;
constexpr DWORD kExchangedProbe = 0x563412;
constexpr DWORD kCompressionRgb = 0, kCompressionBitfields = 3, kCompressionExchanged = 0x10000;

LastBlit gLastBlit = {0, 0, 0};

BYTE Gray(DWORD red, DWORD green, DWORD blue) {
  const DWORD g = (30 * red + 59 * green + 11 * blue) / 100;
  return static_cast<BYTE>(g < kGrayFloor ? kGrayFloor : g);
}

// A division rounded to the nearest whole number by its first decimal.
LONG RoundedQuotient(LONG a, LONG b) {
  if (b == 0) return 0;
  LONG q = a / b;
  if ((a * 10 / b) % 10 >= 5) ++q;
  return q;
}

void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
DWORD GetU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// The raw pixel x of a row in the source's format.
DWORD SourcePixel(const BYTE* row, LONG bits, LONG x) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: return GetU32(row + 4 * x);
  }
}

// The colour (red in the low byte) of a 16-, 24- or 32-bit pixel: the translation's answer, or
// without one the pixel read as 5-5-5 or 8-8-8 with blue in the low bits, as bitmaps hold them.
// A 24-bit pixel without a translation is already in the device's order (its rows are copied as
// they are when nothing is thinned out), so it stays as it is: thinned or not, the same colours.
DWORD ColorOfPixel(DWORD pixel, LONG bits, XLATEOBJ* xlate) {
  if (xlate != NULL) return XLATEOBJ_iXlate(xlate, pixel);
  if (bits == 24) return pixel;
  if (bits == 16) {
    const DWORD r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
    return ((r << 3) | (r >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((b << 3) | (b >> 2)) << 16);
  }
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// Replaces the source by the image library's processing of the part imageSourceRect of it, or by
// the kept result of an earlier processing of the same bitmap when that covers the part.
// `processed` receives the surface record to use; FALSE leaves the source unprocessed.
BOOL ProcessImage(RenderDevice* device, SURFOBJ* source, XLATEOBJ* xlate, LONG bits, SURFOBJ* processed,
                  POINTL* point) {
  const RECTL want = device->imageSourceRect;
  SURFOBJ* kept = reinterpret_cast<SURFOBJ*>(device->processedSurface);
  const ProcessedImageHeader* keptHeader = reinterpret_cast<const ProcessedImageHeader*>(device->processedImage);
  if ((source->fjBitmap & BMF_DONTCACHE) == 0 && source->iUniq != 0 && source->iUniq == kept->iUniq &&
      keptHeader != NULL) {
    // The kept image was cut to its own rectangle: it serves only a part inside that rectangle.
    const RECTL& had = keptHeader->sourceRect;
    if (want.left >= had.left && want.top >= had.top && want.right <= had.right && want.bottom <= had.bottom) {
      *processed = *kept;
      point->x -= had.left;
      point->y -= had.top;
      return TRUE;
    }
  }
  if (device->processedImage != NULL) GlobalFree(device->processedImage);
  device->processedImage = NULL;
  ZeroMemory(kept, sizeof(SURFOBJ));
  const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
  if (width <= 0 || height <= 0 || want.left < 0 || want.top < 0 || want.right > width || want.bottom > height ||
      want.left >= want.right || want.top >= want.bottom)
    return FALSE;
  const bool topDown = (source->fjBitmap & BMF_TOPDOWN) != 0;
  const LONG bytesPerPixel = bits / 8;
  const LONG stride = ((bytesPerPixel * width + 3) / 4) * 4;
  // The input in rows of a whole number of DWORDs, in the bitmap's memory order.
  const BYTE* input = static_cast<const BYTE*>(source->pvBits);
  BYTE* copy = NULL;
  const LONG sourceStride = source->lDelta < 0 ? -source->lDelta : source->lDelta;
  if (sourceStride != stride || input == NULL) {
    copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(stride) * height));
    if (copy == NULL) return FALSE;
    for (LONG y = 0; y < height; ++y) {
      // Memory row y: the scan line y of a top-down bitmap, height - 1 - y of a bottom-up one.
      const LONG scan = topDown ? y : height - 1 - y;
      const BYTE* from = static_cast<const BYTE*>(source->pvScan0) + static_cast<LONGLONG>(scan) * source->lDelta;
      CopyMemory(copy + static_cast<SIZE_T>(y) * stride, from, static_cast<SIZE_T>(bytesPerPixel) * width);
    }
    input = copy;
  }
  BYTE header[kImageHeaderBytes] = {};
  PutU32(header + 0, 40);
  PutU32(header + 4, static_cast<DWORD>(width));
  PutU32(header + 8, static_cast<DWORD>(height));
  header[12] = 1;
  header[14] = static_cast<BYTE>(bits);
  DWORD compression = kCompressionRgb;
  if (bits == 24 && xlate != NULL && XLATEOBJ_iXlate(xlate, kIdentityProbe) == kExchangedProbe)
    compression = kCompressionExchanged;
  if (bits == 32 && xlate != NULL) {
    ULONG masks[3] = {0, 0, 0};
    if (XLATEOBJ_cGetPalette(xlate, XO_SRCBITFIELDS, 3, masks) == 3) {
      compression = kCompressionBitfields;
      for (int i = 0; i < 3; ++i) PutU32(header + 40 + 4 * i, masks[i]);
    }
  }
  PutU32(header + 16, compression);
  PutU32(header + 20, static_cast<DWORD>(stride) * static_cast<DWORD>(height));
  RECTL rect = want;
  if (!topDown) {
    rect.top = height - want.bottom;
    rect.bottom = height - want.top;
  }
  const LONG outStride = ((bytesPerPixel * (want.right - want.left) + 3) / 4) * 4;
  const SIZE_T outBytes = static_cast<SIZE_T>(outStride) * (want.bottom - want.top);
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(ProcessedImageHeader) + outBytes));
  BOOL ok = block != NULL;
  BYTE outHeader[kImageHeaderBytes] = {};
  if (ok) {
    // The entry address becomes its call through the generic function type void (*)(void).
    ImageProcessProc proc =
        reinterpret_cast<ImageProcessProc>(reinterpret_cast<void (*)()>(device->imageProcessProc));
    ok = proc(header, input, &rect, outHeader, block + sizeof(ProcessedImageHeader)) != 0;
  }
  if (copy != NULL) GlobalFree(copy);
  const LONG outWidth = static_cast<LONG>(GetU32(outHeader + 4));
  const LONG outHeight = static_cast<LONG>(GetU32(outHeader + 8));
  // The library's answer is believed only inside the buffer it was given.
  if (ok && (outWidth <= 0 || outWidth > want.right - want.left || outHeight == 0 ||
             (outHeight < 0 ? -outHeight : outHeight) > want.bottom - want.top))
    ok = FALSE;
  if (!ok) {
    if (block != NULL) GlobalFree(block);
    return FALSE;
  }
  reinterpret_cast<ProcessedImageHeader*>(block)->sourceRect = want;
  BYTE* bitsOut = block + sizeof(ProcessedImageHeader);
  const LONG rows = outHeight < 0 ? -outHeight : outHeight;
  SURFOBJ result = *source;
  result.sizlBitmap.cx = outWidth;
  result.sizlBitmap.cy = rows;
  result.cjBits = GetU32(outHeader + 20);
  result.pvBits = bitsOut;
  result.dhsurf = NULL;
  result.iType = STYPE_BITMAP;
  const LONG resultStride = ((bytesPerPixel * outWidth + 3) / 4) * 4;
  if (topDown || outHeight < 0) {
    result.pvScan0 = bitsOut;
    result.lDelta = resultStride;
    result.fjBitmap = static_cast<USHORT>(source->fjBitmap | BMF_TOPDOWN);
  } else {
    result.pvScan0 = bitsOut + static_cast<SIZE_T>(rows - 1) * resultStride;
    result.lDelta = -resultStride;
  }
  device->processedImage = block;
  *kept = result;
  *processed = result;
  point->x -= want.left;
  point->y -= want.top;
  return TRUE;
}

}  // namespace

LastBlit& LastBlitValues() { return gLastBlit; }

LONG BitsOfFormat(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

int WriteImageRaster(SURFOBJ* target, SURFOBJ* sourceIn, XLATEOBJ* xlate, const RECTL* destination,
                     const POINTL* sourcePoint, LONG imageMode) {
  if (target == NULL || sourceIn == NULL || destination == NULL || sourcePoint == NULL) return 0;
  RenderDevice* device = reinterpret_cast<RenderDevice*>(target->dhpdev);
  if (!IsValidRenderDevice(device)) return 0;
  const PrivateDevmode& priv = device->devmode.Private;
  SURFOBJ processed;
  SURFOBJ* source = sourceIn;
  POINTL s = *sourcePoint;
  LONG bits = BitsOfFormat(source->iBitmapFormat);
  if (priv.ColorMode == kColorModeColor && priv.ZazezIzova != 0 && device->imageLibrary != NULL &&
      device->imageProcessProc != NULL && source->pvScan0 != NULL && source->iType != STYPE_DEVICE &&
      (bits == 24 || bits == 32)) {
    if (ProcessImage(device, source, xlate, bits, &processed, &s)) source = &processed;
  }
  if (bits == 0) return 0;
  const LONG resolution = device->devmode.Public.dmYResolution;
  if (resolution <= 0 || source->pvScan0 == NULL) return 0;
  const bool gray = priv.ColorMode == kColorModeGray && bits >= 16;
  const LONG srcWidth = source->sizlBitmap.cx, srcHeight = source->sizlBitmap.cy;
  if (srcWidth <= 0 || srcHeight <= 0 || s.x < 0 || s.y < 0 || s.x >= srcWidth || s.y >= srcHeight) return 1;

  // Thin-out of large images: keep `keep` pixels, drop `skip`, along rows and columns.
  LONG keep = 1, skip = 0;
  LastBlit& last = gLastBlit;
  const LONG destWidth = destination->right - destination->left;
  if (static_cast<LONGLONG>(srcWidth) * srcHeight > kThinOutMinimumPixels && last.seen != 0 &&
      priv.ImageThinOut > 0 && priv.ImageThinOut < 100) {
    const LONG reference = imageMode == kImageModeSized ? destWidth : last.width;
    const LONG k = static_cast<LONG>(static_cast<LONGLONG>(priv.ImageThinOut) * last.width / 100);
    if (reference > 0 && k < reference) {
      const LONG r = static_cast<LONG>(static_cast<LONGLONG>(k) * 100 / reference);
      if (r > 0 && r < 100) {
        const LONG rest = 100 - r;
        if (rest < r) {
          keep = RoundedQuotient(r, rest);
          skip = 1;
        } else {
          keep = 1;
          skip = RoundedQuotient(rest, r);
        }
      }
    }
  }

  // Strips no wider than the row buffers hold.
  const LONG bytesPerOutPixel = (bits >= 16 && !gray) ? 3 : 1;
  LONG stripPixels = kImageStripPixels;
  const LONG bufferPixels = bits == 1 ? static_cast<LONG>(device->imageRowBytes) * 8
                                      : static_cast<LONG>(device->imageRowBytes) / bytesPerOutPixel;
  if (bufferPixels < stripPixels) stripPixels = bufferPixels;
  if (stripPixels <= 0 || device->rowBuffers[0] == NULL || device->rowBuffers[1] == NULL) return 0;

  const LONG totalWidth = destWidth;
  LONG rows = destination->bottom - destination->top;
  if (totalWidth <= 0 || rows <= 0) return 1;
  if (rows > srcHeight - s.y) rows = srcHeight - s.y;
  const LONG strips = (totalWidth + stripPixels - 1) / stripPixels;
  const LONG z = (priv.DetailFlags & kDetailPageZoom) != 0 ? device->zoom : 1000;
  const LONG rasterBits = gray ? 8 : bits;
  const bool exchange24 = bits == 24 && xlate != NULL && xlate->flXlate == 0 &&
                          XLATEOBJ_iXlate(xlate, kIdentityProbe) == kExchangedProbe;
  const bool identity24 = bits == 24 && (xlate == NULL || (xlate->flXlate == 0 &&
                                                           XLATEOBJ_iXlate(xlate, kIdentityProbe) == kIdentityProbe));
  LONG x = destination->left;
  for (LONG k = 0; k < strips; ++k) {
    ZeroMemory(device->rowBuffers[0], device->imageRowBytes);
    ZeroMemory(device->rowBuffers[1], device->imageRowBytes);
    const LONG offset = k * stripPixels;
    LONG w = totalWidth - offset < stripPixels ? totalWidth - offset : stripPixels;
    const LONG firstPixel = s.x + offset;
    if (firstPixel >= srcWidth) break;
    if (w > srcWidth - firstPixel) w = srcWidth - firstPixel;
    LONG stripKeep = keep, stripSkip = skip;
    if (stripSkip != 0 && (w * stripKeep / (stripKeep + stripSkip) == 0 || rows * stripKeep / (stripKeep + stripSkip) == 0))
      stripSkip = 0;
    const LONG scaledStripWidth = static_cast<LONG>(static_cast<LONGLONG>(w) * last.width / totalWidth);
    if (imageMode == kImageModeSized && strips > 1 && k > 0) {
      // x advanced by the previous strip's scaled width below.
    } else if (k > 0) {
      x = destination->left + offset;
    }
    SetCursorPosition(device, x, destination->top);
    if (imageMode != kImageModeSized) {
      const LONGLONG height = (static_cast<LONGLONG>(destination->bottom) * z) / 1000 -
                              (static_cast<LONGLONG>(destination->top) * z) / 1000;
      const LONGLONG width = k == strips - 1 ? (static_cast<LONGLONG>(z) * destination->right) / 1000 -
                                                   ((static_cast<LONGLONG>(z) * kImageStripPixels) / 1000) * k -
                                                   (static_cast<LONGLONG>(destination->left) * z) / 1000
                                             : (static_cast<LONGLONG>(z) * stripPixels) / 1000;
      const LONGLONG h10 = height * 7200 / resolution, w10 = width * 7200 / resolution;
      if (h10 == 0 || w10 == 0) continue;
      SetDestinationSize(device, static_cast<LONG>(h10), static_cast<LONG>(w10));
    } else if (strips > 1) {
      const LONG span = destination->bottom - destination->top;
      SetDestinationSize(device, static_cast<LONG>(static_cast<LONGLONG>(rows) * last.height / span * 7200 / resolution),
                         static_cast<LONG>(static_cast<LONGLONG>(scaledStripWidth) * 7200 / resolution));
    }
    const LONG outPixels = stripSkip != 0 ? w * stripKeep / (stripKeep + stripSkip) : w;
    const LONG outRows = stripSkip != 0 ? rows * stripKeep / (stripKeep + stripSkip) : rows;
    StartRasterImage(device, outRows, outPixels, kStartModeScaled, rasterBits);
    const DWORD rowBytes = bits == 1 ? static_cast<DWORD>((outPixels + 7) / 8)
                                     : static_cast<DWORD>(outPixels) * bytesPerOutPixel;
    LONG written = 0, keptRows = 0;
    for (LONG y = 0; y < rows && written < outRows; ++y) {
      if (stripSkip != 0 && keptRows == stripKeep) {
        y += stripSkip - 1;
        keptRows = 0;
        continue;
      }
      ++keptRows;
      BYTE* out = device->rowBuffers[written & 1];
      BYTE* seed = device->rowBuffers[(written + 1) & 1];
      ZeroMemory(out, device->imageRowBytes);
      const BYTE* row = static_cast<const BYTE*>(source->pvScan0) + static_cast<LONGLONG>(s.y + y) * source->lDelta;
      if (bits == 24 && stripSkip == 0 && identity24 && !gray) {
        // Colour rows in the device's order go as they are, in one copy.
        CopyMemory(out, row + 3 * static_cast<SIZE_T>(firstPixel), 3 * static_cast<SIZE_T>(outPixels));
      } else if (bits == 24 && stripSkip == 0 && exchange24 && !gray) {
        const BYTE* p = row + 3 * static_cast<SIZE_T>(firstPixel);
        for (LONG i = 0; i < outPixels; ++i, p += 3) {
          out[3 * i] = p[2];
          out[3 * i + 1] = p[1];
          out[3 * i + 2] = p[0];
        }
      } else if (bits == 24 && stripSkip == 0 && (identity24 || exchange24)) {
        const BYTE* p = row + 3 * static_cast<SIZE_T>(firstPixel);
        for (LONG i = 0; i < outPixels; ++i, p += 3) {
          const BYTE r = exchange24 ? p[2] : p[0], g = p[1], b = exchange24 ? p[0] : p[2];
          if (gray)
            out[i] = Gray(r, g, b);
          else {
            out[3 * i] = r;
            out[3 * i + 1] = g;
            out[3 * i + 2] = b;
          }
        }
      } else {
        LONG taken = 0, run = 0;
        for (LONG i = 0; i < w && taken < outPixels; ++i) {
          if (stripSkip != 0 && run == stripKeep) {
            i += stripSkip - 1;
            run = 0;
            continue;
          }
          ++run;
          const DWORD pixel = SourcePixel(row, bits, firstPixel + i);
          if (bits <= 8) {
            if (bits == 1) {
              if (pixel != 0) out[taken >> 3] |= static_cast<BYTE>(0x80 >> (taken & 7));
            } else {
              out[taken] = static_cast<BYTE>(pixel);
            }
          } else {
            const DWORD c = ColorOfPixel(pixel, bits, xlate);
            if (gray)
              out[taken] = Gray(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
            else {
              out[3 * taken] = static_cast<BYTE>(c);
              out[3 * taken + 1] = static_cast<BYTE>(c >> 8);
              out[3 * taken + 2] = static_cast<BYTE>(c >> 16);
            }
          }
          ++taken;
        }
      }
      if (!EncodeAdaptiveRow(out, rowBytes, seed, device, TRUE, rasterBits)) return 0;
      ++written;
    }
    EndRasterImage(device);
    if (imageMode == kImageModeSized && strips > 1) x += scaledStripWidth;
  }
  return 1;
}
