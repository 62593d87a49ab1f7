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

}  // namespace testing_support
