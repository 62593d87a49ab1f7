// Reading TrueType data for scalable soft fonts: real fonts compared with what FreeType reads of
// them, collections, vertical faces, and synthetic fonts whose tables do not hold together.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <string>
#include <vector>

#include "soft_font_fixture.h"
#include "support/font_writer.h"
#include "text/soft_font_truetype.h"

namespace gdium_test {
namespace {

using testing_support::Bytes;
using testing_support::SyntheticFont;
using testing_support::SyntheticGlyph;

TrueTypeFontView ViewOf(const std::vector<BYTE>& file, LPCWSTR face = TEXT("")) {
  TrueTypeFontView view{};
  EXPECT_TRUE(SelectTrueTypeFont(file.data(), static_cast<DWORD>(file.size()), face, &view));
  return view;
}

std::string TableOf(const TrueTypeFontView& view, const char* tag) {
  TrueTypeTable t{};
  if (!FindTrueTypeTable(view, MakeTableTag(tag[0], tag[1], tag[2], tag[3]), &t)) return "<none>";
  return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

struct FaceFile {
  FT_Face face = nullptr;
  std::vector<BYTE> file;
  FaceFile(const char* path, long index = 0) : file(ReadWholeFile(path)) {
    if (FT_New_Face(FreeType(), path, index, &face) != 0) face = nullptr;
  }
  ~FaceFile() {
    if (face) FT_Done_Face(face);
  }
};

// Every table FreeType lists is found with the same bytes, and characters map to the glyphs
// FreeType maps them to.
TEST(SoftFontTrueTypeTest, RealFontsReadAsFreeTypeReadsThem) {
  const std::u16string samples = u"A az09 é€ßΩЖ\u3042\u4e00\u30a2\uff21";
  for (const char* path : {kDejaVuSans, kLiberationSans, kIpaGothic}) {
    FaceFile f(path);
    ASSERT_NE(f.face, nullptr) << path;
    const TrueTypeFontView view = ViewOf(f.file);
    for (FT_UInt i = 0;; ++i) {
      FT_ULong tag = 0, length = 0;
      if (FT_Sfnt_Table_Info(f.face, i, &tag, &length) != 0) break;
      const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
      EXPECT_EQ(TableOf(view, name), SfntTable(f.face, name)) << path << " " << name;
    }
    for (char16_t c : samples)
      EXPECT_EQ(TrueTypeGlyphIndex(view, c, c), FT_Get_Char_Index(f.face, c)) << path << " U+" << std::hex << int(c);
    // Glyph outlines where "loca" says they are; the blank is empty.
    const TrueTypeFontView v = view;
    const BYTE* glyph = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(LocateTrueTypeGlyph(v, FT_Get_Char_Index(f.face, ' '), &glyph, &length));
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(LocateTrueTypeGlyph(v, FT_Get_Char_Index(f.face, 'A'), &glyph, &length));
    EXPECT_GT(length, 10u);
    const std::string glyf = SfntTable(f.face, "glyf");
    EXPECT_NE(glyf.find(std::string(reinterpret_cast<const char*>(glyph), length)), std::string::npos);
    EXPECT_FALSE(LocateTrueTypeGlyph(v, static_cast<DWORD>(f.face->num_glyphs), &glyph, &length));
  }
}

// The font of a collection is the one whose family is the face; every table is read from it.
TEST(SoftFontTrueTypeTest, CollectionsGiveTheFontOfTheFace) {
  FaceFile first(kWenQuanYiCollection);
  ASSERT_NE(first.face, nullptr);
  ASSERT_GT(first.face->num_faces, 1);
  for (long i = 0; i < first.face->num_faces; ++i) {
    FaceFile f(kWenQuanYiCollection, i);
    std::u16string family;
    for (const char* p = f.face->family_name; *p; ++p) family += char16_t(*p);
    TrueTypeFontView view = ViewOf(f.file, reinterpret_cast<LPCWSTR>(family.c_str()));
    EXPECT_NE(view.collectionOffset, 0u);
    for (const char* tag : {"head", "hhea", "hmtx", "name", "cmap"})
      EXPECT_EQ(TableOf(view, tag), SfntTable(f.face, tag)) << family.size() << " " << tag;
    // A vertical face name finds the same font.
    std::u16string vertical = u"@" + family;
    TrueTypeFontView v2 = ViewOf(f.file, reinterpret_cast<LPCWSTR>(vertical.c_str()));
    EXPECT_EQ(v2.collectionOffset, view.collectionOffset);
  }
  // A face no font has: the last font tried.
  TrueTypeFontView none = ViewOf(first.file, TEXT("No Such Face"));
  const size_t last = 12 + 4 * size_t(first.face->num_faces - 1);
  const std::vector<BYTE>& b = first.file;
  EXPECT_EQ(none.collectionOffset, (uint32_t(b[last]) << 24) | (uint32_t(b[last + 1]) << 16) |
                                       (uint32_t(b[last + 2]) << 8) | b[last + 3]);
}

// Synthetic collections: names agree up to the end of the face; a font without family names
// matches any face.
TEST(SoftFontTrueTypeTest, CollectionFaceMatchingRules) {
  SyntheticFont a, b;
  a.family = u"Alpha Sans";
  b.family = u"Beta";
  a.glyphs = b.glyphs = {SyntheticGlyph{}};
  const Bytes file = testing_support::WriteCollection({testing_support::SyntheticTables(a), testing_support::SyntheticTables(b)});
  struct Case {
    const char16_t* face;
    int font;
  } cases[] = {{u"Alpha Sans", 0}, {u"Alpha", 0}, {u"@Beta", 1}, {u"Beta Bold", 1}, {u"Gamma", 1}};
  const DWORD second = (uint32_t(file[16]) << 24) | (uint32_t(file[17]) << 16) | (uint32_t(file[18]) << 8) | file[19];
  for (const Case& c : cases) {
    TrueTypeFontView view{};
    ASSERT_TRUE(SelectTrueTypeFont(file.data(), DWORD(file.size()), reinterpret_cast<LPCWSTR>(c.face), &view));
    EXPECT_EQ(view.collectionOffset, c.font == 0 ? 12u + 8u : second) << std::u16string(c.face).size();
  }
}

// The vertical table of a '@' face: from GSUB's first lookup, or from "mort" without one; sorted by
// the upright glyph, so that each upright glyph finds its vertical form.
TEST(SoftFontTrueTypeTest, VerticalTables) {
  const std::vector<std::pair<uint16_t, uint16_t>> pairs = {{30, 130}, {5, 105}, {17, 117}, {5, 99}};
  for (const char* source : {"GSUB", "mort"}) {
    SyntheticFont f;
    f.glyphs.assign(140, SyntheticGlyph{});
    f.extraTables = {{source, std::string(source) == "GSUB" ? testing_support::GsubSingleTable(pairs)
                                                             : testing_support::MortTable(pairs)}};
    const std::vector<BYTE> file = testing_support::WriteSyntheticFont(f);
    const TrueTypeFontView view = ViewOf(file);
    BYTE* table = BuildVerticalTable(view);
    ASSERT_NE(table, nullptr) << source;
    EXPECT_EQ(table[0], 'V');
    EXPECT_EQ(table[1], 'T');
    const DWORD n = VerticalPairCount(table);
    EXPECT_EQ(n, std::string(source) == "GSUB" ? 5u : 4u);  // GSUB's closing pair
    const VerticalPair* p = VerticalPairs(table);
    for (DWORD i = 1; i < n; ++i) EXPECT_LE(p[i - 1].covered, p[i].covered);
    EXPECT_EQ(VerticalSubstitute(table, 30), 130);
    EXPECT_EQ(VerticalSubstitute(table, 17), 117);
    EXPECT_EQ(VerticalSubstitute(table, 18), 18);
    // Equal upright glyphs keep their order: the first pair of glyph 5 is found first in order.
    DWORD at = 0;
    while (at < n && p[at].covered != 5) ++at;
    EXPECT_EQ(p[at].substitute, 105);
    EXPECT_EQ(p[at + 1].substitute, 99);
    GlobalFree(table);
  }
}

// The real vertical face: IPA Gothic's GSUB gives the vertical forms of the ideographic comma and
// the long vowel mark, as its own first lookup lists them.
TEST(SoftFontTrueTypeTest, IpaGothicVerticalForms) {
  FaceFile f(kIpaGothic);
  ASSERT_NE(f.face, nullptr);
  const TrueTypeFontView view = ViewOf(f.file, TEXT("@IPAGothic"));
  BYTE* table = BuildVerticalTable(view);
  ASSERT_NE(table, nullptr);
  // The first lookup's subtable as the test reads it from FreeType's copy of GSUB.
  const std::string g = SfntTable(f.face, "GSUB");
  auto u16 = [&](size_t at) { return (uint8_t(g[at]) << 8) | uint8_t(g[at + 1]); };
  const size_t list = u16(8), lookup = list + u16(list + 2), sub = lookup + u16(lookup + 6);
  ASSERT_EQ(u16(sub), 2);
  const size_t coverage = sub + u16(sub + 2);
  const int count = u16(sub + 4);
  EXPECT_EQ(VerticalPairCount(table), DWORD(count + 1));
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(VerticalSubstitute(table, WORD(u16(coverage + 4 + 2 * i))), u16(sub + 6 + 2 * i));
  const WORD comma = WORD(FT_Get_Char_Index(f.face, 0x3001));
  EXPECT_NE(VerticalSubstitute(table, comma), comma);
  GlobalFree(table);
}

// Fonts whose tables do not hold together: every read stays inside the data and refuses.
TEST(SoftFontTrueTypeTest, BrokenTablesAreRefused) {
  SyntheticFont good;
  good.glyphs = {SyntheticGlyph{}, SyntheticGlyph{false, {}, 0, 0, 500, 700},
                 SyntheticGlyph{true, {1, 1}, 0, 0, 500, 700}};
  good.cmap = {{'A', 1}, {'B', 2}};
  const Bytes file = testing_support::WriteSyntheticFont(good);
  auto u32at = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  auto entryOf = [&](const Bytes& b, const char* tag) -> size_t {
    for (size_t e = 12; e + 16 <= b.size(); e += 16)
      if (std::equal(tag, tag + 4, b.begin() + e)) return e;
    return 0;
  };
  struct Case {
    const char* what;
    Bytes font;
    bool glyphReadable;  // glyph 1 still located
  };
  std::vector<Case> cases;
  cases.push_back({"as written", file, true});
  cases.push_back({"cut inside the directory", Bytes(file.begin(), file.begin() + 40), false});
  {
    Bytes b = file;
    u32at(b, entryOf(b, "glyf") + 8, 0xFFFFFFF0);  // offset past the end
    cases.push_back({"glyf offset past the end", b, false});
  }
  {
    Bytes b = file;
    u32at(b, entryOf(b, "glyf") + 12, 0xFFFFFFFF);  // length wraps
    cases.push_back({"glyf length wraps", b, false});
  }
  cases.push_back({"short loca", testing_support::ReplaceTable(file, "loca", Bytes{0, 0}), false});
  cases.push_back({"loca going backwards", testing_support::ReplaceTable(file, "loca", Bytes{0, 0, 0, 40, 0, 2, 0, 60}),
                   false});
  cases.push_back({"loca past glyf", testing_support::ReplaceTable(file, "loca", Bytes{0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF}),
                   false});
  cases.push_back({"head too short", testing_support::ReplaceTable(file, "head", Bytes(20, 0)), false});
  {
    Bytes b = file;
    b[4] = 0xFF;  // numTables far beyond the file
    b[5] = 0xFF;
    cases.push_back({"table count beyond the file", b, false});
  }
  for (const Case& c : cases) {
    const TrueTypeFontView view{c.font.data(), DWORD(c.font.size()), 0};
    const BYTE* glyph = nullptr;
    DWORD length = 0;
    const BOOL found = LocateTrueTypeGlyph(view, 1, &glyph, &length);
    EXPECT_EQ(found != FALSE, c.glyphReadable) << c.what;
    if (found) { EXPECT_LE(glyph + length, c.font.data() + c.font.size()) << c.what; }
    BYTE* global = nullptr;
    DWORD size = 0;
    if (BuildGlobalTrueTypeData(view, &global, &size)) GlobalFree(global);
    TrueTypeGlyphIndex(view, 'A', 'A');
    EXPECT_EQ(BuildVerticalTable(view), nullptr) << c.what;
  }
}

// Character maps and composite records that point past their data read as "no glyph".
TEST(SoftFontTrueTypeTest, BrokenMapsAndCompositesAreRefused) {
  // A format 4 map whose segment count runs past the subtable.
  const BYTE longSegments[] = {0, 4, 0, 16, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CmapFormat4Glyph(longSegments, sizeof(longSegments), 'A', FALSE), 0);
  // One segment 'A'..'Z' whose range offset points past the subtable, then the closing one.
  Bytes map = {0, 4, 0, 32, 0, 0, 0, 4, 0, 4, 0, 1, 0, 0, 0, 'Z', 0xFF, 0xFF, 0, 0, 0, 'A', 0xFF, 0xFF,
               0, 0, 0, 1, 0x40, 0x00, 0, 0};
  EXPECT_EQ(CmapFormat4Glyph(map.data(), DWORD(map.size()), 'B', FALSE), 0);
  map[28] = 0;
  map[29] = 0;
  map[24] = 0;
  map[25] = 3;  // idDelta 3, no range offset
  EXPECT_EQ(CmapFormat4Glyph(map.data(), DWORD(map.size()), 'B', FALSE), 'B' + 3);
  // A composite whose last component record is cut short.
  Bytes composite = testing_support::GlyphData(SyntheticGlyph{true, {1, 2}, 0, 0, 10, 10});
  WORD components[4];
  DWORD count = 0;
  EXPECT_TRUE(CompositeComponents(composite.data(), DWORD(composite.size()), components, 4, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(CompositeComponents(composite.data(), DWORD(composite.size() - 3), components, 4, &count));
  EXPECT_FALSE(CompositeComponents(composite.data(), DWORD(composite.size()), components, 1, &count));
}

}  // namespace
}  // namespace gdium_test
