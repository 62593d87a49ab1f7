// Decoder of adaptive-compression raster rows (see raster_rows.h).
#include "support/raster_rows.h"

#include "support/pcl_stream.h"

namespace testing_support {

namespace {

constexpr int kUnencoded = 0;
constexpr int kPackBits = 2;
constexpr int kDeltaRow = 3;
constexpr int kDuplicate = 5;

}  // namespace

AdaptiveRowDecoder::AdaptiveRowDecoder(size_t rowBytes, size_t planes, bool pixelRuns)
    : rowBytes_(rowBytes), planes_(planes == 0 ? 1 : planes), pixelRuns_(pixelRuns) {}

bool AdaptiveRowDecoder::Fail(const std::string& why) {
  error_ = "row " + std::to_string(rows_.size()) + ": " + why;
  return false;
}

bool AdaptiveRowDecoder::DecodeTransfer(std::string_view records) {
  seeds_.assign(planes_, RasterRow(rowBytes_, 0));
  const auto* p = reinterpret_cast<const uint8_t*>(records.data());
  const size_t n = records.size();
  size_t at = 0;
  while (at < n) {
    if (n - at < 3) return Fail("record header cut off");
    const int method = p[at];
    const size_t count = (size_t{p[at + 1]} << 8) | p[at + 2];
    at += 3;
    methods_.push_back(method);
    if (method == kDuplicate) {
      for (size_t k = 0; k < count; ++k) {
        rows_.push_back(seeds_[rowIndex_ % planes_]);
        ++rowIndex_;
      }
      continue;
    }
    if (count > n - at) return Fail("record runs past its transfer");
    RasterRow& seed = seeds_[rowIndex_ % planes_];
    RasterRow row;
    switch (method) {
      case kUnencoded:
        if (count > rowBytes_) return Fail("unencoded row longer than the row");
        row.assign(p + at, p + at + count);
        row.resize(rowBytes_, 0);
        break;
      case kPackBits:
        if (!DecodePackBits(p + at, count, row)) return false;
        break;
      case kDeltaRow:
        row = seed;
        if (!DecodeDelta(p + at, count, row)) return false;
        break;
      default:
        return Fail("method " + std::to_string(method) + " is not one the renderer writes");
    }
    at += count;
    seed = row;
    rows_.push_back(std::move(row));
    ++rowIndex_;
  }
  return true;
}

bool AdaptiveRowDecoder::DecodePackBits(const uint8_t* data, size_t count, RasterRow& row) {
  const size_t unit = pixelRuns_ ? 3 : 1;
  row.clear();
  size_t at = 0;
  while (at < count) {
    const uint8_t control = data[at++];
    if (control < 128) {
      const size_t bytes = (size_t{control} + 1) * unit;
      if (bytes > count - at) return Fail("PackBits literal runs past the record");
      row.insert(row.end(), data + at, data + at + bytes);
      at += bytes;
    } else if (control > 128) {
      if (unit > count - at) {
        // The pixel form ends its rows as the byte form does, with the two bytes 0xFF 0x00: a
        // repeat past the row end whose pixel the record does not hold. A printer that reads no
        // further than the record has the whole row by then and drops it.
        if (pixelRuns_ && row.size() >= rowBytes_ && at + 1 == count && data[at] == 0) break;
        return Fail("PackBits repeat without its value");
      }
      for (size_t k = 0; k < 257u - control; ++k) row.insert(row.end(), data + at, data + at + unit);
      at += unit;
    }
  }
  if (row.size() > rowBytes_) {
    for (size_t k = rowBytes_; k < row.size(); ++k) {
      if (row[k] != 0) return Fail("PackBits row overruns the row width");
    }
  }
  row.resize(rowBytes_, 0);
  return true;
}

bool AdaptiveRowDecoder::DecodeDelta(const uint8_t* data, size_t count, RasterRow& row) {
  size_t at = 0;
  size_t position = 0;
  while (at < count) {
    const uint8_t command = data[at++];
    const size_t bytes = (command >> 5) + 1;
    size_t offset = command & 0x1F;
    if (offset == 31) {
      uint8_t more;
      do {
        if (at >= count) return Fail("delta offset cut off");
        more = data[at++];
        offset += more;
      } while (more == 255);
    }
    position += offset;
    if (bytes > count - at) return Fail("delta group runs past the record");
    if (position + bytes > rowBytes_) return Fail("delta group past the row end");
    for (size_t k = 0; k < bytes; ++k) row[position + k] = data[at + k];
    at += bytes;
    position += bytes;
  }
  return true;
}

std::vector<RasterRow> DecodeRasterStream(std::string_view stream, size_t rowBytes, size_t planes,
                                          std::string* error) {
  AdaptiveRowDecoder decoder(rowBytes, planes);
  bool adaptive = false;
  for (const StreamToken& token : TokenizeStream(stream)) {
    if (token.kind != TokenKind::kPcl) continue;
    if (token.Is("ESC*b", 'M') || token.Is("ESC/b", 'M')) {
      adaptive = token.Number() == 5;
      decoder.SetPixelRuns(token.Is("ESC/b", 'M'));
    } else if (token.Is("ESC*r", 'A')) {
      decoder.StartImage();
    } else if (token.Is("ESC*b", 'W')) {
      if (!adaptive) {
        if (error != nullptr) *error = "raster transfer without adaptive compression";
        return {};
      }
      if (!decoder.DecodeTransfer(token.payload)) {
        if (error != nullptr) *error = decoder.error();
        return {};
      }
    }
  }
  if (error != nullptr) error->clear();
  return decoder.rows();
}

}  // namespace testing_support
