// The resident-font tables of one render device, read from the printer's data file (KELV_F00 or
// TRAX_F00): the main font directory (resource type 272 id 1) with a copy of each font's metrics
// (type 258), and the alternate directory (type 373 id 2).
#pragma once

#include <windows.h>
#include <winddi.h>

#include "model/device_font.h"
#include "model/model_record.h"

struct RenderDevice;

// A font's metrics resource (DeviceFontMetrics), as the data file holds it:
//   +0  u32 version (0x00010000)      +4  u32 total size
//   +8  u32 offset of the ANSI name   +12 u32 offset of the IFIMETRICS
//   +16 u32 kerning pairs             +20 u32 offset of the kerning pairs
//   +24 28 further i16, not read
//   +80 u16 advance widths of the codes 0..255, in font units
//   +592 double-byte fonts: u16 widths by double-byte code, 60 rows of 189
struct DeviceFontMetricsHeader {
  DWORD version;
  DWORD totalSize;
  DWORD ansiNameOffset;
  DWORD ifiMetricsOffset;
  DWORD kerningPairCount;
  DWORD kerningPairsOffset;
  SHORT further[28];
  WORD singleByteWidths[256];
};

static_assert(sizeof(DeviceFontMetricsHeader) == 592, "DeviceFontMetrics header and widths");
static_assert(offsetof(DeviceFontMetricsHeader, ifiMetricsOffset) == 12, "DeviceFontMetrics layout");
static_assert(offsetof(DeviceFontMetricsHeader, kerningPairsOffset) == 20, "DeviceFontMetrics layout");
static_assert(offsetof(DeviceFontMetricsHeader, singleByteWidths) == 80, "DeviceFontMetrics layout");

#define DEVICE_FONT_METRICS_VERSION    0x00010000
#define DOUBLE_BYTE_WIDTHS_OFFSET      592
#define DOUBLE_BYTE_WIDTH_ROWS         60
#define DOUBLE_BYTE_WIDTH_COLUMNS      189

// The loaded tables (one zero-initialised global-memory block): the entries kept of each
// directory and their tables, each a block of its own holding entries and names. The main
// entries' metrics copies are blocks of their own, each at least a whole header with a whole
// IFIMETRICS inside it.
struct DeviceFontTables {
  DWORD mainCount;
  DWORD altCount;
  DeviceFontEntry* mainTable;
  DeviceFontEntry* altTable;
};

// Reads the printer's data file, loaded as a data file (its code never runs). NULL when the file,
// either directory or memory is missing; a font whose metrics are missing or do not hold their
// own parts keeps NULL metrics.
DeviceFontTables* LoadResidentFontDirectory(HANDLE hPrinter, const ModelRecord* modelRecord);
// The same from a data file given by its full path.
DeviceFontTables* LoadResidentFontFile(LPCWSTR dataFile, const ModelRecord* modelRecord);
// Frees the metrics copies, both tables and the record. NULL is allowed.
void FreeResidentFontTables(DeviceFontTables* tables);

// Finds, loads and locks resource `type`/`id` of the module; its size goes to *size. NULL when it
// is missing.
const void* LoadResourceData(HMODULE module, WORD id, WORD type, DWORD* size);

// The metrics of a metrics copy: its header, its IFIMETRICS.
inline const DeviceFontMetricsHeader* MetricsHeader(const void* metrics) {
  return static_cast<const DeviceFontMetricsHeader*>(metrics);
}
inline IFIMETRICS* MetricsIfi(const void* metrics) {
  return reinterpret_cast<IFIMETRICS*>(const_cast<BYTE*>(static_cast<const BYTE*>(metrics)) +
                                       MetricsHeader(metrics)->ifiMetricsOffset);
}
