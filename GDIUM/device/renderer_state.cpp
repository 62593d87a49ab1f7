// The renderer's library-wide state (see renderer_state.h).
#include "device/renderer_state.h"

namespace {

HMODULE g_module = NULL;
CRITICAL_SECTION g_renderLock;
BOOL g_lockReady = FALSE;
OSVERSIONINFOW g_osVersion;
FD_GLYPHSET* g_defaultGlyphSet = NULL;
WCHAR g_driverPath[MAX_PATH];

}  // namespace

void AttachRenderer(HMODULE module) {
  g_module = module;
  if (!g_lockReady) {
    InitializeCriticalSection(&g_renderLock);
    g_lockReady = TRUE;
  }
  ZeroMemory(&g_osVersion, sizeof(g_osVersion));
  g_osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  if (!GetVersionExW(&g_osVersion)) {
    ZeroMemory(&g_osVersion, sizeof(g_osVersion));
    g_osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  }
}

void DetachRenderer(void) {
  if (g_lockReady) {
    DeleteCriticalSection(&g_renderLock);
    g_lockReady = FALSE;
  }
  g_module = NULL;
}

HMODULE GetRendererModule(void) { return g_module; }

LPCRITICAL_SECTION GetRenderLock(void) { return g_lockReady ? &g_renderLock : NULL; }

const OSVERSIONINFOW* GetRendererOsVersion(void) { return &g_osVersion; }

FD_GLYPHSET* GetDefaultGlyphSet(void) { return g_defaultGlyphSet; }

void SetDefaultGlyphSet(FD_GLYPHSET* glyphSet) {
  // Each DrvEnableDriver computes a fresh set; the one it replaces would otherwise be lost.
  if (g_defaultGlyphSet != NULL && g_defaultGlyphSet != glyphSet) EngFreeMem(g_defaultGlyphSet);
  g_defaultGlyphSet = glyphSet;
}

void FreeDefaultGlyphSet(void) { SetDefaultGlyphSet(NULL); }

void SetRendererDriverPath(LPCWSTR path) {
  // Every device of the process finds the same driver record, so the writers store the same text;
  // the copy is still made under RenderLock so that a reader never sees half of it.
  LPCRITICAL_SECTION lock = GetRenderLock();
  if (lock != NULL) EnterCriticalSection(lock);
  g_driverPath[0] = 0;
  if (path != NULL && lstrlenW(path) < MAX_PATH) lstrcpyW(g_driverPath, path);
  if (lock != NULL) LeaveCriticalSection(lock);
}

BOOL GetRendererDriverPath(LPWSTR out, DWORD cchOut) {
  if (out == NULL || cchOut == 0) return FALSE;
  out[0] = 0;
  LPCRITICAL_SECTION lock = GetRenderLock();
  if (lock != NULL) EnterCriticalSection(lock);
  BOOL ok = FALSE;
  DWORD length = static_cast<DWORD>(lstrlenW(g_driverPath));
  if (length > 0 && length < cchOut) {
    lstrcpyW(out, g_driverPath);
    ok = TRUE;
  }
  if (lock != NULL) LeaveCriticalSection(lock);
  return ok;
}
