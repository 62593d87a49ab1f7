// Glyphs as FreeType renders them for GDI: one bit deep, at a pixel size and turned by an angle, so
// that tests can compare the glyph images a job prints with FreeType's own. Header only: a test
// that includes it links FreeType itself.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr char kDejaVuSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kLiberationSerifFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// One glyph image placed at (left, top) from the pen (y down), rows padded to whole bytes, most
// significant bit first, and the pen's advance in 26.6 device units (y down).
struct FreeTypeGlyph {
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> rows;
  int32_t advanceX = 0, advanceY = 0;
  bool Bit(long x, long y) const {
    return x >= 0 && y >= 0 && x < width && y < height && (rows[y * ((width + 7) / 8) + x / 8] & (0x80 >> (x % 8))) != 0;
  }
};

class FreeTypeFont {
 public:
  // The face of the file at `pixels` pixels to the em, turned counter-clockwise by `degrees`.
  FreeTypeFont(const char* path, int pixels, double degrees) : angle_(degrees * M_PI / 180.0) {
    ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path, 0, &face_) == 0 &&
          FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(pixels) * 64, 72, 72) == 0;
  }
  ~FreeTypeFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;

  bool ok() const { return ok_; }
  FT_UInt Index(char32_t c) const { return FT_Get_Char_Index(face_, c); }

  bool Render(FT_UInt index, FreeTypeGlyph* out) const {
    FT_Matrix turn{static_cast<FT_Fixed>(std::lround(std::cos(angle_) * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(-std::sin(angle_) * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(std::sin(angle_) * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(std::cos(angle_) * 65536.0))};
    FT_Set_Transform(face_, angle_ != 0 ? &turn : nullptr, nullptr);
    const FT_Error err = FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO);
    FT_Set_Transform(face_, nullptr, nullptr);
    if (err) return false;
    const FT_Bitmap& bm = face_->glyph->bitmap;
    out->left = face_->glyph->bitmap_left;
    out->top = -face_->glyph->bitmap_top;
    out->width = static_cast<int32_t>(bm.width);
    out->height = static_cast<int32_t>(bm.rows);
    const long stride = (out->width + 7) / 8;
    out->rows.assign(static_cast<size_t>(stride * out->height), 0);
    for (long y = 0; y < out->height && bm.buffer; ++y)
      std::copy(bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + stride, out->rows.begin() + y * stride);
    out->advanceX = static_cast<int32_t>(face_->glyph->advance.x);
    out->advanceY = static_cast<int32_t>(-face_->glyph->advance.y);
    return true;
  }

 private:
  double angle_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

// The ink of a one-bit picture cut to its bounding box: "w x h" and the rows as '#' and '.', so
// that two glyphs compare wherever each was placed. Empty for a picture without ink.
template <class BitAt>
std::vector<std::string> InkShape(long width, long height, BitAt bit) {
  long left = width, top = height, right = -1, bottom = -1;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      if (bit(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  std::vector<std::string> shape;
  if (right < 0) return shape;
  for (long y = top; y <= bottom; ++y) {
    std::string row;
    for (long x = left; x <= right; ++x) row += bit(x, y) ? '#' : '.';
    shape.push_back(row);
  }
  return shape;
}

}  // namespace testing_support
