// The device capabilities of a printer (device_capabilities.h).
#include "capabilities/device_capabilities.h"

#include <winspool.h>

#include "model/data_file.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/device_options.h"
#include "model/driver_files.h"
#include "model/driver_module.h"
#include "model/letter_country.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"
#include "startup/process_values.h"

namespace {

// The default name of the string library, when KELV.DAT names none.
const WCHAR kDefaultStringLibrary[] = TEXT("KELVS%s.DLL");

// Paper ids the queries treat apart.
const SHORT kPaperNeverListed = 264;   // never offered through the capabilities
const SHORT kPaperSwappedIfTall = 82;  // reported wide side first
// AnswerBins lists rows with this id ahead of the other sources, wherever they stand in the
// model's table.
const WORD kSourceAutomatic = 7;

// Rows kept with a finisher need one of the finisher's output bins.
const DWORD kFinisherBinMask = 0xE000;

// Papers renamed by model flags: EnvMode gives four envelopes their own names, ShortMenu on
// models of class 1 three papers.
struct PaperRename {
  SHORT paperId;
  UINT stringId;
};
const PaperRename kEnvModeNames[] = {
    {73, IDS_CAPS_ENVELOPE_NAME_FIRST},
    {74, IDS_CAPS_ENVELOPE_NAME_FIRST + 1},
    {91, IDS_CAPS_ENVELOPE_NAME_FIRST + 2},
    {271, IDS_CAPS_ENVELOPE_NAME_FIRST + 3},
};
const PaperRename kShortMenuNames[] = {
    {9, IDS_CAPS_SHORT_MENU_9},
    {13, IDS_CAPS_SHORT_MENU_13},
    {1, IDS_CAPS_SHORT_MENU_1},
};
const SHORT kShortMenuModelClass = 1;

// A source left out of the bins unless the source option word says it is installed: the feeder
// flag, or at least `trays` optional trays.
struct OptionalSource {
  WORD sourceId;
  // When set, the tray count of the entry is not looked at.
  WORD needsFeeder;
  WORD trays;
};
const OptionalSource kOptionalSources[] = {
    {258, 1, 0}, {259, 0, 1}, {260, 0, 2}, {261, 0, 3}, {262, 0, 4},
};
// The option word holds the feeder flag in bit 8 and the number of optional trays in its low byte:
// 0x0102 means the feeder and two trays.
const WORD kSourceOptionFeeder = 0x100;
const WORD kSourceOptionTrayMask = 0x00FF;

// The driver's fixed answers.
const LONG kMaxCopies = 999;
const LONG kOrientationTurned = 90;
const LONG kOrientationDefault = 270;

// Packs the width into the low word and the length into the high word, so 100 by 148 gives
// 0x00940064. Each value passes through WORD first, because sign extension of a negative width
// would overwrite the length.
LONG MakeExtent(SHORT width, SHORT length) {
  return static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(width)) |
                           (static_cast<DWORD>(static_cast<WORD>(length)) << 16));
}

// EMF spooling is offered from Windows 95 / NT 4 on.
BOOL IsEmfSystem(void) {
  // The major number is in the low byte and the minor number in the next one: 0x5F03 reads as
  // 3.95, which passes the test below.
  DWORD version = GetWindowsVersion();
  DWORD major = version & 0xFF;
  DWORD minor = (version >> 8) & 0xFF;
  return major >= 4 || (major == 3 && minor >= 95);
}

// The effective device mode of the printer for this query (see device_capabilities.h).
BOOL BuildEffectiveDevmode(HANDLE hPrinter, LPCWSTR deviceName, const DEVMODEW* callerDevmode,
                           DriverDevmode* devmode) {
  PRINTER_INFO_2W* printer = GetPrinterInfo2(hPrinter);
  if (printer == NULL) return FALSE;

  // A stored device mode of another size is not this driver's: it is not used.
  const DEVMODEW* stored = printer->pDevMode;
  // Only the sum of the public and the driver part is compared, as DWORD, so that two large WORD
  // sizes cannot wrap to a matching value.
  BOOL storedUsable = stored != NULL &&
                      static_cast<DWORD>(stored->dmSize) + stored->dmDriverExtra == kDriverDevmodeSize;
  WORD stamp[kStampWordCount];
  // Without a usable stored device mode the stamp goes to LoadModelData as zeros. With one, the
  // words beyond the compared ones stay zero.
  ZeroMemory(stamp, sizeof(stamp));
  if (storedUsable) {
    const DriverDevmode* own = reinterpret_cast<const DriverDevmode*>(stored);
    CopyMemory(stamp, own->Private.DataFileVersionStamp, kStampComparedWords * sizeof(WORD));
  }
  int changed = LoadModelData(printer->pDriverName, stamp, FALSE);

  // The fallback name points into the printer block, and so does the stored device mode. The block
  // must therefore live until the defaults are built and the merge is done.
  LPCWSTR name = deviceName != NULL ? deviceName : printer->pPrinterName;
  if (!GetDefaultDevmode(devmode, name, hPrinter)) {
    GlobalFree(printer);
    return FALSE;
  }
  // LoadModelData left the current stamps (and two zero words) in `stamp`.
  CopyMemory(devmode->Private.DataFileVersionStamp, stamp, sizeof(stamp));

  // The caller's device mode replaces the stored one as the source of settings; the two are never
  // combined. The stored one is merged only if LoadModelData reported no change against its stamp,
  // otherwise the defaults stand.
  if (callerDevmode != NULL) {
    MergeDevmode(devmode, callerDevmode);
  } else if (storedUsable && !changed) {
    MergeDevmode(devmode, stored);
  }
  GlobalFree(printer);
  // The device options are loaded after the merge, over the finished device mode. The duplex,
  // staple and finisher answers later read InstalledOptions from it.
  LoadDeviceOptions(hPrinter, devmode);
  return TRUE;
}

// The string library of the model: KELV.DAT entry 11 in the driver folder, "KELVS%s.DLL" when
// KELV.DAT names none.
HMODULE LoadModelStringLibrary(LPCWSTR modelName) {
  WCHAR path[DATA_FILE_PATH_CCH];
  DWORD folder = GetDataFileFolder(path, DATA_FILE_PATH_CCH);
  if (folder == 0) return NULL;
  WCHAR entry[DATA_FILE_ENTRY_CCH];
  WCHAR indexPath[DATA_FILE_PATH_CCH];
  // `path` keeps the bare folder for the library name added at the end, so the KELV.DAT path is
  // built in a second buffer. The file name goes in at offset `folder`, and the space allowed
  // shrinks by the same amount.
  lstrcpynW(indexPath, path, DATA_FILE_PATH_CCH);
  lstrcpynW(indexPath + folder, DATA_FILE_NAME, DATA_FILE_PATH_CCH - static_cast<int>(folder));
  DWORD length = GetDataFileEntry(DATA_ENTRY_STRING_RES_DLL, modelName, entry, DATA_FILE_ENTRY_CCH, indexPath,
                                  DATA_FILE_PATH_CCH);
  // No entry was found for this model, so the entry is asked for without a model name. The index
  // path is built afresh because the first call was handed that buffer.
  if (length == 0) {
    lstrcpynW(indexPath, path, DATA_FILE_PATH_CCH);
    lstrcpynW(indexPath + folder, DATA_FILE_NAME, DATA_FILE_PATH_CCH - static_cast<int>(folder));
    length = GetDataFileEntry(DATA_ENTRY_STRING_RES_DLL, NULL, entry, DATA_FILE_ENTRY_CCH, indexPath,
                              DATA_FILE_PATH_CCH);
  }
  LPCWSTR file = length > 0 ? entry : kDefaultStringLibrary;
  lstrcpynW(path + folder, file, DATA_FILE_PATH_CCH - static_cast<int>(folder));
  return LoadResourceDll(path);
}

// Handles up to 32 count as failures, after the old LoadLibrary convention; NULL is among them.
BOOL IsLoadedLibrary(HMODULE module) { return reinterpret_cast<ULONG_PTR>(module) > 32; }

// A model row is offered unless it is paper 264 or the installed finisher cannot take it.
BOOL IsRowOffered(const ModelInfo* info, LONG row) {
  if (GetModelPaperId(info, row) == kPaperNeverListed) return FALSE;
  // Reads the finisher bit that QueryDeviceCapabilities sets in the shared model block before it
  // asks for an answer. With a finisher, a row needs at least one of bits 13 to 15: a mask of
  // 0x2001 is kept, 0x1FFF is dropped.
  if ((info->FinisherType & FINISHER_INSTALLED) != 0 &&
      (GetPaperSourceTypeMask(info, row) & kFinisherBinMask) == 0)
    return FALSE;
  return TRUE;
}

// Writes the row's ordinary name first and then overwrites it if a rename table holds the paper's
// id. The formatter takes the slot size in bytes, while LoadLocalizedString takes it in
// characters.
void PaperNameOfRow(const ModelInfo* info, const DriverDevmode* devmode, LONG row, LPWSTR slot) {
  const PrivateDevmode& p = devmode->Private;
  SHORT id = FormatModelPaperName(info, row, slot, CAPS_PAPER_NAME_CCH * sizeof(WCHAR), p.CustomWidth,
                                  p.CustomLength, p.DispType, GetActiveStringLib());
  HMODULE strings = GetActiveStringLib();
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) {
    for (const PaperRename& r : kEnvModeNames)
      if (r.paperId == id) LoadLocalizedString(strings, r.stringId, slot, CAPS_PAPER_NAME_CCH);
  }
  if ((info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == kShortMenuModelClass) {
    for (const PaperRename& r : kShortMenuNames)
      if (r.paperId == id) LoadLocalizedString(strings, r.stringId, slot, CAPS_PAPER_NAME_CCH);
  }
}

// Custom and extra-long rows take their size from the device mode, since the user sets it there;
// the custom flag wins if a row has both. Other rows use the model table.
void PaperSizeOfRow(const ModelInfo* info, const DriverDevmode* devmode, LONG row, POINT* size) {
  const PrivateDevmode& p = devmode->Private;
  SHORT flags = GetModelPaperFlags(info, row);
  SHORT width = 0;
  SHORT length = 0;
  if ((flags & PAPER_TYPE_NAME_FORMAT) != 0) {
    width = p.CustomWidth;
    length = p.CustomLength;
  } else if ((flags & PAPER_TYPE_LONG) != 0) {
    width = p.SuperLongWidth;
    length = p.SuperLongLength;
  } else {
    GetModelPaperSize(info, row, &width, &length);
    // A table size of 1480 by 2000 is reported as 2000 by 1480; a row that is already wide stays
    // as it is.
    if (GetModelPaperId(info, row) == kPaperSwappedIfTall && length > width) {
      SHORT t = width;
      width = length;
      length = t;
    }
  }
  size->x = width;
  size->y = length;
}

// The count of a user list as its pass-count query gives it; 0 when the list cannot be queried.
LONG UserListCount(const ModelInfo* info, BOOL longPapers) {
  WORD count = 0;
  SHORT result = longPapers ? QueryUserLongPaperList(info, PAPER_QUERY_PASS_COUNT, &count, 0)
                            : QueryUserPaperList(info, PAPER_QUERY_PASS_COUNT, &count, 0, GetActiveStringLib());
  // A failed query counts as 0, so the list adds nothing to the total and its entries are not
  // asked for.
  return result == -1 ? 0 : count;
}

// List A: the model's papers, then the user-defined papers, then the user long papers.
LONG AnswerPapers(const ModelInfo* info, const DriverDevmode* devmode, WORD query, PVOID output) {
  // Both lists are reloaded before they are counted, so that the counts and the entries written
  // further down come from the same contents.
  ReloadUserPaperList();
  ReloadUserLongPaperList();
  LONG userCount = UserListCount(info, FALSE);
  LONG longCount = UserListCount(info, TRUE);

  // Counts offered rows, not table rows, and is also the next output index, so a skipped row
  // leaves no gap. It advances without a buffer too: a caller can ask for the count first and
  // allocate from it. No buffer size is passed in, so the buffer must hold every entry.
  LONG written = 0;
  BYTE* out = static_cast<BYTE*>(output);
  const LONG rows = info->PaperCount;
  for (LONG row = 0; row < rows; row++) {
    if (!IsRowOffered(info, row)) continue;
    if (out != NULL) {
      switch (query) {
        case DC_PAPERS: {
          WORD id = static_cast<WORD>(GetModelPaperId(info, row));
          CopyMemory(out + written * sizeof(WORD), &id, sizeof(id));
          break;
        }
        case DC_PAPERSIZE: {
          POINT size;
          PaperSizeOfRow(info, devmode, row, &size);
          CopyMemory(out + written * sizeof(POINT), &size, sizeof(size));
          break;
        }
        default: {
          WCHAR slot[CAPS_PAPER_NAME_CCH];
          // The whole fixed-size slot is copied out, so it is cleared first to keep stray stack
          // contents from following the name.
          ZeroMemory(slot, sizeof(slot));
          PaperNameOfRow(info, devmode, row, slot);
          CopyMemory(out + written * sizeof(slot), slot, sizeof(slot));
          break;
        }
      }
    }
    written++;
  }

  if (out != NULL) {
    int operation = query == DC_PAPERS ? PAPER_QUERY_ID : query == DC_PAPERSIZE ? PAPER_QUERY_SIZE32 : PAPER_QUERY_TEXT;
    // The slot size must match the entry size used in the loop above, because the user lists are
    // appended straight after the model's rows. With 20 rows written and 3 user papers, those fill
    // slots 20 to 22 and the long papers start at slot 23.
    SIZE_T slotBytes = query == DC_PAPERS      ? sizeof(WORD)
                       : query == DC_PAPERSIZE ? sizeof(POINT)
                                               : CAPS_PAPER_NAME_CCH * sizeof(WCHAR);
    if (userCount > 0)
      QueryUserPaperList(info, operation, out + written * slotBytes, 0, GetActiveStringLib());
    if (longCount > 0)
      QueryUserLongPaperList(info, operation, out + (written + userCount) * slotBytes, 0);
  }
  return written + userCount + longCount;
}

// A source that is not in the optional table is always offered. For option word 0x0102, sources
// 258, 259 and 260 are offered, while 261 and 262 need three and four trays and are left out.
BOOL IsBinOffered(WORD sourceId, WORD sourceOption) {
  WORD trays = sourceOption & kSourceOptionTrayMask;
  for (const OptionalSource& s : kOptionalSources) {
    if (s.sourceId != sourceId) continue;
    if (s.needsFeeder) return (sourceOption & kSourceOptionFeeder) != 0;
    return trays >= s.trays;
  }
  return TRUE;
}

// Stores one entry at `index`, as an id for DC_BINS and as a name slot otherwise. Without a buffer
// it does nothing, and the callers still advance their count. `row` counts within the source table
// or the paper type table, as `paperType` tells.
void PutBin(BYTE* out, LONG index, WORD query, const ModelInfo* info, LONG row, BOOL paperType, WORD id) {
  if (out == NULL) return;
  if (query == DC_BINS) {
    CopyMemory(out + index * sizeof(WORD), &id, sizeof(id));
    return;
  }
  WCHAR slot[CAPS_BIN_NAME_CCH];
  ZeroMemory(slot, sizeof(slot));
  if (paperType) {
    GetPaperTypeName(info, row, slot, sizeof(slot));
  } else {
    GetPaperSourceName(info, row, slot, sizeof(slot));
  }
  CopyMemory(out + index * sizeof(slot), slot, sizeof(slot));
}

// List B: the automatic source first, the other installed sources, then the paper types.
LONG AnswerBins(const ModelInfo* info, const DriverDevmode* devmode, WORD query, PVOID output) {
  BYTE* out = static_cast<BYTE*>(output);
  WORD option = devmode->Private.SourceOption;
  LONG count = 0;
  // Two passes over the same table put the automatic source first and keep the table's order for
  // the rest. Ids and names run through the same loops, so entry n of DC_BINS belongs to entry n
  // of DC_BINNAMES.
  for (LONG row = 0; row < info->SourceCount; row++) {
    WORD id = GetPaperSourceId(info, row);
    if (id == kSourceAutomatic) PutBin(out, count++, query, info, row, FALSE, id);
  }
  for (LONG row = 0; row < info->SourceCount; row++) {
    WORD id = GetPaperSourceId(info, row);
    if (id != kSourceAutomatic && IsBinOffered(id, option)) PutBin(out, count++, query, info, row, FALSE, id);
  }
  for (LONG row = 0; row < info->PaperTypeCount; row++) {
    // The id lookup takes paper types at an offset in the source row numbering, but the name
    // lookup in PutBin takes the plain row.
    WORD id = GetPaperTypeId(info, SOURCE_ROW_PAPER_TYPE + row);
    PutBin(out, count++, query, info, row, TRUE, id);
  }
  return count;
}

// List C: the distinct resolutions of the quality codes -4..-1, ascending.
LONG AnswerResolutions(const ModelInfo* info, PVOID output) {
  if (GetModelDefaultResolution(info) < 0) return -1;
  LONG values[QUALITY_CODE_COUNT];
  LONG count = 0;
  for (int i = 0; i < QUALITY_CODE_COUNT; i++) {
    // The first -1 ends the list; later quality codes are not looked at.
    if (info->QualityType[i] == -1) break;
    // The index maps to the negative quality codes, the first one to -QUALITY_CODE_COUNT and the
    // last to -1. The code is a local copy because ResolvePrintQuality takes its address.
    SHORT code = static_cast<SHORT>(i - QUALITY_CODE_COUNT);
    LONG dpi = ResolvePrintQuality(info, &code);
    // Insertion into a sorted array: `at` stops at the first value not below the new one, an equal
    // value is dropped, and larger ones move up. Inputs 600, 300, 600, 1200 end as 300, 600, 1200.
    // At most one value is added per code, so the array cannot overflow.
    int at = 0;
    while (at < count && values[at] < dpi) at++;
    if (at < count && values[at] == dpi) continue;
    for (int j = count; j > at; j--) values[j] = values[j - 1];
    values[at] = dpi;
    count++;
  }
  // Each resolution takes two LONGs, horizontal then vertical, and both are the same here. The
  // buffer therefore needs twice as many LONGs as the returned count.
  if (output != NULL) {
    LONG* out = static_cast<LONG*>(output);
    for (LONG i = 0; i < count; i++) {
      out[2 * i] = values[i];
      out[2 * i + 1] = values[i];
    }
  }
  return count;
}

// Gives the count or value for one query and fills `output` for those that return data. The result
// -1 stands for a query that is not supported.
LONG Answer(const ModelInfo* info, DriverDevmode* devmode, WORD query, PVOID output) {
  const DEVMODEW& pub = devmode->Public;
  const PrivateDevmode& p = devmode->Private;
  switch (query) {
    case DC_FIELDS:
      return static_cast<LONG>(pub.dmFields);
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      return AnswerPapers(info, devmode, query, output);
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      const PaperSizeLimits* limits = GetCustomPaperLimits(info);
      if (limits == NULL) return 0;
      return query == DC_MINEXTENT ? MakeExtent(limits->minWidthMm, limits->minLengthMm)
                                   : MakeExtent(limits->maxWidthMm, limits->maxLengthMm);
    }
    case DC_BINS:
    case DC_BINNAMES:
      return AnswerBins(info, devmode, query, output);
    case DC_DUPLEX:
      return (p.InstalledOptions & kInstalledDuplexUnit) != 0 ? 1 : 0;
    case DC_SIZE:
      return pub.dmSize;
    case DC_EXTRA:
      return pub.dmDriverExtra;
    case DC_VERSION:
      return pub.dmSpecVersion;
    case DC_DRIVER:
      return pub.dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
      return AnswerResolutions(info, output);
    case DC_FILEDEPENDENCIES:
      // No dependent files are reported: the count is 0, and a buffer, if given, receives just an
      // empty string.
      if (output != NULL) *static_cast<WCHAR*>(output) = 0;
      return 0;
    case DC_TRUETYPE:
      return (info->Flags & MODEL_FLAG_RESIDENT_FONT) != 0
                 ? (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV | DCTT_DOWNLOAD_OUTLINE)
                 : DCTT_BITMAP;
    case DC_ORIENTATION:
      return p.LandDirect != 0 ? kOrientationTurned : kOrientationDefault;
    case DC_COPIES:
      return kMaxCopies;
    case DC_EMF_COMPLIANT:
      return IsEmfSystem() ? 1 : -1;
    case DC_COLLATE:
      return GetDriverOsMajorVersion() == 4 ? -1 : 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      return info->wPPM;
    case DC_PRINTRATEUNIT:
      return PRINTRATEUNIT_PPM;
    case DC_MEDIAREADY:
      // Exactly one media name is reported, chosen by whether the country uses letter paper. The
      // slot is cleared first, so it holds an empty string if the load fails.
      if (output != NULL) {
        WCHAR* slot = static_cast<WCHAR*>(output);
        ZeroMemory(slot, CAPS_MEDIA_NAME_CCH * sizeof(WCHAR));
        LoadStringW(GetActiveStringLib(), IsLetterCountry() ? IDS_CAPS_MEDIA_READY_LETTER : IDS_CAPS_MEDIA_READY_MM,
                    slot, CAPS_MEDIA_NAME_CCH);
      }
      return 1;
    case DC_STAPLE:
      return (p.InstalledOptions & kInstalledFinisher) != 0 ? 1 : 0;
    case DC_COLORDEVICE:
      return 1;
    case DC_NUP:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

// Returns 0 if the device mode or the model data cannot be obtained. The order matters: the device
// mode gives the model name, the model name gives the string library and the model block, and the
// names must be loaded from that library before the query is answered.
LONG QueryDeviceCapabilities(HANDLE hPrinter, LPCWSTR deviceName, WORD iDevCap, PVOID output,
                             const DEVMODEW* devmode) {
  DriverDevmode effective;
  if (!BuildEffectiveDevmode(hPrinter, deviceName, devmode, &effective)) return 0;

  HMODULE strings = LoadModelStringLibrary(effective.Private.ModelName);
  // The model's library becomes the active one for the whole query, as the name lookups fetch it
  // through GetActiveStringLib. If it could not be loaded, the library that was active before
  // stays in use.
  if (strings != NULL) SetActiveStringLib(strings);
  ModelInfo* info = GetModelInfo(effective.Private.ModelName);
  if (info == NULL) {
    if (strings != NULL) {
      FreeResourceDll(strings);
      SetActiveStringLib(GetDriverInstance());
    }
    return 0;
  }
  if (IsLoadedLibrary(strings)) {
    LoadPaperNames(info);
    LoadPaperSourceNames(info);
    LoadPaperTypeNames(info);
  }
  // The shared capability block follows the finisher of this device mode.
  if ((effective.Private.InstalledOptions & kInstalledFinisher) != 0) {
    info->FinisherType |= FINISHER_INSTALLED;
  } else {
    // The block outlives this call, so the bit is also cleared; one left by a query for a printer
    // with a finisher would wrongly hide papers here.
    info->FinisherType &= static_cast<WORD>(~FINISHER_INSTALLED);
  }

  LONG answer = Answer(info, &effective, iDevCap, output);

  if (IsLoadedLibrary(strings)) {
    // The library is released only after the answer is complete, since names are still read from
    // it until then. The driver's own module then takes its place, so that later lookups do not
    // use the freed handle.
    FreeResourceDll(strings);
    SetActiveStringLib(GetDriverInstance());
  }
  return answer;
}
