// TRAXLSCU.DLL: the part of a colour image a job needs, with an automatic contrast correction
// (see traxlscu.h).
#include "traxlscu.h"

#include <string.h>

namespace {

// Assembles the value byte by byte, lowest first, so headers and pixels may sit at unaligned
// addresses. Each byte is widened to DWORD before its shift; a plain int would overflow for a top
// byte of 128 or more.
DWORD GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
WORD GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// One colour channel of a 32-bit pixel: its mask's lowest bit and its width in bits.
struct Channel {
  DWORD mask;
  int shift;
  int bits;
};

// A mask that is one run of 1 to 16 contiguous bits.
bool MakeChannel(DWORD mask, Channel* c) {
  if (mask == 0) return false;
  // This scan ends only because a zero mask was turned away above. For 0x00FF0000 it gives shift
  // 16, then 8 bits.
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  if (bits > 16) return false;
  // Rebuilds the mask from the first run alone: 0x5 yields shift 0, one bit and run 1, which
  // differs from 5, so it is refused.
  const DWORD run = ((bits == 32 ? 0 : (1u << bits)) - 1u) << shift;
  if (run != mask) return false;  // holes in the mask
  c->mask = mask;
  c->shift = shift;
  c->bits = bits;
  return true;
}

// A channel value of `bits` bits as a tone 0..255, and back.
BYTE ToTone(DWORD value, int bits) {
  // Rounds to the nearest tone: the 5-bit value 16 becomes (4080 + 15) / 31 = 132, and FromTone
  // brings 132 back to 16. Widths up to 8 bits survive this round trip unchanged.
  const DWORD top = (1u << bits) - 1;
  return static_cast<BYTE>((value * 255 + top / 2) / top);
}
DWORD FromTone(BYTE tone, int bits) {
  const DWORD top = (1u << bits) - 1;
  // Tone 255 gives exactly `top`, so the result never spills into a neighbouring channel once
  // shifted.
  return (static_cast<DWORD>(tone) * top + 127) / 255;
}

// The image as the header describes it.
struct Image {
  LONG width, height;
  int bytesPerPixel;
  DWORD stride;
  bool bitfields;
  // Filled only when `bitfields` is true; not to be read otherwise.
  Channel channels[3];
};

// On false the image may be partly filled, so the caller must not use it.
bool ReadHeader(const BYTE* h, Image* image) {
  if (GetU32(h + TRAX_OFFSET_SIZE) != TRAX_DIB_HEADER_SIZE || GetU16(h + TRAX_OFFSET_PLANES) != 1) return false;
  const LONG width = static_cast<LONG>(GetU32(h + TRAX_OFFSET_WIDTH));
  const LONG height = static_cast<LONG>(GetU32(h + TRAX_OFFSET_HEIGHT));
  if (width <= 0 || height <= 0) return false;
  const WORD depth = GetU16(h + TRAX_OFFSET_BIT_COUNT);
  const DWORD compression = GetU32(h + TRAX_OFFSET_COMPRESSION);
  image->bitfields = false;
  if (depth == 24) {
    // The byte order need not be remembered: all three samples of a pixel go through the same
    // histogram and map.
    if (compression != TRAX_RGB && compression != TRAX_RGB_EXCHANGED) return false;
  } else if (depth == 32) {
    if (compression == TRAX_BITFIELDS) {
      DWORD seen = 0;
      for (int i = 0; i < 3; ++i) {
        const DWORD mask = GetU32(h + TRAX_OFFSET_MASKS + 4 * i);
        // Channels must not share bits, because the results are later combined with OR.
        if (!MakeChannel(mask, &image->channels[i]) || (seen & mask) != 0) return false;
        seen |= mask;
      }
      image->bitfields = true;
    } else if (compression != TRAX_RGB) {
      return false;
    }
  } else {
    return false;
  }
  image->bytesPerPixel = depth / 8;
  // Computed in 64 bits so that a huge width cannot wrap. Five 24-bit pixels take 15 bytes, padded
  // to 16.
  const unsigned long long stride = ((static_cast<unsigned long long>(width) * image->bytesPerPixel + 3) / 4) * 4;
  const unsigned long long bytes = stride * static_cast<unsigned long long>(height);
  // Also bounds the row stride and the total to 32 bits, which the narrowing below and the
  // caller's DWORD arithmetic on the smaller part rely on. A size field of 0 is refused.
  if (bytes > GetU32(h + TRAX_OFFSET_SIZE_IMAGE)) return false;
  image->width = width;
  image->height = height;
  image->stride = static_cast<DWORD>(stride);
  return true;
}

// The tone map of the correction for a histogram of `samples` tones: identity when the tones
// spread too little.
void MakeToneMap(const unsigned long long histogram[256], unsigned long long samples, BYTE map[256]) {
  // Identity comes first, so that both early returns leave a usable map.
  for (int v = 0; v < 256; ++v) map[v] = static_cast<BYTE>(v);
  if (samples == 0) return;
  // Rounds down: with fewer than 200 samples nothing is set aside, and the scans skip only tones
  // that do not occur.
  const unsigned long long aside = samples / TRAX_CLIP_DIVISOR;
  int low = 0, high = 255;
  // A tone is passed only if its whole count still fits the allowance. With 3000 samples the
  // allowance is 15: 10 samples at tone 10 are passed, 20 at tone 11 are not, so `low` is 11.
  unsigned long long count = 0;
  while (low < 255 && count + histogram[low] <= aside) count += histogram[low++];
  count = 0;
  while (high > 0 && count + histogram[high] <= aside) count += histogram[high--];
  // Also keeps the divisor below from being zero.
  if (high - low < TRAX_MIN_SPREAD) return;
  const int spread = high - low;
  for (int v = 0; v < 256; ++v) {
    // With low 50 and high 200, tone 125 becomes (75 * 255 + 75) / 150 = 128.
    const int t = v <= low ? 0 : v >= high ? 255 : ((v - low) * 255 + spread / 2) / spread;
    map[v] = static_cast<BYTE>(t);
  }
}

}  // namespace

// All checks come before the first write. The part is then copied and corrected in place in the
// output, in two passes, since the map needs the complete histogram. The output buffers must not
// overlap the input, as memcpy requires.
TRAXLSCU_API int APIENTRY QXR_img_proc_ex_2(const BYTE* inputHeader, const BYTE* inputBits, const RECTL* rect,
                                            BYTE* outputHeader, BYTE* outputBits) {
  if (inputHeader == NULL || inputBits == NULL || rect == NULL || outputHeader == NULL || outputBits == NULL)
    return 0;
  Image image;
  if (!ReadHeader(inputHeader, &image)) return 0;
  const RECTL r = *rect;
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > image.width ||
      r.bottom > image.height)
    return 0;
  const LONG outWidth = r.right - r.left, outHeight = r.bottom - r.top;
  const int bpp = image.bytesPerPixel;
  const DWORD outStride = ((static_cast<DWORD>(outWidth) * bpp + 3) / 4) * 4;
  const size_t rowBytes = static_cast<size_t>(outWidth) * bpp;

  // The part, cut out: rows of the output stride, the padding zero.
  for (LONG y = 0; y < outHeight; ++y) {
    // The row offset uses the input's stride, not the output's, and is widened to size_t before
    // multiplying.
    const BYTE* from = inputBits + static_cast<size_t>(r.top + y) * image.stride + static_cast<size_t>(r.left) * bpp;
    BYTE* to = outputBits + static_cast<size_t>(y) * outStride;
    memcpy(to, from, rowBytes);
    memset(to + rowBytes, 0, outStride - rowBytes);
  }

  // The histogram of the part's colour samples, then the tone map applied to them.
  unsigned long long histogram[256] = {};
  BYTE map[256];
  if (!image.bitfields) {
    // 24 bits: three samples a pixel; 32 bits: the fourth byte is no colour.
    for (LONG y = 0; y < outHeight; ++y) {
      // Each row restarts from its stride and covers only its pixels, so the zero padding is not
      // counted as tone 0.
      const BYTE* p = outputBits + static_cast<size_t>(y) * outStride;
      for (LONG x = 0; x < outWidth; ++x, p += bpp) {
        ++histogram[p[0]];
        ++histogram[p[1]];
        ++histogram[p[2]];
      }
    }
    // The leading 3ull makes the whole product 64-bit.
    MakeToneMap(histogram, 3ull * outWidth * outHeight, map);
    for (LONG y = 0; y < outHeight; ++y) {
      BYTE* p = outputBits + static_cast<size_t>(y) * outStride;
      for (LONG x = 0; x < outWidth; ++x, p += bpp) {
        p[0] = map[p[0]];
        p[1] = map[p[1]];
        p[2] = map[p[2]];
      }
    }
  } else {
    for (LONG y = 0; y < outHeight; ++y) {
      const BYTE* p = outputBits + static_cast<size_t>(y) * outStride;
      for (LONG x = 0; x < outWidth; ++x, p += 4) {
        const DWORD pixel = GetU32(p);
        for (const Channel& c : image.channels) ++histogram[ToTone((pixel & c.mask) >> c.shift, c.bits)];
      }
    }
    MakeToneMap(histogram, 3ull * outWidth * outHeight, map);
    DWORD colourBits = 0;
    for (const Channel& c : image.channels) colourBits |= c.mask;
    for (LONG y = 0; y < outHeight; ++y) {
      BYTE* p = outputBits + static_cast<size_t>(y) * outStride;
      for (LONG x = 0; x < outWidth; ++x, p += 4) {
        const DWORD pixel = GetU32(p);
        // Keeps the bits outside the masks and clears the colours for the OR below. With mask
        // 0x7C00, value 16 is tone 132; if the map gives 200, FromTone returns 24, stored as
        // 0x6000.
        DWORD result = pixel & ~colourBits;
        for (const Channel& c : image.channels)
          result |= FromTone(map[ToTone((pixel & c.mask) >> c.shift, c.bits)], c.bits) << c.shift;
        PutU32(p, result);
      }
    }
  }

  // Copying the whole header carries over depth, compression and masks; only the fields that
  // depend on the rectangle are then replaced.
  memcpy(outputHeader, inputHeader, TRAX_HEADER_BYTES);
  PutU32(outputHeader + TRAX_OFFSET_WIDTH, static_cast<DWORD>(outWidth));
  PutU32(outputHeader + TRAX_OFFSET_HEIGHT, static_cast<DWORD>(outHeight));
  PutU32(outputHeader + TRAX_OFFSET_SIZE_IMAGE, outStride * static_cast<DWORD>(outHeight));
  return 1;
}
