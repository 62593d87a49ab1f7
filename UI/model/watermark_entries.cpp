// Watermark entries of the per-machine settings file KELV.INI.
#include "model/watermark_entries.h"

#include "model/driver_module.h"
#include "model/entry_fields.h"
#include "model/settings_file.h"
#include "model/text_routines.h"
#include "resources/resource.h"

namespace {

// Capacity of the preset id list of the printer description.
constexpr int kPresetListCch = 512;
// Capacity of the key list of the section while the import moves the user's entries behind the
// presets (the whole list the watermark page can read).
constexpr int kKeyListCch = 8192;
// Most presets one import takes: "n," for each, in a list of kPresetListCch characters.
constexpr int kMaxPresets = kPresetListCch / 2;

LONG Clamp(LONG value, LONG low, LONG high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Characters of text before its end, reading at most `limit` of them: texts inside records
// from outside (device modes, caller's records) need not be terminated.
int BoundedLength(LPCWSTR text, int limit) {
  int n = 0;
  while (n < limit && text[n]) n++;
  return n;
}

BOOL HasChar(LPCWSTR text, WCHAR c) {
  for (; *text; text++)
    if (*text == c) return TRUE;
  return FALSE;
}

BOOL LoadSectionName(LPWSTR section) {
  return LoadDriverString(IDS_INI_WATERMARK_SECTION, section, kWatermarkSectionCch) > 0;
}

// The next field of a value: copied into field (cut to kEntryFieldMaxChars), cursor moved past it.
LPCWSTR TakeField(LPCWSTR* cursor, LPWSTR field) {
  CopyField(*cursor, TEXT(','), field, kEntryFieldMaxChars + 1);
  *cursor = SkipField(*cursor, TEXT(','));
  return field;
}

}  // namespace

int MakeWatermarkId(DWORD number, LPWSTR id) {
  if (id == NULL) return 0;
  return wsprintfW(id, TEXT("W%07lu"), number);
}

BOOL IsWatermarkId(LPCWSTR text) {
  if (text == NULL || text[0] != TEXT('W')) return FALSE;
  int digits = 0;
  for (LPCWSTR p = text + 1; *p; p++, digits++) {
    if (*p < TEXT('0') || *p > TEXT('9')) return FALSE;
    if (digits + 1 >= kWatermarkIdCch - 1) return FALSE;  // 'W', the digits and the end must fit
  }
  return digits >= 7;
}

void ParseWatermarkValue(LPCWSTR value, PageWatermarkRecord* record) {
  if (record == NULL) return;
  WCHAR field[kEntryFieldMaxChars + 1];
  LPCWSTR cursor = value != NULL ? value : TEXT("");

  LONG size = TextToInt(TakeField(&cursor, field));
  if (size > kWatermarkMaxPointSize) size = kWatermarkMaxPointSize;
  if (size < 2) size = kWatermarkMinPointSize;
  record->pointSize = static_cast<WORD>(size);
  record->angle = static_cast<SHORT>(
      Clamp(TextToInt(TakeField(&cursor, field)), -kWatermarkMaxAngle, kWatermarkMaxAngle));
  LONG color = TextToInt(TakeField(&cursor, field));
  if (color > static_cast<LONG>(kWatermarkMaxColor)) color = kWatermarkMaxColor;
  if (color <= 0) color = 0;
  record->color = static_cast<DWORD>(color);
  record->xOffset = Clamp(TextToInt(TakeField(&cursor, field)), -kWatermarkMaxOffset,
                          kWatermarkMaxOffset);
  record->yOffset = Clamp(TextToInt(TakeField(&cursor, field)), -kWatermarkMaxOffset,
                          kWatermarkMaxOffset);
  record->weight = TextToInt(TakeField(&cursor, field));
  record->italic = static_cast<BYTE>(TextToInt(TakeField(&cursor, field)));
  record->charSet = static_cast<BYTE>(TextToInt(TakeField(&cursor, field)));
  lstrcpynW(record->faceName, TakeField(&cursor, field), kWatermarkFaceCch);
  TakeField(&cursor, field);  // field 10, always empty
  lstrcpynW(record->text, TakeField(&cursor, field), kWatermarkTextCch);
  TakeField(&cursor, field);  // field 12, always empty
  record->reservedValue = TextToInt(TakeField(&cursor, field));
  record->position = static_cast<SHORT>(TextToInt(TakeField(&cursor, field)));
  record->frameStyle = static_cast<SHORT>(TextToInt(TakeField(&cursor, field)));
  record->autoText = static_cast<SHORT>(TextToInt(TakeField(&cursor, field)));
}

int FormatWatermarkValue(const PageWatermarkRecord* record, LPWSTR value, int cchValue) {
  if (record == NULL || value == NULL || cchValue < kWatermarkValueCch) return 0;
  value[0] = 0;
  WCHAR face[kWatermarkFaceCch];
  WCHAR text[kWatermarkTextCch];
  CopyBoundedText(face, kWatermarkFaceCch, record->faceName, kWatermarkFaceCch, FALSE);
  CopyBoundedText(text, kWatermarkTextCch, record->text, kWatermarkTextCch, FALSE);
  // A comma would move every later field; a line break would end the line in the file.
  if (HasChar(face, TEXT(',')) || HasChar(text, TEXT(',')) || !IsSingleLine(face) || !IsSingleLine(text))
    return 0;
  // The longest value (63-character texts, every number at its widest) takes 219 characters.
  return wsprintfW(value, TEXT("%u,%d,%lu,%d,%d,%d,%d,%d,%s,,%s,,,%d,%d,%d"),
                   static_cast<UINT>(record->pointSize), static_cast<int>(record->angle),
                   static_cast<unsigned long>(record->color), static_cast<int>(record->xOffset),
                   static_cast<int>(record->yOffset), static_cast<int>(record->weight),
                   static_cast<int>(record->italic), static_cast<int>(record->charSet), face, text,
                   static_cast<int>(record->position), static_cast<int>(record->frameStyle),
                   static_cast<int>(record->autoText));
}

int ReadWatermarkEntry(PageWatermarkRecord* record, LPCWSTR id) {
  if (record == NULL || id == NULL) return 0;
  // The key is used exactly: an id that the record cannot hold names no entry of ours.
  if (BoundedLength(id, kWatermarkIdCch) >= kWatermarkIdCch || id[0] == 0) return 0;
  WCHAR section[kWatermarkSectionCch];
  if (!LoadSectionName(section)) return 0;
  WCHAR value[kWatermarkValueCch];
  if (ReadSettingsString(section, id, TEXT(""), value, kWatermarkValueCch) == 0) return 0;
  lstrcpynW(record->id, id, kWatermarkIdCch);
  ParseWatermarkValue(value, record);
  return 1;
}

int WatermarkFromDevmode(PageWatermarkRecord* record, LPCWSTR id,
                         const PrivateDevmode* privateDevmode) {
  if (id == NULL) return 0;
  if (record == NULL || privateDevmode == NULL) return 0;
  // The id is often the device mode's own WatermarkName, which need not be terminated.
  CopyBoundedText(record->id, kWatermarkIdCch, id, kWatermarkIdCch, FALSE);
  LONG size = privateDevmode->WatermarkSize;
  if (size > kWatermarkMaxPointSize) size = kWatermarkMaxPointSize;
  if (size < 2) size = kWatermarkMinPointSize;
  record->pointSize = static_cast<WORD>(size);
  record->angle = static_cast<SHORT>(
      Clamp(privateDevmode->WatermarkAngle, -kWatermarkMaxAngle, kWatermarkMaxAngle));
  DWORD color = privateDevmode->WatermarkColor;
  record->color = color > kWatermarkMaxColor ? kWatermarkMaxColor : color;
  record->xOffset = Clamp(privateDevmode->WatermarkX, -kWatermarkMaxOffset, kWatermarkMaxOffset);
  record->yOffset = Clamp(privateDevmode->WatermarkY, -kWatermarkMaxOffset, kWatermarkMaxOffset);
  record->italic = privateDevmode->WatermarkItalic;
  record->weight = privateDevmode->WatermarkWeight;
  record->charSet = privateDevmode->WatermarkCharSet;
  CopyBoundedText(record->faceName, kWatermarkFaceCch, privateDevmode->WatermarkFace,
                  sizeof privateDevmode->WatermarkFace / sizeof(WCHAR), FALSE);
  CopyBoundedText(record->text, kWatermarkTextCch, privateDevmode->WatermarkText,
                  sizeof privateDevmode->WatermarkText / sizeof(WCHAR), FALSE);
  record->position = privateDevmode->WatermarkPosition;
  record->frameStyle = privateDevmode->WatermarkFrame;
  return 1;
}

BOOL WriteWatermarkEntry(const PageWatermarkRecord* record) {
  if (record == NULL) return FALSE;
  WCHAR id[kWatermarkIdCch];
  CopyBoundedText(id, kWatermarkIdCch, record->id, kWatermarkIdCch, FALSE);
  if (!IsWatermarkId(id)) return FALSE;
  WCHAR value[kWatermarkValueCch];
  if (FormatWatermarkValue(record, value, kWatermarkValueCch) == 0) return FALSE;
  WCHAR section[kWatermarkSectionCch];
  if (!LoadSectionName(section)) return FALSE;
  return WriteSettingsString(section, id, value);
}

BOOL DeleteWatermarkSection(void) {
  WCHAR section[kWatermarkSectionCch];
  if (!LoadSectionName(section)) return FALSE;
  return WriteSettingsString(section, NULL, NULL);
}

void ImportWatermarkList(LPCWSTR presetFile, int count) {
  if (presetFile == NULL || count <= 0) return;
  WCHAR list[kPresetListCch];
  GetPrivateProfileStringW(WATERMARK_PRESET_SECTION, WATERMARK_PRESET_LIST, TEXT(""), list,
                           kPresetListCch, presetFile);
  WCHAR section[kWatermarkSectionCch];
  if (!LoadSectionName(section)) return;

  // Each preset goes to the end of the section under the id of its number.
  DWORD written[kMaxPresets];
  int writtenCount = 0;
  LPCWSTR cursor = list;
  for (int i = 0; i < count && writtenCount < kMaxPresets; i++) {
    LONG number = 0;
    int digits = ParseUnsignedDecimal(cursor, &number);
    if (digits == 0) break;  // the list has ended (or holds no number here)
    cursor += digits;
    WCHAR presetKey[INT_TEXT_CCH + 4];
    wsprintfW(presetKey, WATERMARK_PRESET_KEY, static_cast<int>(number));
    WCHAR value[kWatermarkValueCch];
    // A preset without a value would replace the user's entry of that id by an empty one.
    if (GetPrivateProfileStringW(WATERMARK_PRESET_SECTION, presetKey, TEXT(""), value,
                                 kWatermarkValueCch, presetFile) > 0) {
      WCHAR id[kWatermarkIdCch];
      MakeWatermarkId(static_cast<DWORD>(number), id);
      WriteSettingsString(section, id, NULL);
      WriteSettingsString(section, id, value);
      written[writtenCount++] = static_cast<DWORD>(number);
    }
    if (*cursor != TEXT(',')) break;
    cursor++;
  }

  // Every other entry moves behind the presets, keeping its order.
  LPWSTR keys = static_cast<LPWSTR>(LocalAlloc(LPTR, kKeyListCch * sizeof(WCHAR)));
  if (keys == NULL) return;
  DWORD listed = ReadSettingsString(section, NULL, TEXT(""), keys, kKeyListCch);
  for (LPCWSTR key = keys; listed > 0 && *key; key += lstrlenW(key) + 1) {
    BOOL isPreset = FALSE;
    for (int i = 0; i < writtenCount && !isPreset; i++) {
      WCHAR id[kWatermarkIdCch];
      MakeWatermarkId(written[i], id);
      isPreset = SameText(key, id);
    }
    if (isPreset) continue;
    WCHAR value[kWatermarkValueCch];
    DWORD length = ReadSettingsString(section, key, TEXT(""), value, kWatermarkValueCch);
    // An empty value (or a key cut off at the end of a full list) and a value longer than the
    // buffer stay where they are rather than being written back changed.
    if (length == 0 || length >= static_cast<DWORD>(kWatermarkValueCch - 1)) continue;
    WriteSettingsString(section, key, NULL);
    WriteSettingsString(section, key, value);
  }
  LocalFree(keys);
}
