// The user-interface resource libraries: loading the string and dialog libraries by language,
// and every lookup of a localised string, dialog template or localised file.
//
// A library is either one file per language, named with "%s" for the language's abbreviation
// ("KELVS%s.DLL" becomes KELVSENU.DLL, with "LOC" for the last-resort file), or one file for all
// languages. A single file gets a slot that says how it keeps its languages: under the resource
// language (chosen through the thread locale at each lookup) or side by side at fixed id offsets.
#pragma once

#include <windows.h>

#include "model/language_list.h"

constexpr int kResourceSlotCount = 8;
constexpr int kResourceSlotListSize = 9;
constexpr int kNoResourceSlot = -1;

// Longest library or file name the routines build, in characters, terminator included.
constexpr int kResourceNameCapacity = 1024;

// One loaded single resource library (a name without "%").
struct ResourceLibrarySlot {
  HMODULE module;      // NULL when the slot is free
  int multiLanguage;   // 1: resources in several languages; 0: languages side by side
  // Multi-language: the LANGIDs of the language list; side by side: each language's id offset.
  // Ended by -1.
  int entries[kResourceSlotListSize];
};
static_assert(sizeof(ResourceLibrarySlot) == 48, "ResourceLibrarySlot is 48 bytes");
static_assert(offsetof(ResourceLibrarySlot, multiLanguage) == 8, "flag follows the module");
static_assert(offsetof(ResourceLibrarySlot, entries) == 12, "entries follow the flag");

// Loads a resource library from a full path (the driver's folder and the file name). A value of
// the language key named exactly like `name` replaces it; a replacement without a folder is
// taken from the folder of `name`. A name with "%s" is tried for each language of the list, the
// last-resort "LOC" right after each missing language. Returns the module, NULL when nothing
// loads, when all eight slots are taken, or when the name is not a full path.
HMODULE LoadResourceDll(LPCWSTR name);

// Frees a library loaded by LoadResourceDll and clears its slot when it has one.
BOOL FreeResourceDll(HMODULE module);

// The slot number of a loaded single library, kNoResourceSlot when it has none.
int FindResourceLibrarySlot(HMODULE module);

// The slot itself (read only), NULL for a number outside 0..7.
const ResourceLibrarySlot* GetResourceLibrarySlot(int slot);

// Loads string `id` of a resource library in the first language of its list that has it into
// `buffer` (capacity in characters, terminator included). A library without a slot is read with
// a plain LoadStringW. Returns the length, 0 when no language has the string.
int LoadLocalizedString(HMODULE module, UINT id, LPWSTR buffer, int capacity);

// Finds and locks dialog template `templateId` of a resource library in the first language of
// the slot's list that has it (`slot` kNoResourceSlot: the template itself). `templateOut`
// receives the template's address. Returns the loaded resource, NULL when none is found.
HGLOBAL FindLocalizedDialogTemplate(HMODULE module, UINT templateId, LPCVOID* templateOut,
                                    int slot);

// Runs a modal dialog from dialog template `templateId` of a resource library (in the first
// language of its list that has it), with the printer-interface library itself as the dialog's
// instance, owned by `parent`, with `procedure` and `param`. Returns the dialog's result, 0 when
// the library has no such template. `instance` is not used.
INT_PTR LocalizedDialogBoxParam(HINSTANCE instance, HMODULE module, UINT templateId, HWND parent,
                                DLGPROC procedure, LPARAM param);

// The template id a property-sheet page names when the sheet loads the template from `module`
// itself: for a library with its languages side by side, the id of the list's first language.
// Returns 0 when `module` has no such template.
UINT FindLocalizedDialogId(HMODULE module, UINT templateId);

// Resolves a file name with "%s" (the help file) to an existing file: each language of the list
// in turn, then "LOC". On success the resolved name replaces `path` (capacity in characters) and
// the result is 1. A name without "%" gives 1 when it opens for reading. Otherwise 0, `path`
// unchanged.
int FindLocalizedFile(LPWSTR path, int capacity);
