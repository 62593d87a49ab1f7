// EngComputeGlyphSet: the glyph set of single-byte characters of a code page, in Unicode runs,
// each glyph handle the byte that gives the character.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <map>

#include "kernel/memory.h"

namespace {

// Every (character, handle) pair of a glyph set, with the structure checked on the way.
std::map<WCHAR, HGLYPH> Glyphs(const FD_GLYPHSET* set) {
  std::map<WCHAR, HGLYPH> glyphs;
  const BYTE* start = reinterpret_cast<const BYTE*>(set);
  ULONG count = 0;
  int previousEnd = -1;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    EXPECT_GT(run.cGlyphs, 0);
    // Runs ascend and do not touch: touching runs would have been one.
    if (r > 0) {
      EXPECT_GT(static_cast<int>(run.wcLow), previousEnd + 1);
    }
    previousEnd = run.wcLow + run.cGlyphs - 1;
    const BYTE* handles = reinterpret_cast<const BYTE*>(run.phg);
    EXPECT_GE(handles, start);
    EXPECT_LE(handles + run.cGlyphs * sizeof(HGLYPH), start + set->cjThis);
    for (USHORT i = 0; i < run.cGlyphs; ++i) glyphs[static_cast<WCHAR>(run.wcLow + i)] = run.phg[i];
    count += run.cGlyphs;
  }
  EXPECT_EQ(count, set->cGlyphsSupported);
  return glyphs;
}

TEST(EngComputeGlyphSet, AnsiCodePageCharactersInUnicodeRuns) {
  platform::MemoryMark mark = platform::TakeMemoryMark();
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->flAccel, static_cast<FLONG>(GS_8BIT_HANDLES));
  auto glyphs = Glyphs(set);
  // Every byte the code page defines is there, under its own character.
  for (int c = 0; c < 256; ++c) {
    CHAR byte = static_cast<CHAR>(c);
    WCHAR wc = 0;
    if (MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) != 1) continue;
    ASSERT_EQ(glyphs.count(wc), 1u) << c;
    EXPECT_EQ(glyphs[wc], static_cast<HGLYPH>(c));
  }
  EXPECT_EQ(glyphs[u'A'], 0x41u);
  EXPECT_EQ(glyphs[u'\u20AC'], 0x80u);  // the euro sign sorts far above the byte order
  EXPECT_EQ(glyphs[u'\u00FF'], 0xFFu);
  EngFreeMem(set);
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());

  // Code page 0 is the ANSI code page.
  FD_GLYPHSET* ansi = EngComputeGlyphSet(0, 0, 256);
  FD_GLYPHSET* explicitAnsi = EngComputeGlyphSet(static_cast<INT>(GetACP()), 0, 256);
  ASSERT_NE(ansi, nullptr);
  ASSERT_NE(explicitAnsi, nullptr);
  EXPECT_EQ(ansi->cjThis, explicitAnsi->cjThis);
  EXPECT_EQ(ansi->cGlyphsSupported, explicitAnsi->cGlyphsSupported);
  EngFreeMem(ansi);
  EngFreeMem(explicitAnsi);
}

TEST(EngComputeGlyphSet, RangesAndDoubleByteCodePages) {
  // A range: only its characters.
  FD_GLYPHSET* digits = EngComputeGlyphSet(1252, 0x30, 10);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->cRuns, 1u);
  EXPECT_EQ(digits->cGlyphsSupported, 10u);
  EXPECT_EQ(digits->awcrun[0].wcLow, u'0');
  EXPECT_EQ(digits->awcrun[0].phg[9], 0x39u);
  EngFreeMem(digits);

  // The lead bytes of a double-byte code page are no characters of their own.
  FD_GLYPHSET* japanese = EngComputeGlyphSet(932, 0, 256);
  ASSERT_NE(japanese, nullptr);
  auto glyphs = Glyphs(japanese);
  EXPECT_EQ(glyphs[u'A'], 0x41u);
  EXPECT_EQ(glyphs[u'\uFF71'], 0xB1u);  // half-width katakana A
  for (const auto& [wc, handle] : glyphs) EXPECT_FALSE(handle >= 0x81 && handle <= 0x9F) << std::hex << handle;
  EngFreeMem(japanese);

  // Nothing to compute.
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, -1, 10), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(12345, 0, 256), nullptr);
}

}  // namespace
