// The library-wide state of the printer graphics library: its own module handle, RenderLock, the
// operating-system version, the default glyph set and the path of the library's own file. There
// is one of each per process; everything else the renderer keeps lives in a RenderDevice or in
// the renderer's model table (render_model.h).
#pragma once

#include <windows.h>
#include <winddi.h>

// Process attach: keeps the module handle, creates RenderLock and reads the operating-system
// version (the size field preset to the 276 bytes of OSVERSIONINFOW). Process detach deletes
// RenderLock; nothing else is released there. Tests that link the renderer's code directly call
// these in place of DllMain.
void AttachRenderer(HMODULE module);
void DetachRenderer(void);

// The library's own module (NULL before attach).
HMODULE GetRendererModule(void);

// The critical section that guards the loads of the renderer's model table, and nothing else.
// NULL while the library is not attached.
LPCRITICAL_SECTION GetRenderLock(void);

// The operating-system version read at attach (all zero before).
const OSVERSIONINFOW* GetRendererOsVersion(void);

// The glyph set of the ANSI code page for characters 0 to 255, computed by DrvEnableDriver.
// SetDefaultGlyphSet frees the set it replaces (the engine hands each one out for the driver to
// free); FreeDefaultGlyphSet frees the current one.
FD_GLYPHSET* GetDefaultGlyphSet(void);
void SetDefaultGlyphSet(FD_GLYPHSET* glyphSet);
void FreeDefaultGlyphSet(void);

// The full path of the renderer's own file as the spooler's driver record gives it, kept by every
// device creation (empty until then).
void SetRendererDriverPath(LPCWSTR path);
// Copies the path into out (cchOut characters); FALSE, with out empty, when it does not fit or
// none has been kept.
BOOL GetRendererDriverPath(LPWSTR out, DWORD cchOut);
