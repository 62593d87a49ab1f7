// The exported entry points of the printer graphics library: the library's start-up and
// shut-down, and the three calls through which GDI enables the driver, asks what kind of driver
// it is and disables it again.
#include <windows.h>
#include <winddi.h>

#include "ddi/ddi_entries.h"
#include "device/render_model.h"
#include "device/renderer_state.h"
#include "model/data_file.h"

namespace {

// The oldest engine this driver works with, and the DDI version it is written for.
constexpr ULONG kMinEngineVersion = DDI_DRIVER_VERSION_NT4;
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;

// The glyph set of the ANSI code page that fonts without a glyph set of their own use.
constexpr INT kGlyphSetFirstChar = 0;
constexpr INT kGlyphSetChars = 256;

}  // namespace

// Process attach keeps the module, creates RenderLock and reads the operating-system version;
// process detach deletes RenderLock. The library finds KELV.DAT beside itself.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      AttachRenderer(instance);
      SetDataFileModule(instance);
      break;
    case DLL_PROCESS_DETACH:
      SetDataFileModule(NULL);
      DetachRenderer();
      break;
    default:
      break;
  }
  return TRUE;
}

// Hands GDI the table of DDI functions. FALSE, with the enable data untouched, for an engine older
// than the driver or enable data smaller than DRVENABLEDATA; otherwise the enable data is filled
// and the result says whether the default glyph set could be computed.
extern "C" BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < kMinEngineVersion || cj < sizeof(DRVENABLEDATA) || pded == NULL) return FALSE;
  pded->iDriverVersion = kDriverVersion;
  pded->c = kDriverFunctionCount;
  pded->pdrvfn = const_cast<DRVFN*>(DriverFunctionTable);
  FD_GLYPHSET* glyphSet = EngComputeGlyphSet(0, kGlyphSetFirstChar, kGlyphSetChars);
  SetDefaultGlyphSet(glyphSet);
  return glyphSet != NULL;
}

// The library runs in user mode: for DRVQUERY_USERMODE the DWORD 1, after storing the size it
// needs. Any other query is refused without writing anything.
extern "C" BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) return FALSE;
  if (pcbNeeded != NULL) *pcbNeeded = sizeof(DWORD);
  if (pBuffer == NULL || cbBuf < sizeof(DWORD)) return FALSE;
  *static_cast<DWORD*>(pBuffer) = TRUE;
  return TRUE;
}

// Frees the renderer's model table (the next device creation reads the caches again) and the
// default glyph set, which nothing uses once the driver is disabled.
extern "C" VOID APIENTRY DrvDisableDriver(VOID) {
  FreeRenderModelTable();
  FreeDefaultGlyphSet();
}
