// Start-up and shut-down of the printer-interface library and its process-wide values.
#include "startup/process_values.h"

#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"

namespace {

OSVERSIONINFOW g_osVersion;
ThemeFunctions g_theme;
HMODULE g_infoPageLib = NULL;

// The six visual-style functions, in the order of ThemeFunctions.
const char* const kThemeFunctionNames[] = {
    "OpenThemeData",   "CloseThemeData", "DrawThemeBackground", "GetThemeBackgroundContentRect",
    "DrawThemeText",   "DrawThemeEdge",
};

void BindThemeFunctions(void) {
  ZeroMemory(&g_theme, sizeof(g_theme));
  g_theme.user32 = LoadSystemLibrary(TEXT("user32.dll"));
  if (g_theme.user32 != NULL) g_theme.trackMouseEvent = GetProcAddress(g_theme.user32, "TrackMouseEvent");
  g_theme.uxTheme = LoadSystemLibrary(TEXT("UxTheme.dll"));
  FARPROC* slots[] = {&g_theme.openThemeData,  &g_theme.closeThemeData,
                      &g_theme.drawThemeBackground, &g_theme.getThemeBackgroundContentRect,
                      &g_theme.drawThemeText,  &g_theme.drawThemeEdge};
  int found = 0;
  if (g_theme.uxTheme != NULL) {
    for (int i = 0; i < 6; i++) {
      *slots[i] = GetProcAddress(g_theme.uxTheme, kThemeFunctionNames[i]);
      if (*slots[i] != NULL) found++;
    }
  }
  if (g_theme.uxTheme != NULL && found == 6) {
    g_theme.available = 1;
    return;
  }
  // All or none: without the styles the mouse-leave tracking is not used either.
  if (g_theme.user32 != NULL) FreeLibrary(g_theme.user32);
  if (g_theme.uxTheme != NULL) FreeLibrary(g_theme.uxTheme);
  ZeroMemory(&g_theme, sizeof(g_theme));
}

void FreeThemeFunctions(void) {
  if (g_theme.user32 != NULL) FreeLibrary(g_theme.user32);
  if (g_theme.uxTheme != NULL) FreeLibrary(g_theme.uxTheme);
  ZeroMemory(&g_theme, sizeof(g_theme));
}

}  // namespace

HMODULE LoadSystemLibrary(LPCWSTR fileName) {
  WCHAR path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH);
  int nameLength = lstrlenW(fileName);
  if (length == 0 || length + 1 + nameLength >= MAX_PATH) return NULL;
  path[length] = '\\';
  lstrcpynW(path + length + 1, fileName, MAX_PATH - static_cast<int>(length) - 1);
  return LoadLibraryW(path);
}

void StartPrinterInterface(HINSTANCE instance) {
  // DriverLock, the instance (also the first string and dialog library), KELV.INI's path, the
  // profile cache flush and both paper lists.
  StartSettingsModel(instance);
  g_infoPageLib = NULL;
  // The paper-name table starts from the library's own strings; the entries that load a string
  // library refill it.
  if (reinterpret_cast<ULONG_PTR>(instance) > 32) LoadPaperNames(NULL);
  ZeroMemory(&g_osVersion, sizeof(g_osVersion));
  g_osVersion.dwOSVersionInfoSize = sizeof(g_osVersion);
  if (!GetVersionExW(&g_osVersion)) {
    ZeroMemory(&g_osVersion, sizeof(g_osVersion));
    g_osVersion.dwOSVersionInfoSize = sizeof(g_osVersion);
  }
  BindThemeFunctions();
}

void StopPrinterInterface(void) {
  FreeModelTable();
  FreeThemeFunctions();
  // The paper lists go with the library: a later attach in this process reads the file afresh
  // instead of keeping lists another process may long have rewritten.
  FreeUserPaperLists();
  DeleteDriverLock();
}

const OSVERSIONINFOW* GetDriverOsVersion(void) { return &g_osVersion; }

DWORD GetDriverOsMajorVersion(void) { return g_osVersion.dwMajorVersion; }

const ThemeFunctions* GetThemeFunctions(void) { return &g_theme; }

HMODULE GetInfoPageLib(void) { return g_infoPageLib; }

void SetInfoPageLib(HMODULE module) { g_infoPageLib = module; }
