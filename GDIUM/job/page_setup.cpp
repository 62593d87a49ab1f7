// The page framing of vector jobs (see page_setup.h).
#include "job/page_setup.h"

#include "device/pending_workers.h"
#include "device/render_model.h"
#include "job/job_queries.h"
#include "job/pjl_header.h"
#include "job/sheet_placement.h"
#include "model/job_data.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/spool_buffer.h"
#include "record/page_text_state.h"
#include "record/render_device.h"

namespace {

constexpr CHAR kUel[] = "\x1B%-12345X";
constexpr CHAR kPrefixReset[] = "\x1B";          // ESC E: printer reset
constexpr CHAR kPrefixPrintMode[] = "\x1B&b";    // ESC&b: monochrome print mode
constexpr CHAR kPrefixRaster[] = "\x1B*r";       // ESC*r: raster presentation
constexpr CHAR kPrefixPageControl[] = "\x1B&l";  // ESC&l: paper source, copies, duplex
constexpr CHAR kPrefixUnit[] = "\x1B&u";         // ESC&u: unit of measure
constexpr CHAR kPrefixRasterRes[] = "\x1B*t";    // ESC*t: raster resolution, gamma
constexpr CHAR kPrefixRasterRes1200[] = "\x1B/t";  // ESC/t: raster resolution at 1200 dpi
constexpr CHAR kPrefixFrame[] = "\x1B*c";        // ESC*c: picture frame, font control
constexpr CHAR kPrefixMacro[] = "\x1B&f";        // ESC&f: macro control
constexpr CHAR kPrefixTextPath[] = "\x1B&c";     // ESC&c: text path direction
constexpr CHAR kPrefixTextParsing[] = "\x1B&t";  // ESC&t: text parsing method
constexpr CHAR kPrefixFormFeed[] = "\x0C";       // FF: print the sheet
constexpr CHAR kEnvelopeMedia[] = "\x1B&n1Wd";   // media by name with no name (envelope papers)

constexpr SHORT kColorModeColor = 1;
constexpr SHORT kLandscape = 2;
constexpr LONG kSourceTray1 = 4;       // the source of those papers and of the envelope papers
constexpr LONG kPclSourceTray1 = 4;
constexpr LONG kFrameUnitsPerInch = 7200;  // picture frame: tenths of decipoints
constexpr LONG kHpglScalingPoint = 1016;   // IP: P2 one inch (1016 plotter units) from P1
constexpr CHAR kTransparencyMedia[] = "Transparency";

bool OutputFailed(const RenderDevice* device) { return (device->jobFlags & kJobWriteFailed) != 0; }

const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }
const DEVMODEW& Pub(const RenderDevice* device) { return device->devmode.Public; }

LONG Wrap(LONGLONG v) { return static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(v))); }

// Byte-for-byte equality of two texts.
bool SameText(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// The ShortMenu tests take the model of the device mode's ModelName.
const ModelInfo* MenuModel(const RenderDevice* device) { return QueryDevmodeModelInfo(device); }

bool IsShortMenuModel(const RenderDevice* device) {
  const ModelInfo* info = MenuModel(device);
  return info != nullptr && (info->Flags & MODEL_FLAG_SHORT_MENU) != 0;
}

// The envelope papers that the models with the envelope mode feed from tray 1 whatever source the
// job names.
bool IsEnvelopeTrayPaper(const RenderDevice* device) {
  const SHORT paper = Pub(device).dmPaperSize;
  return device->envModeFlag != 0 && (paper == PAPER_ID_ENVELOPE5 || paper == PAPER_ID_ENVELOPE6 || paper == PAPER_ID_ENVELOPE7);
}

// The source and media of the page now starting: the cover's on a cover page, else the body's;
// the papers fed only from tray 1 take that tray.
void PageSourceAndMedia(const RenderDevice* device, LONG* source, LONG* media) {
  if (IsCoverPage(device) != 0) {
    *source = Priv(device).CoverSource;
    *media = Priv(device).CoverMedia;
  } else {
    *source = Pub(device).dmDefaultSource;
    *media = Priv(device).MediaType;
  }
  const SHORT paper = Pub(device).dmPaperSize;
  if (paper == PAPER_ID_TRAY1_CUSTOM || paper == PAPER_ID_TRAY1_CUSTOM2) *source = kSourceTray1;
}

// The ZURRESOLUTION value of a resolution and the mode flags of its resolution row: the first row
// of the resolution whose flag is set, or whose flag is 0. No value for other resolutions.
struct ResolutionKeyword {
  LONG dpi;
  SHORT flag;
  LPCSTR keyword;
};

constexpr ResolutionKeyword kResolutionKeywords[] = {
    {300, 0x10, "600"},           {300, 0, "300"},
    {600, 0x20, "FAST1200"},      {600, 0x40, "FAST1200X2400"}, {600, 0x2, "X600Y2400"},
    {600, 0x1, "X600Y1200"},      {600, 0, "600"},
    {1200, 0x2, "X1200Y2400"},    {1200, 0x1, "X600Y1200"},     {1200, 0, "1200"},
};

LPCSTR FindResolutionKeyword(LONG dpi, SHORT flags) {
  for (const ResolutionKeyword& row : kResolutionKeywords) {
    if (row.dpi == dpi && (row.flag == 0 || (flags & row.flag) != 0)) return row.keyword;
  }
  return nullptr;
}

// One picture-frame parameter: a size in tenths of decipoints, as decipoints with one decimal.
void WriteFrameSize(RenderDevice* device, CHAR letter, LONG tenths, BOOL closeGroup) {
  CHAR text[kSignedTenthsSize];
  FormatSignedTenths(tenths, text);
  WritePclCommand(device, kPrefixFrame, letter, text, closeGroup);
}

// dots x 7200 / dpi, the picture-frame unit; 0 for a resolution of 0.
LONG FrameTenths(LONG dots, LONG dpi) {
  if (dpi == 0) return 0;
  return Wrap(static_cast<LONGLONG>(dots) * kFrameUnitsPerInch / dpi);
}

// ESC*t<dpi>R, or ESC/t<dpi>R at 1200 dpi.
void WriteRasterResolution(RenderDevice* device, LONG dpi, bool slashAt1200) {
  const LPCSTR prefix = (slashAt1200 && dpi == 1200) ? kPrefixRasterRes1200 : kPrefixRasterRes;
  WritePclNumber(device, prefix, 'r', dpi, TRUE);  // raster graphics resolution
}

// The colour mode and raster presentation that open the PCL job set-up.
void WriteColorAndPresentation(RenderDevice* device) {
  if (Priv(device).ColorMode != kColorModeColor)
    WritePclCommand(device, kPrefixPrintMode, 'm', "1", TRUE);  // monochrome print mode: grey equivalents
  WritePclCommand(device, kPrefixRaster, 'f', "0", TRUE);  // raster presentation follows the orientation
}

// The page words of an overlay entry: page n is bit n mod 16 of word n / 16. Pages past the
// words never match.
bool PageInList(const OverlayJobEntry& entry, DWORD page) {
  const DWORD word = page / 16;
  if (word >= static_cast<DWORD>(kOverlayPageWords)) return false;
  return ((entry.pageBits[word] >> (page % 16)) & 1) != 0;
}

bool OverlayPrintsOn(const OverlayJobEntry& entry, DWORD page) {
  switch (entry.printMode) {
    case kOverlayEveryPage: return true;
    case kOverlayFirstPage: return page == 1;
    case kOverlayOddPages: return (page & 1) != 0;
    case kOverlayEvenPages: return (page & 1) == 0;
    case kOverlayPageList: return PageInList(entry, page);
    default: return false;
  }
}

// After a macro ran: the palettes, pens and line attributes the macro may have changed count as
// not sent.
void ForgetMacroGraphicsState(RenderDevice* device) {
  CommandState& s = device->commandState;
  for (auto& row : s.penColors) {
    for (DWORD& entry : row) entry = kColorInvalid;
  }
  s.foregroundColor = kColorInvalid;
  s.currentPalette = -1;
  s.imageConfig = 0;
  s.imageEncoding = 0;
  s.lineJoin = kLineJoinNone;
  s.lineCap = kLineCapNone;
  s.penWidth = 0;
  s.miterLimit = 0;
}

// The text state a printer reset or a macro leaves unknown: no font selected, no label mode, no
// soft font in the printer. The printer has dropped its soft fonts, so the list of downloaded
// fonts goes too, as at the end of the job: fonts and glyphs are downloaded again as they are
// used, and no id is taken to hold a font.
void ForgetFontsInPrinter(RenderDevice* device) {
  ResetFontSelection(device);
  device->softFontIds = 0;
  FreeDownloadedFonts(device);
}

}  // namespace

BOOL SetupNextLogicalPage(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  const DEVMODEW& pub = Pub(device);
  const LONG dpi = pub.dmYResolution;
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)

  // The logical page: no page shift, the page rectangle of the logical page's size.
  device->pageShiftX = 0;
  device->pageShiftY = 0;
  device->pageRect = RECTL{0, 0, device->logicalPageWidth, device->logicalPageHeight};

  // Picture frame of the logical page. The extra dot goes on the page's width, or on its height
  // when the page lies across the sheet (landscape long paper, or a sheet turned by ResetPDEV).
  const bool longPaper = device->modelInfo != nullptr && IsRenderLongPaper(device->modelInfo, pub.dmPaperSize) == 1;
  const bool across = longPaper ? pub.dmOrientation == kLandscape : (device->jobFlags & kJobSheetRotation) != 0;
  const LONG w = device->logicalPageWidth;
  const LONG h = device->logicalPageHeight;
  const LONG frameX = FrameTenths(across ? w : Wrap(static_cast<LONGLONG>(w) + 1), dpi);
  const LONG frameY = FrameTenths(across ? Wrap(static_cast<LONGLONG>(h) + 1) : h, dpi);
  WriteFrameSize(device, 'x', frameX, FALSE);  // picture frame width in decipoints
  WriteFrameSize(device, 'y', frameY, TRUE);   // picture frame height in decipoints

  // Where the new page lies: the binding offsets of the side, then its cell or place along the
  // long paper (nothing written here).
  ComputeBindingOffset(device, device->pageCount + 1);
  SetNupPageOrigin(device, 1);

  // A landscape page stacked along a long paper keeps the frame of reference of the sheet.
  if (device->longPaperStacking != 0 && pub.dmOrientation == kLandscape) return OutputFailed(device) ? FALSE : TRUE;

  SetCursorPosition(device, 0, 0);                      // cursor to the page origin
  WritePclCommand(device, kPrefixFrame, 't', "0", TRUE);  // anchor the picture frame at the cursor
  SetHpglMode(device, kHpglContext);                    // enter HP-GL/2 (ESC%0B)
  SetScalingPoints(device, 0, 0, kHpglScalingPoint, kHpglScalingPoint);
  SetScale(device, dpi, dpi);  // one user unit per device dot
  return OutputFailed(device) ? FALSE : TRUE;
}

void WritePageOverlays(RenderDevice* device) {
  if (device == nullptr || device->overlayCount == 0) return;
  const DWORD page = device->pageCount + 1;
  // The escape takes at most kMaxOverlayEntries; a larger count is never read past the entries.
  const DWORD count = device->overlayCount < static_cast<DWORD>(kMaxOverlayEntries)
                          ? device->overlayCount
                          : static_cast<DWORD>(kMaxOverlayEntries);
  bool called = false;
  for (DWORD i = 0; i < count; ++i) {
    const OverlayJobEntry& entry = device->overlayEntries[i];
    if (!OverlayPrintsOn(entry, page)) continue;
    for (int f = 0; f < kOverlayFormCount && entry.formNumbers[f] != kOverlayNoForm; ++f) {
      SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
      WritePclNumber(device, kPrefixMacro, 'y', entry.formNumbers[f], FALSE);  // macro id of the form
      WritePclCommand(device, kPrefixMacro, 'x', "3", TRUE);                    // call it as an overlay
      called = true;
    }
  }
  if (!called) return;

  // A macro may have changed what the caches say the printer holds: set it up again.
  TextCaches* text = GetTextCaches(device);
  text->textPathCache = 0;
  text->textParsingCache = 0;
  WritePclCommand(device, kPrefixFrame, 'f', "0", TRUE);  // delete every soft font
  ForgetMacroGraphicsState(device);
  if (Priv(device).ColorMode != 0) SetupPalettes(device);
  WritePclCommand(device, kPrefixTextPath, 't', "0", TRUE);     // text path: horizontal
  WritePclCommand(device, kPrefixTextParsing, 'p', "0", TRUE);  // text parsing: one-byte characters
  ResetLabelDirectionCache(device);
  HpglPrintf(device, "DI;");           // label direction: default
  SetHpglMode(device, kPclContext);    // return to PCL (ESC%0A)
  ForgetFontsInPrinter(device);
}

BOOL WriteTransparencyInterleave(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  // A failed write is carried by the job's failure bit, which the page end and the flushes
  // report; the sheet is counted as ended either way.
  EjectSheet(device);  // sheet frames and the form feed
  if (Priv(device).InterleaveOn == 0) return TRUE;

  LONG source = 0;
  LONG media = 0;
  PageSourceAndMedia(device, &source, &media);
  MediaKeywords page;
  GetMediaKeywords(source, media, 0, &page, device);
  if (!SameText(page.mediaName, kTransparencyMedia)) return TRUE;

  // A blank sheet from the interleave source goes behind the transparency.
  MediaKeywords interleave;
  GetMediaKeywords(Priv(device).InterleaveSource, 0, 0, &interleave, device);
  const bool envelope = IsEnvelopeTrayPaper(device);
  const LONG pclSource = envelope ? kPclSourceTray1 : interleave.pclSource;
  device->commandState.pclPaperSource = static_cast<DWORD>(pclSource);
  WritePclNumber(device, kPrefixPageControl, 'h', pclSource, TRUE);  // paper source
  if (envelope) {
    WritePclCommand(device, kEnvelopeMedia, 0, nullptr, TRUE);  // media type by name: none
  } else {
    SelectMediaTypeByName(device, interleave.mediaName);
  }
  WritePclCommand(device, kPrefixFormFeed, 0, nullptr, TRUE);  // form feed: the blank interleave sheet
  EjectSheet(device);
  return TRUE;
}

BOOL WriteResolutionChange(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  if ((device->jobFlags & kJobResolutionChanged) == 0) return OutputFailed(device) ? FALSE : TRUE;
  const LONG dpi = Pub(device).dmYResolution;

  // The paper source of the page, cached as the source in force.
  LONG source = 0;
  LONG media = 0;
  PageSourceAndMedia(device, &source, &media);
  MediaKeywords keywords;
  GetMediaKeywords(source, media, Priv(device).MPFisManual, &keywords, device);
  const LONG pclSource = IsEnvelopeTrayPaper(device) ? kPclSourceTray1 : keywords.pclSource;
  device->commandState.pclPaperSource = static_cast<DWORD>(pclSource);
  device->commandState.pageParity = 0;  // the new set-up starts on a front side

  WriteSpoolStrings(device, kUel, nullptr, nullptr);  // universal exit language
  if (LPCSTR resolution = FindResolutionKeyword(dpi, device->resolutionFlags))
    WriteSpoolStrings(device, "@PJL SET ZURRESOLUTION=", "\n", resolution);  // the new resolution
  WriteSpoolStrings(device, "@PJL ENTER LANGUAGE=PCL\n", nullptr, nullptr);    // the job continues in PCL

  WritePclCommand(device, kPrefixReset, 'e', nullptr, TRUE);  // reset the printer (ESC E)
  // The reset takes the printer back to its default page size and orientation: the next sheet's
  // set-up must send both again, whatever the old device had sent before.
  device->jobFlags |= kJobPaperResend;
  device->commandState.pclOrientation = kPclOrientationNone;
  WriteColorAndPresentation(device);
  InitHpgl(device);
  SetupPalettes(device);
  WritePclNumber(device, kPrefixPageControl, 'h', pclSource, TRUE);  // paper source
  WritePclNumber(device, kPrefixUnit, 'd', dpi, TRUE);              // unit of measure: dots per inch
  WriteRasterResolution(device, dpi, false);
  WritePclCopiesAndDuplex(device);  // copies and sides
  return OutputFailed(device) ? FALSE : TRUE;
}

BOOL WritePjlJobTrailer(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  SetHpglMode(device, kHpglContext);               // enter HP-GL/2 (ESC%0B)
  HpglPrintf(device, "IW;");                        // input window back to the whole page
  SetHpglMode(device, kPclContext);                 // return to PCL (ESC%0A)
  WritePclCommand(device, kPrefixReset, 'e', nullptr, TRUE);  // reset the printer (ESC E)
  WriteSpoolStrings(device, kUel, nullptr, nullptr);                         // universal exit language
  WriteSpoolStrings(device, "@PJL RDYMSG DISPLAY = \"\"\n", nullptr, nullptr);  // clear the panel message
  WritePreprintInfo(device);                                                 // the job summary comments
  WriteSpoolStrings(device, "@PJL EOJ NAME = \"End \"\n", nullptr, nullptr);   // end of job
  if (device->jobData[kJobDataJobAccessBlock].data != nullptr)
    WriteSpoolStrings(device, "@PJL EOJ\r\n", nullptr, nullptr);  // end of the access-controlled job
  WriteSpoolStrings(device, kUel, nullptr, nullptr);              // universal exit language
  return OutputFailed(device) ? FALSE : TRUE;
}

void ReinitPclJob(RenderDevice* device) {
  if (device == nullptr) return;
  const LONG dpi = Pub(device).dmYResolution;
  WriteColorAndPresentation(device);

  // The printer was reset: nothing the text and graphics caches say holds any more. The reset of
  // the command state keeps the soft-font list and the brush block; with the soft-font ids
  // forgotten, fonts are downloaded again as they are used.
  ForgetFontsInPrinter(device);
  ResetLabelDirectionCache(device);
  ResetGraphicsState(device);
  InitHpgl(device);
  SelectForegroundColor(device);
  if (Priv(device).ColorMode != 0) SetupPalettes(device);

  WritePclNumber(device, kPrefixUnit, 'd', dpi, TRUE);  // unit of measure: dots per inch
  WriteRasterResolution(device, dpi, true);
  if (IsShortMenuModel(device) && Priv(device).ColorKind != 0)
    WritePclCommand(device, kPrefixRasterRes, 'i', "1.000", TRUE);  // gamma correction 1.0
  WritePclNumber(device, kPrefixUnit, 'd', dpi, TRUE);  // unit of measure again, after the gamma
  WritePclCopiesAndDuplex(device);  // copies and sides
}
