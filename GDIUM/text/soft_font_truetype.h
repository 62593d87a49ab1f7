// Reading the TrueType data a document hands to the driver, for the scalable soft fonts: the
// table directory of one font of a file or collection, the family names, the character map, the
// glyph locations and the components of composite glyphs, and the tables the printer needs for
// its global TrueType data.
//
// The data come from documents and are untrusted: every offset, length, count and glyph index is
// checked against the data before it is read, and a font whose tables do not hold together is
// refused (the caller then prints the glyphs another way). Nothing here writes to the printer.
#pragma once

#include <windows.h>

// A font inside its file: `data` is the font's offset table (the start of the file, or of the
// chosen font of a collection), `size` the bytes from there to the end of the file. The table
// offsets of a collection count from the start of the file, so they are reduced by
// `collectionOffset` before use.
struct TrueTypeFontView {
  const BYTE* data;
  DWORD size;
  DWORD collectionOffset;
};

// One table of the font's directory.
struct TrueTypeTable {
  DWORD tag;
  DWORD checksum;
  const BYTE* data;  // inside the view
  DWORD length;
};

// Table tags as the directory holds them (big-endian four characters).
constexpr DWORD MakeTableTag(char a, char b, char c, char d) {
  return (static_cast<DWORD>(static_cast<BYTE>(a)) << 24) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 8) | static_cast<DWORD>(static_cast<BYTE>(d));
}
constexpr DWORD kTagCollection = MakeTableTag('t', 't', 'c', 'f');
constexpr DWORD kTagGlobalDirectory = MakeTableTag('g', 'd', 'i', 'r');
constexpr DWORD kTagCmap = MakeTableTag('c', 'm', 'a', 'p');
constexpr DWORD kTagGlyf = MakeTableTag('g', 'l', 'y', 'f');
constexpr DWORD kTagHead = MakeTableTag('h', 'e', 'a', 'd');
constexpr DWORD kTagLoca = MakeTableTag('l', 'o', 'c', 'a');
constexpr DWORD kTagName = MakeTableTag('n', 'a', 'm', 'e');
constexpr DWORD kTagGsub = MakeTableTag('G', 'S', 'U', 'B');
constexpr DWORD kTagMort = MakeTableTag('m', 'o', 'r', 't');

// Big-endian reads of the data; the caller has checked the bounds.
inline WORD ReadBigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD ReadBigEndian32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}
inline void WriteBigEndian16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
inline void WriteBigEndian32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

// The number of tables of the view's directory, 0 when the directory does not fit the data.
DWORD TrueTypeTableCount(const TrueTypeFontView& font);
// Table `index` of the directory; FALSE when its data lie outside the view.
BOOL TrueTypeTableAt(const TrueTypeFontView& font, DWORD index, TrueTypeTable* table);
// The first table with `tag` whose data lie inside the view; FALSE when there is none.
BOOL FindTrueTypeTable(const TrueTypeFontView& font, DWORD tag, TrueTypeTable* table);

// TRUE when the font's family names (platform 3, name id 1, big-endian UTF-16) agree with
// `faceName` (a leading '@' skipped) up to its end, or when the font has no such name; FALSE when
// it has such names and none agrees.
BOOL CollectionFaceMatches(const TrueTypeFontView& font, LPCWSTR faceName);

// Picks the font of a file: a collection ("ttcf") is searched in the order of its offsets for the
// font whose family name matches `faceName` (the last one tried stays when none does); any other
// file is used whole. FALSE when the file is too short for what it claims.
BOOL SelectTrueTypeFont(const BYTE* file, DWORD fileSize, LPCWSTR faceName, TrueTypeFontView* font);

// The global TrueType data of a scalable soft font: a TrueType file of its own holding an empty
// "gdir" entry and the font's "cvt ", "hhea", "head", "fpgm", "prep", "maxp" and "hmtx" tables in
// the order of the font's directory, each kept with its checksum and length and placed on a
// 4-byte boundary. The buffer is a global-memory block the caller frees. FALSE when the font has
// no readable directory or the memory cannot be had.
BOOL BuildGlobalTrueTypeData(const TrueTypeFontView& font, BYTE** data, DWORD* size);

// Glyph pairs of a vertical face: {substitute glyph, upright glyph}, sorted ascending by the
// upright glyph so that a glyph index can be looked up by binary search. `pairs` is a
// global-memory block of `count` pairs behind the 8-byte "VT" head.
struct VerticalPair {
  WORD substitute;
  WORD covered;
};
constexpr DWORD kVerticalTableHead = 8;

// Builds the vertical table of a '@' face from its "GSUB" (the first subtable of the first lookup,
// a single substitution of format 2 over a coverage of format 1, closed by {0xFFFF, 0xFFFF}) or,
// without one, its "mort" table. NULL when the font has neither in a form that can be read.
BYTE* BuildVerticalTable(const TrueTypeFontView& font);
// Pairs of a table made by BuildVerticalTable.
DWORD VerticalPairCount(const BYTE* table);
const VerticalPair* VerticalPairs(const BYTE* table);
// Sorts pairs ascending by their covered glyph, keeping the order of equal ones.
void SortVerticalPairs(VerticalPair* pairs, DWORD count);
// The substitute of `glyph` when the table holds it as a covered glyph, else `glyph`.
WORD VerticalSubstitute(const BYTE* table, WORD glyph);

// The format 4 lookup of a character map subtable of `length` bytes: the glyph of `code`, 0 when
// no segment holds it or the subtable is not of format 4. With `symbol`, codes of a map whose
// first segment starts at 0xF000 or above are looked up at 0xF000 + code.
WORD CmapFormat4Glyph(const BYTE* subtable, DWORD length, WORD code, BOOL symbol);
// The glyph index of a character: the first encoding of the font's "cmap" that applies decides
// (platform 1 encoding 0 for three Macintosh-only characters, platform 3 encoding 1 by the
// character, platform 3 encodings 2 and 0 by the code). 0 when none gives one.
WORD TrueTypeGlyphIndex(const TrueTypeFontView& font, WCHAR character, WORD code);

// Where the outline of glyph `index` lies in the "glyf" table ("head" and "loca" give it). FALSE
// when the tables are missing or do not hold the glyph; an empty glyph gives TRUE with length 0.
BOOL LocateTrueTypeGlyph(const TrueTypeFontView& font, DWORD index, const BYTE** glyph, DWORD* length);

// The glyph indexes of the components of a composite glyph (contour count below 0), read through
// the component flags; at most `capacity` of them. FALSE when the glyph is not a composite or its
// component records run past its data.
BOOL CompositeComponents(const BYTE* glyph, DWORD length, WORD* components, DWORD capacity, DWORD* count);
