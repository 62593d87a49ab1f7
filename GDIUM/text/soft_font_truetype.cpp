// Bounded reading of TrueType data for the scalable soft fonts (see soft_font_truetype.h).
#include "text/soft_font_truetype.h"

namespace {

// Also used in SelectTrueTypeFont as the length of a collection's header, which is 12 bytes too:
// tag, version and font count.
constexpr DWORD kOffsetTableSize = 12;
constexpr DWORD kDirectoryEntrySize = 16;

// The tables the printer needs to scale and hint the glyphs, sent as the global TrueType data.
constexpr DWORD kGlobalTables[] = {
    MakeTableTag('c', 'v', 't', ' '), MakeTableTag('h', 'h', 'e', 'a'), MakeTableTag('h', 'e', 'a', 'd'),
    MakeTableTag('f', 'p', 'g', 'm'), MakeTableTag('p', 'r', 'e', 'p'), MakeTableTag('m', 'a', 'x', 'p'),
    MakeTableTag('h', 'm', 't', 'x'),
};
constexpr DWORD kGlobalTableKinds = sizeof(kGlobalTables) / sizeof(kGlobalTables[0]);

// "name" table: the record of a family name in Windows encoding.
constexpr WORD kNamePlatformWindows = 3;
constexpr WORD kNameIdFamily = 1;
constexpr DWORD kNameHeaderSize = 6;
constexpr DWORD kNameRecordSize = 12;

// "cmap" encodings the glyph lookup reads.
constexpr WORD kCmapPlatformMac = 1;
constexpr WORD kCmapPlatformWindows = 3;
constexpr WORD kCmapEncodingSymbol = 0;
constexpr WORD kCmapEncodingUnicode = 1;
constexpr WORD kCmapEncodingShiftJis = 2;
// A 6-byte header followed by one glyph byte for each of the 256 codes.
constexpr DWORD kCmapFormat0Size = 6 + 256;

// The three characters that only the Macintosh map holds, and their codes in it.
struct MacOnlyCharacter {
  WCHAR character;
  BYTE macCode;
};
constexpr MacOnlyCharacter kMacOnlyCharacters[] = {
    {0x0131, 0xF5},  // dotless i
    {0x02C7, 0xFF},  // caron
    {0x02DA, 0xFB},  // ring above
};

// "head": indexToLocFormat at byte 50.
constexpr DWORD kHeadIndexToLocFormat = 50;

// Composite glyph component flags.
constexpr WORD kComponentArgsAreWords = 0x1;
constexpr WORD kComponentHaveScale = 0x8;
constexpr WORD kComponentMoreComponents = 0x20;
constexpr WORD kComponentHaveXYScale = 0x40;
constexpr WORD kComponentHaveTwoByTwo = 0x80;
constexpr DWORD kGlyphHeaderSize = 10;

// "mort" tables of vertical faces: the pair count and the pairs at fixed places.
constexpr DWORD kMortPairCount = 0x44;
constexpr DWORD kMortFirstPair = 0x4C;

// TRUE when `length` bytes from `offset` lie inside `size` bytes.
bool Inside(DWORD offset, DWORD length, DWORD size) { return offset <= size && length <= size - offset; }

}  // namespace

// Gives 0 when the directory does not fit whole in the data, so a count above 0 tells callers that
// the entries up to it can be read. Ten tables need 12 + 160 = 172 bytes.
DWORD TrueTypeTableCount(const TrueTypeFontView& font) {
  if (font.data == nullptr || font.size < kOffsetTableSize) return 0;
  const DWORD count = ReadBigEndian16(font.data + 4);
  if (!Inside(kOffsetTableSize, count * kDirectoryEntrySize, font.size)) return 0;
  return count;
}

// Directory offsets count from the start of the file, while font.data starts at the chosen font,
// so collectionOffset is taken off first: file offset 0x500 in a font at 0x100 lies at data +
// 0x400. On FALSE, *table is left as it was.
BOOL TrueTypeTableAt(const TrueTypeFontView& font, DWORD index, TrueTypeTable* table) {
  if (table == nullptr || index >= TrueTypeTableCount(font)) return FALSE;
  const BYTE* entry = font.data + kOffsetTableSize + index * kDirectoryEntrySize;
  const DWORD offset = ReadBigEndian32(entry + 8);
  const DWORD length = ReadBigEndian32(entry + 12);
  // A table stored ahead of the font's own header is outside the view; letting it through would
  // wrap the subtraction below.
  if (offset < font.collectionOffset) return FALSE;
  const DWORD at = offset - font.collectionOffset;
  if (!Inside(at, length, font.size)) return FALSE;
  table->tag = ReadBigEndian32(entry);
  table->checksum = ReadBigEndian32(entry + 4);
  table->data = font.data + at;
  table->length = length;
  return TRUE;
}

// Scans the whole directory without relying on its sort order. An entry with the right tag but bad
// bounds is passed over, so a later entry with the same tag can still be found.
BOOL FindTrueTypeTable(const TrueTypeFontView& font, DWORD tag, TrueTypeTable* table) {
  const DWORD count = TrueTypeTableCount(font);
  for (DWORD i = 0; i < count; ++i) {
    if (ReadBigEndian32(font.data + kOffsetTableSize + i * kDirectoryEntrySize) != tag) continue;
    if (TrueTypeTableAt(font, i, table)) return TRUE;
  }
  return FALSE;
}

// Answers TRUE when there is nothing to compare, that is, no usable "name" table or no Windows
// family record. FALSE needs at least one family record and no match among them.
BOOL CollectionFaceMatches(const TrueTypeFontView& font, LPCWSTR faceName) {
  TrueTypeTable name{};
  if (!FindTrueTypeTable(font, kTagName, &name) || name.length < kNameHeaderSize) return TRUE;
  const DWORD count = ReadBigEndian16(name.data + 2);
  const DWORD strings = ReadBigEndian16(name.data + 4);
  const WCHAR* face = faceName != nullptr ? faceName : TEXT("");
  // Windows puts '@' before the face name of a vertical font; the name stored in the font lacks
  // it.
  if (face[0] == '@') ++face;
  bool anyFamily = false;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD at = kNameHeaderSize + i * kNameRecordSize;
    if (!Inside(at, kNameRecordSize, name.length)) break;
    const BYTE* record = name.data + at;
    // Encoding and language are not looked at, so a family name in one of several languages can
    // match.
    if (ReadBigEndian16(record) != kNamePlatformWindows || ReadBigEndian16(record + 6) != kNameIdFamily) continue;
    anyFamily = true;
    const DWORD length = ReadBigEndian16(record + 8);
    const DWORD offset = strings + ReadBigEndian16(record + 10);
    if (!Inside(offset, length, name.length)) continue;
    const BYTE* text = name.data + offset;
    const DWORD chars = length / 2;
    if (chars == 0) return TRUE;  // an empty family name agrees with any face
    // The comparison is case-sensitive and ends in a match once the face name is used up, so the
    // face may be just the beginning of the stored name.
    DWORD k = 0;
    while (face[k] != 0 && k < chars && ReadBigEndian16(text + 2 * k) == face[k]) ++k;
    if (face[k] == 0) return TRUE;
  }
  return anyFamily ? FALSE : TRUE;
}

// A file that is no collection becomes one view with collectionOffset 0. In a collection the first
// font whose family name agrees wins; if none agrees, the result is still TRUE and *font holds the
// last font tried. FALSE means no font could be viewed.
BOOL SelectTrueTypeFont(const BYTE* file, DWORD fileSize, LPCWSTR faceName, TrueTypeFontView* font) {
  if (file == nullptr || font == nullptr || fileSize < kOffsetTableSize) return FALSE;
  if (ReadBigEndian32(file) != kTagCollection) {
    *font = TrueTypeFontView{file, fileSize, 0};
    return TRUE;
  }
  DWORD fonts = ReadBigEndian32(file + 8);
  // The count comes from the file, so it is cut to the offsets that fit: a 100-byte file has room
  // for (100 - 12) / 4 = 22. The reads in the loop rely on this.
  if (fonts > (fileSize - kOffsetTableSize) / 4) fonts = (fileSize - kOffsetTableSize) / 4;
  BOOL tried = FALSE;
  for (DWORD i = 0; i < fonts; ++i) {
    const DWORD offset = ReadBigEndian32(file + kOffsetTableSize + 4 * i);
    if (!Inside(offset, kOffsetTableSize, fileSize)) continue;  // a font that is not in the file
    *font = TrueTypeFontView{file + offset, fileSize - offset, offset};
    tried = TRUE;
    if (CollectionFaceMatches(*font, faceName)) return TRUE;
  }
  return tried;
}

// Builds a small TrueType file in memory: offset table, directory, then table data padded to 4
// bytes. Tables the font lacks are left out without failing. On TRUE the caller owns the
// GlobalAlloc block; on FALSE *data is null and *size is 0.
BOOL BuildGlobalTrueTypeData(const TrueTypeFontView& font, BYTE** data, DWORD* size) {
  if (data == nullptr || size == nullptr) return FALSE;
  *data = nullptr;
  *size = 0;
  const DWORD count = TrueTypeTableCount(font);
  if (count == 0) return FALSE;

  // The tables to send, each kind once, in the order of the font's directory.
  TrueTypeTable chosen[kGlobalTableKinds];
  DWORD chosenCount = 0;
  DWORD seen = 0;  // bit k: kGlobalTables[k] taken
  for (DWORD i = 0; i < count && chosenCount < kGlobalTableKinds; ++i) {
    TrueTypeTable table{};
    if (!TrueTypeTableAt(font, i, &table)) continue;
    for (DWORD k = 0; k < kGlobalTableKinds; ++k) {
      // A second directory entry with the same tag is ignored, which keeps chosenCount within the
      // array.
      if (table.tag != kGlobalTables[k] || (seen & (1u << k)) != 0) continue;
      seen |= 1u << k;
      chosen[chosenCount++] = table;
    }
  }

  const DWORD tables = chosenCount + 1;  // with the empty "gdir" entry
  // Summed in 64 bits because several 32-bit lengths from the font could wrap a DWORD. Each length
  // is rounded up to a multiple of 4, so 10 counts as 12.
  ULONGLONG total = kOffsetTableSize + static_cast<ULONGLONG>(tables) * kDirectoryEntrySize;
  for (DWORD i = 0; i < chosenCount; ++i) total += (static_cast<ULONGLONG>(chosen[i].length) + 3) & ~3ull;
  // Below this limit the 32-bit offsets written further down cannot wrap.
  if (total > 0x7FFFFFFF) return FALSE;
  // GPTR zeroes the block, which supplies the padding bytes and the empty fields of the "gdir"
  // entry.
  BYTE* out = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(total)));
  if (out == nullptr) return FALSE;

  // Offset table: the font's version and the binary-search values of the TrueType rule.
  DWORD power = 1, log2 = 0;
  while (power * 2 <= tables) power *= 2, ++log2;
  CopyMemory(out, font.data, 4);
  WriteBigEndian16(out + 4, tables);
  // With all seven tables and "gdir" there are 8 entries: power 8 and log2 3 give 128, 3 and 0.
  // With 6 entries, power 4 and log2 2 give 64, 2 and 32.
  WriteBigEndian16(out + 6, power * kDirectoryEntrySize);
  WriteBigEndian16(out + 8, log2);
  WriteBigEndian16(out + 10, tables * kDirectoryEntrySize - power * kDirectoryEntrySize);
  BYTE* entry = out + kOffsetTableSize;
  WriteBigEndian32(entry, kTagGlobalDirectory);  // checksum, offset and length stay 0
  entry += kDirectoryEntrySize;
  // Table data starts right behind the directory, at 12 + 8 * 16 = 140 for 8 entries. That is a
  // multiple of 4, and the rounding below keeps it so.
  DWORD at = kOffsetTableSize + tables * kDirectoryEntrySize;
  for (DWORD i = 0; i < chosenCount; ++i, entry += kDirectoryEntrySize) {
    WriteBigEndian32(entry, chosen[i].tag);
    // The font's checksum stays valid because the table is copied byte for byte.
    WriteBigEndian32(entry + 4, chosen[i].checksum);
    WriteBigEndian32(entry + 8, at);
    WriteBigEndian32(entry + 12, chosen[i].length);
    CopyMemory(out + at, chosen[i].data, chosen[i].length);
    at += (chosen[i].length + 3) & ~3u;
  }
  *data = out;
  *size = static_cast<DWORD>(total);
  return TRUE;
}

namespace {

// The pairs of the first lookup of a "GSUB" table: a single substitution of format 2 over a
// coverage of format 1. 0 pairs when the table is not of that form.
DWORD ReadGsubPairs(const TrueTypeTable& gsub, VerticalPair* pairs, DWORD capacity) {
  // Each offset in the table is relative to the structure holding it: lookup list from the table,
  // lookup from the list, subtable from the lookup, coverage from the subtable. Each place is
  // bounds-checked before it is read. With null `pairs` the function just counts, which
  // BuildVerticalTable uses to size its block.
  const BYTE* t = gsub.data;
  const DWORD n = gsub.length;
  if (n < 10) return 0;
  const DWORD lookupList = ReadBigEndian16(t + 8);
  if (!Inside(lookupList, 4, n) || ReadBigEndian16(t + lookupList) == 0) return 0;
  const DWORD lookup = lookupList + ReadBigEndian16(t + lookupList + 2);
  if (!Inside(lookup, 8, n)) return 0;
  constexpr WORD kLookupSingle = 1;
  if (ReadBigEndian16(t + lookup) != kLookupSingle || ReadBigEndian16(t + lookup + 4) == 0) return 0;
  const DWORD sub = lookup + ReadBigEndian16(t + lookup + 6);
  if (!Inside(sub, 6, n) || ReadBigEndian16(t + sub) != 2) return 0;
  const DWORD coverage = sub + ReadBigEndian16(t + sub + 2);
  DWORD substitutes = ReadBigEndian16(t + sub + 4);
  if (!Inside(sub + 6, substitutes * 2, n)) return 0;
  if (!Inside(coverage, 4, n) || ReadBigEndian16(t + coverage) != 1) return 0;
  DWORD covered = ReadBigEndian16(t + coverage + 2);
  if (!Inside(coverage + 4, covered * 2, n)) return 0;
  // Entry i of the coverage belongs to substitute i, so entries beyond the shorter list have no
  // partner and are dropped.
  DWORD count = covered < substitutes ? covered : substitutes;
  if (count > capacity) count = capacity;
  if (pairs != nullptr) {
    for (DWORD i = 0; i < count; ++i) {
      pairs[i].substitute = ReadBigEndian16(t + sub + 6 + 2 * i);
      pairs[i].covered = ReadBigEndian16(t + coverage + 4 + 2 * i);
    }
  }
  return count;
}

// Merges the sorted runs [a, a+m) and [a+m, a+m+k) of `pairs` through `work`.
void MergeRuns(VerticalPair* pairs, VerticalPair* work, DWORD from, DWORD middle, DWORD end) {
  // On equal `covered` values the left run goes first, which is what makes the sort stable.
  DWORD i = from, j = middle, o = from;
  while (i < middle && j < end) work[o++] = pairs[j].covered < pairs[i].covered ? pairs[j++] : pairs[i++];
  while (i < middle) work[o++] = pairs[i++];
  while (j < end) work[o++] = pairs[j++];
  CopyMemory(pairs + from, work + from, (end - from) * sizeof(VerticalPair));
}

}  // namespace

// Orders the pairs in place by ascending `covered`, the order VerticalSubstitute's binary search
// depends on.
void SortVerticalPairs(VerticalPair* pairs, DWORD count) {
  if (pairs == nullptr || count < 2) return;
  // A stable merge sort: the pair counts come from the document, so the time must not grow with
  // their square. Without work memory, a stable insertion sort does the same.
  VerticalPair* work = static_cast<VerticalPair*>(GlobalAlloc(GMEM_FIXED, count * sizeof(VerticalPair)));
  if (work == nullptr) {
    for (DWORD i = 1; i < count; ++i) {
      const VerticalPair p = pairs[i];
      DWORD j = i;
      while (j > 0 && pairs[j - 1].covered > p.covered) pairs[j] = pairs[j - 1], --j;
      pairs[j] = p;
    }
    return;
  }
  // Runs double in length on each pass. For 5 pairs, width 1 merges 0-1 and 2-3, width 2 merges
  // 0-3, and width 4 brings in pair 4. A last run without a partner stays where it is until a
  // wider pass reaches it.
  for (DWORD width = 1; width < count; width *= 2) {
    for (DWORD from = 0; from + width < count; from += 2 * width) {
      const DWORD end = from + 2 * width < count ? from + 2 * width : count;
      MergeRuns(pairs, work, from, from + width, end);
    }
  }
  GlobalFree(work);
}

// Lays out 'V', 'T', the byte length of the pairs, then the pairs sorted by covered glyph. "GSUB"
// takes precedence: if it exists but yields no pairs, "mort" is not tried. Null means there is no
// vertical table; otherwise the caller owns the block.
BYTE* BuildVerticalTable(const TrueTypeFontView& font) {
  TrueTypeTable gsub{}, mort{};
  const BOOL haveGsub = FindTrueTypeTable(font, kTagGsub, &gsub);
  DWORD pairs = 0;
  if (haveGsub) {
    // The counts in the table are 16-bit, so this capacity never cuts them.
    pairs = ReadGsubPairs(gsub, nullptr, 0xFFFF);
    if (pairs == 0) return nullptr;
    pairs += 1;  // the closing pair
  } else if (FindTrueTypeTable(font, kTagMort, &mort)) {
    if (mort.length < kMortPairCount + 2) return nullptr;
    // Pairs from "mort" are taken as they stand; no closing pair is added on this branch.
    pairs = ReadBigEndian16(mort.data + kMortPairCount);
    if (pairs == 0 || !Inside(kMortFirstPair, pairs * 4, mort.length)) return nullptr;
  } else {
    return nullptr;
  }
  BYTE* table = static_cast<BYTE*>(GlobalAlloc(GPTR, kVerticalTableHead + pairs * sizeof(VerticalPair)));
  if (table == nullptr) return nullptr;
  table[0] = 'V';
  table[1] = 'T';
  const DWORD bytes = pairs * 4;
  // Copied as bytes because offset 2 is not aligned for a DWORD. The value is in the machine's own
  // byte order, and VerticalPairCount reads it back the same way.
  CopyMemory(table + 2, &bytes, sizeof(bytes));
  VerticalPair* out = reinterpret_cast<VerticalPair*>(table + kVerticalTableHead);
  if (haveGsub) {
    ReadGsubPairs(gsub, out, pairs - 1);
    // 0xFFFF is the highest glyph value, so the stable sort leaves this pair last.
    out[pairs - 1] = VerticalPair{0xFFFF, 0xFFFF};
  } else {
    for (DWORD i = 0; i < pairs; ++i) {
      // In "mort" the covered glyph comes first and its substitute 2 bytes later: pair 2 has them
      // at 0x54 and 0x56.
      out[i].substitute = ReadBigEndian16(mort.data + kMortFirstPair + 2 + 4 * i);
      out[i].covered = ReadBigEndian16(mort.data + kMortFirstPair + 4 * i);
    }
  }
  SortVerticalPairs(out, pairs);
  return table;
}

// Gives 0 for a null table, so VerticalSubstitute then returns its glyph unchanged.
DWORD VerticalPairCount(const BYTE* table) {
  if (table == nullptr) return 0;
  DWORD bytes = 0;
  CopyMemory(&bytes, table + 2, sizeof(bytes));
  return bytes / 4;
}

// The result points into the table's own block and is valid as long as that block is.
const VerticalPair* VerticalPairs(const BYTE* table) {
  return table != nullptr ? reinterpret_cast<const VerticalPair*>(table + kVerticalTableHead) : nullptr;
}

// Binary search over the half-open range [low, high). A glyph without a vertical form comes back
// as itself, so the result can be used without a further test.
WORD VerticalSubstitute(const BYTE* table, WORD glyph) {
  const VerticalPair* pairs = VerticalPairs(table);
  DWORD low = 0, high = VerticalPairCount(table);
  while (low < high) {
    const DWORD mid = low + (high - low) / 2;
    if (pairs[mid].covered < glyph) {
      low = mid + 1;
    } else if (pairs[mid].covered > glyph) {
      high = mid;
    } else {
      return pairs[mid].substitute;
    }
  }
  return glyph;
}

// Returns 0, the missing glyph, for a malformed subtable or an unmapped code. `length` is what
// remains of the "cmap" table from the subtable on, not the subtable's own length field.
WORD CmapFormat4Glyph(const BYTE* subtable, DWORD length, WORD code, BOOL symbol) {
  if (subtable == nullptr || length < 16 || ReadBigEndian16(subtable) != 4) return 0;
  const DWORD segments = ReadBigEndian16(subtable + 6) / 2;
  if (segments == 0 || !Inside(16, segments * 8, length)) return 0;
  // Two padding bytes follow the end codes, hence 16 and not 14 in the later offsets. Three
  // segments put the arrays at 14, 22, 28 and 34.
  const DWORD ends = 14, starts = 16 + 2 * segments, deltas = 16 + 4 * segments, ranges = 16 + 6 * segments;
  // Symbol fonts often map their characters at 0xF000 and up, so code 0x41 is looked up as 0xF041.
  // A font whose first segment starts lower gets the code unchanged.
  if (symbol && ReadBigEndian16(subtable + starts) >= 0xF000) code = static_cast<WORD>(code + 0xF000);
  for (DWORD i = 0; i < segments; ++i) {
    const WORD start = ReadBigEndian16(subtable + starts + 2 * i);
    const WORD end = ReadBigEndian16(subtable + ends + 2 * i);
    if (code < start || code > end) continue;
    const WORD delta = ReadBigEndian16(subtable + deltas + 2 * i);
    const WORD range = ReadBigEndian16(subtable + ranges + 2 * i);
    // The addition is modulo 65536, which lets delta act as a negative number: code 0x41 with
    // delta 0xFFE3 gives glyph 0x24.
    if (range == 0) return static_cast<WORD>(delta + code);
    // The range value counts from its own place in the array. With 3 segments, segment 1, range 4
    // and a code 2 past the start: 34 + 2 + 4 + 4 = 44.
    const DWORD at = ranges + 2 * i + range + 2 * static_cast<DWORD>(code - start);
    if (!Inside(at, 2, length)) return 0;
    const WORD glyph = ReadBigEndian16(subtable + at);
    // Glyph 0 must stay 0; adding delta would turn a missing character into some other glyph.
    return glyph == 0 ? 0 : static_cast<WORD>(glyph + delta);
  }
  return 0;
}

// Takes the encoding records in file order, and the first Windows record of a handled encoding
// settles the answer, even if that is 0. The Unicode map is searched with `character`, the symbol
// and Shift-JIS maps with `code`.
WORD TrueTypeGlyphIndex(const TrueTypeFontView& font, WCHAR character, WORD code) {
  TrueTypeTable cmap{};
  if (!FindTrueTypeTable(font, kTagCmap, &cmap) || cmap.length < 4) return 0;
  const DWORD encodings = ReadBigEndian16(cmap.data + 2);
  for (DWORD i = 0; i < encodings; ++i) {
    const DWORD at = 4 + 8 * i;
    if (!Inside(at, 8, cmap.length)) break;
    const WORD platform = ReadBigEndian16(cmap.data + at);
    const WORD encoding = ReadBigEndian16(cmap.data + at + 2);
    const DWORD offset = ReadBigEndian32(cmap.data + at + 4);
    // An offset outside the table leaves a null pointer and length 0, which the lookups below
    // answer with glyph 0.
    const BYTE* sub = offset < cmap.length ? cmap.data + offset : nullptr;
    const DWORD subLength = offset < cmap.length ? cmap.length - offset : 0;
    // Characters not in the short list fall through to the next record. A listed one is settled
    // here: dotless i reads byte 6 + 0xF5 = 251 of the map.
    if (platform == kCmapPlatformMac && encoding == 0) {
      for (const MacOnlyCharacter& mac : kMacOnlyCharacters) {
        if (mac.character != character) continue;
        if (sub == nullptr || subLength < kCmapFormat0Size || ReadBigEndian16(sub) != 0) return 0;
        return sub[6 + mac.macCode];
      }
    } else if (platform == kCmapPlatformWindows && encoding == kCmapEncodingUnicode) {
      return CmapFormat4Glyph(sub, subLength, character, FALSE);
    } else if (platform == kCmapPlatformWindows &&
               (encoding == kCmapEncodingShiftJis || encoding == kCmapEncodingSymbol)) {
      return CmapFormat4Glyph(sub, subLength, code, encoding == kCmapEncodingSymbol);
    }
  }
  return 0;
}

// On TRUE, *glyph points into the font data, with nothing copied. A length of 0 is a valid result
// and means the glyph has no outline, as for a space.
BOOL LocateTrueTypeGlyph(const TrueTypeFontView& font, DWORD index, const BYTE** glyph, DWORD* length) {
  if (glyph == nullptr || length == nullptr) return FALSE;
  TrueTypeTable head{}, loca{}, glyf{};
  if (!FindTrueTypeTable(font, kTagHead, &head) || head.length < kHeadIndexToLocFormat + 2) return FALSE;
  if (!FindTrueTypeTable(font, kTagLoca, &loca) || !FindTrueTypeTable(font, kTagGlyf, &glyf)) return FALSE;
  const bool longOffsets = ReadBigEndian16(head.data + kHeadIndexToLocFormat) != 0;
  const DWORD entries = loca.length / (longOffsets ? 4 : 2);
  // "loca" holds one entry more than there are glyphs, since a glyph ends where the next begins: 5
  // entries serve indexes 0 to 3. Testing for fewer than 2 first keeps entries - 1 from wrapping.
  if (entries < 2 || index >= entries - 1) return FALSE;  // a short "loca" does not hold the glyph
  DWORD start = 0, end = 0;
  if (longOffsets) {
    start = ReadBigEndian32(loca.data + 4 * index);
    end = ReadBigEndian32(loca.data + 4 * index + 4);
  } else {
    // Short entries store half the offset, so 0x0120 means byte 0x0240.
    start = 2u * ReadBigEndian16(loca.data + 2 * index);
    end = 2u * ReadBigEndian16(loca.data + 2 * index + 2);
  }
  if (end < start || !Inside(start, end - start, glyf.length)) return FALSE;
  *glyph = glyf.data + start;
  *length = end - start;
  return TRUE;
}

// Lists the glyph indexes a composite is directly built from; components that are composites
// themselves are not followed. FALSE covers simple glyphs, truncated data and more components than
// `capacity`, and *count may then hold a partial number.
BOOL CompositeComponents(const BYTE* glyph, DWORD length, WORD* components, DWORD capacity, DWORD* count) {
  if (glyph == nullptr || count == nullptr || length < kGlyphHeaderSize) return FALSE;
  *count = 0;
  // A negative contour count is the TrueType mark of a composite glyph.
  if (static_cast<SHORT>(ReadBigEndian16(glyph)) >= 0) return FALSE;
  DWORD at = kGlyphHeaderSize;
  WORD flags = 0;
  do {
    if (!Inside(at, 4, length) || *count >= capacity) return FALSE;
    flags = ReadBigEndian16(glyph + at);
    components[(*count)++] = ReadBigEndian16(glyph + at + 2);
    at += 4;
    // The record's length depends on its flags. With 0x29 (word arguments, one scale, more to
    // come) it takes 4 + 4 + 2 = 10 bytes, so a first record at 10 puts the next at 20.
    at += (flags & kComponentArgsAreWords) ? 4 : 2;
    if (flags & kComponentHaveScale) {
      at += 2;
    } else if (flags & kComponentHaveXYScale) {
      at += 4;
    } else if (flags & kComponentHaveTwoByTwo) {
      at += 8;
    }
    // Checks the last record too, whose arguments and scales are skipped without being read.
    if (at > length) return FALSE;
  } while (flags & kComponentMoreComponents);
  return TRUE;
}
