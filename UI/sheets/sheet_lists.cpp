// The lists a sheet loads when it opens (sheet_lists.h).
#include "sheets/sheet_lists.h"

#include "model/driver_files.h"
#include "model/font_directory.h"
#include "model/font_substitutions.h"
#include "model/model_table.h"

namespace {

// Stored pairs read from the section, at most.
const int kStoredSubstitutions = 93;

// Only the last three characters are compared, ignoring case and without asking for a dot:
// "fonts.dll" and "fontsdll" both pass, while "dl" fails on its length.
BOOL EndsWithDll(LPCWSTR path) {
  int length = lstrlenW(path);
  return length >= 3 && lstrcmpiW(path + length - 3, TEXT("DLL")) == 0;
}

// Appends a node {face, index}; FALSE when memory runs out.
BOOL AppendSubstitution(HandleList* list, LPCWSTR face, LONG index) {
  HGLOBAL item = ListAppendNew(list);
  if (item == NULL) return FALSE;
  FontSubstNode* node = static_cast<FontSubstNode*>(GlobalLock(item));
  if (node == NULL) return FALSE;
  // A face of 32 or more characters is cut to 31, so the field always ends in a zero.
  lstrcpynW(node->face, face, sizeof(node->face) / sizeof(WCHAR));
  node->deviceFont = index;
  GlobalUnlock(item);
  return TRUE;
}

}  // namespace

int LoadFontSubstitutions(SheetContext* context) {
  if (context == NULL || context->pFontDirectory == NULL) return 1;
  HandleList* list = ListInit(context->FontSubstList, sizeof(FontSubstNode));
  if (list == NULL) return 1;

  WCHAR section[kFontSubstSectionCch];
  FontSubstitutionRecord* records = static_cast<FontSubstitutionRecord*>(
      LocalAlloc(LPTR, kStoredSubstitutions * sizeof(FontSubstitutionRecord)));
  if (records == NULL) return 1;
  int stored = 0;
  // Without a section name, stored stays 0 and the list receives default faces alone.
  if (BuildFontSubstitutionSection(context->ModelInfoCopy.ModelName, section) > 0)
    stored = ReadFontSubstitutions(section, records, kStoredSubstitutions);
  int result = 0;
  for (int i = 0; i < stored && result == 0; i++)
    if (!AppendSubstitution(list, records[i].faceName, records[i].deviceFontIndex)) result = 1;

  // Every listed printer font brings its default face unless the section names that face.
  const FontDirectory* directory = context->pFontDirectory;
  for (DWORD i = 0; i < directory->count && result == 0; i++) {
    const DeviceFontEntry& entry = directory->entries[i];
    if ((entry.flags & DEVICE_FONT_LISTED) == 0 || entry.substitution == NULL) continue;
    LPCWSTR face = entry.substitution->faceName;
    if (face[0] == 0) continue;
    BOOL named = FALSE;
    // The comparison is case-sensitive and looks at the stored pairs, not at the list: two printer
    // fonts sharing an unnamed default face add a node each.
    for (int k = 0; k < stored && !named; k++) named = lstrcmpW(records[k].faceName, face) == 0;
    // The index is the entry's position in the whole directory, skipped entries counted, because
    // deviceFont refers to that directory.
    if (!named && !AppendSubstitution(list, face, static_cast<LONG>(i))) result = 1;
  }
  // A failed append ends both loops but still arrives here; nodes added before it stay in the
  // list.
  LocalFree(records);
  return result;
}

BOOL LoadSheetLists(SheetContext* context) {
  if ((context->ModelInfoCopy.Flags & MODEL_FLAG_RESIDENT_FONT) == 0) return TRUE;
  WCHAR dataFile[MAX_PATH];
  GetDriverDataFile(context->hPrinter, dataFile, MAX_PATH);
  // For another kind of data file the pointer stays as it was, NULL in a fresh block, and the call
  // below then makes the result FALSE.
  if (EndsWithDll(dataFile))
    context->pFontDirectory =
        LoadFontDirectory(context->hPrinter, FindModelRecord(context->ModelInfoCopy.ModelName));
  return LoadFontSubstitutions(context) == 0;
}
