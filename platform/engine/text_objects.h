// Text objects of the engine: the STROBJ of one text call (its glyph positions, characters and code
// page, enumerated by STROBJ_vEnumStart and STROBJ_bEnum) and the glyph source GDI ties to each
// FONTOBJ it hands to a driver, which FONTOBJ_cGetGlyphs, FONTOBJ_pvTrueTypeFontFile and EngTextOut
// read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winddi.h>

namespace platform::engine {

// One glyph image: its metrics (fxD, fxA, fxAB, rclInk relative to the glyph's position) and a
// 1-bit image with rows padded to whole bytes, placed at `origin` from the glyph's position.
struct GlyphImage {
  GLYPHDATA data{};
  POINTL origin{};
  SIZEL size{};
  std::vector<BYTE> rows;
};

// Renders glyph `hg` of the font; false when the font has no such glyph image.
using GlyphRenderer = std::function<bool(HGLYPH hg, GlyphImage* out)>;

// The font's file (a TrueType font: the whole file), read on first use; empty when there is none.
using FontFileReader = std::function<std::vector<BYTE>()>;

// From now on the font object's glyphs come from `render` and its file from `readFile` (may be null).
void AttachGlyphSource(FONTOBJ* font, GlyphRenderer render, FontFileReader readFile);
void DetachGlyphSource(FONTOBJ* font);
// The font object's glyph handles are 0 .. count - 1 (the glyph indexes of a TrueType face), as
// FONTOBJ_cGetAllGlyphHandles reports them; call after AttachGlyphSource.
void SetGlyphHandleCount(FONTOBJ* font, ULONG count);

// The STROBJ of one call; the record stays valid while the object lives.
class StringObject final {
 public:
  StringObject(std::vector<GLYPHPOS> glyphs, std::u16string text, DWORD codePage, FLONG accel, RECTL background);
  ~StringObject();
  StringObject(const StringObject&) = delete;
  StringObject& operator=(const StringObject&) = delete;

  STROBJ* Object() { return &object_; }
  void StartEnum() { next_ = 0; }
  BOOL Enum(ULONG* count, PGLYPHPOS* glyphs);
  DWORD codePage() const { return codePage_; }

 private:
  STROBJ object_{};
  std::vector<GLYPHPOS> glyphs_;
  std::u16string text_;
  DWORD codePage_;
  size_t next_ = 0;
};

StringObject* StringFromObject(const STROBJ* pstro);

}  // namespace platform::engine
