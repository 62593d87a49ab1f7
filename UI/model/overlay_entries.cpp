// Overlay definitions of the per-machine settings file KELV.INI.
#include "model/overlay_entries.h"

#include "model/driver_module.h"
#include "model/entry_fields.h"
#include "model/page_list.h"
#include "model/settings_file.h"
#include "model/text_routines.h"
#include "resources/resource.h"

namespace {

// A field can stand between the '!' separators and on one line of the file.
BOOL IsStorableField(LPCWSTR text) {
  for (LPCWSTR p = text; *p; p++)
    if (*p == TEXT('!')) return FALSE;
  return IsSingleLine(text);
}

int MakeOverlayKey(DWORD id, LPWSTR key) { return wsprintfW(key, TEXT("%lu"), id); }

}  // namespace

int LoadOverlaySectionName(LPWSTR section) {
  if (section == NULL) return 0;
  return LoadDriverString(IDS_INI_OVERLAY_SECTION, section, kOverlaySectionCch);
}

BOOL IsOverlayId(DWORD id) { return id != 0 && (id & (id - 1)) == 0; }

DWORD OverlayIdFromKey(LPCWSTR key) {
  if (key == NULL || *key == 0) return 0;
  ULONGLONG value = 0;
  for (; *key; key++) {
    if (*key < TEXT('0') || *key > TEXT('9')) return 0;
    value = value * 10 + static_cast<ULONGLONG>(*key - TEXT('0'));
    if (value > 0xFFFFFFFFull) return 0;
  }
  DWORD id = static_cast<DWORD>(value);
  return IsOverlayId(id) ? id : 0;
}

int FormatOverlayValue(const OverlayDefinitionEntry* definition, LPWSTR value, int cchValue) {
  if (definition == NULL || value == NULL || cchValue < kOverlayValueCch) return 0;
  value[0] = 0;
  WCHAR name[kOverlayNameCch];
  WCHAR forms[kOverlayFormsCch];
  WCHAR pageList[kOverlayPageListCch];
  CopyBoundedText(name, kOverlayNameCch, definition->name, kOverlayNameCch, FALSE);
  CopyBoundedText(forms, kOverlayFormsCch, definition->forms, kOverlayFormsCch, FALSE);
  CopyBoundedText(pageList, kOverlayPageListCch, definition->pageList, kOverlayPageListCch, FALSE);
  if (name[0] == 0 || forms[0] == 0) return 0;
  // The profile functions drop blanks at the start of a value.
  if (name[0] == TEXT(' ') || name[0] == TEXT('\t')) return 0;
  if (!IsStorableField(name) || !IsStorableField(forms) || !IsStorableField(pageList)) return 0;
  if (definition->pageCondition < kOverlayEveryPage ||
      definition->pageCondition > kOverlayPageList)
    return 0;
  WORD bits[kPageListWords];
  if (pageList[0] != 0 && ParsePageList(pageList, bits) != kPageListOk) return 0;
  // 63 + 31 + 1 + 255 characters and three separators: 353 at most.
  return wsprintfW(value, TEXT("%s!%s!%u!%s"), name, forms,
                   static_cast<UINT>(definition->pageCondition), pageList);
}

BOOL WriteOverlayDefinition(LPCWSTR sectionName, const OverlayDefinitionEntry* definition) {
  if (sectionName == NULL || *sectionName == 0 || definition == NULL) return FALSE;
  if (!IsOverlayId(definition->id)) return FALSE;
  WCHAR value[kOverlayValueCch];
  if (FormatOverlayValue(definition, value, kOverlayValueCch) == 0) return FALSE;
  WCHAR key[INT_TEXT_CCH];
  MakeOverlayKey(definition->id, key);
  return WriteSettingsString(sectionName, key, value);
}

int ReadOverlayDefinition(LPCWSTR sectionName, LPCWSTR key, OverlayDefinitionEntry* definition) {
  if (sectionName == NULL || definition == NULL) return 0;
  DWORD id = OverlayIdFromKey(key);
  if (id == 0) return 0;
  WCHAR value[kOverlayValueCch];
  if (ReadSettingsString(sectionName, key, TEXT(""), value, kOverlayValueCch) == 0) return 0;
  definition->id = id;
  LPCWSTR cursor = value;
  CopyField(cursor, TEXT('!'), definition->name, kOverlayNameCch);
  cursor = SkipField(cursor, TEXT('!'));
  CopyField(cursor, TEXT('!'), definition->forms, kOverlayFormsCch);
  cursor = SkipField(cursor, TEXT('!'));
  WCHAR condition[kOverlayValueCch];
  CopyField(cursor, TEXT('!'), condition, kOverlayValueCch);
  definition->pageCondition = TextToInt(condition);
  cursor = SkipField(cursor, TEXT('!'));
  CopyField(cursor, TEXT('!'), definition->pageList, kOverlayPageListCch);
  return 1;
}

BOOL DeleteOverlaySection(LPCWSTR sectionName) {
  if (sectionName == NULL || *sectionName == 0) return FALSE;
  return WriteSettingsString(sectionName, NULL, NULL);
}

int ReadOverlayEntry(OverlayJobEntry* entry, DWORD id, LPCWSTR sectionName) {
  if (entry == NULL || sectionName == NULL) return 0;
  WCHAR key[INT_TEXT_CCH];
  MakeOverlayKey(id, key);
  WCHAR value[kOverlayValueCch];
  if (ReadSettingsString(sectionName, key, TEXT(""), value, kOverlayValueCch) == 0) return 0;
  entry->definitionId = id;

  // Field 1, the name, is not part of the job's block.
  LPCWSTR cursor = SkipField(value, TEXT('!'));

  // Field 2: up to three form numbers joined by commas.
  WCHAR forms[kOverlayValueCch];
  CopyField(cursor, TEXT('!'), forms, kOverlayValueCch);
  cursor = SkipField(cursor, TEXT('!'));
  LPCWSTR part = forms;
  for (int i = 0; i < kOverlayFormCount; i++) {
    WCHAR number[kOverlayValueCch];
    CopyField(part, TEXT(','), number, kOverlayValueCch);
    part = SkipField(part, TEXT(','));
    LONG form = kOverlayNoForm;
    if (number[0] != 0) {
      form = TextToInt(number);
      // A number the printer cannot address would wrap into another form's number.
      if (form < 0 || form > kOverlayMaxForm) form = kOverlayNoForm;
    }
    entry->formNumbers[i] = static_cast<SHORT>(form);
  }

  // Field 3: the print mode. A mode outside the five would wrap into one of them when cut to
  // 16 bits; -1 matches no page.
  WCHAR mode[kOverlayValueCch];
  CopyField(cursor, TEXT('!'), mode, kOverlayValueCch);
  cursor = SkipField(cursor, TEXT('!'));
  LONG printMode = TextToInt(mode);
  if (printMode < kOverlayEveryPage || printMode > kOverlayPageList) {
    entry->printMode = -1;
    return 0;
  }
  entry->printMode = static_cast<SHORT>(printMode);

  // Field 4: the page list decides in mode 4 only. An empty list there prints on no page.
  if (printMode == kOverlayPageList) {
    WCHAR pageList[kOverlayValueCch];
    CopyField(cursor, TEXT('!'), pageList, kOverlayValueCch);
    if (ParsePageList(pageList, entry->pageBits) != kPageListOk) return 0;
  }
  return 1;
}
