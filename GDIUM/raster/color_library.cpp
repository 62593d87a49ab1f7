// The colour library binding of raster jobs (see color_library.h).
//
// The library is looked for only beside the renderer, in the driver folder: never through the
// bare-name library search and never in a folder below the drive root, which ordinary users may
// create and fill, so that no one can slip a library of the same name into the printing process.
#include "raster/color_library.h"

#include "device/renderer_state.h"
#include "record/render_device.h"

namespace {

// The exports, resolved in this order into RenderDevice::colorEntries.
const CHAR* const kColorEntryNames[kColorEntryCount] = {
    "InitDitherMode",
    "MakeDitherPatternTable",
    "MakeDDBitmap",
    "ExtractBlackPlane",
};

// The parameter block the renderer hands the library: three one-bit planes (cyan, magenta,
// yellow) of a 300 dpi screen with the renderer's tone and black settings. Slot 11 is the band
// area width; slot 12 is the library's own option word, left as the device has it.
constexpr int kParamBandWidth = 11;
constexpr int kParamUnset = 12;
const SHORT kColorParamDefaults[kColorLibraryParams] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, 0, 0, 3};

// Length of the folder part of path (up to and with its last backslash), 0 when it has none.
DWORD FolderLength(LPCWSTR path) {
  DWORD length = static_cast<DWORD>(lstrlenW(path));
  while (length > 0 && path[length - 1] != TEXT('\\')) length--;
  return length;
}

void FreeBlock(BYTE*& block) {
  if (block != nullptr) GlobalFree(block);
  block = nullptr;
}

}  // namespace

DWORD GetColorLibraryPath(LPWSTR path, DWORD cchPath) {
  if (path == nullptr || cchPath == 0) return 0;
  path[0] = 0;
  WCHAR own[MAX_PATH];
  own[0] = 0;
  // The renderer's own module first. Without one (NULL would name the process image, which lives
  // elsewhere) the path the driver record gave at device creation stands for it.
  HMODULE module = GetRendererModule();
  DWORD length = 0;
  if (module != NULL) {
    length = GetModuleFileNameW(module, own, MAX_PATH);
    // A path that filled the buffer has been cut: it names no folder.
    if (length >= MAX_PATH) length = 0;
    own[length] = 0;
  }
  if (length == 0 && !GetRendererDriverPath(own, MAX_PATH)) return 0;
  const DWORD folder = FolderLength(own);
  const DWORD nameLength = static_cast<DWORD>(lstrlenW(COLOR_LIBRARY_FILE));
  if (folder == 0 || folder + nameLength >= cchPath) return 0;
  lstrcpynW(path, own, static_cast<int>(folder + 1));
  lstrcpynW(path + folder, COLOR_LIBRARY_FILE, static_cast<int>(cchPath - folder));
  return folder + nameLength;
}

BOOL LoadColorLibrary(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return FALSE;
  // A job that ended without its EndDoc must not leave a second copy bound.
  FreeColorLibrary(device);

  WCHAR path[MAX_PATH];
  if (GetColorLibraryPath(path, MAX_PATH) == 0) return FALSE;
  HMODULE library = LoadLibraryW(path);
  if (library == NULL) return FALSE;

  FARPROC entries[kColorEntryCount];
  for (int i = 0; i < kColorEntryCount; ++i) {
    entries[i] = GetProcAddress(library, kColorEntryNames[i]);
    if (entries[i] == NULL) {
      FreeLibrary(library);
      return FALSE;
    }
  }
  device->colorLibrary = library;
  for (int i = 0; i < kColorEntryCount; ++i) device->colorEntries[i] = entries[i];

  if (!InitColorDither(device)) {
    FreeColorLibrary(device);
    return FALSE;
  }
  return TRUE;
}

BOOL InitColorDither(RenderDevice* device) {
  if (device == nullptr || device->colorLibrary == NULL || device->colorEntries[kColorInitDitherMode] == NULL)
    return FALSE;
  for (int i = 0; i < kColorLibraryParams; ++i) {
    if (i != kParamUnset) device->colorParams[i] = kColorParamDefaults[i];
  }
  device->colorParams[kParamBandWidth] = static_cast<SHORT>(device->bandAreaWidth);

  auto initDitherMode = ColorEntryAs<InitDitherModeProc>(device->colorEntries[kColorInitDitherMode]);
  FreeBlock(device->ditherBuffer);
  device->ditherBufferSize = 0;
  const DWORD size = initDitherMode(NULL, device->colorParams);
  // A size of 0 is the library refusing the block: there is no buffer it could work in.
  if (size == 0) return FALSE;
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (buffer == nullptr) return FALSE;
  device->ditherBuffer = buffer;
  device->ditherBufferSize = size;
  initDitherMode(buffer, device->colorParams);
  return TRUE;
}

void FreeColorLibrary(RenderDevice* device) {
  if (device == nullptr) return;
  FreeBlock(device->ditherBuffer);
  device->ditherBufferSize = 0;
  FreeBlock(device->colorSpareBuffers[0]);
  FreeBlock(device->colorSpareBuffers[1]);
  if (device->colorLibrary != NULL) FreeLibrary(device->colorLibrary);
  device->colorLibrary = NULL;
  for (int i = 0; i < kColorEntryCount; ++i) device->colorEntries[i] = NULL;
}

BOOL ConvertRowToPlanes(RenderDevice* device, const BYTE* source, LONG width, LONG bitsPerPixel, LPBYTE plane0,
                        LPBYTE plane1, LPBYTE plane2) {
  if (device == nullptr || device->colorLibrary == NULL || device->colorEntries[kColorMakeDDBitmap] == NULL ||
      device->ditherBuffer == nullptr)
    return FALSE;
  auto makeDDBitmap = ColorEntryAs<MakeDDBitmapProc>(device->colorEntries[kColorMakeDDBitmap]);
  makeDDBitmap(plane2, plane1, plane0, NULL, 0, 0, source, NULL, width, bitsPerPixel, 1, 0, device->ditherBuffer);
  return TRUE;
}
