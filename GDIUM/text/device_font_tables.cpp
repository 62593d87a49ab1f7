// The resident-font tables of a device (device_font_tables.h) and the device's font list
// (device/device_font_list.h).
#include "text/device_font_tables.h"

#include "device/device_font_list.h"
#include "device/render_model.h"
#include "model/driver_files.h"
#include "model/font_directory.h"
#include "record/render_device.h"

namespace {

// TRUE when a metrics resource of `size` bytes holds its header, its 256 widths and a whole
// IFIMETRICS, and its kerning pairs (with their closing zero pair) where it says they are.
BOOL IsWholeMetrics(const BYTE* data, DWORD size) {
  // The fixed part, 592 bytes with the widths, must be present before CopyMemory reads it.
  if (size < sizeof(DeviceFontMetricsHeader)) return FALSE;
  DeviceFontMetricsHeader header;
  CopyMemory(&header, data, sizeof(header));
  if (header.version != DEVICE_FONT_METRICS_VERSION) return FALSE;
  // MetricsIfi casts this offset into the copy straight to an IFIMETRICS pointer, so one that is
  // not a multiple of 4 would give a misaligned structure.
  if ((header.ifiMetricsOffset & 3) != 0) return FALSE;
  // Summed in 64 bits, so that an offset near 0xFFFFFFFF cannot wrap to a small value and pass.
  if (static_cast<ULONG64>(header.ifiMetricsOffset) + sizeof(IFIMETRICS) > size) return FALSE;
  // The extra pair is the closing one: 10 pairs of 6 bytes need 66 bytes from their offset. With a
  // count of zero the offset is not looked at.
  if (header.kerningPairCount != 0 &&
      static_cast<ULONG64>(header.kerningPairsOffset) +
              (static_cast<ULONG64>(header.kerningPairCount) + 1) * sizeof(FD_KERNINGPAIR) > size)
    return FALSE;
  return TRUE;
}

// A copy of the font's metrics resource, or NULL when it is missing, empty or not whole.
void* CopyMetrics(HMODULE module, WORD metricsId) {
  DWORD size = 0;
  const BYTE* data = static_cast<const BYTE*>(LoadResourceData(module, metricsId, FONT_METRICS_TYPE, &size));
  if (data == NULL || size == 0 || !IsWholeMetrics(data, size)) return NULL;
  // The resource's memory goes away with the module, which LoadResidentFontFile frees before it
  // returns, so the metrics need a block of their own.
  void* copy = GlobalAlloc(GPTR, size);
  if (copy != NULL) CopyMemory(copy, data, size);
  return copy;
}

}  // namespace

const void* LoadResourceData(HMODULE module, WORD id, WORD type, DWORD* size) {
  // Cleared first, so that a failed lookup leaves a defined size.
  if (size != NULL) *size = 0;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (resource == NULL) return NULL;
  HGLOBAL loaded = LoadResource(module, resource);
  // The pointer leads into the loaded module: it is valid until FreeLibrary and is not the
  // caller's to free.
  const void* data = loaded != NULL ? LockResource(loaded) : NULL;
  if (data != NULL && size != NULL) *size = SizeofResource(module, resource);
  return data;
}

void FreeResidentFontTables(DeviceFontTables* tables) {
  if (tables == NULL) return;
  // Either table may still be NULL when LoadResidentFontFile gives up halfway; the zeroed record
  // makes that visible here.
  if (tables->mainTable != NULL) {
    for (DWORD i = 0; i < tables->mainCount; ++i) {
      // The pointers to the metrics live in the main table, so they are freed before it.
      if (tables->mainTable[i].metrics != NULL) GlobalFree(const_cast<void*>(tables->mainTable[i].metrics));
    }
    GlobalFree(tables->mainTable);
  }
  if (tables->altTable != NULL) GlobalFree(tables->altTable);
  GlobalFree(tables);
}

DeviceFontTables* LoadResidentFontFile(LPCWSTR dataFile, const ModelRecord* modelRecord) {
  if (dataFile == NULL || dataFile[0] == 0) return NULL;
  // 1.
  DeviceFontTables* tables = static_cast<DeviceFontTables*>(GlobalAlloc(GPTR, sizeof(DeviceFontTables)));
  if (tables == NULL) return NULL;
  HMODULE module = LoadLibraryExW(dataFile, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (module == NULL) {
    GlobalFree(tables);
    return NULL;
  }
  // 2.-4. The main directory, less the Japanese fonts on other systems.
  tables->mainTable = CopyFontDirectoryTable(module, FONT_DIRECTORY_TYPE, FONT_DIRECTORY_ID, TRUE, modelRecord,
                                             &tables->mainCount);
  BOOL ok = tables->mainTable != NULL;
  // 5. Each font's own copy of its metrics.
  for (DWORD i = 0; ok && i < tables->mainCount; ++i)
    tables->mainTable[i].metrics = CopyMetrics(module, tables->mainTable[i].metricsId);
  // 6. The alternate directory, every entry kept.
  if (ok) {
    tables->altTable = CopyFontDirectoryTable(module, ALT_FONT_DIRECTORY_TYPE, ALT_FONT_DIRECTORY_ID, FALSE,
                                              modelRecord, &tables->altCount);
    ok = tables->altTable != NULL;
  }
  // 7.
  FreeLibrary(module);
  // The module is already released on both paths. A record with only one directory is not handed
  // out; what was built of it is freed.
  if (!ok) {
    FreeResidentFontTables(tables);
    return NULL;
  }
  return tables;
}

DeviceFontTables* LoadResidentFontDirectory(HANDLE hPrinter, const ModelRecord* modelRecord) {
  WCHAR dataFile[MAX_PATH];
  // If no name gets written, the empty string makes LoadResidentFontFile return NULL instead of
  // reading an uninitialised buffer.
  dataFile[0] = 0;
  GetDriverDataFile(hPrinter, dataFile, MAX_PATH);
  return LoadResidentFontFile(dataFile, modelRecord);
}

// ---- the device's font list ----

namespace {

// Only forgets the pointers and frees nothing, so whoever owns the tables must release them
// beforehand.
void ClearFontList(RenderDevice* device) {
  device->deviceFontTables = NULL;
  device->mainFontTable = NULL;
  device->mainFontCount = 0;
  device->altFontTable = NULL;
  device->altFontCount = 0;
  device->lookAlikeFontCount = 0;
  device->deviceFontTable = NULL;
  device->deviceFontCount = 0;
}

}  // namespace

BOOL LoadDeviceFontList(RenderDevice* device) {
  if (device == NULL) return FALSE;
  const DevmodeModelName model = GetDevmodeModelName(device);
  const ModelRecord* record = FindRenderModelRecord(model.text);
  DeviceFontTables* tables = LoadResidentFontDirectory(device->hPrinter, record);
  // Done before the NULL test, so that a failed load leaves an empty list with zero counts rather
  // than old pointers.
  ClearFontList(device);
  if (tables == NULL) return FALSE;
  // This pointer owns everything; the table pointers set below are aliases into it and must not be
  // freed on their own.
  device->deviceFontTables = tables;
  device->mainFontTable = tables->mainTable;
  device->mainFontCount = tables->mainCount;
  device->altFontTable = tables->altTable;
  device->altFontCount = tables->altCount;
  // Counts from the zero set by ClearFontList, over the main directory alone.
  for (DWORD i = 0; i < tables->mainCount; ++i) {
    if ((tables->mainTable[i].flags & DEVICE_FONT_LOOK_ALIKE) != 0) ++device->lookAlikeFontCount;
  }
  // PrepareDeviceFont checks fontIndex - 1 against deviceFontCount before indexing
  // deviceFontTable, so the two must change together.
  device->deviceFontTable = tables->mainTable;
  device->deviceFontCount = tables->mainCount;
  return TRUE;
}

void FreeDeviceFontList(RenderDevice* device) {
  if (device == NULL) return;
  // Freed before the fields are cleared, which would lose the owning pointer. A second call then
  // finds NULL and does nothing.
  FreeResidentFontTables(device->deviceFontTables);
  ClearFontList(device);
}

DWORD CountTrueTypeStandInFonts(const RenderDevice* device) {
  // The count was taken at load time, so it is 0 after a failed load or once the list is freed.
  return device != NULL ? device->lookAlikeFontCount : 0;
}
