// A decoder of the raster rows the renderer writes, written from the printer's row formats, so
// that tests compare the rows a printer would rebuild with the rows that went in.
//
// Under adaptive compression (ESC*b5M, or ESC/b5M for pixel rows) each raster transfer
// ESC*b<n>W carries row records: a method byte, a 16-bit count (high byte first) and, except for
// duplicate rows, count data bytes. The methods read are the ones the renderer writes:
//   0 unencoded, 2 PackBits (TIFF; under ESC/b5M its unit is a 3-byte pixel), 3 delta row
//   against the seed, 5 count rows that repeat the seed.
// Rows cycle through `planes` colour planes; each plane keeps its own seed (the last row of that
// plane). Every transfer starts with zero seeds, as the renderer's encoder assumes. A row shorter
// than the row width is filled with zeros; bytes decoded past the width must be zero (the PackBits
// trailer 0xFF 0x00, which in the pixel form is a repeat cut short by the record end and is
// dropped once the row is whole), anything else is reported as an error, as are records that run past their transfer,
// delta groups past the row end and methods the renderer does not write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using RasterRow = std::vector<uint8_t>;

class AdaptiveRowDecoder {
 public:
  AdaptiveRowDecoder(size_t rowBytes, size_t planes = 1, bool pixelRuns = false);

  // Decodes the records of one transfer and appends their rows. False (and error() says why)
  // when the records are malformed; rows decoded before the fault are kept.
  bool DecodeTransfer(std::string_view records);
  // Starts a new raster image: the plane count starts at plane 0 again.
  void StartImage() { rowIndex_ = 0; }
  void SetPixelRuns(bool pixelRuns) { pixelRuns_ = pixelRuns; }

  const std::vector<RasterRow>& rows() const { return rows_; }
  const std::string& error() const { return error_; }
  // Method of each record, in order (for tests that pin the choice), and duplicate rows counted.
  const std::vector<int>& methods() const { return methods_; }

 private:
  bool Fail(const std::string& why);
  bool DecodePackBits(const uint8_t* data, size_t count, RasterRow& row);
  bool DecodeDelta(const uint8_t* data, size_t count, RasterRow& row);

  size_t rowBytes_;
  size_t planes_;
  bool pixelRuns_;
  size_t rowIndex_ = 0;
  std::vector<RasterRow> seeds_;
  std::vector<RasterRow> rows_;
  std::vector<int> methods_;
  std::string error_;
};

// The rows of every adaptive-compression transfer in a job stream, in order: ESC*b5M and ESC/b5M
// choose the PackBits unit, ESC*r<n>A starts an image (plane 0), each ESC*b<n>W payload is decoded.
// Transfers under another compression method are an error. Empty with `error` set on a fault.
std::vector<RasterRow> DecodeRasterStream(std::string_view stream, size_t rowBytes, size_t planes,
                                          std::string* error);

}  // namespace testing_support
