// Reader and painter of one-bit PCL raster images (see pcl_raster_images.h).
#include "support/pcl_raster_images.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "support/pcl_stream.h"

namespace testing_support {

namespace {

// Picks the numbers out of an HP-GL/2 parameter text by stepping over whatever strtod cannot start
// on: "1,252" gives 1 and 252, an empty text gives none.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  const char* p = text.c_str();
  while (*p != '\0') {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod leaves end at p when it converts nothing; without the step forward the loop would
    // never get past a comma.
    if (end == p) {
      ++p;
      continue;
    }
    out.push_back(v);
    p = end;
  }
  return out;
}

// Red goes into the low byte: Rgb(255, 128, 0) is 0x000080FF. The masks keep an out-of-range part
// from spilling into its neighbour.
uint32_t Rgb(long r, long g, long b) {
  return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Index 0 starts white and the rest black, so a set bit prints black until the job assigns
// colours.
struct Palette {
  uint32_t entries[256];
  Palette() {
    for (uint32_t& e : entries) e = 0;
    entries[0] = kPageWhite;
  }
};

// Follows the printer state token by token and paints an image when its end command arrives.
// image_ and decoder_ are set and reset together; the other state outlives an image and applies to
// the next one.
class Painter {
 public:
  Painter(long width, long height, long resolution, PaintedPclPage* page, uint32_t paper)
      : resolution_(resolution > 0 ? resolution : 600), page_(page) {
    page_->width = width;
    page_->height = height;
    page_->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), paper);
    page_->images.clear();
    page_->pixelsOutside = 0;
  }

  bool Run(std::string_view stream, std::string* error) {
    for (const StreamToken& t : TokenizeStream(stream)) {
      if (t.kind == TokenKind::kHpgl) {
        Hpgl(t);
        continue;
      }
      if (t.kind != TokenKind::kPcl) continue;
      if (!Pcl(t)) {
        if (error) *error = error_;
        return false;
      }
    }
    // Painting happens at the end command, so an image still open here has left nothing on the
    // page.
    if (image_) return Fail("raster image not ended", error);
    return true;
  }

 private:
  bool Fail(const std::string& why, std::string* error = nullptr) {
    error_ = why;
    if (error) *error = why;
    return false;
  }

  // The map creates a default palette the first time an id is used, so selecting an id needs no
  // earlier definition.
  Palette& Current() { return palettes_[palette_]; }

  void Hpgl(const StreamToken& t) {
    const std::vector<double> n = Numbers(t.text);
    if (t.mnemonic == "MC" && n.size() >= 2) rop_ = static_cast<int>(n[1]);
    if (t.mnemonic == "MC" && n.size() == 1 && n[0] == 0) rop_ = 252;
    if (t.mnemonic == "PC" && n.size() >= 4 && n[0] >= 0 && n[0] < 256)
      Current().entries[static_cast<int>(n[0])] = Rgb(static_cast<long>(n[1]), static_cast<long>(n[2]),
                                                      static_cast<long>(n[3]));
  }

  bool Pcl(const StreamToken& t) {
    const double value = std::strtod(t.value.c_str(), nullptr);
    const long number = t.Number();
    if (t.Is("ESC*p", 'X')) cursorX_ = number;
    else if (t.Is("ESC*p", 'Y')) cursorY_ = number;
    else if (t.Is("ESC*r", 'T')) rasterHeight_ = number;
    else if (t.Is("ESC*r", 'S')) rasterWidth_ = number;
    else if (t.Is("ESC*t", 'V')) destinationHeight_ = value;
    else if (t.Is("ESC*t", 'H')) destinationWidth_ = value;
    else if (t.Is("ESC&p", 'S')) palette_ = number;
    else if (t.Is("ESC*v", 'A')) components_[0] = number;
    else if (t.Is("ESC*v", 'B')) components_[1] = number;
    else if (t.Is("ESC*v", 'C')) components_[2] = number;
    else if (t.Is("ESC*v", 'I')) {
      if (number >= 0 && number < 256) Current().entries[number] = Rgb(components_[0], components_[1], components_[2]);
    } else if (t.Is("ESC*v", 'S')) {
      // Copies the colour, so a later change of this palette entry does not alter the foreground.
      if (number >= 0 && number < 256) foreground_ = Current().entries[number];
    } else if (t.Is("ESC*v", 'N')) {
      sourceTransparent_ = number == 0;
    } else if (t.Is("ESC*v", 'T')) {
      pattern_ = number;
    } else if (t.Is("ESC&a", 'P')) {
      direction_ = number;
    } else if (t.Is("ESC*b", 'M')) {
      compression_ = number;
    } else if (t.Is("ESC*r", 'A')) {
      if (image_) return Fail("raster start inside an image");
      if (rasterWidth_ <= 0) return Fail("raster start without a raster width");
      if (direction_ != 0) return Fail("raster image under print direction " + std::to_string(direction_));
      image_ = std::make_unique<OneBitRasterImage>();
      // Position, size, raster operation and foreground are fixed here at the start command.
      // Palette, pattern and source transparency are read in Paint, so their values at the end
      // command count.
      image_->x = cursorX_;
      image_->y = cursorY_;
      image_->width = rasterWidth_;
      image_->height = rasterHeight_;
      image_->startMode = number;
      image_->rop = rop_;
      image_->foreground = foreground_;
      if (number == 3) {
        image_->destinationWidth = destinationWidth_;
        image_->destinationHeight = destinationHeight_;
      }
      // Rounds up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes per row.
      decoder_ = std::make_unique<AdaptiveRowDecoder>(static_cast<size_t>((rasterWidth_ + 7) / 8), 1);
    } else if (t.Is("ESC*b", 'W')) {
      if (!image_) return Fail("raster transfer outside an image");
      if (compression_ != 5) return Fail("raster transfer under compression " + std::to_string(compression_));
      if (!decoder_->DecodeTransfer(t.payload)) return Fail(decoder_->error());
    } else if (t.Is("ESC*r", 'C')) {
      if (!image_) return true;  // ending no image is harmless
      // Paint reads image_->rows, so the rows must be in place first, and the image can be moved
      // away only after painting.
      image_->rows = decoder_->rows();
      Paint(*image_);
      page_->images.push_back(std::move(*image_));
      image_.reset();
      decoder_.reset();
    }
    return true;
  }

  void Paint(const OneBitRasterImage& image) {
    if (pattern_ != 0) return;  // only the solid foreground pattern is painted
    // An announced height of 0 means all decoded rows; a height of 100 with 40 rows decoded paints
    // 40.
    long rows = image.height > 0 ? image.height : static_cast<long>(image.rows.size());
    if (rows > static_cast<long>(image.rows.size())) rows = static_cast<long>(image.rows.size());
    long outWidth = image.width, outHeight = rows;
    if (image.startMode == 3 && image.destinationWidth > 0 && image.destinationHeight > 0) {
      // A decipoint is 1/720 inch: at 600 dots per inch, 100 decipoints are 83.3 dots, and adding
      // 0.5 before the cut rounds that to 83.
      outWidth = static_cast<long>(image.destinationWidth * resolution_ / 720.0 + 0.5);
      outHeight = static_cast<long>(image.destinationHeight * resolution_ / 720.0 + 0.5);
    }
    if (outWidth <= 0 || outHeight <= 0 || image.width <= 0 || rows <= 0) return;
    const Palette& palette = palettes_[palette_];
    for (long dy = 0; dy < outHeight; ++dy) {
      // Nearest-row scaling: 2 rows over 5 dots give 0, 0, 0, 1, 1. As dy stays below outHeight,
      // sy stays below rows. Columns work the same way.
      const long sy = dy * rows / outHeight;
      for (long dx = 0; dx < outWidth; ++dx) {
        const long sx = dx * image.width / outWidth;
        const uint32_t source = palette.entries[image.Bit(sx, sy) ? 1 : 0];
        // The test is on the palette colour, not the bit, so a set bit whose entry is white is
        // skipped too. Coming before the bounds test, it keeps skipped pixels out of
        // pixelsOutside.
        if (sourceTransparent_ && source == kPageWhite) continue;
        const long px = image.x + dx, py = image.y + dy;
        if (px < 0 || py < 0 || px >= page_->width || py >= page_->height) {
          ++page_->pixelsOutside;
          continue;
        }
        uint32_t& d = page_->pixels[static_cast<size_t>(py) * page_->width + px];
        // An operation that inverts its inputs sets the unused top byte; the mask keeps pixels
        // comparable with 0x00BBGGRR colours.
        d = ApplyRop3(image.rop, image.foreground, source, d) & 0x00FFFFFF;
      }
    }
  }

  long resolution_;
  PaintedPclPage* page_;
  std::string error_;
  std::map<long, Palette> palettes_;
  long palette_ = 0;
  long components_[3] = {0, 0, 0};
  uint32_t foreground_ = 0;
  bool sourceTransparent_ = true;
  long pattern_ = 0;
  long direction_ = 0;
  long compression_ = 0;
  long cursorX_ = 0, cursorY_ = 0;
  long rasterWidth_ = 0, rasterHeight_ = 0;
  double destinationWidth_ = 0, destinationHeight_ = 0;
  // 252 is binary 11111100, which sets a bit wherever pattern or source has one.
  int rop_ = 252;
  std::unique_ptr<OneBitRasterImage> image_;
  std::unique_ptr<AdaptiveRowDecoder> decoder_;
};

}  // namespace

// The leftmost pixel is the highest bit: px 10 reads byte 1 with mask 0x20. A row shorter than the
// width reads as clear bits past its end.
bool OneBitRasterImage::Bit(long px, long py) const {
  if (px < 0 || py < 0 || px >= width || py >= static_cast<long>(rows.size())) return false;
  const RasterRow& row = rows[static_cast<size_t>(py)];
  const size_t at = static_cast<size_t>(px >> 3);
  return at < row.size() && (row[at] & (0x80 >> (px & 7))) != 0;
}

long OneBitRasterImage::InkedPixels() const {
  long n = 0;
  for (long y = 0; y < static_cast<long>(rows.size()); ++y)
    for (long x = 0; x < width; ++x) n += Bit(x, y) ? 1 : 0;
  return n;
}

// Bit number 4P + 2S + D of rop is the result for that combination of input bits. Each set bit
// adds one AND term for all 32 bits at once: 204 (binary 11001100) has bits 2, 3, 6 and 7, which
// together give the source.
uint32_t ApplyRop3(int rop, uint32_t pattern, uint32_t source, uint32_t destination) {
  uint32_t out = 0;
  for (int index = 0; index < 8; ++index) {
    if (((rop >> index) & 1) == 0) continue;
    const uint32_t p = (index & 4) ? pattern : ~pattern;
    const uint32_t s = (index & 2) ? source : ~source;
    const uint32_t d = (index & 1) ? destination : ~destination;
    out |= p & s & d;
  }
  return out;
}

// Replaces whatever the page held. After a failure in the stream the page keeps the images
// finished before it; error may be null.
bool PaintRasterImages(std::string_view stream, long width, long height, long resolution, PaintedPclPage* page,
                       std::string* error, uint32_t paper) {
  if (page == nullptr || width <= 0 || height <= 0) {
    if (error) *error = "no page to paint";
    return false;
  }
  Painter painter(width, height, resolution, page, paper);
  return painter.Run(stream, error);
}

}  // namespace testing_support
