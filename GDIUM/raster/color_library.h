// The renderer's binding of the printer maker's colour library ZURCOLOR.DLL, which turns each
// 24-bit band row of a raster job into the three one-bit planes of a CMY three-plane PCL raster.
//
// Every raster StartDoc binds the library afresh (LoadColorLibrary) and the raster EndDoc
// releases it (FreeColorLibrary). All state lives in the RenderDevice: the module handle, the
// four entry addresses in the order they are resolved, the dither buffer the library works in,
// two spare buffer slots that stay empty, and the 14-value parameter block the buffer was made
// for.
#pragma once

#include <windows.h>

struct RenderDevice;

// The library's file, looked up in the driver's own folder only.
#define COLOR_LIBRARY_FILE TEXT("ZURCOLOR.DLL")

// The four exports, in the order of RenderDevice::colorEntries.
enum ColorLibraryEntry {
  kColorInitDitherMode,
  kColorMakeDitherPatternTable,
  kColorMakeDDBitmap,
  kColorExtractBlackPlane,
  kColorEntryCount
};

// The library's calls as it documents them.
//   InitDitherMode (buffer or NULL, parameter block): with NULL the dither buffer's size in bytes;
//     with the zero-filled buffer of that size it initialises it.
//   MakeDitherPatternTable (buffer, plane, level, pattern, pattern bytes): the dot pattern of a flat
//     ink level. Not called by the renderer.
//   MakeDDBitmap (plane 2, plane 1, plane 0, black plane, x, y, source row, palette, width, bits per
//     pixel, rows advanced, flags, buffer): one row into planes of width / 8 bytes.
//   ExtractBlackPlane (plane 2, plane 1, plane 0, black plane, width): moves the dots the three
//     planes share into a black plane. Not called by the renderer.
typedef DWORD (WINAPI* InitDitherModeProc)(LPVOID ditherBuffer, const SHORT* params);
typedef DWORD (WINAPI* MakeDitherPatternTableProc)(LPVOID ditherBuffer, LONG plane, LONG level, LPBYTE pattern,
                                                   DWORD patternBytes);
typedef DWORD (WINAPI* MakeDDBitmapProc)(LPBYTE plane2, LPBYTE plane1, LPBYTE plane0, LPBYTE blackPlane, LONG x,
                                         LONG y, const BYTE* source, const DWORD* palette, LONG width,
                                         LONG bitsPerPixel, LONG rowAdvance, DWORD flags, LPVOID ditherBuffer);
typedef DWORD (WINAPI* ExtractBlackPlaneProc)(LPBYTE plane2, LPBYTE plane1, LPBYTE plane0, LPBYTE blackPlane,
                                              LONG width);

// An entry address as the call it is (the cast goes through the generic function type
// void (*)(void), which stands for any function).
template <typename Proc>
inline Proc ColorEntryAs(FARPROC entry) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(entry));
}

// Binds the library for a raster job: loads ZURCOLOR.DLL by its full path in the folder of the
// renderer's own file, resolves InitDitherMode, MakeDitherPatternTable, MakeDDBitmap and
// ExtractBlackPlane in that order and runs InitColorDither. A binding left from an earlier job is
// released first. Any failure (no driver folder, no library, a missing export, a refused
// parameter block, no memory) leaves nothing bound and returns FALSE; the raster StartDoc then
// fails.
BOOL LoadColorLibrary(RenderDevice* device);

// Fills the parameter block (3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, the band area width, the value
// already in the block's slot 12, which the renderer does not set, 3), asks the library for the
// dither buffer's size, allocates a zero-filled global block of that size and has the library
// initialise it; the result of that second call is not used. FALSE when no library is bound, when
// the library answers a size of 0 (it cannot work with the block) or when the allocation fails.
BOOL InitColorDither(RenderDevice* device);

// Frees the dither buffer and the two spare slots, releases the library with FreeLibrary and
// clears the handle and the entries. Safe on a device with nothing bound, so device release may
// call it too.
void FreeColorLibrary(RenderDevice* device);

// The band pipeline's conversion of one source row through MakeDDBitmap: plane 0 is sent first,
// so it is the library's third plane pointer; no black plane, the row at the screen position the
// library keeps, no palette, one row advanced, no flags. Each plane must hold width / 8 bytes.
// FALSE when nothing is bound (nothing written); otherwise TRUE, the library's own result not
// being part of the contract.
BOOL ConvertRowToPlanes(RenderDevice* device, const BYTE* source, LONG width, LONG bitsPerPixel, LPBYTE plane0,
                        LPBYTE plane1, LPBYTE plane2);

// The full path of the colour library into path (cchPath characters): the folder of the
// renderer's own module file, or when the module is not known the folder of the driver path kept
// at device creation, followed by COLOR_LIBRARY_FILE. Returns its length; 0, with path empty, when
// no folder is known or the path does not fit.
DWORD GetColorLibraryPath(LPWSTR path, DWORD cchPath);
