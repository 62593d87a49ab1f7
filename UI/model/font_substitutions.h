// The TrueType-to-printer-font substitutions of a model in the per-machine settings file
// KELV.INI.
//
// The section is named by the model name, a comma (no blank) and string
// IDS_INI_FONT_SUBST_SUFFIX ("TrueType Substitutions"). One key per substituted TrueType face:
// the key is the face name, the value ("%ld") the index of the printer font in the model's
// resident-font directory, -1 for none. The font page rewrites the whole section; the document
// events send the same pairs to the renderer as FontSubstitutionRecords. The index is stored as
// read: whoever uses it checks it against the directory it indexes.
#pragma once

#include <windows.h>

#include "model/job_data.h"

constexpr int kFontSubstSectionCch = 128;   // at most 127 characters and the end
constexpr int kFontSubstKeyListCch = 8192;  // the key list as it is read
constexpr int kFontSubstValueCch = 256;
constexpr int kFontSubstFaceCch = 32;       // FontSubstitutionRecord faceName
constexpr int kMaxFontSubstitutions = static_cast<int>(kJobDataMaxFontSubstitutions);

static_assert(sizeof(FontSubstitutionRecord::faceName) / sizeof(WCHAR) == kFontSubstFaceCch);

// Builds the section name of a model into section (kFontSubstSectionCch characters), cut to 127
// characters. Returns its length; 0 when the model name is empty or the suffix string missing.
int BuildFontSubstitutionSection(LPCWSTR modelName, LPWSTR section);

// TRUE when a face name can be a key of the section and read back as the same key: not empty,
// at most 31 characters, no '=' or line break, no blank at either end, not starting with '[' or
// ';'.
BOOL IsFontSubstitutionFace(LPCWSTR face);

// Reads the pairs of the section in file order into records (at most `capacity`, and at most
// kMaxFontSubstitutions): the key cut to 31 characters, the value as a number. A key whose
// entry is cut off at the end of a full key list is left out. Returns the number of records.
int ReadFontSubstitutions(LPCWSTR section, FontSubstitutionRecord* records, int capacity);

// Rewrites the section: deletes it, then writes every record in order. Records whose face
// cannot be a key (IsFontSubstitutionFace) are left out. FALSE when one was left out or a write
// failed; the others are written all the same.
BOOL WriteFontSubstitutions(LPCWSTR section, const FontSubstitutionRecord* records, int count);
