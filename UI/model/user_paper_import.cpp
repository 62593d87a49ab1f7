// The preset papers of the printer description merged into KELV.INI.
#include "model/data_file.h"
#include "model/text_routines.h"
#include "model/user_paper_store.h"

namespace {

// Appends "%d," to the id list text while it fits the capacity readers take; FALSE when full.
BOOL AppendId(LPWSTR text, int cch, LONG id) {
  WCHAR number[INT_TEXT_CCH + 1];
  int digits = IntToText(id, number);
  number[digits++] = TEXT(',');
  number[digits] = 0;
  int length = lstrlenW(text);
  if (length + digits >= cch) return FALSE;
  lstrcpynW(text + length, number, cch - length);
  return TRUE;
}

template <class Kind>
void Import() {
  PaperSectionNames names;
  if (!LoadSectionNames<Kind>(&names)) return;
  WCHAR presetFile[DATA_FILE_PATH_CCH];
  if (GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, presetFile, DATA_FILE_PATH_CCH, TRUE) == 0)
    return;

  // The presets: their count and id list, in the same section of the preset file.
  INT presetCount = static_cast<INT>(
      GetPrivateProfileIntW(names.section, names.count, 0, presetFile));
  if (presetCount <= 0) return;
  // No list can name more ids than it has characters.
  if (presetCount > Kind::kIdsCch) presetCount = Kind::kIdsCch;
  WCHAR presetIds[Kind::kIdsCch];
  GetPrivateProfileStringW(names.section, names.ids, TEXT(""), presetIds, Kind::kIdsCch,
                           presetFile);

  // The machine's list, read as far as its own readers read it, so that no id of it is lost.
  EnterDriverLock();
  FlushSettingsFileCache();
  INT fileCount = ReadSettingsInt(names.section, names.count, 0);
  WCHAR fileIds[Kind::kIdsCch];
  ReadSettingsString(names.section, names.ids, TEXT(""), fileIds, Kind::kIdsCch);

  // Every preset entry replaces the machine's entry of the same id.
  LONG presets[Kind::kIdsCch / 2];
  int presetTaken = 0;
  int position = 0;
  for (INT i = 0; i < presetCount; i++) {
    LONG id = 0;
    int digits = ParseUnsignedDecimal(presetIds + position, &id);
    if (digits == 0) break;
    position += digits;
    WCHAR key[PAPER_KEY_CCH];
    WCHAR value[PAPER_ENTRY_VALUE_CCH];
    FormatPaperKey(&names, id, key);
    GetPrivateProfileStringW(names.section, key, TEXT(""), value, PAPER_ENTRY_VALUE_CCH,
                             presetFile);
    WriteSettingsString(names.section, key, value);
    if (presetTaken < static_cast<int>(sizeof(presets) / sizeof(presets[0])))
      presets[presetTaken++] = id;
    if (presetIds[position] != TEXT(',')) break;
    position++;
  }

  // The presets first, then the machine's other ids in their order.
  WCHAR list[Kind::kIdsCch];
  lstrcpynW(list, presetIds, Kind::kIdsCch);
  int length = lstrlenW(list);
  if (length > 0 && list[length - 1] != TEXT(',') && length < Kind::kIdsCch - 1) {
    list[length++] = TEXT(',');
    list[length] = 0;
  }
  SHORT kept[Kind::kMaxEntries];
  int keptCount = ParsePaperIdList(fileIds, fileCount, Kind::kMinId, Kind::kMaxId, kept,
                                   Kind::kMaxEntries);
  INT appended = 0;
  for (int i = 0; i < keptCount; i++) {
    BOOL preset = FALSE;
    for (int j = 0; j < presetTaken && !preset; j++) preset = (presets[j] == kept[i]);
    if (preset) continue;
    if (!AppendId(list, Kind::kIdsCch, kept[i])) break;
    appended++;
  }
  WCHAR number[INT_TEXT_CCH];
  IntToText(presetCount + appended, number);
  WriteSettingsString(names.section, names.ids, list);
  WriteSettingsString(names.section, names.count, number);

  // This process shows what it imported; other processes keep their lists until the section is
  // rewritten or they start again, since "UpdateNo" stays as it was.
  HGLOBAL fresh = BuildPaperList<Kind>();
  if (fresh != NULL) {
    HGLOBAL& current = Kind::List();
    if (current != NULL) GlobalFree(current);
    current = fresh;
  }
  LeaveDriverLock();
}

}  // namespace

void ImportUserPaperList(void) { Import<UserPaperKind>(); }

void ImportUserLongPaperList(void) { Import<LongPaperKind>(); }
