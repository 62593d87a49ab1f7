// What the soft-font tests share: a FONTOBJ of a real font file opened with FreeType (its file,
// metrics, transform, glyph handles and 1-bit glyph images at a pixel size), or of synthetic font
// bytes with box glyph images; a STROBJ of a text laid out with the font's advances; and the call
// of the download route on a test render device, as the text route makes it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_objects.h"
#include "engine/path.h"
#include "engine/text_objects.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "render_device_fixture.h"
#include "support/pcl_stream.h"
#include "support/soft_font_reader.h"
#include "text/text_fallbacks.h"

namespace gdium_test {

inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kLiberationSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline constexpr char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline constexpr char kWenQuanYiCollection[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
inline constexpr char kCffOpenType[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

inline std::vector<BYTE> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

// A table of a FreeType face as FT_Load_Sfnt_Table gives it; empty when the face has none.
inline std::string SfntTable(FT_Face face, const char* tag) {
  const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) != 0) return {};
  std::string data(length, '\0');
  if (FT_Load_Sfnt_Table(face, t, 0, reinterpret_cast<FT_Byte*>(data.data()), &length) != 0) return {};
  return data;
}

// One font object as GDI hands it to the driver for one string.
class TestFont {
 public:
  struct Options {
    std::string path{};          // a real font file (FreeType renders the glyphs)
    std::vector<BYTE> bytes{};   // or synthetic font bytes (box glyphs of boxSize pixels)
    long faceIndex = 0;
    int pixels = 40;             // em height in device pixels
    ULONG uniq = 1, ttUniq = 1;
    std::u16string faceName{};   // the metrics' face name (default: the face's family)
    BYTE charset = 0;            // jWinCharSet
    FLONG fontType = FO_TYPE_TRUETYPE;
    ULONG glyphCount = 0;        // synthetic fonts: the glyph handles
    int boxSize = 20;
    bool checkerboard = false;   // synthetic glyphs: a checkerboard instead of a solid box
  };

  explicit TestFont(Options o) : options_(std::move(o)) {
    if (!options_.path.empty()) {
      file_ = ReadWholeFile(options_.path);
      if (FT_New_Face(FreeType(), options_.path.c_str(), options_.faceIndex, &face_) != 0) face_ = nullptr;
      if (face_ != nullptr) FT_Set_Pixel_Sizes(face_, 0, options_.pixels);
    } else {
      file_ = options_.bytes;
    }
    if (options_.faceName.empty() && face_ != nullptr)
      for (const char* p = face_->family_name; *p; ++p) options_.faceName += static_cast<char16_t>(*p);
    const double upem = face_ != nullptr ? face_->units_per_EM : 1000;
    const double s = options_.pixels / upem;
    xform_ = std::make_unique<platform::engine::Xform>(
        XFORML{static_cast<FLOATL>(s), 0, 0, static_cast<FLOATL>(s), 0, 0});
    BuildMetrics(upem);
    font_.iUniq = options_.uniq;
    font_.iTTUniq = options_.ttUniq;
    font_.flFontType = options_.fontType;
    font_.sizLogResPpi = SIZE{600, 600};
    platform::engine::AttachFontObject(&font_, xform_->Object(), reinterpret_cast<IFIMETRICS*>(metrics_.data()));
    std::vector<BYTE> file = file_;
    FT_Face face = face_;
    const int box = options_.boxSize;
    const bool checker = options_.checkerboard;
    platform::engine::AttachGlyphSource(
        &font_,
        [face, box, checker](HGLYPH hg, platform::engine::GlyphImage* out) { return Render(face, box, hg, out, checker); },
        [file]() { return file; });
    const ULONG count = face_ != nullptr ? static_cast<ULONG>(face_->num_glyphs) : options_.glyphCount;
    platform::engine::SetGlyphHandleCount(&font_, count);
  }
  ~TestFont() {
    platform::engine::DetachGlyphSource(&font_);
    platform::engine::DetachFontObject(&font_);
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  TestFont(const TestFont&) = delete;
  TestFont& operator=(const TestFont&) = delete;

  FONTOBJ* get() { return &font_; }
  FT_Face face() const { return face_; }
  const std::vector<BYTE>& file() const { return file_; }
  IFIMETRICS* metrics() { return reinterpret_cast<IFIMETRICS*>(metrics_.data()); }

  // The glyph of a character (FreeType's map; synthetic fonts: the character's low byte).
  HGLYPH GlyphOf(char16_t c) const {
    return face_ != nullptr ? FT_Get_Char_Index(face_, c) : static_cast<HGLYPH>(c & 0xFF);
  }
  LONG Advance(HGLYPH g) const {
    if (face_ == nullptr) return options_.boxSize + 4;
    if (FT_Load_Glyph(face_, g, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<LONG>(face_->glyph->advance.x >> 6);
  }

  // FreeType's 1-bit image of a glyph, as the platform renders it for GDI.
  static bool Render(FT_Face face, int box, HGLYPH hg, platform::engine::GlyphImage* out, bool checker = false) {
    if (face == nullptr) {  // a synthetic font: a box, except glyph 0x20 (a blank)
      const LONG size = hg == 0x20 ? 0 : box;
      out->origin = POINTL{1, -size};
      out->size = SIZEL{size, size};
      const LONG stride = (size + 7) / 8;
      out->rows.assign(static_cast<size_t>(stride * size), 0);
      for (LONG y = 0; y < size; ++y)
        for (LONG x = 0; x < size; ++x)
          if (!checker || (x + y) % 2 == 0) out->rows[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      out->data.fxD = (box + 4) * 16;
      return true;
    }
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(hg), FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
      return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const LONG w = static_cast<LONG>(bm.width), h = static_cast<LONG>(bm.rows), stride = (w + 7) / 8;
    out->origin = POINTL{face->glyph->bitmap_left, -face->glyph->bitmap_top};
    out->size = SIZEL{w, h};
    out->rows.assign(static_cast<size_t>(stride * h), 0);
    for (LONG y = 0; y < h && bm.buffer; ++y) std::memcpy(out->rows.data() + y * stride, bm.buffer + y * bm.pitch, stride);
    out->data.fxD = static_cast<LONG>(face->glyph->advance.x >> 6) * 16;
    return true;
  }

 private:
  void BuildMetrics(double upem) {
    const std::u16string& name = options_.faceName;
    const size_t nameBytes = (name.size() + 1) * sizeof(WCHAR);
    const size_t total = sizeof(IFIMETRICS) + nameBytes;
    metrics_.assign((total + 7) / 8, 0);
    IFIMETRICS* ifi = metrics();
    ifi->cjThis = static_cast<ULONG>(total);
    ifi->dpwszFamilyName = ifi->dpwszFaceName = ifi->dpwszStyleName = ifi->dpwszUniqueName = sizeof(IFIMETRICS);
    std::memcpy(reinterpret_cast<BYTE*>(ifi) + sizeof(IFIMETRICS), name.c_str(), nameBytes);
    ifi->jWinCharSet = options_.charset;
    ifi->flInfo = FM_INFO_TECH_TRUETYPE;
    ifi->fwdUnitsPerEm = static_cast<FWORD>(upem);
    ifi->fwdUnderscoreSize = static_cast<FWORD>(face_ != nullptr ? face_->underline_thickness : 50);
    ifi->fwdUnderscorePosition = static_cast<FWORD>(face_ != nullptr ? face_->underline_position : -100);
    ifi->fwdAveCharWidth = static_cast<FWORD>(upem / 2);
    ifi->rclFontBox = RECTL{0, static_cast<LONG>(upem), static_cast<LONG>(upem), 0};
  }

  Options options_;
  std::vector<BYTE> file_;
  FT_Face face_ = nullptr;
  std::unique_ptr<platform::engine::Xform> xform_;
  std::vector<ULONGLONG> metrics_;
  FONTOBJ font_{};
};

// A string of the font laid out from `origin` along x with the font's advances.
class TestString {
 public:
  TestString(TestFont& font, const std::u16string& text, POINTL origin = {300, 600}, bool glyphIndexes = false) {
    std::vector<GLYPHPOS> glyphs(text.size());
    LONG x = origin.x;
    for (size_t i = 0; i < text.size(); ++i) {
      glyphs[i].hg = glyphIndexes ? text[i] : font.GlyphOf(text[i]);
      glyphs[i].ptl = POINTL{x, origin.y};
      x += font.Advance(glyphs[i].hg);
    }
    const FLONG accel = SO_HORIZONTAL | (glyphIndexes ? SO_GLYPHINDEX_TEXTOUT : 0);
    string_ = std::make_unique<platform::engine::StringObject>(
        std::move(glyphs), glyphIndexes ? std::u16string() : text, 1252, accel,
        RECTL{origin.x, origin.y - 50, x, origin.y + 20});
  }
  STROBJ* get() { return string_->Object(); }
  ULONG count() { return string_->Object()->cGlyphs; }

 private:
  std::unique_ptr<platform::engine::StringObject> string_;
};

// The download route for one string on the device, as the text route calls it: the string's font
// metrics set first, a solid black text brush, the done flags of the string.
inline BOOL PrintDownloaded(TestDevice& device, TestFont& font, TestString& string, std::vector<BYTE>* done = nullptr) {
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
  GetTextStringState(device.get())->fontMetrics = FONTOBJ_pifi(font.get());
  BRUSHOBJ brush{};
  brush.iSolidColor = 0;
  std::vector<BYTE> own(string.count(), 0);
  std::vector<BYTE>& flags = done != nullptr ? *done : own;
  flags.resize(string.count(), 0);
  return TextOutDownloadedFont(&surface, string.get(), font.get(), nullptr, nullptr, nullptr, &brush, nullptr, nullptr,
                               0x0D0D, flags.data());
}

}  // namespace gdium_test
