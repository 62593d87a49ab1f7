// How the device-mode routines see the printer model.
#include "model/devmode_model.h"

#include "model/model_queries.h"
#include "model/model_record.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/source_queries.h"
#include "model/text_routines.h"
#include "model/user_paper_list.h"

namespace {

// Papers whose source-type mask has this bit can be used as they are.
const DWORD kUsablePaperBit = 0x100;

BOOL FillsModelNameField(const WCHAR* name) {
  return lstrlenW(name) == DEVMODE_MODEL_NAME_CHARS;
}

// The renderer's row of a paper id: the first row of the model's own list with the id.
SHORT FindListedPaperRow(const ModelInfo* info, SHORT paperId) {
  if (info == NULL || paperId == 0) return PAPER_ROW_NONE;
  int count = info->PaperCount < 0 ? 0 : info->PaperCount;
  if (count > ALL_PAPER_ROWS) count = ALL_PAPER_ROWS;
  for (int row = 0; row < count; row++) {
    if (GetModelPaperId(info, row) == paperId) return static_cast<SHORT>(row);
  }
  return PAPER_ROW_USER;
}

// Model names longer than the ModelName field, as the defaults met them. A device mode keeps only
// the first 31 characters of its model's name, which no table lookup by whole name finds again;
// every device mode of this process starts as the defaults of its model, so the names the
// defaults were built for are enough to find the model of a cut field. Slots are claimed once and
// never change after they are published, so readers need no lock.
const LONG kCutNameSlots = 16;

struct CutModelName {
  LONG volatile ready;
  WCHAR name[MODEL_NAME_CCH];
};

CutModelName g_cutNames[kCutNameSlots];
LONG volatile g_cutNameCount = 0;

BOOL IsSlotReady(const CutModelName& slot) {
  return InterlockedCompareExchange(const_cast<LONG volatile*>(&slot.ready), 0, 0) != 0;
}

WCHAR UpperLatin(WCHAR c) { return (c >= TEXT('a') && c <= TEXT('z')) ? static_cast<WCHAR>(c - TEXT('a') + TEXT('A')) : c; }

// The first 31 characters of name equal the cut field, a-z compared without regard to case.
BOOL BeginsWithCut(const WCHAR* name, const WCHAR* cut) {
  for (int i = 0; i < DEVMODE_MODEL_NAME_CHARS; i++) {
    if (name[i] == 0 || UpperLatin(name[i]) != UpperLatin(cut[i])) return FALSE;
  }
  return TRUE;
}

BOOL IsRemembered(LPCWSTR modelName) {
  for (LONG i = 0; i < kCutNameSlots; i++) {
    if (IsSlotReady(g_cutNames[i]) && lstrcmpW(g_cutNames[i].name, modelName) == 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

void RememberLongModelName(LPCWSTR modelName) {
  if (modelName == NULL || lstrlenW(modelName) <= DEVMODE_MODEL_NAME_CHARS ||
      lstrlenW(modelName) >= MODEL_NAME_CCH || IsRemembered(modelName))
    return;
  LONG slot = InterlockedIncrement(&g_cutNameCount) - 1;
  if (slot >= kCutNameSlots) return;
  lstrcpynW(g_cutNames[slot].name, modelName, MODEL_NAME_CCH);
  InterlockedExchange(&g_cutNames[slot].ready, 1);
}

ModelInfo* FindDevmodeModel(LPCWSTR modelName, DevmodeBuild build) {
  if (build == DEVMODE_BUILD_INTERFACE) return GetModelInfo(modelName);
  // The renderer uses the list the cache was written with, whatever the user's country.
  ModelRecord* record = LookupModelRecord(modelName);
  if (record == NULL || record->valid == 0) return NULL;
  record->Info.InfoType = static_cast<SHORT>(record->Info.InfoType & ~1);
  return &record->Info;
}

void CopyDevmodeModelName(const PrivateDevmode* privateDevmode, WCHAR* name) {
  CopyBoundedText(name, DEVMODE_MODEL_NAME_CHARS + 1, privateDevmode != NULL ? privateDevmode->ModelName : NULL,
                  DEVMODE_MODEL_NAME_CHARS, FALSE);
}

ModelInfo* FindDevmodeModelOf(const PrivateDevmode* privateDevmode, DevmodeBuild build) {
  if (privateDevmode == NULL) return NULL;
  WCHAR name[DEVMODE_MODEL_NAME_CHARS + 1];
  CopyDevmodeModelName(privateDevmode, name);
  // A field without its end inside the 32 units is no name of ours.
  if (lstrlenW(name) == DEVMODE_MODEL_NAME_CHARS &&
      privateDevmode->ModelName[DEVMODE_MODEL_NAME_CHARS] != 0)
    return NULL;
  ModelInfo* info = FindDevmodeModel(name, build);
  if (info != NULL || !FillsModelNameField(name)) return info;
  // A name cut to the field: the model of a longer name that begins with it.
  for (LONG i = 0; i < kCutNameSlots; i++) {
    if (IsSlotReady(g_cutNames[i]) && BeginsWithCut(g_cutNames[i].name, name)) {
      info = FindDevmodeModel(g_cutNames[i].name, build);
      if (info != NULL) return info;
    }
  }
  return NULL;
}

ModelDefaults* FindDevmodeModelDefaults(LPCWSTR modelName) {
  ModelDefaults* defaults = FindModelDefaults(modelName);
  if (defaults != NULL) return defaults;
  // The renderer never loads this library's model table: its records (read from the caches)
  // come through the installed record lookup.
  ModelRecord* record = LookupModelRecord(modelName);
  return record == NULL ? NULL : &record->Defaults;
}

ModelDefaults* FindDevmodeModelDefaultsOf(const PrivateDevmode* privateDevmode) {
  // The renderer's view, so that the lookup does not switch the active paper list.
  return FindModelDefaultsOfInfo(FindDevmodeModelOf(privateDevmode, DEVMODE_BUILD_RENDERER));
}

ModelDefaults* FindModelDefaultsOfInfo(const ModelInfo* info) {
  ModelRecord* record = LookupModelRecordOf(info);
  return record == NULL ? NULL : &record->Defaults;
}

SHORT FindDevmodePaperRow(const ModelInfo* info, SHORT paperId, DevmodeBuild build) {
  if (build == DEVMODE_BUILD_INTERFACE) return FindModelPaperIndex(info, paperId);
  return FindListedPaperRow(info, paperId);
}

SHORT MapDevmodePaper(const ModelInfo* info, SHORT paperId, DevmodeBuild build) {
  if (build == DEVMODE_BUILD_INTERFACE) return MapPaperForModel(info, paperId);
  if (info == NULL) return 0;
  SHORT id = paperId;
  if (IsDevmodeLongListPaper(id))
    id = DEVMODE_PAPER_LONG;
  else if (id >= USER_PAPER_MIN_ID)
    id = DEVMODE_PAPER_CUSTOM;
  SHORT row = FindListedPaperRow(info, id);
  if (row == PAPER_ROW_NONE) {
    row = static_cast<SHORT>(info->PaperOrder);
    id = GetModelPaperId(info, row);
  }
  LONG maskRow = row < 0 ? info->PaperOrder : row;
  if ((GetPaperSourceTypeMask(info, maskRow) & kUsablePaperBit) == 0)
    return GetModelPaperId(info, info->PaperOrder);
  return id;
}

SHORT GetModelDefaultSource(const ModelInfo* info) {
  if (info == NULL) return 0;
  if (info->SourceOrder != -1) return static_cast<SHORT>(GetPaperSourceId(info, info->SourceOrder));
  return static_cast<SHORT>(GetPaperTypeId(info, info->PaperTypeOrder));
}
