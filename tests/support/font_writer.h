// A small TrueType font writer for tests: synthetic fonts with the tables a test needs (and the
// faults it wants: truncated or inconsistent tables, a short "loca", a composite glyph that refers
// to itself, a "mort" table of a vertical face), written as a font file or a collection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

struct SfntTable {
  std::string tag;  // four characters
  Bytes data;
};

// Big-endian appends.
void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);

// The TrueType table checksum (sum of big-endian 32-bit words, the data padded with zeros).
uint32_t TableChecksum(const Bytes& data);

// A font file of the tables in the order given: offset table, directory, then each table on a
// 4-byte boundary. `tableOffsetBase` is added to every table offset (for fonts inside a collection).
Bytes WriteSfnt(const std::vector<SfntTable>& tables, uint32_t version = 0x00010000, uint32_t tableOffsetBase = 0);
// A collection ("ttcf") of the fonts, each with its own directory and tables.
Bytes WriteCollection(const std::vector<std::vector<SfntTable>>& fonts);

// One glyph of a synthetic font: a simple glyph (a filled rectangle) or a composite of others.
struct SyntheticGlyph {
  bool composite = false;
  std::vector<uint16_t> components;  // composite: the component glyph indexes
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // simple: the rectangle; all 0: an empty glyph
};

// The outline bytes of a glyph as the "glyf" table holds them (empty for an empty glyph).
Bytes GlyphData(const SyntheticGlyph& glyph);

struct SyntheticFont {
  std::u16string family = u"Synthetic Sans";
  uint16_t unitsPerEm = 1000;
  bool longLoca = false;
  std::vector<SyntheticGlyph> glyphs;                   // glyph 0 first
  std::vector<std::pair<uint16_t, uint16_t>> cmap;      // character -> glyph, ascending characters
  std::vector<SfntTable> extraTables;                   // appended after the standard ones
};

// The standard tables of the font: head, hhea, maxp, hmtx, cmap (3,1 format 4), loca, glyf, name,
// cvt, fpgm and prep (small but present), then the extra tables.
std::vector<SfntTable> SyntheticTables(const SyntheticFont& font);
// The font's file.
Bytes WriteSyntheticFont(const SyntheticFont& font);

// A "mort" table in the form the driver reads for vertical faces: the pair count at 0x44 and
// {upright, vertical} pairs from 0x4C.
Bytes MortTable(const std::vector<std::pair<uint16_t, uint16_t>>& uprightToVertical);
// A "GSUB" table whose first lookup is a single substitution of format 2 over a coverage of
// format 1 (upright glyphs ascending).
Bytes GsubSingleTable(const std::vector<std::pair<uint16_t, uint16_t>>& uprightToVertical);

// The table `tag` of a font file or its empty form when missing (a test's view).
Bytes FindTable(const Bytes& file, const std::string& tag, uint32_t fontOffset = 0);
// The file with table `tag` replaced (same place in the directory, new data at the end).
Bytes ReplaceTable(const Bytes& file, const std::string& tag, const Bytes& data);

}  // namespace testing_support
