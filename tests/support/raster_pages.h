// The pages of a banded raster job as a printer rebuilds them: the job stream is read band by
// band (the cursor position before each raster start, the rows of the band's adaptive transfers
// decoded by AdaptiveRowDecoder, the end of raster graphics) and page by page (form feeds), so
// that a test can put each band's rows where the printer puts them and compare whole pictures.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/raster_rows.h"

namespace testing_support {

// One band: the cursor (dots) at its raster start and its rows, planes interleaved (row r of
// plane p is rows[r * planes + p]).
struct RasterBand {
  long x = 0;
  long y = 0;
  std::vector<RasterRow> rows;
};

struct RasterPage {
  std::vector<RasterBand> bands;
};

// The pages of the stream, each ended by its form feed; bands after the last form feed form a
// last page of their own (a page cut short). Empty with *error set when a transfer cannot be
// decoded or a transfer lies outside a raster image.
std::vector<RasterPage> DecodeRasterPages(std::string_view stream, size_t rowBytes, size_t planes,
                                          std::string* error);

// The page as plane pictures: planes[p][row], `height` rows of rowBytes bytes, every band's rows
// placed at its cursor y minus `top`. Rows no band reaches stay zero (nothing printed); a band
// row outside 0..height-1 is reported in *error.
std::vector<std::vector<RasterRow>> PlacePageRows(const RasterPage& page, size_t rowBytes, size_t planes,
                                                  long top, size_t height, std::string* error);

// A job of one raster page as plane pictures, as the e2e tests look at a whole job: the row width
// is the job's first raster width (ESC*r<w>S, dots), and the page's rows run from its topmost
// band's cursor y through the rows of every band.
struct RasterJobPage {
  long width = 0;      // dots of a row
  size_t rowBytes = 0;  // width / 8
  size_t rows = 0;     // rows of the page, every band's together
  std::vector<std::vector<RasterRow>> planes;  // planes[p][row], as PlacePageRows gives them
};

// The single page of the job, decoded and placed. *error is empty on success, else it says what
// is wrong: no raster width, a transfer that cannot be decoded, not exactly one page, or a band
// row off the page.
RasterJobPage DecodeSingleRasterPage(std::string_view job, size_t planes, std::string* error);

}  // namespace testing_support
