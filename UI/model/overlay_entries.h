// Overlay definitions of the per-machine settings file KELV.INI.
//
// An overlay is a form macro stored in the printer that prints under the page. Section
// "Defined Overlay" (string IDS_INI_OVERLAY_SECTION of the library's own string table) holds at
// most 32 definitions. The key is the definition's id in decimal ("%lu"), a single bit; the value
// is "%s!%s!%u!%s": the name (never containing '!'), one to three form numbers 0..32767 joined by
// commas, the print mode (OverlayPrintMode) and the page list (page_list.h), which may be empty
// unless the mode is kOverlayPageList.
#pragma once

#include <windows.h>

#include "model/job_data.h"

constexpr int kOverlayNameCch = 64;       // 63 characters and the end
constexpr int kOverlayFormsCch = 32;      // 31 characters and the end
constexpr int kOverlayPageListCch = 256;  // 255 characters and the end
constexpr int kOverlayValueCch = 512;     // a value as it is read and written
constexpr int kOverlaySectionCch = 64;
constexpr int kMaxOverlayDefinitions = 32;
constexpr LONG kOverlayMaxForm = 32767;

// One stored definition: the id and the four fields of its value. The overlay pages keep these
// in their handle list (with the list links in front).
struct OverlayDefinitionEntry {
  DWORD id;                             // a single bit; 0 means no definition
  WCHAR name[kOverlayNameCch];          // 1..63 characters, no '!'
  WCHAR forms[kOverlayFormsCch];        // form numbers joined by ","
  LONG pageCondition;                   // OverlayPrintMode, 0..4
  WCHAR pageList[kOverlayPageListCch];  // page-list text; empty unless the condition is 4
};

static_assert(sizeof(OverlayDefinitionEntry) == 712);
static_assert(offsetof(OverlayDefinitionEntry, name) == 4);
static_assert(offsetof(OverlayDefinitionEntry, forms) == 132);
static_assert(offsetof(OverlayDefinitionEntry, pageCondition) == 196);
static_assert(offsetof(OverlayDefinitionEntry, pageList) == 200);

// Loads the section name (IDS_INI_OVERLAY_SECTION) into section (kOverlaySectionCch characters).
// Returns its length, 0 when the string is missing.
int LoadOverlaySectionName(LPWSTR section);

// TRUE when id is a single bit, as every definition id is.
BOOL IsOverlayId(DWORD id);

// The id of a key: its decimal number when the key is nothing but the digits of a single-bit
// value, else 0.
DWORD OverlayIdFromKey(LPCWSTR key);

// Writes the value of a definition into value (cchValue characters, at least kOverlayValueCch).
// Returns its length; 0 when the definition cannot be stored so that it reads back the same: an
// empty name or forms field, a '!' or a line break in a field, a name that starts with a blank,
// a condition outside 0..4, or a page list that does not parse.
int FormatOverlayValue(const OverlayDefinitionEntry* definition, LPWSTR value, int cchValue);

// Writes the definition under the key of its id. FALSE when the id is not a single bit, the
// value cannot be stored or the file cannot be written.
BOOL WriteOverlayDefinition(LPCWSTR sectionName, const OverlayDefinitionEntry* definition);

// Fills a definition from the entry with key `key`, each field cut to its size. Returns 1; 0
// when the key is not a single-bit id or the entry is missing or empty (definition untouched).
int ReadOverlayDefinition(LPCWSTR sectionName, LPCWSTR key, OverlayDefinitionEntry* definition);

// Deletes the whole section, before the overlay pages write it again in their list order.
BOOL DeleteOverlaySection(LPCWSTR sectionName);

// Fills the overlay block of a job from the definition with id `id`: the id, the form numbers
// (kOverlayNoForm where a part is empty or missing, or holds no form number 0..32767) and the
// print mode, and in mode kOverlayPageList the page bits. Returns 1; 0 when the entry is missing
// or empty, the print mode is not 0..4 (stored as -1, which matches no page) or, in mode
// kOverlayPageList, the page list does not parse (no page bit is then set). The fields stored
// before the failure stay.
int ReadOverlayEntry(OverlayJobEntry* entry, DWORD id, LPCWSTR sectionName);
