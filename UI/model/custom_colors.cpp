// The custom colours of the colour chooser in KELV.INI.
#include "model/custom_colors.h"

#include "model/driver_module.h"
#include "model/entry_fields.h"
#include "model/settings_file.h"
#include "model/text_routines.h"
#include "resources/resource.h"

namespace {

constexpr int kSectionCch = 64;
constexpr int kKeyListCch = 1024;
constexpr int kValueCch = 64;

}  // namespace

int ReadCustomColors(COLORREF* colors) {
  if (colors == NULL) return 0;
  WCHAR section[kSectionCch];
  if (LoadDriverString(IDS_INI_CUSTOM_COLORS_SECTION, section, kSectionCch) == 0) return 0;
  WCHAR keys[kKeyListCch];
  DWORD listed = ReadSettingsString(section, NULL, TEXT(""), keys, kKeyListCch);
  if (listed == 0) return 0;
  // A list that filled the buffer was cut: its last key may be only the start of a name.
  BOOL cut = listed >= static_cast<DWORD>(kKeyListCch - 2);
  int count = 0;
  for (LPCWSTR key = keys; *key && count < kCustomColorCount; key += lstrlenW(key) + 1) {
    if (cut && key[lstrlenW(key) + 1] == 0) break;
    WCHAR value[kValueCch];
    ReadSettingsString(section, key, TEXT(""), value, kValueCch);
    WCHAR field[kValueCch];
    LPCWSTR cursor = value;
    DWORD color = 0;
    for (int part = 0; part < 3; part++) {
      CopyField(cursor, TEXT(','), field, kValueCch);
      cursor = SkipField(cursor, TEXT(','));
      color |= (static_cast<DWORD>(TextToInt(field)) & 0xFF) << (8 * part);
    }
    colors[count++] = color;
  }
  return count;
}

BOOL WriteCustomColors(const COLORREF* colors) {
  if (colors == NULL) return FALSE;
  WCHAR section[kSectionCch];
  if (LoadDriverString(IDS_INI_CUSTOM_COLORS_SECTION, section, kSectionCch) == 0) return FALSE;
  BOOL ok = WriteSettingsString(section, NULL, NULL);
  for (int i = 0; i < kCustomColorCount; i++) {
    WCHAR key[16];
    WCHAR value[kValueCch];
    wsprintfW(key, TEXT("Color%d"), i);
    wsprintfW(value, TEXT("%u,%u,%u"), static_cast<UINT>(colors[i] & 0xFF),
              static_cast<UINT>((colors[i] >> 8) & 0xFF),
              static_cast<UINT>((colors[i] >> 16) & 0xFF));
    if (!WriteSettingsString(section, key, value)) ok = FALSE;
  }
  return ok;
}
