// The TrueType-to-printer-font substitutions of a model in KELV.INI.
#include "model/font_substitutions.h"

#include "model/driver_module.h"
#include "model/settings_file.h"
#include "model/text_routines.h"
#include "resources/resource.h"

namespace {

constexpr int kSuffixCch = 64;

int BoundedLength(LPCWSTR text, int limit) {
  int n = 0;
  while (n < limit && text[n]) n++;
  return n;
}

BOOL IsEdgeBlank(WCHAR c) { return c == TEXT(' ') || c == TEXT('\t'); }

}  // namespace

int BuildFontSubstitutionSection(LPCWSTR modelName, LPWSTR section) {
  if (section == NULL) return 0;
  section[0] = 0;
  if (modelName == NULL || modelName[0] == 0) return 0;
  WCHAR suffix[kSuffixCch];
  if (LoadDriverString(IDS_INI_FONT_SUBST_SUFFIX, suffix, kSuffixCch) == 0) return 0;
  int length = 0;
  for (LPCWSTR p = modelName; *p && length < kFontSubstSectionCch - 1; p++)
    section[length++] = *p;
  if (length < kFontSubstSectionCch - 1) section[length++] = TEXT(',');
  for (LPCWSTR p = suffix; *p && length < kFontSubstSectionCch - 1; p++) section[length++] = *p;
  section[length] = 0;
  return length;
}

BOOL IsFontSubstitutionFace(LPCWSTR face) {
  if (face == NULL || face[0] == 0) return FALSE;
  int length = BoundedLength(face, kFontSubstFaceCch);
  if (length >= kFontSubstFaceCch) return FALSE;
  if (IsEdgeBlank(face[0]) || IsEdgeBlank(face[length - 1])) return FALSE;
  if (face[0] == TEXT('[') || face[0] == TEXT(';')) return FALSE;
  for (int i = 0; i < length; i++)
    if (face[i] == TEXT('=') || face[i] == TEXT('\r') || face[i] == TEXT('\n')) return FALSE;
  return TRUE;
}

int ReadFontSubstitutions(LPCWSTR section, FontSubstitutionRecord* records, int capacity) {
  if (section == NULL || section[0] == 0 || records == NULL || capacity <= 0) return 0;
  if (capacity > kMaxFontSubstitutions) capacity = kMaxFontSubstitutions;
  LPWSTR keys = static_cast<LPWSTR>(LocalAlloc(LPTR, kFontSubstKeyListCch * sizeof(WCHAR)));
  if (keys == NULL) return 0;
  DWORD listed = ReadSettingsString(section, NULL, TEXT(""), keys, kFontSubstKeyListCch);
  // A list that filled the buffer was cut: its last key may be only the start of a name.
  BOOL cut = listed >= static_cast<DWORD>(kFontSubstKeyListCch - 2);
  int count = 0;
  for (LPCWSTR key = keys; listed > 0 && *key && count < capacity; key += lstrlenW(key) + 1) {
    LPCWSTR next = key + lstrlenW(key) + 1;
    if (cut && *next == 0) break;
    WCHAR value[kFontSubstValueCch];
    ReadSettingsString(section, key, TEXT(""), value, kFontSubstValueCch);
    FontSubstitutionRecord* record = &records[count++];
    lstrcpynW(record->faceName, key, kFontSubstFaceCch);
    record->deviceFontIndex = TextToInt(value);
  }
  LocalFree(keys);
  return count;
}

BOOL WriteFontSubstitutions(LPCWSTR section, const FontSubstitutionRecord* records, int count) {
  if (section == NULL || section[0] == 0 || count < 0 || (records == NULL && count > 0))
    return FALSE;
  BOOL ok = WriteSettingsString(section, NULL, NULL);
  for (int i = 0; i < count; i++) {
    if (!IsFontSubstitutionFace(records[i].faceName)) {
      ok = FALSE;
      continue;
    }
    WCHAR value[INT_TEXT_CCH];
    wsprintfW(value, TEXT("%ld"), static_cast<long>(records[i].deviceFontIndex));
    if (!WriteSettingsString(section, records[i].faceName, value)) ok = FALSE;
  }
  return ok;
}
