// Loading the user-interface resource libraries and looking up localised strings, dialog
// templates and files in them.
#include "model/resource_library.h"

#include "model/driver_module.h"

namespace {

// Loaded single libraries. Process-wide and without a lock: libraries are loaded and freed on
// the thread that opens and closes a property sheet.
ResourceLibrarySlot g_slots[kResourceSlotCount];

const WCHAR kLastResortAbbreviation[] = {'L', 'O', 'C', 0};

BOOL ContainsPercent(LPCWSTR text) {
  for (; *text; ++text)
    if (*text == '%') return TRUE;
  return FALSE;
}

BOOL CopyText(LPCWSTR source, LPWSTR target, int capacity) {
  int length = lstrlenW(source);
  if (length >= capacity) return FALSE;
  for (int i = 0; i <= length; ++i) target[i] = source[i];
  return TRUE;
}

// A full path starts with a drive and a backslash, or is a UNC path. Resource libraries are only
// loaded by full path, never found through the library search path.
BOOL IsFullPath(LPCWSTR path) {
  auto isSeparator = [](WCHAR c) { return c == '\\' || c == '/'; };
  if (isSeparator(path[0]) && isSeparator(path[1])) return TRUE;
  const WCHAR drive = path[0];
  const BOOL isLetter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return isLetter && path[1] == ':' && isSeparator(path[2]);
}

BOOL HasFolder(LPCWSTR path) {
  for (; *path; ++path)
    if (*path == '\\' || *path == '/' || *path == ':') return TRUE;
  return FALSE;
}

// `name` in the folder of `reference` (everything up to its last separator).
BOOL PlaceInFolderOf(LPCWSTR reference, LPCWSTR name, LPWSTR out, int capacity) {
  int folderLength = 0;
  for (int i = 0; reference[i]; ++i)
    if (reference[i] == '\\' || reference[i] == '/') folderLength = i + 1;
  const int nameLength = lstrlenW(name);
  if (folderLength + nameLength >= capacity) return FALSE;
  for (int i = 0; i < folderLength; ++i) out[i] = reference[i];
  for (int i = 0; i <= nameLength; ++i) out[folderLength + i] = name[i];
  return TRUE;
}

// Fills the language abbreviation into a library or file name. The only conversion a name may
// hold is one "%s" ("%%" stands for a percent sign); a name with any other conversion is refused
// rather than formatted, since its extra conversions would have no argument.
BOOL FormatLanguageName(LPCWSTR pattern, LPCWSTR abbreviation, LPWSTR out, int capacity) {
  int length = 0;
  BOOL usedArgument = FALSE;
  auto put = [&](WCHAR c) {
    if (length >= capacity - 1) return FALSE;
    out[length++] = c;
    return TRUE;
  };
  for (LPCWSTR p = pattern; *p; ++p) {
    if (*p != '%') {
      if (!put(*p)) return FALSE;
      continue;
    }
    ++p;
    if (*p == '%') {
      if (!put('%')) return FALSE;
    } else if (*p == 's' && !usedArgument) {
      usedArgument = TRUE;
      for (LPCWSTR a = abbreviation; *a; ++a)
        if (!put(*a)) return FALSE;
    } else {
      return FALSE;
    }
  }
  out[length] = 0;
  return TRUE;
}

// The name to load: a value of the language key named exactly like `name` (at least 2 bytes of
// text, at most 1024) replaces it.
BOOL ResolveLibraryName(LPCWSTR name, LPWSTR out, int capacity) {
  WCHAR replacement[1024 / sizeof(WCHAR) + 1];
  BOOL replaced = FALSE;
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KELV_LANGUAGE_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD size = 1024;
    if (RegQueryValueExW(key, name, NULL, NULL, reinterpret_cast<LPBYTE>(replacement), &size) ==
            ERROR_SUCCESS &&
        size >= 2 && size <= 1024) {
      replacement[size / sizeof(WCHAR)] = 0;
      replaced = TRUE;
    }
    RegCloseKey(key);
  }
  if (!replaced) return CopyText(name, out, capacity);
  if (HasFolder(replacement)) return CopyText(replacement, out, capacity);
  return PlaceInFolderOf(name, replacement, out, capacity);
}

HMODULE LoadLibraryFile(LPCWSTR path) {
  if (!IsFullPath(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  return LoadLibraryExW(path, NULL, 0);
}

HMODULE LoadFormattedLibrary(LPCWSTR pattern, LPCWSTR abbreviation) {
  WCHAR path[kResourceNameCapacity];
  if (!FormatLanguageName(pattern, abbreviation, path, kResourceNameCapacity)) return NULL;
  return LoadLibraryFile(path);
}

// A per-language library: each language of the list that has an abbreviation, and the
// last-resort library right after each one that is missing.
HMODULE LoadPerLanguageLibrary(LPCWSTR pattern) {
  int languages[kUiLanguageListSize];
  GetUiLanguageList(languages);
  for (int i = 0; languages[i] != kUiLanguageListEnd; ++i) {
    WCHAR abbreviation[16];
    if (GetLanguageAbbreviation(languages[i], abbreviation, 16) == 0) continue;
    HMODULE module = LoadFormattedLibrary(pattern, abbreviation);
    if (module == NULL) module = LoadFormattedLibrary(pattern, kLastResortAbbreviation);
    if (module != NULL) return module;
  }
  return NULL;
}

// The kind of a single library is told by its first resource: the first resource of the first
// integer resource type other than the version resource. Two or more languages of it mean the
// library keeps its languages under the resource language.
struct KindProbe {
  LPWSTR type;
  BOOL haveType;
  int languages;
};

BOOL CALLBACK CountLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR context) {
  ++reinterpret_cast<KindProbe*>(context)->languages;
  return TRUE;
}

BOOL CALLBACK TakeFirstName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context) {
  EnumResourceLanguagesW(module, type, name, CountLanguage, context);
  return FALSE;  // only the first name counts
}

BOOL CALLBACK TakeFirstType(HMODULE, LPWSTR type, LONG_PTR context) {
  if (!IS_INTRESOURCE(type) || type == RT_VERSION) return TRUE;
  KindProbe* probe = reinterpret_cast<KindProbe*>(context);
  probe->type = type;
  probe->haveType = TRUE;
  return FALSE;
}

BOOL IsMultiLanguageLibrary(HMODULE module) {
  KindProbe probe = {NULL, FALSE, 0};
  EnumResourceTypesW(module, TakeFirstType, reinterpret_cast<LONG_PTR>(&probe));
  if (!probe.haveType) return FALSE;
  EnumResourceNamesW(module, probe.type, TakeFirstName, reinterpret_cast<LONG_PTR>(&probe));
  return probe.languages >= 2;
}

void ClearSlot(ResourceLibrarySlot& slot) {
  slot.module = NULL;
  slot.multiLanguage = 0;
  for (int& entry : slot.entries) entry = kUiLanguageListEnd;
}

HMODULE LoadSingleLibrary(LPCWSTR name) {
  int index = 0;
  while (index < kResourceSlotCount && g_slots[index].module != NULL) ++index;
  if (index == kResourceSlotCount) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  ResourceLibrarySlot& slot = g_slots[index];
  ClearSlot(slot);
  int languages[kUiLanguageListSize];
  GetUiLanguageList(languages);
  static_assert(kUiLanguageListSize <= kResourceSlotListSize, "the list fits a slot");
  for (int i = 0; i < kUiLanguageListSize; ++i) slot.entries[i] = languages[i];

  HMODULE module = LoadLibraryFile(name);
  if (module == NULL) {
    ClearSlot(slot);
    return NULL;
  }
  slot.multiLanguage = IsMultiLanguageLibrary(module) ? 1 : 0;
  if (!slot.multiLanguage) {
    for (int i = 0; slot.entries[i] != kUiLanguageListEnd; ++i)
      slot.entries[i] = GetLanguageStringOffset(slot.entries[i], name);
  }
  slot.module = module;
  return module;
}

// Resource ids are 16 bits wide: an id moved by a language offset wraps as Windows does.
LPCWSTR OffsetResourceId(UINT id, int offset) {
  return MAKEINTRESOURCEW((id + static_cast<UINT>(offset)) & 0xFFFF);
}

// Runs `lookup` with the calling thread's locale set to a language, and restores it.
template <typename Lookup>
auto WithThreadLanguage(int langId, Lookup lookup) {
  const LCID saved = GetThreadLocale();
  SetThreadLocale(MAKELCID(static_cast<LANGID>(langId), SORT_DEFAULT));
  auto result = lookup();
  SetThreadLocale(saved);
  return result;
}

}  // namespace

HMODULE LoadResourceDll(LPCWSTR name) {
  if (name == NULL || name[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  WCHAR resolved[kResourceNameCapacity];
  if (!ResolveLibraryName(name, resolved, kResourceNameCapacity)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  if (ContainsPercent(resolved)) return LoadPerLanguageLibrary(resolved);
  return LoadSingleLibrary(resolved);
}

BOOL FreeResourceDll(HMODULE module) {
  if (module == NULL) return FALSE;
  const int slot = FindResourceLibrarySlot(module);
  if (slot != kNoResourceSlot) ClearSlot(g_slots[slot]);
  return FreeLibrary(module);
}

int FindResourceLibrarySlot(HMODULE module) {
  if (module == NULL) return kNoResourceSlot;
  for (int i = 0; i < kResourceSlotCount; ++i)
    if (g_slots[i].module == module) return i;
  return kNoResourceSlot;
}

const ResourceLibrarySlot* GetResourceLibrarySlot(int slot) {
  if (slot < 0 || slot >= kResourceSlotCount) return NULL;
  return &g_slots[slot];
}

int LoadLocalizedString(HMODULE module, UINT id, LPWSTR buffer, int capacity) {
  // A zero capacity would make LoadStringW hand out a pointer into the resource instead.
  if (buffer == NULL || capacity <= 0) return 0;
  const int slotIndex = FindResourceLibrarySlot(module);
  if (slotIndex == kNoResourceSlot) return LoadStringW(module, id, buffer, capacity);

  const ResourceLibrarySlot& slot = g_slots[slotIndex];
  int length = 0;
  for (int i = 0; i < kResourceSlotListSize && slot.entries[i] != kUiLanguageListEnd; ++i) {
    const int entry = slot.entries[i];
    if (slot.multiLanguage) {
      length = WithThreadLanguage(entry, [&] { return LoadStringW(module, id, buffer, capacity); });
    } else {
      length = LoadStringW(module, (id + static_cast<UINT>(entry)) & 0xFFFF, buffer, capacity);
    }
    if (length > 0) break;
  }
  return length > 0 ? length : 0;
}

HGLOBAL FindLocalizedDialogTemplate(HMODULE module, UINT templateId, LPCVOID* templateOut,
                                    int slot) {
  if (templateOut != NULL) *templateOut = NULL;
  if (module == NULL || templateOut == NULL || slot < kNoResourceSlot ||
      slot >= kResourceSlotCount)
    return NULL;

  HRSRC found = NULL;
  if (slot == kNoResourceSlot) {
    found = FindResourceW(module, MAKEINTRESOURCEW(templateId & 0xFFFF), RT_DIALOG);
  } else {
    // A slot that no longer holds this library has no languages to offer.
    const ResourceLibrarySlot& entry = g_slots[slot];
    if (entry.module != module) return NULL;
    for (int i = 0; i < kResourceSlotListSize && entry.entries[i] != kUiLanguageListEnd && !found;
         ++i) {
      const int language = entry.entries[i];
      if (entry.multiLanguage) {
        found = WithThreadLanguage(language, [&] {
          return FindResourceW(module, MAKEINTRESOURCEW(templateId & 0xFFFF), RT_DIALOG);
        });
      } else {
        found = FindResourceW(module, OffsetResourceId(templateId, language), RT_DIALOG);
      }
    }
  }
  if (found == NULL) return NULL;

  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == NULL) return NULL;
  LPCVOID address = LockResource(loaded);
  if (address == NULL) {
    FreeResource(loaded);
    return NULL;
  }
  *templateOut = address;
  return loaded;
}

INT_PTR LocalizedDialogBoxParam(HINSTANCE instance, HMODULE module, UINT templateId, HWND parent,
                                DLGPROC procedure, LPARAM param) {
  UNREFERENCED_PARAMETER(instance);
  LPCVOID dialogTemplate = NULL;
  HGLOBAL resource = FindLocalizedDialogTemplate(module, templateId, &dialogTemplate,
                                                 FindResourceLibrarySlot(module));
  if (resource == NULL) return 0;
  // The dialog's instance is this library, whichever library holds the template.
  INT_PTR result = DialogBoxIndirectParamW(GetDriverInstance(), (LPCDLGTEMPLATEW)dialogTemplate,
                                           parent, procedure, param);
  FreeResource(resource);
  return result;
}

UINT FindLocalizedDialogId(HMODULE module, UINT templateId) {
  if (module == NULL) return 0;
  UINT id = templateId & 0xFFFF;
  const int slotIndex = FindResourceLibrarySlot(module);
  if (slotIndex != kNoResourceSlot && !g_slots[slotIndex].multiLanguage) {
    const int first = g_slots[slotIndex].entries[0];
    if (first == kUiLanguageListEnd) return 0;
    id = (templateId + static_cast<UINT>(first)) & 0xFFFF;
  }
  return FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG) != NULL ? id : 0;
}

namespace {

BOOL OpensForReading(LPCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

BOOL TryLanguageFile(LPCWSTR pattern, LPCWSTR abbreviation, LPWSTR out, int capacity) {
  return FormatLanguageName(pattern, abbreviation, out, capacity) && OpensForReading(out);
}

}  // namespace

int FindLocalizedFile(LPWSTR path, int capacity) {
  if (path == NULL || capacity <= 0 || path[0] == 0) return 0;
  if (!ContainsPercent(path)) return OpensForReading(path) ? 1 : 0;

  WCHAR candidate[kResourceNameCapacity];
  const int candidateCapacity = capacity < kResourceNameCapacity ? capacity
                                                                 : kResourceNameCapacity;
  BOOL found = FALSE;
  int languages[kUiLanguageListSize];
  GetUiLanguageList(languages);
  for (int i = 0; !found && languages[i] != kUiLanguageListEnd; ++i) {
    WCHAR abbreviation[16];
    if (GetLanguageAbbreviation(languages[i], abbreviation, 16) == 0) continue;
    found = TryLanguageFile(path, abbreviation, candidate, candidateCapacity);
  }
  if (!found) found = TryLanguageFile(path, kLastResortAbbreviation, candidate, candidateCapacity);
  if (!found) return 0;
  CopyText(candidate, path, capacity);
  return 1;
}
