// PCL raster images of vector mode: a source bitmap (1, 4, 8, 16, 24 or 32 bits a pixel) sent as
// raster graphics in strips, with a destination size in decipoints, rows through the adaptive
// encoder, optional thinning of large images, and colour images first passed through the
// image-processing library, whose last result is kept and reused for the same bitmap when it
// covers the part asked for.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// The image library's entry: input header (52 bytes), input bits, input rectangle (left, top,
// right, bottom in the bitmap's own row order), output header, output bits; non-zero on success.
typedef int(APIENTRY* ImageProcessProc)(const BYTE* inputHeader, const BYTE* inputBits, const RECTL* inputRect,
                                        BYTE* outputHeader, BYTE* outputBits);
constexpr DWORD kImageHeaderBytes = 52;

// What the device keeps in front of the bits of its last processed image: the source rectangle
// (top-down bitmap coordinates) the image was cut to, so that a later part of the same bitmap is
// served from it only when it lies inside.
struct ProcessedImageHeader {
  RECTL sourceRect;
  BYTE reserved[16];
};
static_assert(sizeof(ProcessedImageHeader) == 32);

// Image modes: 1 sizes the image from its destination rectangle; 3 keeps the destination size
// the caller set.
constexpr LONG kImageModeRect = 1;
constexpr LONG kImageModeSized = 3;

// The width of one image strip in device pixels.
constexpr LONG kImageStripPixels = 10000;

// Process-wide values of the last blit (every device of the process shares them).
struct LastBlit {
  LONG width;
  LONG height;
  LONG seen;
};
LastBlit& LastBlitValues();

// Bits per pixel of a bitmap format, 0 for any other.
LONG BitsOfFormat(ULONG format);

// Writes the part `destination` of `source` from `sourcePoint` as one PCL raster image. 1, or 0
// for a source format the printer cannot take or a row that cannot be encoded.
int WriteImageRaster(SURFOBJ* target, SURFOBJ* source, XLATEOBJ* xlate, const RECTL* destination,
                     const POINTL* sourcePoint, LONG imageMode);
