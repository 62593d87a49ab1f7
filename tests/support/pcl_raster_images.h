// A reader of the one-bit PCL raster images of a vector job (bitmap text, one-bit blits), written
// from the printer's command set, so that tests put each image where a printer puts it and compare
// pictures instead of bytes.
//
// The stream is read token by token (pcl_stream.h) in the order the printer reads it, following
// the state an image depends on:
//   cursor           ESC*p<x>X, ESC*p<y>Y (dots)
//   raster size      ESC*r<h>T, ESC*r<w>S; start ESC*r<mode>A; end ESC*rC
//   compression      ESC*b<m>M (5, adaptive, is the one read); transfers ESC*b<n>W decoded by
//                    AdaptiveRowDecoder (raster_rows.h), rows of (w + 7) / 8 bytes
//   destination size ESC*t<h>V, ESC*t<w>H in decipoints (start mode 3 scales to it)
//   palettes         ESC&p<id>S selects, ESC*v<r>A<g>B<b>C<i>I assigns an index, HP-GL/2 PC sets a pen
//                    (the same entry); ESC*v<i>S takes index i's colour as the foreground colour
//   drawing          HP-GL/2 MC1,<rop> (the raster operation), ESC*v<n>N source transparency,
//                    ESC*v<n>T pattern (0, solid foreground, is the one painted)
// Each image is painted pixel by pixel on an RGB page: source S = the palette colour of the bit's
// index, pattern P = the foreground colour, destination D = the page, and the ternary raster
// operation's truth table gives the new pixel; under transparent source mode white source pixels
// leave the page as it is. Colours are 0x00BBGGRR as the driver writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/raster_rows.h"

namespace testing_support {

constexpr uint32_t kPageWhite = 0x00FFFFFF;

struct OneBitRasterImage {
  long x = 0, y = 0;            // the cursor at its start (dots)
  long width = 0, height = 0;   // pixels and rows announced
  long startMode = 0;
  int rop = 252;                // the MC in force
  uint32_t foreground = 0;      // the foreground colour in force
  double destinationWidth = 0;  // decipoints in force (0 none)
  double destinationHeight = 0;
  std::vector<RasterRow> rows;  // as decoded, (width + 7) / 8 bytes each

  // The bit of pixel (px, py) of the image (false outside it).
  bool Bit(long px, long py) const;
  // The number of set bits.
  long InkedPixels() const;
};

struct PaintedPclPage {
  long width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height, row by row
  std::vector<OneBitRasterImage> images;
  long pixelsOutside = 0;        // painted pixels that fell off the page

  uint32_t At(long x, long y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Paints every raster image of the stream on a page of width x height dots that starts in colour
// `paper`; `resolution` converts destination sizes to dots. False (and *error says why) for an
// image whose data cannot be decoded, a raster transfer outside an image, a compression other than
// adaptive or an image left open at the end.
bool PaintRasterImages(std::string_view stream, long width, long height, long resolution, PaintedPclPage* page,
                       std::string* error, uint32_t paper = kPageWhite);

// The result of ternary raster operation `rop` on pattern, source and destination, bit by bit.
uint32_t ApplyRop3(int rop, uint32_t pattern, uint32_t source, uint32_t destination);

}  // namespace testing_support
