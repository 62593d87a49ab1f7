// The user-interface language: the driver's language table, the ordered list of languages in
// which texts and templates are looked up, and the id offsets of a resource library that keeps
// its languages side by side.
#pragma once

#include <windows.h>

// Registry key of the driver family's language settings (read only):
//   "LanguageID"         preferred user-interface LANGID (REG_DWORD, low 16 bits used)
//   "DefaultLanguageID"  fallback LANGID
//   value named like a resource library: a replacement name for that library
//   subkey named like a resource library: values named by a LANGID in decimal, the string-id
//   offset of that language in the library
#define KELV_LANGUAGE_KEY TEXT("SOFTWARE\\Zurdata\\KVLANG\\0.0")

// One row of the language table: the three-letter abbreviation a per-language library carries in
// its file name, the LANGID, and the offset of that language's ids in a library that keeps its
// languages side by side (1000 times the row).
struct LanguageTableEntry {
  WCHAR abbreviation[4];
  WORD langId;
  WORD stringOffset;
};
static_assert(sizeof(LanguageTableEntry) == 12, "LanguageTableEntry is 12 bytes");
static_assert(offsetof(LanguageTableEntry, langId) == 8, "langId follows the abbreviation");
static_assert(offsetof(LanguageTableEntry, stringOffset) == 10, "stringOffset follows langId");

constexpr int kLanguageTableRows = 25;
extern const LanguageTableEntry kLanguageTable[kLanguageTableRows];

// The language list: up to six LANGIDs, always ending with 1033 (American English), then -1.
constexpr int kUiLanguageListMax = 6;
constexpr int kUiLanguageListSize = kUiLanguageListMax + 1;
constexpr int kUiLanguageListEnd = -1;
constexpr int kLanguageIdEnglishUS = 1033;

// The primary form of a LANGID: its primary language with the default sublanguage.
inline int PrimaryLanguageId(int langId) { return (langId & 0x3FF) | 0x400; }

// True when the system knows the language, that is when it has an abbreviation for it.
BOOL IsLanguageKnown(int langId);

// The system's three-letter abbreviation of a language ("ENU", "JPN", ...) into `abbreviation`
// (capacity in characters). Returns its length, 0 when the language is unknown.
int GetLanguageAbbreviation(int langId, LPWSTR abbreviation, int capacity);

// Fills `list` with the languages to try, in order: the registry's "LanguageID" and its primary
// form, the user's default locale and its primary form, "DefaultLanguageID" (each only when the
// system knows it), then 1033 and -1. Duplicates stay. Returns the number of LANGIDs, 1033
// included.
int GetUiLanguageList(int (&list)[kUiLanguageListSize]);

// The id offset of a language in a single-language resource library: the library's own registry
// subkey (value named by the LANGID in decimal, then by its primary form), else the language
// table by the LANGID, then by its primary form; 0 when none has it.
WORD GetLanguageStringOffset(int langId, LPCWSTR libraryName);
