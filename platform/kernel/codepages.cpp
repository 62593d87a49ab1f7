// Code pages: UTF-16 to and from the ANSI, OEM, double-byte, symbol and UTF-8 code pages.
//
// Every byte code page is held as tables built on first use from glibc's iconv converters: the
// character of each single byte and of each lead/trail pair, and the reverse map. The tables follow
// what Windows does where glibc's converters differ:
//  - a single byte that glibc leaves undefined becomes the control character of the same value
//    (0x81, 0x8D, 0x8F, 0x90 and 0x9D in 1252; 0x80 in 932 and 949), as in Windows' tables;
//  - bytes that Windows gives a private-use character (0xA0 and 0xFD..0xFF in 932, 0xFF in 936,
//    949 and 950, a few in 1253, 1255, 1257 and 874) get that character, and MB_ERR_INVALID_CHARS
//    refuses them as Windows does; 0xCA of 1255 is U+05BA;
//  - 20127 (US-ASCII) reads a byte above 0x7F with its top bit cleared;
//  - the user-defined areas of the double-byte code pages map to the private-use characters
//    from U+E000 in Windows' order (glibc maps them for 932 only);
//  - a character that several codes decode to converts back to the code Windows chooses.
// A lead byte followed by a byte that does not complete a character consumes both and yields the
// code page's default Unicode character (U+30FB in 932, '?' in 936, 949 and 950); a lead byte at the
// end of the input yields it alone. Windows does the same.
//
// Best fit (WideCharToMultiByte without WC_NO_BEST_FIT_CHARS) is a smaller, uniform subset of
// Windows' per-code-page best-fit tables: a letter with diacritics becomes its base letter, a
// combining mark its spacing accent, fullwidth ASCII plain ASCII, typographic spaces and hyphens the
// ASCII ones, and in the double-byte code pages glibc's one-way mappings (U+00A5 -> 0x5C in 932)
// apply. A best-fit character does not count as a default character.
//
// WC_COMPOSITECHECK joins a base character and the combining marks that follow it when the code
// page holds the joined character; a mark that cannot be joined is converted on its own
// (WC_SEPCHARS, the default), dropped (WC_DISCARDNS) or turns the pair into the default character
// (WC_DEFAULTCHAR).
//
// Not available: UTF-7, the Macintosh code page, Johab (1361) and the EBCDIC and ISO-2022 pages.
// CP_SYMBOL (42) converts but is not a valid code page for GetCPInfo and IsValidCodePage, as on
// Windows.
#include <errno.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Code page descriptions
// ---------------------------------------------------------------------------------------------

enum class Kind { Single, Double, Utf8, Symbol };

struct ByteRange { BYTE first; BYTE last; };

// Single bytes whose character Windows sets apart from glibc's converter: the bytes from first to
// last map to consecutive characters from firstChar. Windows gives most bytes that its code page
// leaves open a private-use character; MB_ERR_INVALID_CHARS refuses those (`undefined`).
struct ByteOverride { BYTE first; BYTE last; WCHAR firstChar; bool undefined; };

// A private-use area of a double-byte code page: for each lead byte from leadFirst to leadLast, the
// trail bytes in `trails` map in code order to consecutive characters from firstChar (0: going on
// from where the previous area stopped). An onlyUndefined area numbers only the codes that nothing
// else defines.
struct PrivateArea {
  BYTE leadFirst;
  BYTE leadLast;
  ByteRange trails[2];
  WCHAR firstChar;
  bool onlyUndefined;
};

// A character that decodes from more than one code, with the code that Windows converts it to.
struct Preferred { WCHAR ch; WORD code; };

template <typename T>
struct List {
  const T* items;
  size_t count;
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};
template <typename T, size_t N>
constexpr List<T> ListOf(const T (&a)[N]) { return {a, N}; }

struct PageDef {
  UINT codePage;
  Kind kind;
  const char* iconvName;
  const char16_t* name;          // GetCPInfoExW's CodePageName
  WCHAR unicodeDefault;          // what an undefined byte sequence becomes
  bool clearTopBit;              // 20127: bytes above 0x7F lose their top bit
  ByteRange leads[3];            // lead-byte ranges, ended by {0, 0}
  List<ByteOverride> overrides;
  List<PrivateArea> areas;
  List<Preferred> preferred;
};

constexpr ByteOverride kOverrides932[] = {{0xA0, 0xA0, 0xF8F0, true}, {0xFD, 0xFF, 0xF8F1, true}};
constexpr ByteOverride kOverrides936[] = {{0xFF, 0xFF, 0xF8F5, true}};
constexpr ByteOverride kOverrides949[] = {{0xFF, 0xFF, 0xF8F7, true}};
constexpr ByteOverride kOverrides950[] = {{0xFF, 0xFF, 0xF8F8, true}};
constexpr ByteOverride kOverrides1253[] = {{0xAA, 0xAA, 0xF8F9, true}, {0xD2, 0xD2, 0xF8FA, true},
                                           {0xFF, 0xFF, 0xF8FB, true}};
constexpr ByteOverride kOverrides1255[] = {{0xCA, 0xCA, 0x05BA, false}, {0xD9, 0xDF, 0xF88D, true},
                                           {0xFB, 0xFC, 0xF894, true}, {0xFF, 0xFF, 0xF896, true}};
constexpr ByteOverride kOverrides1257[] = {{0xA1, 0xA1, 0xF8FC, true}, {0xA5, 0xA5, 0xF8FD, true}};
constexpr ByteOverride kOverrides874[] = {{0xDB, 0xDE, 0xF8C1, true}, {0xFC, 0xFF, 0xF8C5, true}};

constexpr PrivateArea kAreas932[] = {{0xF0, 0xF9, {{0x40, 0x7E}, {0x80, 0xFC}}, 0xE000, false}};
constexpr PrivateArea kAreas936[] = {
  {0xAA, 0xAF, {{0xA1, 0xFE}}, 0xE000, false},
  {0xF8, 0xFE, {{0xA1, 0xFE}}, 0xE234, false},
  {0xA1, 0xA7, {{0x40, 0x7E}, {0x80, 0xA0}}, 0xE4C6, false},
  // The codes GBK leaves open among the symbols and at the end of the hanzi.
  {0xA2, 0xA2, {{0xAB, 0xFE}}, 0xE766, true},
  {0xA4, 0xA4, {{0xF4, 0xFE}}, 0, true},
  {0xA5, 0xA5, {{0xF7, 0xFE}}, 0, true},
  {0xA6, 0xA6, {{0xB9, 0xFE}}, 0, true},
  {0xA7, 0xA7, {{0xC2, 0xFE}}, 0, true},
  {0xA8, 0xA8, {{0x96, 0xFE}}, 0, true},
  {0xA9, 0xA9, {{0x58, 0x7E}, {0x80, 0xFE}}, 0, true},
  {0xD7, 0xD7, {{0xFA, 0xFE}}, 0, true},
  {0xFE, 0xFE, {{0x50, 0x7E}, {0x80, 0xA0}}, 0, true},
};
constexpr PrivateArea kAreas949[] = {{0xC9, 0xC9, {{0xA1, 0xFE}}, 0xE000, false},
                                     {0xFE, 0xFE, {{0xA1, 0xFE}}, 0xE05E, false}};
constexpr PrivateArea kAreas950[] = {
  {0xFA, 0xFE, {{0x40, 0x7E}, {0xA1, 0xFE}}, 0xE000, false},
  {0x8E, 0xA0, {{0x40, 0x7E}, {0xA1, 0xFE}}, 0xE311, false},
  {0x81, 0x8D, {{0x40, 0x7E}, {0xA1, 0xFE}}, 0xEEB8, false},
  {0xC6, 0xC6, {{0xA1, 0xFE}}, 0xF6B1, false},
  {0xC7, 0xC8, {{0x40, 0x7E}, {0xA1, 0xFE}}, 0xF70F, false},
};
// Box-drawing characters that Big5 holds twice.
constexpr Preferred kPreferred950[] = {{0x2550, 0xF9F9}, {0x255E, 0xF9E9}, {0x2561, 0xF9EB}, {0x256A, 0xF9EA}};

constexpr List<ByteOverride> kNoOverrides = {nullptr, 0};
constexpr List<PrivateArea> kNoAreas = {nullptr, 0};
constexpr List<Preferred> kNoPreferred = {nullptr, 0};

#define SINGLE_BYTE(cp, iconvName, name, overrides) \
  {cp, Kind::Single, iconvName, name, u'?', false, {}, overrides, kNoAreas, kNoPreferred}

constexpr PageDef kPages[] = {
  SINGLE_BYTE(1252, "CP1252", u"1252  (ANSI - Latin I)", kNoOverrides),
  SINGLE_BYTE(1250, "CP1250", u"1250  (ANSI - Central Europe)", kNoOverrides),
  SINGLE_BYTE(1251, "CP1251", u"1251  (ANSI - Cyrillic)", kNoOverrides),
  SINGLE_BYTE(1253, "CP1253", u"1253  (ANSI - Greek)", ListOf(kOverrides1253)),
  SINGLE_BYTE(1254, "CP1254", u"1254  (ANSI - Turkish)", kNoOverrides),
  SINGLE_BYTE(1255, "CP1255", u"1255  (ANSI - Hebrew)", ListOf(kOverrides1255)),
  SINGLE_BYTE(1256, "CP1256", u"1256  (ANSI - Arabic)", kNoOverrides),
  SINGLE_BYTE(1257, "CP1257", u"1257  (ANSI - Baltic)", ListOf(kOverrides1257)),
  SINGLE_BYTE(1258, "CP1258", u"1258  (ANSI/OEM - Viet Nam)", kNoOverrides),
  SINGLE_BYTE(874, "CP874", u"874   (ANSI/OEM - Thai)", ListOf(kOverrides874)),
  SINGLE_BYTE(437, "CP437", u"437   (OEM - United States)", kNoOverrides),
  SINGLE_BYTE(850, "CP850", u"850   (OEM - Multilingual Latin I)", kNoOverrides),
  {20127, Kind::Single, "ASCII", u"20127 (US-ASCII)", u'?', true, {}, kNoOverrides, kNoAreas, kNoPreferred},
  {932, Kind::Double, "CP932", u"932   (ANSI/OEM - Japanese Shift-JIS)", 0x30FB, false,
   {{0x81, 0x9F}, {0xE0, 0xFC}}, ListOf(kOverrides932), ListOf(kAreas932), kNoPreferred},
  {936, Kind::Double, "CP936", u"936   (ANSI/OEM - Simplified Chinese GBK)", u'?', false,
   {{0x81, 0xFE}}, ListOf(kOverrides936), ListOf(kAreas936), kNoPreferred},
  {949, Kind::Double, "CP949", u"949   (ANSI/OEM - Korean)", u'?', false,
   {{0x81, 0xFE}}, ListOf(kOverrides949), ListOf(kAreas949), kNoPreferred},
  {950, Kind::Double, "CP950", u"950   (ANSI/OEM - Traditional Chinese Big5)", u'?', false,
   {{0x81, 0xFE}}, ListOf(kOverrides950), ListOf(kAreas950), ListOf(kPreferred950)},
  {CP_UTF8, Kind::Utf8, nullptr, u"65001 (UTF-8)", 0xFFFD, false, {}, kNoOverrides, kNoAreas, kNoPreferred},
  {CP_SYMBOL, Kind::Symbol, nullptr, u"42    (Symbol)", u'?', false, {}, kNoOverrides, kNoAreas, kNoPreferred},
};
#undef SINGLE_BYTE
constexpr size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

constexpr uint16_t kNoCode = 0xFFFF;  // no byte code has this value: lead bytes end at 0xFE

const PageDef* FindPage(UINT codePage) {
  for (const PageDef& p : kPages)
    if (p.codePage == codePage) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Composition: canonical decompositions of Unicode into a base character and one combining mark,
// for Latin, Greek, Cyrillic and kana. Used by WC_COMPOSITECHECK, MB_COMPOSITE and best fit.
// ---------------------------------------------------------------------------------------------

struct Decomposition { char16_t composed; char16_t base; char16_t mark; };

constexpr Decomposition kDecompositions[] = {
    {0x00C0, 0x0041, 0x0300}, {0x00C1, 0x0041, 0x0301}, {0x00C2, 0x0041, 0x0302}, {0x00C3, 0x0041, 0x0303},
    {0x00C4, 0x0041, 0x0308}, {0x00C5, 0x0041, 0x030A}, {0x00C7, 0x0043, 0x0327}, {0x00C8, 0x0045, 0x0300},
    {0x00C9, 0x0045, 0x0301}, {0x00CA, 0x0045, 0x0302}, {0x00CB, 0x0045, 0x0308}, {0x00CC, 0x0049, 0x0300},
    {0x00CD, 0x0049, 0x0301}, {0x00CE, 0x0049, 0x0302}, {0x00CF, 0x0049, 0x0308}, {0x00D1, 0x004E, 0x0303},
    {0x00D2, 0x004F, 0x0300}, {0x00D3, 0x004F, 0x0301}, {0x00D4, 0x004F, 0x0302}, {0x00D5, 0x004F, 0x0303},
    {0x00D6, 0x004F, 0x0308}, {0x00D9, 0x0055, 0x0300}, {0x00DA, 0x0055, 0x0301}, {0x00DB, 0x0055, 0x0302},
    {0x00DC, 0x0055, 0x0308}, {0x00DD, 0x0059, 0x0301}, {0x00E0, 0x0061, 0x0300}, {0x00E1, 0x0061, 0x0301},
    {0x00E2, 0x0061, 0x0302}, {0x00E3, 0x0061, 0x0303}, {0x00E4, 0x0061, 0x0308}, {0x00E5, 0x0061, 0x030A},
    {0x00E7, 0x0063, 0x0327}, {0x00E8, 0x0065, 0x0300}, {0x00E9, 0x0065, 0x0301}, {0x00EA, 0x0065, 0x0302},
    {0x00EB, 0x0065, 0x0308}, {0x00EC, 0x0069, 0x0300}, {0x00ED, 0x0069, 0x0301}, {0x00EE, 0x0069, 0x0302},
    {0x00EF, 0x0069, 0x0308}, {0x00F1, 0x006E, 0x0303}, {0x00F2, 0x006F, 0x0300}, {0x00F3, 0x006F, 0x0301},
    {0x00F4, 0x006F, 0x0302}, {0x00F5, 0x006F, 0x0303}, {0x00F6, 0x006F, 0x0308}, {0x00F9, 0x0075, 0x0300},
    {0x00FA, 0x0075, 0x0301}, {0x00FB, 0x0075, 0x0302}, {0x00FC, 0x0075, 0x0308}, {0x00FD, 0x0079, 0x0301},
    {0x00FF, 0x0079, 0x0308}, {0x0100, 0x0041, 0x0304}, {0x0101, 0x0061, 0x0304}, {0x0102, 0x0041, 0x0306},
    {0x0103, 0x0061, 0x0306}, {0x0104, 0x0041, 0x0328}, {0x0105, 0x0061, 0x0328}, {0x0106, 0x0043, 0x0301},
    {0x0107, 0x0063, 0x0301}, {0x0108, 0x0043, 0x0302}, {0x0109, 0x0063, 0x0302}, {0x010A, 0x0043, 0x0307},
    {0x010B, 0x0063, 0x0307}, {0x010C, 0x0043, 0x030C}, {0x010D, 0x0063, 0x030C}, {0x010E, 0x0044, 0x030C},
    {0x010F, 0x0064, 0x030C}, {0x0112, 0x0045, 0x0304}, {0x0113, 0x0065, 0x0304}, {0x0114, 0x0045, 0x0306},
    {0x0115, 0x0065, 0x0306}, {0x0116, 0x0045, 0x0307}, {0x0117, 0x0065, 0x0307}, {0x0118, 0x0045, 0x0328},
    {0x0119, 0x0065, 0x0328}, {0x011A, 0x0045, 0x030C}, {0x011B, 0x0065, 0x030C}, {0x011C, 0x0047, 0x0302},
    {0x011D, 0x0067, 0x0302}, {0x011E, 0x0047, 0x0306}, {0x011F, 0x0067, 0x0306}, {0x0120, 0x0047, 0x0307},
    {0x0121, 0x0067, 0x0307}, {0x0122, 0x0047, 0x0327}, {0x0123, 0x0067, 0x0327}, {0x0124, 0x0048, 0x0302},
    {0x0125, 0x0068, 0x0302}, {0x0128, 0x0049, 0x0303}, {0x0129, 0x0069, 0x0303}, {0x012A, 0x0049, 0x0304},
    {0x012B, 0x0069, 0x0304}, {0x012C, 0x0049, 0x0306}, {0x012D, 0x0069, 0x0306}, {0x012E, 0x0049, 0x0328},
    {0x012F, 0x0069, 0x0328}, {0x0130, 0x0049, 0x0307}, {0x0134, 0x004A, 0x0302}, {0x0135, 0x006A, 0x0302},
    {0x0136, 0x004B, 0x0327}, {0x0137, 0x006B, 0x0327}, {0x0139, 0x004C, 0x0301}, {0x013A, 0x006C, 0x0301},
    {0x013B, 0x004C, 0x0327}, {0x013C, 0x006C, 0x0327}, {0x013D, 0x004C, 0x030C}, {0x013E, 0x006C, 0x030C},
    {0x0143, 0x004E, 0x0301}, {0x0144, 0x006E, 0x0301}, {0x0145, 0x004E, 0x0327}, {0x0146, 0x006E, 0x0327},
    {0x0147, 0x004E, 0x030C}, {0x0148, 0x006E, 0x030C}, {0x014C, 0x004F, 0x0304}, {0x014D, 0x006F, 0x0304},
    {0x014E, 0x004F, 0x0306}, {0x014F, 0x006F, 0x0306}, {0x0150, 0x004F, 0x030B}, {0x0151, 0x006F, 0x030B},
    {0x0154, 0x0052, 0x0301}, {0x0155, 0x0072, 0x0301}, {0x0156, 0x0052, 0x0327}, {0x0157, 0x0072, 0x0327},
    {0x0158, 0x0052, 0x030C}, {0x0159, 0x0072, 0x030C}, {0x015A, 0x0053, 0x0301}, {0x015B, 0x0073, 0x0301},
    {0x015C, 0x0053, 0x0302}, {0x015D, 0x0073, 0x0302}, {0x015E, 0x0053, 0x0327}, {0x015F, 0x0073, 0x0327},
    {0x0160, 0x0053, 0x030C}, {0x0161, 0x0073, 0x030C}, {0x0162, 0x0054, 0x0327}, {0x0163, 0x0074, 0x0327},
    {0x0164, 0x0054, 0x030C}, {0x0165, 0x0074, 0x030C}, {0x0168, 0x0055, 0x0303}, {0x0169, 0x0075, 0x0303},
    {0x016A, 0x0055, 0x0304}, {0x016B, 0x0075, 0x0304}, {0x016C, 0x0055, 0x0306}, {0x016D, 0x0075, 0x0306},
    {0x016E, 0x0055, 0x030A}, {0x016F, 0x0075, 0x030A}, {0x0170, 0x0055, 0x030B}, {0x0171, 0x0075, 0x030B},
    {0x0172, 0x0055, 0x0328}, {0x0173, 0x0075, 0x0328}, {0x0174, 0x0057, 0x0302}, {0x0175, 0x0077, 0x0302},
    {0x0176, 0x0059, 0x0302}, {0x0177, 0x0079, 0x0302}, {0x0178, 0x0059, 0x0308}, {0x0179, 0x005A, 0x0301},
    {0x017A, 0x007A, 0x0301}, {0x017B, 0x005A, 0x0307}, {0x017C, 0x007A, 0x0307}, {0x017D, 0x005A, 0x030C},
    {0x017E, 0x007A, 0x030C}, {0x01A0, 0x004F, 0x031B}, {0x01A1, 0x006F, 0x031B}, {0x01AF, 0x0055, 0x031B},
    {0x01B0, 0x0075, 0x031B}, {0x01CD, 0x0041, 0x030C}, {0x01CE, 0x0061, 0x030C}, {0x01CF, 0x0049, 0x030C},
    {0x01D0, 0x0069, 0x030C}, {0x01D1, 0x004F, 0x030C}, {0x01D2, 0x006F, 0x030C}, {0x01D3, 0x0055, 0x030C},
    {0x01D4, 0x0075, 0x030C}, {0x01D5, 0x00DC, 0x0304}, {0x01D6, 0x00FC, 0x0304}, {0x01D7, 0x00DC, 0x0301},
    {0x01D8, 0x00FC, 0x0301}, {0x01D9, 0x00DC, 0x030C}, {0x01DA, 0x00FC, 0x030C}, {0x01DB, 0x00DC, 0x0300},
    {0x01DC, 0x00FC, 0x0300}, {0x01DE, 0x00C4, 0x0304}, {0x01DF, 0x00E4, 0x0304}, {0x01E0, 0x0226, 0x0304},
    {0x01E1, 0x0227, 0x0304}, {0x01E2, 0x00C6, 0x0304}, {0x01E3, 0x00E6, 0x0304}, {0x01E6, 0x0047, 0x030C},
    {0x01E7, 0x0067, 0x030C}, {0x01E8, 0x004B, 0x030C}, {0x01E9, 0x006B, 0x030C}, {0x01EA, 0x004F, 0x0328},
    {0x01EB, 0x006F, 0x0328}, {0x01EC, 0x01EA, 0x0304}, {0x01ED, 0x01EB, 0x0304}, {0x01EE, 0x01B7, 0x030C},
    {0x01EF, 0x0292, 0x030C}, {0x01F0, 0x006A, 0x030C}, {0x01F4, 0x0047, 0x0301}, {0x01F5, 0x0067, 0x0301},
    {0x01F8, 0x004E, 0x0300}, {0x01F9, 0x006E, 0x0300}, {0x01FA, 0x00C5, 0x0301}, {0x01FB, 0x00E5, 0x0301},
    {0x01FC, 0x00C6, 0x0301}, {0x01FD, 0x00E6, 0x0301}, {0x01FE, 0x00D8, 0x0301}, {0x01FF, 0x00F8, 0x0301},
    {0x0200, 0x0041, 0x030F}, {0x0201, 0x0061, 0x030F}, {0x0202, 0x0041, 0x0311}, {0x0203, 0x0061, 0x0311},
    {0x0204, 0x0045, 0x030F}, {0x0205, 0x0065, 0x030F}, {0x0206, 0x0045, 0x0311}, {0x0207, 0x0065, 0x0311},
    {0x0208, 0x0049, 0x030F}, {0x0209, 0x0069, 0x030F}, {0x020A, 0x0049, 0x0311}, {0x020B, 0x0069, 0x0311},
    {0x020C, 0x004F, 0x030F}, {0x020D, 0x006F, 0x030F}, {0x020E, 0x004F, 0x0311}, {0x020F, 0x006F, 0x0311},
    {0x0210, 0x0052, 0x030F}, {0x0211, 0x0072, 0x030F}, {0x0212, 0x0052, 0x0311}, {0x0213, 0x0072, 0x0311},
    {0x0214, 0x0055, 0x030F}, {0x0215, 0x0075, 0x030F}, {0x0216, 0x0055, 0x0311}, {0x0217, 0x0075, 0x0311},
    {0x0218, 0x0053, 0x0326}, {0x0219, 0x0073, 0x0326}, {0x021A, 0x0054, 0x0326}, {0x021B, 0x0074, 0x0326},
    {0x021E, 0x0048, 0x030C}, {0x021F, 0x0068, 0x030C}, {0x0226, 0x0041, 0x0307}, {0x0227, 0x0061, 0x0307},
    {0x0228, 0x0045, 0x0327}, {0x0229, 0x0065, 0x0327}, {0x022A, 0x00D6, 0x0304}, {0x022B, 0x00F6, 0x0304},
    {0x022C, 0x00D5, 0x0304}, {0x022D, 0x00F5, 0x0304}, {0x022E, 0x004F, 0x0307}, {0x022F, 0x006F, 0x0307},
    {0x0230, 0x022E, 0x0304}, {0x0231, 0x022F, 0x0304}, {0x0232, 0x0059, 0x0304}, {0x0233, 0x0079, 0x0304},
    {0x0385, 0x00A8, 0x0301}, {0x0386, 0x0391, 0x0301}, {0x0388, 0x0395, 0x0301}, {0x0389, 0x0397, 0x0301},
    {0x038A, 0x0399, 0x0301}, {0x038C, 0x039F, 0x0301}, {0x038E, 0x03A5, 0x0301}, {0x038F, 0x03A9, 0x0301},
    {0x0390, 0x03CA, 0x0301}, {0x03AA, 0x0399, 0x0308}, {0x03AB, 0x03A5, 0x0308}, {0x03AC, 0x03B1, 0x0301},
    {0x03AD, 0x03B5, 0x0301}, {0x03AE, 0x03B7, 0x0301}, {0x03AF, 0x03B9, 0x0301}, {0x03B0, 0x03CB, 0x0301},
    {0x03CA, 0x03B9, 0x0308}, {0x03CB, 0x03C5, 0x0308}, {0x03CC, 0x03BF, 0x0301}, {0x03CD, 0x03C5, 0x0301},
    {0x03CE, 0x03C9, 0x0301}, {0x03D3, 0x03D2, 0x0301}, {0x03D4, 0x03D2, 0x0308}, {0x0400, 0x0415, 0x0300},
    {0x0401, 0x0415, 0x0308}, {0x0403, 0x0413, 0x0301}, {0x0407, 0x0406, 0x0308}, {0x040C, 0x041A, 0x0301},
    {0x040D, 0x0418, 0x0300}, {0x040E, 0x0423, 0x0306}, {0x0419, 0x0418, 0x0306}, {0x0439, 0x0438, 0x0306},
    {0x0450, 0x0435, 0x0300}, {0x0451, 0x0435, 0x0308}, {0x0453, 0x0433, 0x0301}, {0x0457, 0x0456, 0x0308},
    {0x045C, 0x043A, 0x0301}, {0x045D, 0x0438, 0x0300}, {0x045E, 0x0443, 0x0306}, {0x0476, 0x0474, 0x030F},
    {0x0477, 0x0475, 0x030F}, {0x04C1, 0x0416, 0x0306}, {0x04C2, 0x0436, 0x0306}, {0x04D0, 0x0410, 0x0306},
    {0x04D1, 0x0430, 0x0306}, {0x04D2, 0x0410, 0x0308}, {0x04D3, 0x0430, 0x0308}, {0x04D6, 0x0415, 0x0306},
    {0x04D7, 0x0435, 0x0306}, {0x04DA, 0x04D8, 0x0308}, {0x04DB, 0x04D9, 0x0308}, {0x04DC, 0x0416, 0x0308},
    {0x04DD, 0x0436, 0x0308}, {0x04DE, 0x0417, 0x0308}, {0x04DF, 0x0437, 0x0308}, {0x04E2, 0x0418, 0x0304},
    {0x04E3, 0x0438, 0x0304}, {0x04E4, 0x0418, 0x0308}, {0x04E5, 0x0438, 0x0308}, {0x04E6, 0x041E, 0x0308},
    {0x04E7, 0x043E, 0x0308}, {0x04EA, 0x04E8, 0x0308}, {0x04EB, 0x04E9, 0x0308}, {0x04EC, 0x042D, 0x0308},
    {0x04ED, 0x044D, 0x0308}, {0x04EE, 0x0423, 0x0304}, {0x04EF, 0x0443, 0x0304}, {0x04F0, 0x0423, 0x0308},
    {0x04F1, 0x0443, 0x0308}, {0x04F2, 0x0423, 0x030B}, {0x04F3, 0x0443, 0x030B}, {0x04F4, 0x0427, 0x0308},
    {0x04F5, 0x0447, 0x0308}, {0x04F8, 0x042B, 0x0308}, {0x04F9, 0x044B, 0x0308}, {0x1E00, 0x0041, 0x0325},
    {0x1E01, 0x0061, 0x0325}, {0x1E02, 0x0042, 0x0307}, {0x1E03, 0x0062, 0x0307}, {0x1E04, 0x0042, 0x0323},
    {0x1E05, 0x0062, 0x0323}, {0x1E06, 0x0042, 0x0331}, {0x1E07, 0x0062, 0x0331}, {0x1E08, 0x00C7, 0x0301},
    {0x1E09, 0x00E7, 0x0301}, {0x1E0A, 0x0044, 0x0307}, {0x1E0B, 0x0064, 0x0307}, {0x1E0C, 0x0044, 0x0323},
    {0x1E0D, 0x0064, 0x0323}, {0x1E0E, 0x0044, 0x0331}, {0x1E0F, 0x0064, 0x0331}, {0x1E10, 0x0044, 0x0327},
    {0x1E11, 0x0064, 0x0327}, {0x1E12, 0x0044, 0x032D}, {0x1E13, 0x0064, 0x032D}, {0x1E14, 0x0112, 0x0300},
    {0x1E15, 0x0113, 0x0300}, {0x1E16, 0x0112, 0x0301}, {0x1E17, 0x0113, 0x0301}, {0x1E18, 0x0045, 0x032D},
    {0x1E19, 0x0065, 0x032D}, {0x1E1A, 0x0045, 0x0330}, {0x1E1B, 0x0065, 0x0330}, {0x1E1C, 0x0228, 0x0306},
    {0x1E1D, 0x0229, 0x0306}, {0x1E1E, 0x0046, 0x0307}, {0x1E1F, 0x0066, 0x0307}, {0x1E20, 0x0047, 0x0304},
    {0x1E21, 0x0067, 0x0304}, {0x1E22, 0x0048, 0x0307}, {0x1E23, 0x0068, 0x0307}, {0x1E24, 0x0048, 0x0323},
    {0x1E25, 0x0068, 0x0323}, {0x1E26, 0x0048, 0x0308}, {0x1E27, 0x0068, 0x0308}, {0x1E28, 0x0048, 0x0327},
    {0x1E29, 0x0068, 0x0327}, {0x1E2A, 0x0048, 0x032E}, {0x1E2B, 0x0068, 0x032E}, {0x1E2C, 0x0049, 0x0330},
    {0x1E2D, 0x0069, 0x0330}, {0x1E2E, 0x00CF, 0x0301}, {0x1E2F, 0x00EF, 0x0301}, {0x1E30, 0x004B, 0x0301},
    {0x1E31, 0x006B, 0x0301}, {0x1E32, 0x004B, 0x0323}, {0x1E33, 0x006B, 0x0323}, {0x1E34, 0x004B, 0x0331},
    {0x1E35, 0x006B, 0x0331}, {0x1E36, 0x004C, 0x0323}, {0x1E37, 0x006C, 0x0323}, {0x1E38, 0x1E36, 0x0304},
    {0x1E39, 0x1E37, 0x0304}, {0x1E3A, 0x004C, 0x0331}, {0x1E3B, 0x006C, 0x0331}, {0x1E3C, 0x004C, 0x032D},
    {0x1E3D, 0x006C, 0x032D}, {0x1E3E, 0x004D, 0x0301}, {0x1E3F, 0x006D, 0x0301}, {0x1E40, 0x004D, 0x0307},
    {0x1E41, 0x006D, 0x0307}, {0x1E42, 0x004D, 0x0323}, {0x1E43, 0x006D, 0x0323}, {0x1E44, 0x004E, 0x0307},
    {0x1E45, 0x006E, 0x0307}, {0x1E46, 0x004E, 0x0323}, {0x1E47, 0x006E, 0x0323}, {0x1E48, 0x004E, 0x0331},
    {0x1E49, 0x006E, 0x0331}, {0x1E4A, 0x004E, 0x032D}, {0x1E4B, 0x006E, 0x032D}, {0x1E4C, 0x00D5, 0x0301},
    {0x1E4D, 0x00F5, 0x0301}, {0x1E4E, 0x00D5, 0x0308}, {0x1E4F, 0x00F5, 0x0308}, {0x1E50, 0x014C, 0x0300},
    {0x1E51, 0x014D, 0x0300}, {0x1E52, 0x014C, 0x0301}, {0x1E53, 0x014D, 0x0301}, {0x1E54, 0x0050, 0x0301},
    {0x1E55, 0x0070, 0x0301}, {0x1E56, 0x0050, 0x0307}, {0x1E57, 0x0070, 0x0307}, {0x1E58, 0x0052, 0x0307},
    {0x1E59, 0x0072, 0x0307}, {0x1E5A, 0x0052, 0x0323}, {0x1E5B, 0x0072, 0x0323}, {0x1E5C, 0x1E5A, 0x0304},
    {0x1E5D, 0x1E5B, 0x0304}, {0x1E5E, 0x0052, 0x0331}, {0x1E5F, 0x0072, 0x0331}, {0x1E60, 0x0053, 0x0307},
    {0x1E61, 0x0073, 0x0307}, {0x1E62, 0x0053, 0x0323}, {0x1E63, 0x0073, 0x0323}, {0x1E64, 0x015A, 0x0307},
    {0x1E65, 0x015B, 0x0307}, {0x1E66, 0x0160, 0x0307}, {0x1E67, 0x0161, 0x0307}, {0x1E68, 0x1E62, 0x0307},
    {0x1E69, 0x1E63, 0x0307}, {0x1E6A, 0x0054, 0x0307}, {0x1E6B, 0x0074, 0x0307}, {0x1E6C, 0x0054, 0x0323},
    {0x1E6D, 0x0074, 0x0323}, {0x1E6E, 0x0054, 0x0331}, {0x1E6F, 0x0074, 0x0331}, {0x1E70, 0x0054, 0x032D},
    {0x1E71, 0x0074, 0x032D}, {0x1E72, 0x0055, 0x0324}, {0x1E73, 0x0075, 0x0324}, {0x1E74, 0x0055, 0x0330},
    {0x1E75, 0x0075, 0x0330}, {0x1E76, 0x0055, 0x032D}, {0x1E77, 0x0075, 0x032D}, {0x1E78, 0x0168, 0x0301},
    {0x1E79, 0x0169, 0x0301}, {0x1E7A, 0x016A, 0x0308}, {0x1E7B, 0x016B, 0x0308}, {0x1E7C, 0x0056, 0x0303},
    {0x1E7D, 0x0076, 0x0303}, {0x1E7E, 0x0056, 0x0323}, {0x1E7F, 0x0076, 0x0323}, {0x1E80, 0x0057, 0x0300},
    {0x1E81, 0x0077, 0x0300}, {0x1E82, 0x0057, 0x0301}, {0x1E83, 0x0077, 0x0301}, {0x1E84, 0x0057, 0x0308},
    {0x1E85, 0x0077, 0x0308}, {0x1E86, 0x0057, 0x0307}, {0x1E87, 0x0077, 0x0307}, {0x1E88, 0x0057, 0x0323},
    {0x1E89, 0x0077, 0x0323}, {0x1E8A, 0x0058, 0x0307}, {0x1E8B, 0x0078, 0x0307}, {0x1E8C, 0x0058, 0x0308},
    {0x1E8D, 0x0078, 0x0308}, {0x1E8E, 0x0059, 0x0307}, {0x1E8F, 0x0079, 0x0307}, {0x1E90, 0x005A, 0x0302},
    {0x1E91, 0x007A, 0x0302}, {0x1E92, 0x005A, 0x0323}, {0x1E93, 0x007A, 0x0323}, {0x1E94, 0x005A, 0x0331},
    {0x1E95, 0x007A, 0x0331}, {0x1E96, 0x0068, 0x0331}, {0x1E97, 0x0074, 0x0308}, {0x1E98, 0x0077, 0x030A},
    {0x1E99, 0x0079, 0x030A}, {0x1E9B, 0x017F, 0x0307}, {0x1EA0, 0x0041, 0x0323}, {0x1EA1, 0x0061, 0x0323},
    {0x1EA2, 0x0041, 0x0309}, {0x1EA3, 0x0061, 0x0309}, {0x1EA4, 0x00C2, 0x0301}, {0x1EA5, 0x00E2, 0x0301},
    {0x1EA6, 0x00C2, 0x0300}, {0x1EA7, 0x00E2, 0x0300}, {0x1EA8, 0x00C2, 0x0309}, {0x1EA9, 0x00E2, 0x0309},
    {0x1EAA, 0x00C2, 0x0303}, {0x1EAB, 0x00E2, 0x0303}, {0x1EAC, 0x1EA0, 0x0302}, {0x1EAD, 0x1EA1, 0x0302},
    {0x1EAE, 0x0102, 0x0301}, {0x1EAF, 0x0103, 0x0301}, {0x1EB0, 0x0102, 0x0300}, {0x1EB1, 0x0103, 0x0300},
    {0x1EB2, 0x0102, 0x0309}, {0x1EB3, 0x0103, 0x0309}, {0x1EB4, 0x0102, 0x0303}, {0x1EB5, 0x0103, 0x0303},
    {0x1EB6, 0x1EA0, 0x0306}, {0x1EB7, 0x1EA1, 0x0306}, {0x1EB8, 0x0045, 0x0323}, {0x1EB9, 0x0065, 0x0323},
    {0x1EBA, 0x0045, 0x0309}, {0x1EBB, 0x0065, 0x0309}, {0x1EBC, 0x0045, 0x0303}, {0x1EBD, 0x0065, 0x0303},
    {0x1EBE, 0x00CA, 0x0301}, {0x1EBF, 0x00EA, 0x0301}, {0x1EC0, 0x00CA, 0x0300}, {0x1EC1, 0x00EA, 0x0300},
    {0x1EC2, 0x00CA, 0x0309}, {0x1EC3, 0x00EA, 0x0309}, {0x1EC4, 0x00CA, 0x0303}, {0x1EC5, 0x00EA, 0x0303},
    {0x1EC6, 0x1EB8, 0x0302}, {0x1EC7, 0x1EB9, 0x0302}, {0x1EC8, 0x0049, 0x0309}, {0x1EC9, 0x0069, 0x0309},
    {0x1ECA, 0x0049, 0x0323}, {0x1ECB, 0x0069, 0x0323}, {0x1ECC, 0x004F, 0x0323}, {0x1ECD, 0x006F, 0x0323},
    {0x1ECE, 0x004F, 0x0309}, {0x1ECF, 0x006F, 0x0309}, {0x1ED0, 0x00D4, 0x0301}, {0x1ED1, 0x00F4, 0x0301},
    {0x1ED2, 0x00D4, 0x0300}, {0x1ED3, 0x00F4, 0x0300}, {0x1ED4, 0x00D4, 0x0309}, {0x1ED5, 0x00F4, 0x0309},
    {0x1ED6, 0x00D4, 0x0303}, {0x1ED7, 0x00F4, 0x0303}, {0x1ED8, 0x1ECC, 0x0302}, {0x1ED9, 0x1ECD, 0x0302},
    {0x1EDA, 0x01A0, 0x0301}, {0x1EDB, 0x01A1, 0x0301}, {0x1EDC, 0x01A0, 0x0300}, {0x1EDD, 0x01A1, 0x0300},
    {0x1EDE, 0x01A0, 0x0309}, {0x1EDF, 0x01A1, 0x0309}, {0x1EE0, 0x01A0, 0x0303}, {0x1EE1, 0x01A1, 0x0303},
    {0x1EE2, 0x01A0, 0x0323}, {0x1EE3, 0x01A1, 0x0323}, {0x1EE4, 0x0055, 0x0323}, {0x1EE5, 0x0075, 0x0323},
    {0x1EE6, 0x0055, 0x0309}, {0x1EE7, 0x0075, 0x0309}, {0x1EE8, 0x01AF, 0x0301}, {0x1EE9, 0x01B0, 0x0301},
    {0x1EEA, 0x01AF, 0x0300}, {0x1EEB, 0x01B0, 0x0300}, {0x1EEC, 0x01AF, 0x0309}, {0x1EED, 0x01B0, 0x0309},
    {0x1EEE, 0x01AF, 0x0303}, {0x1EEF, 0x01B0, 0x0303}, {0x1EF0, 0x01AF, 0x0323}, {0x1EF1, 0x01B0, 0x0323},
    {0x1EF2, 0x0059, 0x0300}, {0x1EF3, 0x0079, 0x0300}, {0x1EF4, 0x0059, 0x0323}, {0x1EF5, 0x0079, 0x0323},
    {0x1EF6, 0x0059, 0x0309}, {0x1EF7, 0x0079, 0x0309}, {0x1EF8, 0x0059, 0x0303}, {0x1EF9, 0x0079, 0x0303},
    {0x304C, 0x304B, 0x3099}, {0x304E, 0x304D, 0x3099}, {0x3050, 0x304F, 0x3099}, {0x3052, 0x3051, 0x3099},
    {0x3054, 0x3053, 0x3099}, {0x3056, 0x3055, 0x3099}, {0x3058, 0x3057, 0x3099}, {0x305A, 0x3059, 0x3099},
    {0x305C, 0x305B, 0x3099}, {0x305E, 0x305D, 0x3099}, {0x3060, 0x305F, 0x3099}, {0x3062, 0x3061, 0x3099},
    {0x3065, 0x3064, 0x3099}, {0x3067, 0x3066, 0x3099}, {0x3069, 0x3068, 0x3099}, {0x3070, 0x306F, 0x3099},
    {0x3071, 0x306F, 0x309A}, {0x3073, 0x3072, 0x3099}, {0x3074, 0x3072, 0x309A}, {0x3076, 0x3075, 0x3099},
    {0x3077, 0x3075, 0x309A}, {0x3079, 0x3078, 0x3099}, {0x307A, 0x3078, 0x309A}, {0x307C, 0x307B, 0x3099},
    {0x307D, 0x307B, 0x309A}, {0x3094, 0x3046, 0x3099}, {0x309E, 0x309D, 0x3099}, {0x30AC, 0x30AB, 0x3099},
    {0x30AE, 0x30AD, 0x3099}, {0x30B0, 0x30AF, 0x3099}, {0x30B2, 0x30B1, 0x3099}, {0x30B4, 0x30B3, 0x3099},
    {0x30B6, 0x30B5, 0x3099}, {0x30B8, 0x30B7, 0x3099}, {0x30BA, 0x30B9, 0x3099}, {0x30BC, 0x30BB, 0x3099},
    {0x30BE, 0x30BD, 0x3099}, {0x30C0, 0x30BF, 0x3099}, {0x30C2, 0x30C1, 0x3099}, {0x30C5, 0x30C4, 0x3099},
    {0x30C7, 0x30C6, 0x3099}, {0x30C9, 0x30C8, 0x3099}, {0x30D0, 0x30CF, 0x3099}, {0x30D1, 0x30CF, 0x309A},
    {0x30D3, 0x30D2, 0x3099}, {0x30D4, 0x30D2, 0x309A}, {0x30D6, 0x30D5, 0x3099}, {0x30D7, 0x30D5, 0x309A},
    {0x30D9, 0x30D8, 0x3099}, {0x30DA, 0x30D8, 0x309A}, {0x30DC, 0x30DB, 0x3099}, {0x30DD, 0x30DB, 0x309A},
    {0x30F4, 0x30A6, 0x3099}, {0x30F7, 0x30EF, 0x3099}, {0x30F8, 0x30F0, 0x3099}, {0x30F9, 0x30F1, 0x3099},
    {0x30FA, 0x30F2, 0x3099}, {0x30FE, 0x30FD, 0x3099},
};

static_assert(std::is_sorted(std::begin(kDecompositions), std::end(kDecompositions),
                             [](const Decomposition& a, const Decomposition& b) { return a.composed < b.composed; }),
              "the decompositions are searched by composed character");

const Decomposition* FindDecomposition(char16_t c) {
  const Decomposition* end = kDecompositions + sizeof(kDecompositions) / sizeof(kDecompositions[0]);
  const Decomposition* it = std::lower_bound(kDecompositions, end, c,
      [](const Decomposition& d, char16_t v) { return d.composed < v; });
  return (it != end && it->composed == c) ? it : nullptr;
}

char16_t Compose(char16_t base, char16_t mark) {
  for (const Decomposition& d : kDecompositions)
    if (d.base == base && d.mark == mark) return d.composed;
  return 0;
}

bool IsCombiningMark(char16_t c) {
  return (c >= 0x0300 && c <= 0x036F) || c == 0x3099 || c == 0x309A;
}

// The letter left when every diacritic is taken off (U+01D5 -> 'U').
char16_t RootBase(char16_t c) {
  while (const Decomposition* d = FindDecomposition(c)) c = d->base;
  return c;
}

void AppendDecomposed(char16_t c, std::u16string* out) {
  if (const Decomposition* d = FindDecomposition(c)) {
    AppendDecomposed(d->base, out);
    out->push_back(d->mark);
  } else {
    out->push_back(c);
  }
}

// Best-fit replacements that do not come from decomposition: each yields a character that most
// code pages hold.
char16_t GenericBestFit(char16_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char16_t>(c - 0xFEE0);  // fullwidth ASCII
  if ((c >= 0x2000 && c <= 0x200A) || c == 0x3000) return u' ';
  switch (c) {
    case 0x0300: return u'`';
    case 0x0301: return 0x00B4;
    case 0x0302: return u'^';
    case 0x0303: return u'~';
    case 0x0304: return 0x00AF;
    case 0x0308: return 0x00A8;
    case 0x030A: return 0x00B0;
    case 0x0327: return 0x00B8;
    case 0x0332: return u'_';
    case 0x2010: case 0x2011: case 0x2212: return u'-';
    case 0x2032: return u'\'';
    case 0x2044: case 0x2215: return u'/';
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

struct Table {
  const PageDef* def = nullptr;
  bool usable = false;
  bool lead[256] = {};
  char16_t single[256] = {};      // character of each byte that is not a lead byte
  bool undefinedByte[256] = {};   // single bytes that MB_ERR_INVALID_CHARS refuses
  std::vector<char16_t> pairs;    // double-byte: character of (lead << 8 | trail), 0 = undefined
  std::vector<uint16_t> encode;   // code of each UTF-16 unit, kNoCode = not in the code page
  std::mutex bestFitLock;         // guards bestFitCd, glibc's encoder for one-way mappings
  iconv_t bestFitCd = reinterpret_cast<iconv_t>(-1);

  char16_t Decode(uint16_t code) const {
    if (code < 0x100) return lead[code] ? 0 : single[code];
    return pairs.empty() ? 0 : pairs[code];
  }
};

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// One character from a byte sequence through glibc, or 0 when glibc does not define it. The
// converter is flushed so that code pages that wait for combining marks (1255, 1258) give the base.
char16_t IconvDecode(iconv_t cd, const unsigned char* bytes, size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char16_t out[4];
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
  size_t inLeft = n;
  char* o = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof(out);
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
  if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (sizeof(out) - outLeft != sizeof(char16_t)) return 0;
  return out[0];
}

// The code glibc gives one UTF-16 unit, or kNoCode.
uint16_t IconvEncode(iconv_t cd, char16_t c) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[8];
  char* in = reinterpret_cast<char*>(&c);
  size_t inLeft = sizeof(c);
  char* o = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof(out);
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return kNoCode;
  if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return kNoCode;
  size_t n = sizeof(out) - outLeft;
  if (n == 1) return out[0];
  if (n == 2) return static_cast<uint16_t>(out[0] << 8 | out[1]);
  return kNoCode;
}

bool InRanges(const ByteRange* ranges, size_t count, BYTE b) {
  for (size_t i = 0; i < count && ranges[i].last != 0; ++i)
    if (b >= ranges[i].first && b <= ranges[i].last) return true;
  return false;
}

void BuildTable(const PageDef& def, Table* t) {
  t->def = &def;
  if (def.kind != Kind::Single && def.kind != Kind::Double) {
    t->usable = true;
    return;
  }
  iconv_t dec = iconv_open("UTF-16LE", def.iconvName);
  iconv_t enc = iconv_open(def.iconvName, "UTF-16LE");
  if (dec == kNoIconv || enc == kNoIconv) {
    if (dec != kNoIconv) iconv_close(dec);
    if (enc != kNoIconv) iconv_close(enc);
    return;
  }
  for (int b = 0; b < 256; ++b) t->lead[b] = InRanges(def.leads, 3, static_cast<BYTE>(b));

  for (int b = 0; b < 256; ++b) {
    if (t->lead[b]) continue;
    unsigned char byte = static_cast<unsigned char>(b);
    char16_t c = (b == 0) ? 0 : IconvDecode(dec, &byte, 1);
    if (b != 0 && c == 0) c = static_cast<char16_t>(def.clearTopBit ? (b & 0x7F) : b);
    t->single[b] = c;
    // A byte that only reaches the default character is not a character of the code page.
    t->undefinedByte[b] = (c == def.unicodeDefault && b != '?');
  }
  for (const ByteOverride& o : def.overrides) {
    for (unsigned b = o.first; b <= o.last; ++b) {
      t->single[b] = static_cast<char16_t>(o.firstChar + (b - o.first));
      t->undefinedByte[b] = o.undefined;
    }
  }

  if (def.kind == Kind::Double) {
    t->pairs.assign(0x10000, 0);
    for (int l = 0x80; l < 256; ++l) {
      if (!t->lead[l]) continue;
      for (int tr = 1; tr < 256; ++tr) {
        unsigned char pair[2] = {static_cast<unsigned char>(l), static_cast<unsigned char>(tr)};
        t->pairs[l << 8 | tr] = IconvDecode(dec, pair, 2);
      }
    }
    char16_t next = 0;
    for (const PrivateArea& a : def.areas) {
      if (a.firstChar != 0) next = a.firstChar;
      for (unsigned l = a.leadFirst; l <= a.leadLast; ++l) {
        for (const ByteRange& r : a.trails) {
          if (r.last == 0) continue;
          for (unsigned tr = r.first; tr <= r.last; ++tr) {
            char16_t& slot = t->pairs[l << 8 | tr];
            if (a.onlyUndefined && slot != 0) continue;
            if (slot == 0) slot = next;
            ++next;
          }
        }
      }
    }
  }

  // The reverse map: single bytes first, then pairs in code order. A character reached from several
  // codes goes back to the one glibc chooses when that one decodes to it, else to the first.
  t->encode.assign(0x10000, kNoCode);
  std::vector<char16_t> shared;
  for (int b = 0; b < 256; ++b)
    if (!t->lead[b] && t->encode[t->single[b]] == kNoCode) t->encode[t->single[b]] = static_cast<uint16_t>(b);
  if (def.kind == Kind::Double) {
    for (unsigned code = 0x8000; code < 0x10000; ++code) {
      char16_t c = t->pairs[code];
      if (c == 0) continue;
      if (t->encode[c] == kNoCode) t->encode[c] = static_cast<uint16_t>(code);
      else shared.push_back(c);
    }
  }
  for (char16_t c : shared) {
    uint16_t code = IconvEncode(enc, c);
    if (code != kNoCode && t->Decode(code) == c) t->encode[c] = code;
  }
  for (const Preferred& p : def.preferred) {
    if (p.ch == 0) break;
    if (t->Decode(p.code) == p.ch) t->encode[p.ch] = p.code;
  }

  iconv_close(dec);
  if (def.kind == Kind::Double) t->bestFitCd = enc;  // kept for glibc's one-way mappings
  else iconv_close(enc);
  t->usable = true;
}

// The table of a code page (nullptr when the code page is unknown or glibc lacks its converter).
// Tables are built once and read without locks afterwards.
const Table* GetTable(UINT codePage) {
  static std::once_flag once[kPageCount];
  static Table* tables[kPageCount];
  const PageDef* def = FindPage(codePage);
  if (!def) return nullptr;
  size_t i = static_cast<size_t>(def - kPages);
  std::call_once(once[i], [&] {
    Table* t = new Table;
    BuildTable(*def, t);
    tables[i] = t;
  });
  return tables[i]->usable ? tables[i] : nullptr;
}

uint16_t BestFit(const Table& t, char16_t c) {
  // glibc's one-way mappings, private-use characters aside (glibc numbers those its own way).
  if (t.def->kind == Kind::Double && t.bestFitCd != kNoIconv && (c < 0xE000 || c > 0xF8FF)) {
    Table& m = const_cast<Table&>(t);
    std::lock_guard<std::mutex> hold(m.bestFitLock);
    uint16_t code = IconvEncode(m.bestFitCd, c);
    if (code != kNoCode && t.Decode(code) != 0) return code;
  }
  char16_t root = RootBase(c);
  if (root != c && t.encode[root] != kNoCode) return t.encode[root];
  char16_t generic = GenericBestFit(c);
  if (generic != 0 && t.encode[generic] != kNoCode) return t.encode[generic];
  return kNoCode;
}

// ---------------------------------------------------------------------------------------------
// Code page selection
// ---------------------------------------------------------------------------------------------

bool IsByteCodePage(UINT codePage) {
  const PageDef* def = FindPage(codePage);
  return def && (def->kind == Kind::Single || def->kind == Kind::Double) && GetTable(codePage);
}

UINT CodePageFromEnvironment(const char* name) {
  const char* value = getenv(name);
  if (!value || !*value) return 0;
  char* end = nullptr;
  unsigned long cp = strtoul(value, &end, 10);
  if (*end != '\0' || cp == 0 || cp > 0xFFFF) return 0;
  UINT codePage = static_cast<UINT>(cp);
  if (codePage == CP_UTF8 || IsByteCodePage(codePage)) return codePage;
  return 0;
}

// CP_ACP and the other symbolic values become the code page they stand for; 0 for CP_MACCP.
UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return 0;
    default: return codePage;
  }
}

// ---------------------------------------------------------------------------------------------
// Output with the Windows buffer rules: capacity 0 only counts.
// ---------------------------------------------------------------------------------------------

template <typename T>
struct Sink {
  T* buffer;
  size_t capacity;  // 0: count only
  size_t count = 0;
  bool overflow = false;

  void Put(T v) {
    if (capacity != 0) {
      if (count >= capacity) { overflow = true; return; }
      buffer[count] = v;
    }
    ++count;
  }
  // A two-byte character is written whole or not at all.
  void PutCode(uint16_t code) {
    if (code < 0x100) { Put(static_cast<T>(code)); return; }
    if (capacity != 0 && count + 2 > capacity) { overflow = true; return; }
    Put(static_cast<T>(code >> 8));
    Put(static_cast<T>(code & 0xFF));
  }
};

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Bytes -> UTF-16
// ---------------------------------------------------------------------------------------------

// UTF-8 as Windows reads it: each maximal ill-formed part (a lead byte with the continuation bytes
// that still fit it) becomes one U+FFFD; overlong forms, encoded surrogates and values above
// U+10FFFF are ill-formed.
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, Sink<WCHAR>* out) {
  size_t i = 0;
  while (i < n && !out->overflow) {
    unsigned char b = s[i];
    if (b < 0x80) { out->Put(b); ++i; continue; }
    size_t need;
    uint32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    if (b >= 0xC2 && b <= 0xDF) { need = 1; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2; c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3; c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      if (strict) return false;
      out->Put(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
      if (i + k >= n) break;
      unsigned char cb = s[i + k];
      unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
      if (cb < l || cb > h) break;
      c = (c << 6) | (cb & 0x3F);
    }
    if (k <= need) {
      if (strict) return false;
      out->Put(0xFFFD);
      i += k;
      continue;
    }
    i += need + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->Put(static_cast<WCHAR>(0xD800 + (c >> 10)));
      out->Put(static_cast<WCHAR>(0xDC00 + (c & 0x3FF)));
    } else {
      out->Put(static_cast<WCHAR>(c));
    }
  }
  return true;
}

bool DecodeBytes(const Table& t, const unsigned char* s, size_t n, DWORD flags, Sink<WCHAR>* out) {
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  const bool composite = (flags & MB_COMPOSITE) != 0;
  std::u16string parts;
  size_t i = 0;
  while (i < n && !out->overflow) {
    unsigned char b = s[i];
    char16_t c;
    if (t.lead[b]) {
      if (i + 1 < n && s[i + 1] != 0) {
        c = t.pairs[b << 8 | s[i + 1]];
        i += 2;
      } else {
        c = 0;  // the lead byte ends the input or meets its terminator
        i += 1;
      }
      if (c == 0) {
        if (strict) return false;
        c = t.def->unicodeDefault;
      }
    } else {
      if (strict && t.undefinedByte[b]) return false;
      c = t.single[b];
      ++i;
    }
    if (composite && FindDecomposition(c)) {
      parts.clear();
      AppendDecomposed(c, &parts);
      for (char16_t p : parts) out->Put(p);
    } else {
      out->Put(c);
    }
  }
  return true;
}

void DecodeSymbol(const unsigned char* s, size_t n, Sink<WCHAR>* out) {
  for (size_t i = 0; i < n && !out->overflow; ++i)
    out->Put(static_cast<WCHAR>(s[i] < 0x20 ? s[i] : 0xF000 + s[i]));
}

// ---------------------------------------------------------------------------------------------
// UTF-16 -> bytes
// ---------------------------------------------------------------------------------------------

// Unpaired surrogates become U+FFFD, or fail when strict.
bool EncodeUtf8(LPCWSTR s, size_t n, bool strict, Sink<CHAR>* out) {
  for (size_t i = 0; i < n && !out->overflow; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return false;
      c = 0xFFFD;
    }
    unsigned char bytes[4];
    size_t len;
    if (c < 0x80) { bytes[0] = static_cast<unsigned char>(c); len = 1; }
    else if (c < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      len = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      len = 3;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      len = 4;
    }
    // A character is written whole or not at all.
    if (out->capacity != 0 && out->count + len > out->capacity) { out->overflow = true; break; }
    for (size_t k = 0; k < len; ++k) out->Put(static_cast<CHAR>(bytes[k]));
  }
  return true;
}

bool EncodeSymbol(LPCWSTR s, size_t n, Sink<CHAR>* out) {
  for (size_t i = 0; i < n && !out->overflow; ++i) {
    WCHAR c = s[i];
    if (c < 0x20) out->Put(static_cast<CHAR>(c));
    else if (c >= 0xF020 && c <= 0xF0FF) out->Put(static_cast<CHAR>(c & 0xFF));
    else return false;
  }
  return true;
}

void EncodeBytes(const Table& t, LPCWSTR s, size_t n, DWORD flags, uint16_t defaultCode,
                 Sink<CHAR>* out, bool* usedDefault) {
  const bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
  const bool compose = (flags & WC_COMPOSITECHECK) != 0;
  auto codeOf = [&](char16_t c) {
    uint16_t code = t.encode[c];
    if (code == kNoCode && bestFit) code = BestFit(t, c);
    if (code == kNoCode) {
      code = defaultCode;
      *usedDefault = true;
    }
    return code;
  };
  for (size_t i = 0; i < n && !out->overflow; ++i) {
    char16_t c = s[i];
    if (compose && i + 1 < n && IsCombiningMark(s[i + 1]) && !IsCombiningMark(c)) {
      // Join as many marks as give a character of the code page.
      size_t j = i + 1;
      while (j < n && IsCombiningMark(s[j])) {
        char16_t joined = Compose(c, s[j]);
        if (joined == 0 || t.encode[joined] == kNoCode) break;
        c = joined;
        ++j;
      }
      if (j < n && IsCombiningMark(s[j])) {
        // Marks left without a precomposed form.
        size_t k = j;
        while (k < n && IsCombiningMark(s[k])) ++k;
        if (flags & WC_DISCARDNS) {
          out->PutCode(codeOf(c));
          i = k - 1;
          continue;
        }
        if (flags & WC_DEFAULTCHAR) {
          out->PutCode(defaultCode);
          *usedDefault = true;
          i = k - 1;
          continue;
        }
        // WC_SEPCHARS, the default: the marks follow as characters of their own.
      }
      out->PutCode(codeOf(c));
      i = j - 1;
      continue;
    }
    out->PutCode(codeOf(c));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The API
// ---------------------------------------------------------------------------------------------

extern "C" UINT WINAPI GetACP(void) {
  UINT cp = CodePageFromEnvironment("PRINTHOST_ACP");
  return cp != 0 ? cp : 1252;
}

extern "C" UINT WINAPI GetOEMCP(void) {
  UINT cp = CodePageFromEnvironment("PRINTHOST_OEMCP");
  if (cp != 0) return cp;
  UINT acp = GetACP();
  const PageDef* def = FindPage(acp);
  if ((def && def->kind == Kind::Double) || acp == 874) return acp;
  return 437;
}

extern "C" BOOL WINAPI IsValidCodePage(UINT CodePage) {
  return CodePage == CP_UTF8 || IsByteCodePage(CodePage);
}

extern "C" BOOL WINAPI GetCPInfoExW(UINT CodePage, DWORD dwFlags, LPCPINFOEXW lpCPInfoEx) {
  UINT cp = ResolveCodePage(CodePage);
  const PageDef* def = FindPage(cp);
  if (lpCPInfoEx == nullptr || dwFlags != 0 || !def || def->kind == Kind::Symbol || !GetTable(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CPINFOEXW info = {};
  info.MaxCharSize = def->kind == Kind::Utf8 ? 4 : def->kind == Kind::Double ? 2 : 1;
  info.DefaultChar[0] = '?';
  for (size_t i = 0; i < 3 && def->leads[i].last != 0; ++i) {
    info.LeadByte[2 * i] = def->leads[i].first;
    info.LeadByte[2 * i + 1] = def->leads[i].last;
  }
  info.UnicodeDefaultChar = def->unicodeDefault;
  info.CodePage = cp;
  for (size_t i = 0; def->name[i] != 0 && i + 1 < MAX_PATH; ++i) info.CodePageName[i] = def->name[i];
  *lpCPInfoEx = info;
  return TRUE;
}

extern "C" BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  CPINFOEXW ex;
  if (lpCPInfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetCPInfoExW(CodePage, 0, &ex)) return FALSE;
  lpCPInfo->MaxCharSize = ex.MaxCharSize;
  for (int i = 0; i < MAX_DEFAULTCHAR; ++i) lpCPInfo->DefaultChar[i] = ex.DefaultChar[i];
  for (int i = 0; i < MAX_LEADBYTES; ++i) lpCPInfo->LeadByte[i] = ex.LeadByte[i];
  return TRUE;
}

extern "C" BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT cp = ResolveCodePage(CodePage);
  const PageDef* def = FindPage(cp);
  if (!def || def->kind == Kind::Symbol || !GetTable(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return InRanges(def->leads, 3, TestChar) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                          int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0) ||
      (cchWideChar != 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(CodePage);
  const PageDef* def = FindPage(cp);
  const Table* table = def ? GetTable(cp) : nullptr;
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  bool flagsOk;
  switch (def->kind) {
    case Kind::Utf8: flagsOk = (dwFlags & ~MB_ERR_INVALID_CHARS) == 0; break;
    case Kind::Symbol: flagsOk = dwFlags == 0; break;
    default:
      flagsOk = (dwFlags & ~known) == 0 &&
                (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
  }
  if (!flagsOk) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const unsigned char* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  size_t n = cbMultiByte < 0 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  Sink<WCHAR> out{lpWideCharStr, static_cast<size_t>(cchWideChar)};
  bool ok = true;
  switch (def->kind) {
    case Kind::Utf8: ok = DecodeUtf8(in, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, &out); break;
    case Kind::Symbol: DecodeSymbol(in, n, &out); break;
    default: ok = DecodeBytes(*table, in, n, dwFlags, &out); break;
  }
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (out.count > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  return static_cast<int>(out.count);
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                          int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                          LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
      (cbMultiByte != 0 && static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(CodePage);
  const PageDef* def = FindPage(cp);
  const Table* table = def ? GetTable(cp) : nullptr;
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  bool flagsOk;
  switch (def->kind) {
    case Kind::Utf8: flagsOk = (dwFlags & ~WC_ERR_INVALID_CHARS) == 0; break;
    case Kind::Symbol: flagsOk = dwFlags == 0; break;
    default: flagsOk = (dwFlags & ~known) == 0;
  }
  if (!flagsOk) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if ((def->kind == Kind::Utf8 || def->kind == Kind::Symbol) &&
      (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWideChar < 0 ? WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  Sink<CHAR> out{lpMultiByteStr, static_cast<size_t>(cbMultiByte)};
  bool ok = true;
  bool usedDefault = false;
  switch (def->kind) {
    case Kind::Utf8: ok = EncodeUtf8(lpWideCharStr, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, &out); break;
    case Kind::Symbol: ok = EncodeSymbol(lpWideCharStr, n, &out); break;
    default: {
      // The caller's default character: two bytes when it starts with a lead byte.
      uint16_t defaultCode = '?';
      if (lpDefaultChar != nullptr) {
        BYTE first = static_cast<BYTE>(lpDefaultChar[0]);
        BYTE second = static_cast<BYTE>(lpDefaultChar[first != 0 ? 1 : 0]);
        defaultCode = (table->lead[first] && second != 0) ? static_cast<uint16_t>(first << 8 | second) : first;
      }
      EncodeBytes(*table, lpWideCharStr, n, dwFlags, defaultCode, &out, &usedDefault);
    }
  }
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (out.count > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return static_cast<int>(out.count);
}
