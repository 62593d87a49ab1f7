// Job-data escapes (see job_data_escape.h).
#include "job/job_data_escape.h"

#include <winspool.h>

#include "device/pending_workers.h"
#include "model/job_data.h"
#include "model/text_routines.h"
#include "output/spool_buffer.h"

namespace {

constexpr ULONG kMaxCopyCount = 99;

template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
  return N;
}

// Where a storing escape keeps its block: one of the fixed job-data slots, or one of the blocks
// that have a field of their own.
enum BlockTarget : int {
  kTargetJobName = kJobDataSlotCount,
  kTargetPrintToFile,
  kTargetColorDataFile1,
  kTargetColorDataFile2,
  kTargetDriverVersion,
  kTargetNone,  // accepted, nothing is kept
};

// How a storing escape keeps its data.
enum BlockForm : BYTE {
  kFormText,   // text: two zero bytes are added behind it
  kFormBytes,  // bytes of exact length
};

struct StoringEscape {
  ULONG escape;
  int target;        // JobDataSlot or BlockTarget
  BlockForm form;
  BOOL clearsFirst;  // the kept block goes before the data test, so an empty resend removes it
};

// Every escape that stores a block.
constexpr StoringEscape kStoringEscapes[] = {
    {JOBDATA_JOB_NAME, kTargetJobName, kFormText, FALSE},
    {JOBDATA_PRINT_TO_FILE, kTargetPrintToFile, kFormText, FALSE},
    {JOBDATA_COLOR_DATA_FILE1, kTargetColorDataFile1, kFormBytes, FALSE},
    {JOBDATA_COLOR_DATA_FILE2, kTargetColorDataFile2, kFormBytes, FALSE},
    {JOBDATA_DOCUMENT_TITLE, kJobDataDocumentTitle, kFormText, FALSE},
    {JOBDATA_SPARE_BLOCK, kTargetNone, kFormBytes, TRUE},
    {JOBDATA_PORT_NAME, kJobDataPortName, kFormText, TRUE},
    {JOBDATA_VALCODE_AREA, kJobDataValCodeAreaData, kFormBytes, FALSE},
    {JOBDATA_VALCODE_DATA, kJobDataValCodeCustomText0, kFormText, FALSE},
    {JOBDATA_VALCODE_TEXT1, kJobDataValCodeCustomText1, kFormText, FALSE},
    {JOBDATA_VALCODE_TEXT2, kJobDataValCodeCustomText2, kFormText, FALSE},
    {JOBDATA_VALCODE_TEXT3, kJobDataValCodeCustomText3, kFormText, FALSE},
    {JOBDATA_SUBMISSION_TIME, kJobDataSubmissionTime, kFormText, TRUE},
    {JOBDATA_NETWORK_ADDRESS, kJobDataNetworkAddress, kFormText, TRUE},
    {JOBDATA_ADAPTER_ADDRESS, kJobDataMacAddress, kFormText, TRUE},
    {JOBDATA_VALCODE_ANSWER, kJobDataValCodePromptAnswer, kFormText, FALSE},
    {JOBDATA_VALCODE_PASSWORD, kJobDataValCodePasswordData, kFormBytes, FALSE},
    {JOBDATA_JOB_INFO_BLOCK, kJobDataJobInfoBlock, kFormBytes, TRUE},
    {JOBDATA_VALCODE_FILL, kJobDataValCodeFillData, kFormBytes, FALSE},
    {JOBDATA_AUTH_USER_TAG, kJobDataAuthUserTag, kFormBytes, FALSE},
    {JOBDATA_AUTH_USER_NAME, kJobDataAuthUserName, kFormBytes, FALSE},
    {JOBDATA_JOB_ACCESS_BLOCK, kJobDataJobAccessBlock, kFormBytes, TRUE},
    {JOBDATA_DRIVER_VERSION, kTargetDriverVersion, kFormText, TRUE},
};

// The escape numbers the renderer answers, as inclusive ranges.
struct EscapeRange {
  ULONG first;
  ULONG last;
};

constexpr EscapeRange kSupportedEscapes[] = {
    {QUERYESCSUPPORT, QUERYESCSUPPORT},
    {SETCOPYCOUNT, SETCOPYCOUNT},
    {PASSTHROUGH, PASSTHROUGH},
    {JOBDATA_WATERMARK_BEGIN, JOBDATA_WATERMARK_END},
    {JOBDATA_FONT_SUBSTITUTIONS, JOBDATA_FONT_SUBSTITUTIONS},
    {JOBDATA_OS_VERSION, JOBDATA_OS_VERSION},
    {JOBDATA_JOB_NAME, JOBDATA_PRINT_TO_FILE},
    {JOBDATA_OVERLAY, JOBDATA_COLOR_DATA_FILE2},
    {JOBDATA_QUERY_JOB_ID, JOBDATA_DOCUMENT_TITLE},
    {JOBDATA_SPARE_BLOCK, JOBDATA_PORT_NAME},
    {JOBDATA_VALCODE_AREA, JOBDATA_WATERMARK_FRAME_END},
    {JOBDATA_JOB_INFO_BLOCK, JOBDATA_DRIVER_VERSION},
    {JOBDATA_PAPER_UNIT, JOBDATA_PAPER_UNIT},
    {JOBDATA_APPLICATION_NAME, JOBDATA_APPLICATION_JOB_NAME},
};

JobDataBlock* TargetBlock(RenderDevice* device, int target) {
  if (target >= 0 && target < kJobDataSlotCount) return &device->jobData[target];
  switch (target) {
    case kTargetJobName: return &device->jobName;
    case kTargetPrintToFile: return &device->printToFileName;
    case kTargetColorDataFile1: return &device->systemDataBlocks[0];
    case kTargetColorDataFile2: return &device->systemDataBlocks[1];
    case kTargetDriverVersion: return &device->jobData11056;
    default: return nullptr;
  }
}

void FreeBlock(JobDataBlock* block) {
  if (block->data != nullptr) GlobalFree(block->data);
  block->data = nullptr;
  block->size = 0;
}

// Replaces the block with a copy of `length` bytes of input (texts get two zero bytes behind).
// FALSE, with the block left empty, when the memory cannot be had.
BOOL ReplaceBlock(JobDataBlock* block, LPCVOID input, ULONG length, BlockForm form) {
  FreeBlock(block);
  const SIZE_T bytes = static_cast<SIZE_T>(length) + (form == kFormText ? 2 : 0);
  BYTE* data = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (data == nullptr) return FALSE;
  CopyMemory(data, input, length);
  block->data = data;
  block->size = length;
  return TRUE;
}

BOOL HasInput(ULONG cjIn, PVOID pvIn) { return pvIn != nullptr && cjIn != 0; }

// Inputs and outputs are the caller's bytes with no alignment promised: read and write them by
// copy.
DWORD ReadDword(PVOID pvIn) {
  DWORD value = 0;
  CopyMemory(&value, pvIn, sizeof(value));
  return value;
}

WORD ReadWord(PVOID pvIn) {
  WORD value = 0;
  CopyMemory(&value, pvIn, sizeof(value));
  return value;
}

ULONG StoreBlock(RenderDevice* device, const StoringEscape& entry, ULONG cjIn, PVOID pvIn) {
  JobDataBlock* block = TargetBlock(device, entry.target);
  if (entry.clearsFirst && block != nullptr) FreeBlock(block);
  if (!HasInput(cjIn, pvIn)) return 0;
  if (block == nullptr) return 1;  // accepted; nothing of it is used
  return ReplaceBlock(block, pvIn, cjIn, entry.form) ? 1 : 0;
}

ULONG SetCopyCount(RenderDevice* device, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!HasInput(cjIn, pvIn) || cjIn < sizeof(DWORD)) return 0;
  DWORD count = ReadDword(pvIn);
  if (count > kMaxCopyCount) count = kMaxCopyCount;
  if (count == 0) count = 1;
  device->copyCount = count;
  if (pvOut != nullptr && cjOut >= sizeof(DWORD)) CopyMemory(pvOut, &device->copyCount, sizeof(DWORD));
  return 1;
}

// PASSTHROUGH: a 16-bit count and that many bytes, which go to the printer as they are.
ULONG PassThrough(RenderDevice* device, ULONG cjIn, PVOID pvIn) {
  if (pvIn == nullptr || cjIn < kPassThroughCountBytes) return 0;
  const WORD count = ReadWord(pvIn);
  if (static_cast<ULONG>(count) > cjIn - kPassThroughCountBytes) return 0;
  if (count != 0) {
    DWORD written = 0;
    // A failed write is recorded in the device's sticky failure bit and ends the job there.
    WriteSpoolData(device, static_cast<const BYTE*>(pvIn) + kPassThroughCountBytes, count, &written);
  }
  return 1;
}

ULONG StoreFontSubstitutions(RenderDevice* device, ULONG cjIn, PVOID pvIn) {
  if (!HasInput(cjIn, pvIn)) return 0;
  const ULONG count = cjIn / sizeof(FontSubstitutionRecord);
  if (count == 0) return 0;  // not one whole record
  const SIZE_T bytes = static_cast<SIZE_T>(count) * sizeof(FontSubstitutionRecord);
  if (device->fontSubstitutions != nullptr) GlobalFree(device->fontSubstitutions);
  device->fontSubstitutions = nullptr;
  device->fontSubstitutionCount = 0;
  FontSubstitutionRecord* table = static_cast<FontSubstitutionRecord*>(GlobalAlloc(GPTR, bytes));
  if (table == nullptr) return 0;
  CopyMemory(table, pvIn, bytes);
  device->fontSubstitutions = table;
  device->fontSubstitutionCount = count;
  return 1;
}

ULONG StoreOsVersion(RenderDevice* device, ULONG cjIn, PVOID pvIn) {
  if (!HasInput(cjIn, pvIn) || cjIn != kJobDataOsVersionSize) return 0;
  CopyMemory(&device->osVersion, pvIn, sizeof(OSVERSIONINFOA));
  return 1;
}

// One overlay per escape, at most kMaxOverlayEntries per job; a short block or a fifth one is
// refused.
ULONG AddOverlay(RenderDevice* device, ULONG cjIn, PVOID pvIn) {
  if (!HasInput(cjIn, pvIn) || cjIn < sizeof(OverlayJobEntry)) return 0;
  if (device->overlayCount >= static_cast<DWORD>(kMaxOverlayEntries)) return 0;
  CopyMemory(&device->overlayEntries[device->overlayCount], pvIn, sizeof(OverlayJobEntry));
  ++device->overlayCount;
  return 1;
}

ULONG QueryJobId(RenderDevice* device, ULONG cjOut, PVOID pvOut) {
  if (pvOut == nullptr || cjOut < kJobDataJobIdBytes) return 0;
  CopyMemory(pvOut, &device->commandState.spoolerJobId, sizeof(DWORD));
  return 1;
}

// Copies a text of at most srcCch characters (ending earlier at its zero) into a field of
// destCch characters, always terminated: a longer text is cut.
template <size_t destCch>
void CopyWideField(WCHAR (&dest)[destCch], const WCHAR* src, size_t srcCch) {
  CopyBoundedText(dest, static_cast<int>(destCch), src, srcCch, TRUE);
}

// The header stamp: the input text replaces the watermark text of the device's copy; the query
// fills a WatermarkStampBlock from that copy and answers the watermark flags word.
ULONG HeaderStamp(RenderDevice* device, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  const BOOL wantsOutput = pvOut != nullptr && cjOut != 0;
  if (wantsOutput && cjOut < sizeof(WatermarkStampBlock)) return 0;
  PrivateDevmode& priv = device->devmode.Private;
  if (HasInput(cjIn, pvIn)) {
    // The input may be unaligned and need not be terminated inside cjIn: copy what it holds.
    WCHAR text[kJobDataHeaderStampBytes / sizeof(WCHAR)] = {};
    ULONG bytes = cjIn < sizeof(text) ? cjIn : static_cast<ULONG>(sizeof(text));
    bytes -= bytes % sizeof(WCHAR);
    CopyMemory(text, pvIn, bytes);
    CopyWideField(priv.WatermarkText, text, bytes / sizeof(WCHAR));
  }
  if (!wantsOutput) return 1;

  WatermarkStampBlock stamp;
  ZeroMemory(&stamp, sizeof(stamp));
  stamp.pointSize = static_cast<WORD>(priv.WatermarkSize);
  stamp.angle = priv.WatermarkAngle;
  stamp.color = priv.WatermarkColor;
  stamp.xOffset = priv.WatermarkX;
  stamp.yOffset = priv.WatermarkY;
  CopyWideField(stamp.id, priv.WatermarkName, CountOf(priv.WatermarkName));
  CopyWideField(stamp.faceName, priv.WatermarkFace, CountOf(priv.WatermarkFace));
  // The 64 bytes at private offset 486 (the entry's unused third text).
  WCHAR reserved[sizeof(stamp.reservedText) / sizeof(WCHAR)];
  CopyMemory(reserved, &priv.Reserved486, sizeof(reserved));
  CopyWideField(stamp.reservedText, reserved, CountOf(reserved));
  CopyWideField(stamp.text, priv.WatermarkText, CountOf(priv.WatermarkText));
  stamp.weight = static_cast<DWORD>(priv.WatermarkWeight);
  stamp.italic = priv.WatermarkItalic;
  stamp.charSet = priv.WatermarkCharSet;
  stamp.position = priv.WatermarkPosition;
  stamp.frameStyle = priv.WatermarkFrame;
  stamp.autoText = priv.WatermarkItemFlags;
  CopyMemory(pvOut, &stamp, sizeof(stamp));
  return static_cast<ULONG>(static_cast<LONG>(static_cast<SHORT>(priv.WatermarkFlags)));
}

ULONG SetJobInfoWatermark(RenderDevice* device, ULONG cjIn, PVOID pvIn) {
  if (!HasInput(cjIn, pvIn) || cjIn < kJobDataJobInfoWatermarkBytes) return 0;
  WORD& flags = device->devmode.Private.JobInfoWatermarkFlags;
  if (ReadDword(pvIn) != 0)
    flags = static_cast<WORD>(flags | 0x1);
  else
    flags = static_cast<WORD>(flags & ~0x1);
  return 1;
}

// The effective collation of a whole device mode of this driver given by an application.
ULONG QueryCollate(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pvIn == nullptr || cjIn < kJobDataCollateMinInput) return 0;
  if (pvOut == nullptr || cjOut < kJobDataCollateBytes) return 0;
  DriverDevmode devmode;
  CopyMemory(&devmode, pvIn, sizeof(devmode));
  if (static_cast<DWORD>(devmode.Public.dmSize) + devmode.Public.dmDriverExtra != kDriverDevmodeSize) return 0;
  const SHORT collate =
      (devmode.Private.DetailFlags & kDetailPrinterCollate) != 0 ? devmode.Public.dmCollate : devmode.Private.Collate;
  CopyMemory(pvOut, &collate, sizeof(collate));
  return 1;
}

}  // namespace

ULONG IsEscapeSupported(ULONG escape) {
  for (const EscapeRange& range : kSupportedEscapes) {
    if (escape >= range.first && escape <= range.last) return 1;
  }
  return 0;
}

ULONG HandleDrawEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn) {
  if (iEsc != QUERYESCSUPPORT || pvIn == nullptr || cjIn < sizeof(WORD)) return 0;
  return ReadWord(pvIn) == QUERYESCSUPPORT ? 1 : 0;
}

ULONG HandleEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  RenderDevice* device = pso != nullptr ? reinterpret_cast<RenderDevice*>(pso->dhpdev) : nullptr;
  return ReceiveJobDataEscape(device, iEsc, cjIn, pvIn, cjOut, pvOut);
}

ULONG ReceiveJobDataEscape(RenderDevice* device, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!IsEscapeSupported(iEsc)) return 0;
  if (iEsc == QUERYESCSUPPORT) {
    if (pvIn == nullptr || cjIn < sizeof(WORD)) return 0;
    return IsEscapeSupported(ReadWord(pvIn));
  }
  if (!IsValidRenderDevice(device)) return 0;

  for (const StoringEscape& entry : kStoringEscapes) {
    if (entry.escape == iEsc) return StoreBlock(device, entry, cjIn, pvIn);
  }

  switch (iEsc) {
    case SETCOPYCOUNT: return SetCopyCount(device, cjIn, pvIn, cjOut, pvOut);
    case PASSTHROUGH: return PassThrough(device, cjIn, pvIn);
    case JOBDATA_WATERMARK_BEGIN:
      device->jobFlags |= kJobMergeDrawing;
      return 1;
    case JOBDATA_WATERMARK_END:
      device->jobFlags &= ~kJobMergeDrawing;
      return 1;
    case JOBDATA_FONT_SUBSTITUTIONS: return StoreFontSubstitutions(device, cjIn, pvIn);
    case JOBDATA_OS_VERSION: return StoreOsVersion(device, cjIn, pvIn);
    case JOBDATA_OVERLAY: return AddOverlay(device, cjIn, pvIn);
    case JOBDATA_QUERY_JOB_ID: return QueryJobId(device, cjOut, pvOut);
    case JOBDATA_QUERY_DOC_STARTED: return device->jobFlags & kJobDocumentOpen;
    case JOBDATA_QUERY_JOBINFO_WATERMARK: return device->devmode.Private.JobInfoWatermarkFlags;
    case JOBDATA_RESERVED_11044: return 0;
    case JOBDATA_HEADER_STAMP: return HeaderStamp(device, cjIn, pvIn, cjOut, pvOut);
    // The frame of a page watermark is drawn with its own merge mode (SetMergeControl), so the
    // bracket keeps a flag of its own beside the watermark bracket.
    case JOBDATA_WATERMARK_FRAME_BEGIN:
      device->mergeFrameDrawing = 1;
      return 1;
    case JOBDATA_WATERMARK_FRAME_END:
      device->mergeFrameDrawing = 0;
      return 1;
    case JOBDATA_JOBINFO_WATERMARK: return SetJobInfoWatermark(device, cjIn, pvIn);
    // No block: the byte count itself is the unit, and the input pointer is not read.
    case JOBDATA_PAPER_UNIT:
      device->paperUnitInch = static_cast<SHORT>(cjIn & 0xFFFF);
      return 1;
    case JOBDATA_APPLICATION_NAME:
    case JOBDATA_APPLICATION_JOB_NAME: return 1;
    case JOBDATA_QUERY_COLLATE: return QueryCollate(cjIn, pvIn, cjOut, pvOut);
    default: return 0;
  }
}
