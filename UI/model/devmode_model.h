// How the device-mode routines see the printer model. Both libraries carry the same device-mode
// code; they differ in how much of the machine they know. The printer-interface library has the
// user-defined and long paper lists and chooses the active paper list by the user's country; the
// renderer knows only what the model caches hold, so its view of a model is the paper list stored
// in the cache, and every paper id the model does not list counts as a user-defined paper there.
// Each routine that differs takes a DevmodeBuild and asks these lookups instead of the capability
// queries directly.
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/model_defaults.h"
#include "model/model_info.h"
#include "model/paper_tables.h"

// The library a device-mode routine runs for.
enum DevmodeBuild {
  DEVMODE_BUILD_INTERFACE = 0,  // the printer-interface library (KELV_UI)
  DEVMODE_BUILD_RENDERER = 1,   // the printer graphics library (KELV_UM)
};

// Paper ids the device-mode rules name.
#define DEVMODE_PAPER_CUSTOM        PAPER_ID_CUSTOM            // custom size
#define DEVMODE_PAPER_CUSTOM_FEED   PAPER_ID_CUSTOM_FEED       // custom size sent as paper 263
#define DEVMODE_PAPER_CUSTOM_ENV    PAPER_ID_CUSTOM_ENVELOPE   // custom size sent as paper 264
#define DEVMODE_PAPER_LONG          PAPER_ID_LONG              // the model's own long (banner) paper
#define DEVMODE_PAPER_USER_FIRST    356  // first id of the user-defined papers
#define DEVMODE_LONG_LIST_FIRST     617  // ids of the user long papers a device mode may carry
#define DEVMODE_LONG_LIST_LAST      655

// Characters of ModelName without its end.
#define DEVMODE_MODEL_NAME_CHARS    31

// The model's capability block by model name: in the printer-interface library GetModelInfo
// (which also makes the paper list of the user's country active); in the renderer the block as
// the model cache holds it, list unchanged, with bit 0 of InfoType cleared. NULL for a NULL name
// or a model without a record.
ModelInfo* FindDevmodeModel(LPCWSTR modelName, DevmodeBuild build);

// The model a device mode was made for, found by its ModelName field. The field is read only
// within its 32 units, so a device mode from outside with an unterminated name finds nothing.
// The field keeps at most 31 characters of a model name: when the name it holds is not itself
// a model's name and fills all 31 characters, it is compared within the field's width with the
// longer model names the defaults have been built for in this process (RememberLongModelName),
// so that drivers with longer model names still find their model.
ModelInfo* FindDevmodeModelOf(const PrivateDevmode* privateDevmode, DevmodeBuild build);

// Keeps a model name longer than the ModelName field for FindDevmodeModelOf; the defaults call it.
// Names that fit the field, names the model table cannot hold and names already kept are ignored;
// at most 16 names are kept per process.
void RememberLongModelName(LPCWSTR modelName);

// The model's block of default values, by name: FindModelDefaults of this library's model table,
// else the record the installed lookup finds (the renderer's table); NULL when unknown.
ModelDefaults* FindDevmodeModelDefaults(LPCWSTR modelName);

// The default values of the model a device mode was made for, found as FindDevmodeModelOf finds
// its model.
ModelDefaults* FindDevmodeModelDefaultsOf(const PrivateDevmode* privateDevmode);

// The default values of the model whose capability block this is; NULL without a record.
ModelDefaults* FindModelDefaultsOfInfo(const ModelInfo* info);

// Copies a device mode's ModelName into name (DEVMODE_MODEL_NAME_CHARS + 1 units), cut at the end
// of the field and always terminated.
void CopyDevmodeModelName(const PrivateDevmode* privateDevmode, WCHAR* name);

// The row of a paper id in the model's paper list, as the build sees it: the printer-interface
// library's FindModelPaperIndex (PAPER_ROW_USER and PAPER_ROW_USER_LONG for papers of the user
// lists, PAPER_ROW_NONE for others); in the renderer PAPER_ROW_NONE for id 0 and PAPER_ROW_USER
// for any other id the list lacks.
SHORT FindDevmodePaperRow(const ModelInfo* info, SHORT paperId, DevmodeBuild build);

// A paper id the model can use (MapPaperForModel), with the build's paper rows: in the renderer an
// unlisted id keeps its value when the default row's paper is usable, and a default row outside
// the list gives 0.
SHORT MapDevmodePaper(const ModelInfo* info, SHORT paperId, DevmodeBuild build);

// The model's default paper source: the source of row SourceOrder, or the paper type of row
// PaperTypeOrder when SourceOrder is -1.
SHORT GetModelDefaultSource(const ModelInfo* info);

// TRUE for the ids of the user long papers a device mode carries (617..655).
inline BOOL IsDevmodeLongListPaper(LONG paperId) {
  return paperId >= DEVMODE_LONG_LIST_FIRST && paperId <= DEVMODE_LONG_LIST_LAST;
}

// TRUE for the custom size and its two feed variants (256, 263, 264).
inline BOOL IsDevmodeCustomPaper(LONG paperId) {
  return paperId == DEVMODE_PAPER_CUSTOM || paperId == DEVMODE_PAPER_CUSTOM_FEED ||
         paperId == DEVMODE_PAPER_CUSTOM_ENV;
}
