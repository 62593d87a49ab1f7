// The first-sheet page set-up of vector jobs (see first_sheet_setup.h).
//
// Both set-ups are built from the same steps: the source and media of the sheet, the paper
// source with its feed edge, the opaque modes, the media type, the text state, the orientation
// code and the digit written for it, the page size with the text geometry, the top offset of
// envelopes, the picture frame, the duplex side and the HP-GL/2 scaling. Each routine strings
// them together in its own order.
//
// Divisions by the resolution give the neutral result (no frame size, no offset) when it is 0:
// a device mode can carry such a value, and a set-up that traps would lose the whole job.
#include "job/first_sheet_setup.h"

#include "device/page_geometry.h"
#include "device/render_layout.h"
#include "device/render_model.h"
#include "job/job_paper_table.h"
#include "job/job_queries.h"
#include "job/page_setup.h"
#include "job/sheet_placement.h"
#include "model/model_info.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/page_scaling.h"
#include "record/page_text_state.h"
#include "record/render_device.h"

namespace {

// PCL prefixes (ESC followed by the group characters).
constexpr CHAR kPrefixPage[] = "\x1B&l";          // ESC&l: source, orientation, page size, text geometry
constexpr CHAR kPrefixFeedEdge[] = "\x1B/l";      // ESC/l: the edge the paper is fed by
constexpr CHAR kPrefixTextPath[] = "\x1B&c";      // ESC&c: text path
constexpr CHAR kPrefixTextParsing[] = "\x1B&t";   // ESC&t: text parsing method
constexpr CHAR kPrefixPictureFrame[] = "\x1B*c";  // ESC*c: picture frame size and anchor
constexpr CHAR kPrefixCursor[] = "\x1B*p";        // ESC*p: cursor position
constexpr CHAR kPrefixPageSide[] = "\x1B&a";      // ESC&a: page side of a duplex sheet
constexpr CHAR kPrefixPrinterReset[] = "\x1B" "E";
// The media of the front-fed envelopes: media type by name with no name (the tray's own media).
constexpr CHAR kEnvelopeMedia[] = "\x1B&n1Wd";
constexpr CHAR kUel[] = "\x1B%-12345X";

constexpr SHORT kSimplex = 1;
constexpr SHORT kLandscape = 2;
constexpr LONG kSourceManual = 4;            // DMBIN_MANUAL: the multi-purpose tray
constexpr SHORT kBinFinisher = 18;           // OutputBin of the finisher
constexpr DWORD kFinisherFeedBits = 0x7717F1;  // finishing that fixes the feed edge of small papers
constexpr SHORT kMetricsSizeFromDevmode = 0x1;  // type word bit 0 of the paper metrics
constexpr DWORD kEdgeA = 0x1;                // finisher edge bits
constexpr DWORD kEdgeB = 0x2;
constexpr BYTE kKeptCodeBase = 128;          // SetupDuplexPage keeps its code as 128 + code
constexpr LONG kHpglFrameUnits = 1016;       // the scaling points span the picture frame

const DEVMODEW& Pub(const RenderDevice* device) { return device->devmode.Public; }
const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }

// TRUE when value is one of the values listed in braces.
template <SIZE_T N>
bool IsOneOf(LONG value, const LONG (&values)[N]) {
  for (LONG v : values) {
    if (v == value) return true;
  }
  return false;
}

LONG Wrap(LONGLONG v) { return static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(v))); }

bool OutputFailed(const RenderDevice* device) { return (device->jobFlags & kJobWriteFailed) != 0; }

// The resolution the set-up writes with (dmYResolution, the resolved resolution).
LONG Dpi(const RenderDevice* device) { return Pub(device).dmYResolution; }

// The short-menu and long-paper tests take the model of the device mode's ModelName.
const ModelInfo* MenuModel(const RenderDevice* device) { return QueryDevmodeModelInfo(device); }

// A model of short-menu class 1: the ShortMenu flag on a model of class 1.
bool IsShortMenuClass1(const RenderDevice* device) {
  const ModelInfo* info = MenuModel(device);
  return info != nullptr && (info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1;
}

bool IsLongPaper(const RenderDevice* device) {
  return IsRenderLongPaper(MenuModel(device), Pub(device).dmPaperSize) == 1;
}

// The envelopes that models with the envelope mode feed through the front tray.
bool IsFrontEnvelope(const RenderDevice* device) {
  return device->envModeFlag != 0 && IsOneOf(Pub(device).dmPaperSize, {PAPER_ID_ENVELOPE5, PAPER_ID_ENVELOPE6, PAPER_ID_ENVELOPE7});
}

// The paper's metrics from the model's paper list; false when the model lists no such paper.
bool PaperMetricsOf(const RenderDevice* device, AllPaperEntry* metrics, PrintableSizeMm* size) {
  ZeroMemory(metrics, sizeof(*metrics));
  ZeroMemory(size, sizeof(*size));
  const DevmodeModelName name = GetDevmodeModelName(device);
  return GetPaperMetrics(name.text, device->modelInfo, Pub(device).dmPaperSize, metrics, size) != 0;
}

LONG LessFullTurn(LONG angle) { return angle >= 360 ? angle - 360 : angle; }

// ---- source and media ----

struct SheetSource {
  bool cover;          // the page is a cover page
  LONG kind;           // the kind of the source (GetMediaKeywords)
  DWORD pclSource;     // the ESC&l#H source number
  LPCSTR mediaName;    // the ESC&n media name, "" when none
};

// The source and media of the sheet: the cover's on a cover page, else the job's.
SheetSource SelectSheetSource(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  const PrivateDevmode& priv = Priv(device);
  SheetSource sheet;
  sheet.cover = IsCoverPage(device) == 1;
  LONG source = sheet.cover ? priv.CoverSource : pub.dmDefaultSource;
  const LONG media = sheet.cover ? priv.CoverMedia : priv.MediaType;
  if (pub.dmPaperSize == PAPER_ID_TRAY1_CUSTOM || pub.dmPaperSize == PAPER_ID_TRAY1_CUSTOM2) source = kSourceManual;
  MediaKeywords words;
  GetMediaKeywords(source, media, priv.MPFisManual, &words, device);
  sheet.kind = words.kind;
  sheet.mediaName = words.mediaName != nullptr ? words.mediaName : "";
  sheet.pclSource = IsFrontEnvelope(device) ? 4 : static_cast<DWORD>(words.pclSource);
  return sheet;
}

// The feed-edge command that goes with a newly selected source: the edge (-1 none) and whether
// the page size is to be sent with it.
struct FeedEdge {
  LONG edge;
  bool sendPaperSize;
};

// What the feed-edge choice looks at, one bit a fact of the sheet and its device mode.
enum FeedFact : DWORD {
  kFactFinisherBin = 0x0001,     // OutputBin is the finisher
  kFactSmallPaper = 0x0002,      // A4, Letter or B5
  kFactMenuClass1 = 0x0004,      // a model of short-menu class 1
  kFactFinisherFeed = 0x0008,    // finishing that fixes the feed edge of small papers
  kFactFinisherEdgeB = 0x0010,   // the finisher feeds by edge B
  kFactSourceChosen = 0x0020,    // dmFields holds DM_DEFAULTSOURCE
  kFactFeedModel = 0x0040,       // a model class that takes the feed-edge command
  kFactCoverBody = 0x0080,       // a body page of a booklet or poster with a cover
  kFactManualSource = 0x0100,    // the ESC&l source of the sheet is 2 or 4
  kFactEnvelopeMode = 0x0200,    // the model feeds envelopes in its envelope mode
  kFactFeedLongEdge = 0x0400,    // the envelope mode's paper feed asks for the long edge
  kFactManualLongEdge = 0x0800,  // a small paper the paper check feeds by its long edge by hand
  kFactLongEdgePaper = 0x1000,   // a driver paper fed by its long edge (A4, Letter, B5)
};

// One rule of the choice: it applies when the facts under mask equal value; the first rule that
// applies gives the edge (longEdgeFact nonzero: edge 2 when that fact holds, else 1).
struct FeedEdgeRule {
  DWORD mask;
  DWORD value;
  LONG edge;
  DWORD longEdgeFact;
  bool sendPaperSize;
};

constexpr DWORD kFinisherSmall = kFactFinisherBin | kFactSmallPaper;
constexpr FeedEdgeRule kFeedEdgeRules[] = {
    {kFinisherSmall | kFactMenuClass1, kFinisherSmall | kFactMenuClass1, 2, 0, true},
    {kFinisherSmall | kFactFinisherFeed, kFinisherSmall | kFactFinisherFeed, 1, kFactFinisherEdgeB, true},
    {kFinisherSmall, kFinisherSmall, -1, 0, true},
    {kFactFinisherBin | kFactMenuClass1, kFactFinisherBin | kFactMenuClass1, 1, 0, true},
    {kFactFinisherBin, kFactFinisherBin, -1, 0, true},
    {kFactSourceChosen, 0, -1, 0, true},
    {kFactFeedModel, 0, -1, 0, true},
    // The body pages of a booklet or poster with a cover keep the paper size of the cover.
    {kFactCoverBody | kFactMenuClass1, kFactCoverBody | kFactMenuClass1, -1, 0, false},
    {kFactCoverBody, kFactCoverBody, 0, 0, false},
    {kFactManualSource | kFactEnvelopeMode, kFactManualSource | kFactEnvelopeMode, 1, kFactFeedLongEdge, true},
    {kFactManualSource, kFactManualSource, 1, kFactManualLongEdge, true},
    {kFactMenuClass1 | kFactSmallPaper, kFactMenuClass1 | kFactSmallPaper, 2, 0, true},
    {kFactMenuClass1 | kFactLongEdgePaper, kFactMenuClass1 | kFactLongEdgePaper, 1, 0, true},
    {0, 0, -1, 0, true},
};

DWORD FactIf(bool holds, DWORD fact) { return holds ? fact : 0; }

DWORD FeedFactsOf(const RenderDevice* device, const SheetSource& sheet) {
  const DEVMODEW& pub = Pub(device);
  const PrivateDevmode& priv = Priv(device);
  const LONG paper = pub.dmPaperSize;
  const bool smallPaper = IsOneOf(paper, {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_B5});
  const LONG modelClass = device->modelInfo != nullptr ? device->modelInfo->wModelID : 0;
  return FactIf(priv.OutputBin == kBinFinisher, kFactFinisherBin) | FactIf(smallPaper, kFactSmallPaper) |
         FactIf(IsShortMenuClass1(device), kFactMenuClass1) |
         FactIf((priv.FinishingFlags & kFinisherFeedBits) != 0, kFactFinisherFeed) |
         FactIf((GetFinisherEdgeBits(device) & kEdgeB) != 0, kFactFinisherEdgeB) |
         FactIf((pub.dmFields & DM_DEFAULTSOURCE) != 0, kFactSourceChosen) |
         FactIf(IsOneOf(modelClass, {1, 3, 4, 5, 8}), kFactFeedModel) |
         FactIf(!sheet.cover && priv.CoverPrint != 0 &&
                    (priv.FinishingMode == kLayoutBooklet || priv.FinishingMode == kLayoutPoster),
                kFactCoverBody) |
         FactIf(sheet.pclSource == 2 || sheet.pclSource == 4, kFactManualSource) |
         FactIf(device->envModeFlag != 0, kFactEnvelopeMode) |
         FactIf((priv.PaperFeedFlags & kPaperFeedLongEdge) != 0, kFactFeedLongEdge) |
         FactIf((priv.PaperCheckFlags & kPaperCheckLongEdgeManual) != 0 && smallPaper, kFactManualLongEdge) |
         FactIf(IsOneOf(paper, {PAPER_ID_A4_LONG_EDGE, PAPER_ID_LETTER_LONG_EDGE, PAPER_ID_B5_LONG_EDGE}),
                kFactLongEdgePaper);
}

FeedEdge ChooseFeedEdge(const RenderDevice* device, const SheetSource& sheet) {
  const DWORD facts = FeedFactsOf(device, sheet);
  for (const FeedEdgeRule& rule : kFeedEdgeRules) {
    if ((facts & rule.mask) != rule.value) continue;
    const LONG edge = rule.longEdgeFact == 0 ? rule.edge : ((facts & rule.longEdgeFact) != 0 ? 2 : 1);
    return {edge, rule.sendPaperSize};
  }
  return {-1, true};
}

// The paper source, the feed edge, and the page size to be sent.
void WritePaperSource(RenderDevice* device, const SheetSource& sheet) {
  device->commandState.pclPaperSource = sheet.pclSource;
  WritePclUnsigned(device, kPrefixPage, 'h', sheet.pclSource, TRUE);  // paper source
  const FeedEdge feed = ChooseFeedEdge(device, sheet);
  if (feed.edge >= 0) WritePclNumber(device, kPrefixFeedEdge, 'o', feed.edge, TRUE);  // feed edge of the paper
  if (feed.sendPaperSize) device->jobFlags |= kJobPaperResend;
}

void WriteOpaqueModes(RenderDevice* device) {
  SetPatternOpaque(device);  // pattern transparency: opaque
  SetSourceOpaque(device);   // source transparency: opaque
}

void WriteMediaType(RenderDevice* device, const SheetSource& sheet) {
  SetHpglMode(device, kPclContext);
  if (IsFrontEnvelope(device))
    WritePclCommand(device, kEnvelopeMedia, 0, nullptr, TRUE);  // media type by name: the tray's own
  else
    SelectMediaTypeByName(device, sheet.mediaName);  // media type by name
}

// The text state every sheet starts with; the text code's caches learn it.
void ResetTextState(RenderDevice* device) {
  TextCaches* text = GetTextCaches(device);
  text->textPathCache = 0;
  WritePclCommand(device, kPrefixTextPath, 't', "0", TRUE);  // text path: horizontal
  text->textParsingCache = 0;
  WritePclCommand(device, kPrefixTextParsing, 'p', "0", TRUE);  // text parsing: one byte a character
  text->labelRise = 0;
  text->labelRun = 0;
  HpglPrintf(device, "DI;");  // label direction: along the x axis
  SetHpglMode(device, kPclContext);
}

// ---- orientation ----

// The digit written for an orientation code, and the digit the envelope offset tests (the same
// before the finisher turns the sheet).
struct OrientationDigit {
  BYTE written;
  BYTE envelope;
};

// The digit of each code on models with the envelope mode.
constexpr BYTE kDigitsAsIs[4] = {0, 1, 2, 3};
constexpr BYTE kDigitsQuarterBack[4] = {3, 0, 1, 2};
constexpr BYTE kDigitsHalfTurn[4] = {2, 3, 0, 1};
constexpr BYTE kDigitsWideFedShort[4] = {0, 3, 2, 1};
constexpr BYTE kDigitsWideFedLong[4] = {1, 0, 3, 2};

const BYTE* EnvelopeDigits(const RenderDevice* device) {
  const LONG paper = Pub(device).dmPaperSize;
  if (IsOneOf(paper, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE8, PAPER_ID_ENVELOPE4, PAPER_ID_ENVELOPE7})) return kDigitsQuarterBack;
  if (paper == PAPER_ID_ENVELOPE5 || paper == PAPER_ID_ENVELOPE6) return kDigitsHalfTurn;
  if (paper == PAPER_ID_CUSTOM_FEED) {
    const bool feedBit = (Priv(device).PaperFeedFlags & kPaperFeedLongEdge) != 0;
    if (device->envelopeLandscape == 0) return feedBit ? kDigitsQuarterBack : kDigitsAsIs;
    return feedBit ? kDigitsWideFedShort : kDigitsWideFedLong;
  }
  return kDigitsAsIs;
}

OrientationDigit ChooseDigit(const RenderDevice* device, BYTE code) {
  BYTE d = static_cast<BYTE>(code & 3);
  if (device->envModeFlag != 0) d = EnvelopeDigits(device)[d];
  OrientationDigit digit{d, d};
  // Stapling or punching on edge A turns the sheet round.
  if (Priv(device).FinishingFlags != 0 && (GetFinisherEdgeBits(device) & kEdgeA) != 0)
    digit.written = static_cast<BYTE>(d ^ 2);
  return digit;
}

// Print direction and HP-GL/2 rotation of the page; the caches leave out what is in force.
void SetPageDirection(RenderDevice* device, DWORD angle) {
  SetPrintDirection(device, angle);
  SetHpglMode(device, kHpglContext);
  SetRotation(device, angle);
  SetHpglMode(device, kPclContext);
}

// ---- page size, text geometry, offsets ----

// The page size of a newly selected paper, in the ESC&l group the orientation opened, or closing
// a group of its own.
void WritePageSize(RenderDevice* device, const JobPaperEntry* row, BOOL closeGroup) {
  if ((device->jobFlags & kJobPaperResend) == 0) return;
  LONG code = row->pclPageSize;
  if (device->envModeFlag != 0 && IsOneOf(Pub(device).dmPaperSize, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE4})) code = 101;
  WritePclNumber(device, kPrefixPage, 'a', code, closeGroup);  // page size
  device->jobFlags &= ~kJobPaperResend;
}

// Six lines an inch, the top margin in lines and the text length, closing the ESC&l group.
void WriteTextGeometry(RenderDevice* device, const JobPaperEntry* row, LONG topMargin) {
  WritePclNumber(device, kPrefixPage, 'd', 6, FALSE);          // vertical motion: six lines per inch
  WritePclNumber(device, kPrefixPage, 'e', topMargin, FALSE);  // top margin in lines
  WritePclNumber(device, kPrefixPage, 'f', row->textLines, TRUE);  // text length in lines
}

// The top offset of envelopes on models with the envelope mode, for the digits 1 and 2 (before
// the finisher turn). `metrics` is NULL when the model lists no metrics for the paper; the
// width-based offset is then left out rather than taken from a width of 0.
void WriteEnvelopeOffset(RenderDevice* device, BYTE digit, const AllPaperEntry* metrics) {
  if (device->envModeFlag == 0 || (digit != 1 && digit != 2)) return;
  const LONG paper = Pub(device).dmPaperSize;
  LONGLONG decipoints;
  if (paper == PAPER_ID_ENVELOPE7) {
    decipoints = 226;
  } else if (IsOneOf(paper, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE8, PAPER_ID_ENVELOPE4})) {
    if (metrics == nullptr || metrics->width >= 1500) return;
    // The envelope is narrower than five inches: move it by the difference (1/300 inch to
    // decipoints).
    decipoints = static_cast<DWORD>(1500 - metrics->width) * 72u / 30u;
  } else if (paper == PAPER_ID_CUSTOM_FEED) {
    if (device->envelopeLandscape != 0 || (Priv(device).PaperFeedFlags & kPaperFeedLongEdge) == 0) return;
    const LONG res = device->resolution;
    const LONG fiveInches = res * 1500 / 300;
    const LONG w = digit == 1 ? device->physicalOffset.x : device->physicalOffset.y;
    const LONG dotsPerDecipointTen = res / 10;
    if (w >= fiveInches || dotsPerDecipointTen == 0) return;
    decipoints = (static_cast<LONGLONG>(fiveInches) - w) * 72 / dotsPerDecipointTen;
  } else {
    return;
  }
  // The printer takes the offset as a 16-bit value.
  const SHORT offset = static_cast<SHORT>(-decipoints);
  WritePclNumber(device, kPrefixPage, 'z', offset, TRUE);  // top offset in decipoints
}

// The HP-GL/2 picture frame of width x height dots, in decipoints with one decimal.
void WritePictureFrame(RenderDevice* device, LONG width, LONG height) {
  const LONG dpi = Dpi(device);
  const LONG x = dpi == 0 ? 0 : Wrap((static_cast<LONGLONG>(width) + 1) * 7200 / dpi);
  const LONG y = dpi == 0 ? 0 : Wrap(static_cast<LONGLONG>(height) * 7200 / dpi);
  CHAR xText[kSignedTenthsSize];
  CHAR yText[kSignedTenthsSize];
  FormatSignedTenths(x, xText);
  FormatSignedTenths(y, yText);
  WritePclCommand(device, kPrefixPictureFrame, 'x', xText, FALSE);  // picture frame width
  WritePclCommand(device, kPrefixPictureFrame, 'y', yText, TRUE);   // picture frame height
}

void AnchorPictureFrame(RenderDevice* device) {
  WritePclCommand(device, kPrefixPictureFrame, 't', "0", TRUE);  // anchor the picture frame at the cursor
}

// The page side: the next side on every later sheet; the job's first page on the front, or on
// the back when the device mode asks for it.
void WritePageSide(RenderDevice* device) {
  LONG side = 0;
  if (device->pageCount == 0) side = (Priv(device).PageSetupWord & kPageSetupBackFirst) != 0 ? 2 : 1;
  WritePclNumber(device, kPrefixPageSide, 'g', side, TRUE);  // duplex page side: 0 next, 1 front, 2 back
}

// HP-GL/2 user units of one dot over the picture frame.
void WriteHpglScaling(RenderDevice* device) {
  const LONG dpi = Dpi(device);
  SetHpglMode(device, kHpglContext);
  SetScalingPoints(device, 0, 0, kHpglFrameUnits, kHpglFrameUnits);  // scaling points P1 and P2
  SetScale(device, dpi, dpi);  // one user unit a dot
  SetHpglMode(device, kPclContext);
}

// ---- what only SetupPage does ----

// In the second pass of a manual duplex the printer is told which side of the paper comes up,
// and reset: at the middle of a pass from tray 2 or 3 (ON), or on every side from the
// multi-purpose tray (ON on odd pages, OFF on even ones).
void WritePaperSideNotice(RenderDevice* device, LONG kind) {
  const ULONGLONG d = static_cast<DWORD>(Priv(device).ManualDuplexState);
  const ULONGLONG n = device->pageCount;
  LPCSTR value = nullptr;
  if (kind == 1 || kind == SOURCE_ID_TRAY3) {
    if (n == (d + 1) / 2) value = "ON\n";
  } else if (kind == kSourceManual) {
    if ((n & 1) != 0) value = "ON\n";
    else if (n >= 2) value = "OFF\n";
  }
  if (value == nullptr) return;
  WriteSpoolStrings(device, kUel, nullptr, nullptr);                                // universal exit language
  WriteSpoolStrings(device, "@PJL SET ZURNOTIFYPAPERSIDE=", value, nullptr);        // the side fed up
  WriteSpoolStrings(device, "@PJL ENTER LANGUAGE=PCL\n", nullptr, nullptr);         // back to PCL
  WritePclCommand(device, kPrefixPrinterReset, 0, nullptr, TRUE);                   // reset the printer
  ResetFontSelection(device);  // the reset dropped the selected font and label mode
}

// The page rectangle of a poster tile: the printable area of the paper in the sheet's direction.
RECTL PosterPageRect(RenderDevice* device, AllPaperEntry* metrics, PrintableSizeMm* size) {
  if ((metrics->typeWord & kMetricsSizeFromDevmode) != 0) SetCustomPaperGeometry(device, metrics, size);
  const DWORD res = static_cast<DWORD>(static_cast<LONG>(device->resolution));
  const bool across = (device->commandState.pclOrientation & 1) != 0;
  const DWORD width = static_cast<DWORD>(static_cast<LONG>(
      across ? metrics->landscape.printableLength : metrics->portrait.printableWidth));
  const DWORD length = static_cast<DWORD>(static_cast<LONG>(
      across ? metrics->landscape.printableWidth : metrics->portrait.printableLength));
  return RECTL{0, 0, static_cast<LONG>(res * width / 300), static_cast<LONG>(res * length / 300)};
}

// SetupDuplexPage keeps only two-sided jobs on the duplex unit without N-up cells, poster, fit to
// page, long paper or manual duplex.
bool LeftToSetupPage(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  const PrivateDevmode& priv = Priv(device);
  return device->nupFlags != 0 || priv.ManualDuplex != 0 || pub.dmDuplex == kSimplex ||
         priv.FinishingMode == kLayoutPoster || (priv.FitFlags & kFitToPage) != 0 || IsLongPaper(device);
}

// How SetupDuplexPage settles the orientation of a side.
enum class SideOrientation {
  kContinuedBack,  // the first back side after a ResetPDEV: the printer keeps the sheet's orientation
  kInForce,        // the orientation of the last side holds
  kWritten,        // the orientation is written with the page size and text geometry
};

// Half the room a dimension leaves around the zoomed picture. Halved with its sign: a picture a
// little larger than the poster is centred by a small negative shift, where an unsigned halving
// would move it some two thousand million dots off the sheet.
LONG CentringShift(LONG whole, LONG paperExtent, LONG zoom, LONG res) {
  const LONGLONG zoomed = static_cast<LONGLONG>(res) * (static_cast<LONGLONG>(paperExtent) * zoom / 1000) / 300;
  return Wrap((static_cast<LONGLONG>(whole) - zoomed) / 2);
}

}  // namespace

void ShiftPosterTile(RenderDevice* device) {
  LONG rows = 1;
  LONG columns = 1;
  GetPosterGrid(device, &rows, &columns);
  const DWORD tile = device->sheetCount % (static_cast<DWORD>(rows) * static_cast<DWORD>(columns));
  const LONG column = static_cast<LONG>(tile % static_cast<DWORD>(columns));
  const LONG row = static_cast<LONG>(tile / static_cast<DWORD>(columns));
  const LONG res = device->resolution;
  const LONG zoom = device->zoom;
  const LONG overlap = device->posterGeometry[2];
  const PaperGeometryBlock& paper = device->paperGeometry.portrait;
  device->pageShiftX = Wrap(static_cast<LONGLONG>(CentringShift(device->posterGeometry[0], paper.printableWidth, zoom, res)) +
                            static_cast<LONGLONG>(column) * (static_cast<LONGLONG>(overlap) - device->pageRect.right));
  device->pageShiftY = Wrap(static_cast<LONGLONG>(CentringShift(device->posterGeometry[1], paper.printableHeight, zoom, res)) +
                            static_cast<LONGLONG>(row) * (static_cast<LONGLONG>(overlap) - device->pageRect.bottom));
}

BOOL SetupDuplexPage(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  if (LeftToSetupPage(device)) return SetupPage(device);
  const DEVMODEW& pub = Pub(device);
  CommandState& state = device->commandState;
  PageSetupWords* words = GetPageSetupWords(device);

  const SheetSource sheet = SelectSheetSource(device);
  SetHpglMode(device, kPclContext);
  if (sheet.pclSource != state.pclPaperSource) {
    WritePaperSource(device, sheet);
    state.pclOrientation = kPclOrientationNone;  // the new paper gets its orientation again
  }
  WriteOpaqueModes(device);
  WriteMediaType(device, sheet);
  ResetTextState(device);
  // A newly selected paper starts with a front side.
  if ((device->jobFlags & kJobPaperResend) != 0) state.pageParity = 0;

  const BYTE code = static_cast<BYTE>(GetPageOrientationCode(device, device->pageCount + 1) & 3);
  const BYTE kept = static_cast<BYTE>(kKeptCodeBase + code);
  SideOrientation how = SideOrientation::kWritten;
  if (state.pageParity != 0 && device->forceResend != 0) how = SideOrientation::kContinuedBack;
  else if (state.pclOrientation == kept) how = SideOrientation::kInForce;

  OrientationDigit digit{0, 0};
  if (how == SideOrientation::kWritten) {
    device->baseRotation = 0;
    device->pageRotation = device->sheetRotation;
    state.pclOrientation = kept;
    if (device->pageCount == 0) device->firstSheetOrientation = kept;
    words->orientationAngle = 90u * code;
    digit = ChooseDigit(device, code);
    WritePclNumber(device, kPrefixPage, 'o', digit.written, FALSE);  // orientation, the ESC&l group left open
  } else {
    // The side is drawn turned by what separates its code from the orientation in force.
    const bool sameOrientation = state.lastPageOrientation == pub.dmOrientation;
    const LONG quarters = (how == SideOrientation::kContinuedBack && !sameOrientation) ? (6 - code) % 4 : (4 - code) % 4;
    device->baseRotation = LessFullTurn(static_cast<LONG>(words->orientationAngle) + 90 * quarters);
    SetPageDirection(device, 0);
    device->pageRotation = LessFullTurn(device->sheetRotation + device->baseRotation);
  }
  state.lastPageOrientation = pub.dmOrientation;

  const JobPaperEntry* row = FindJobPaperEntry(pub.dmPaperSize);
  // Without a written orientation nothing of its group follows the page size.
  WritePageSize(device, row, how != SideOrientation::kWritten);
  if (how == SideOrientation::kWritten) {
    WriteTextGeometry(device, row, 1);
    AllPaperEntry metrics;
    PrintableSizeMm size;
    const bool listed = PaperMetricsOf(device, &metrics, &size);
    WriteEnvelopeOffset(device, digit.envelope, listed ? &metrics : nullptr);
  }

  ComputeSideOffsets(device, device->pageCount + 1);
  device->pageRect = RECTL{0, 0, device->logicalPageWidth, device->logicalPageHeight};
  if (how == SideOrientation::kWritten) {
    if (pub.dmOrientation == kLandscape) WritePictureFrame(device, device->printableHeightRaw, device->printableWidthRaw);
    else WritePictureFrame(device, device->printableWidthRaw, device->printableHeightRaw);
  }

  device->pageShiftX = 0;
  device->pageShiftY = 0;
  SetNupPageOrigin(device, 1);  // the page origin and shift offsets; nothing is written
  device->shiftOffsets[kHpglShiftX] = device->shiftOffsets[kPclShiftX];
  device->shiftOffsets[kHpglShiftY] = device->shiftOffsets[kPclShiftY];

  switch (how) {
    case SideOrientation::kWritten: {
      // The cursor to the page corner as the page rotation places it, without shift or origin.
      const LONG shiftX = device->shiftOffsets[kPclShiftX];
      const LONG shiftY = device->shiftOffsets[kPclShiftY];
      const LONG originX = device->pageOriginX;
      const LONG originY = device->pageOriginY;
      device->shiftOffsets[kPclShiftX] = device->shiftOffsets[kPclShiftY] = 0;
      device->pageOriginX = device->pageOriginY = 0;
      SetCursorPosition(device, 0, 0);
      device->shiftOffsets[kPclShiftX] = shiftX;
      device->shiftOffsets[kPclShiftY] = shiftY;
      device->pageOriginX = originX;
      device->pageOriginY = originY;
      AnchorPictureFrame(device);
      SetPageDirection(device, 0);
      break;
    }
    case SideOrientation::kInForce:
      SetPageDirection(device, 0);
      break;
    case SideOrientation::kContinuedBack: {
      // A turned back side moves its origin by the engine's offset for the turned sheet.
      if (device->baseRotation != 0) {
        const LONG dpi = Dpi(device);
        const LONG across = (pub.dmOrientation == kLandscape && device->baseRotation == 90) ? 55 : 50;
        device->pageOriginX = Wrap(static_cast<LONGLONG>(device->pageOriginX) + across * dpi / 300);
        device->pageOriginY = Wrap(static_cast<LONGLONG>(device->pageOriginY) + 5 * dpi / 300);
      }
      SetPageDirection(device, static_cast<DWORD>(device->baseRotation));
      break;
    }
  }
  WritePageSide(device);
  WriteHpglScaling(device);
  return OutputFailed(device) ? FALSE : TRUE;
}

BOOL SetupPage(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  const DEVMODEW& pub = Pub(device);
  CommandState& state = device->commandState;
  const bool longPaper = IsLongPaper(device);
  const bool turnedLong = longPaper && pub.dmOrientation == kLandscape;

  const SheetSource sheet = SelectSheetSource(device);
  const bool manualPass = ManualDuplexInProgress(Priv(device));
  if (manualPass) {
    WritePaperSideNotice(device, sheet.kind);
    ReinitPclJob(device);  // the PCL job set-up again, at every sheet of the pass
  }
  if (sheet.pclSource != state.pclPaperSource || manualPass) WritePaperSource(device, sheet);
  WriteOpaqueModes(device);
  SetHpglMode(device, kPclContext);
  WriteMediaType(device, sheet);
  ResetTextState(device);

  const BYTE code = static_cast<BYTE>(GetPageOrientationCode(device, device->pageCount + 1) & 3);
  state.pclOrientation = code;
  if (device->pageCount == 0) device->firstSheetOrientation = code;
  OrientationDigit digit = ChooseDigit(device, code);
  // A long paper is fed upright: a landscape digit is written as the portrait one and the page
  // is drawn turned on the sheet.
  if (longPaper && (digit.written == 1 || digit.written == 3)) {
    digit.written = static_cast<BYTE>(digit.written - 1);
    device->sheetRotation = 270;
  }
  WritePclNumber(device, kPrefixPage, 'o', digit.written, FALSE);  // orientation, the ESC&l group left open
  device->baseRotation = device->sheetRotation;
  device->pageRotation = device->sheetRotation;

  const JobPaperEntry* row = FindJobPaperEntry(pub.dmPaperSize);
  WritePageSize(device, row, FALSE);
  WriteTextGeometry(device, row, longPaper ? 0 : 1);  // a long paper has no top margin
  AllPaperEntry metrics;
  PrintableSizeMm size;
  const bool listed = PaperMetricsOf(device, &metrics, &size);
  WriteEnvelopeOffset(device, digit.envelope, listed ? &metrics : nullptr);

  if (IsPosterLayout(device) && listed) device->pageRect = PosterPageRect(device, &metrics, &size);
  else device->pageRect = RECTL{0, 0, device->logicalPageWidth, device->logicalPageHeight};
  if (turnedLong) WritePictureFrame(device, device->pageRect.bottom, device->pageRect.right);
  else WritePictureFrame(device, device->pageRect.right, device->pageRect.bottom);

  ComputeBindingOffset(device, device->pageCount + 1);
  device->pageShiftX = 0;
  device->pageShiftY = 0;
  if (IsPosterLayout(device)) ShiftPosterTile(device);
  SetNupPageOrigin(device, 1);  // the page origin and shift offsets; nothing is written

  // The cursor to the page origin; the page shift is not added here.
  state.penPosition = POINTL{0, 0};
  LONG x = device->shiftOffsets[kPclShiftX];
  LONG y = device->shiftOffsets[kPclShiftY];
  ScalePagePoint(device, &x, &y);
  const LONGLONG cx = static_cast<LONGLONG>(x) + device->pageOriginX;
  const LONGLONG cy = static_cast<LONGLONG>(y) + device->pageOriginY;
  const LONG cursor[2] = {cx < 0 ? 0 : Wrap(cx), cy < 0 ? 0 : Wrap(cy)};
  SetHpglMode(device, kPclContext);
  WritePclNumbers(device, kPrefixCursor, "xy", cursor, 2);  // cursor position in dots
  AnchorPictureFrame(device);
  SetPageDirection(device, turnedLong ? 270 : 0);

  if (pub.dmDuplex != kSimplex && !manualPass) WritePageSide(device);
  WriteHpglScaling(device);
  return OutputFailed(device) ? FALSE : TRUE;
}

int ComputeSideOffsets(RenderDevice* device, DWORD side) {
  if (device == nullptr) return 0;
  const LONG g = device->gutter;
  const LONG c = device->centringOffset;
  if (IsBookletLayout(device)) {
    device->bindingOffsetX = device->pageRotated != 0 ? g : c;
    device->bindingOffsetY = device->pageRotated != 0 ? c : g;
    return 1;
  }
  // Each form gives bindingOffsetX, bindingOffsetY, sideOffsetX, sideOffsetY as one of: nothing,
  // the gutter, the centring offset. Form A for odd sides, form B for even sides.
  enum Part : BYTE { kZero, kGutter, kCentre };
  static constexpr Part kForms[5][2][4] = {
      {{kZero, kZero, kZero, kZero}, {kZero, kZero, kZero, kZero}},              // no binding edge
      {{kGutter, kCentre, kGutter, kCentre}, {kZero, kCentre, kZero, kCentre}},  // left
      {{kCentre, kGutter, kCentre, kZero}, {kCentre, kZero, kCentre, kGutter}},  // top
      {{kZero, kCentre, kZero, kCentre}, {kGutter, kCentre, kGutter, kCentre}},  // right
      {{kCentre, kZero, kCentre, kGutter}, {kCentre, kGutter, kCentre, kZero}},  // bottom
  };
  const LONG state = device->bindingState;
  const int edge = (state >= kBindLeft && state <= kBindBottom) ? static_cast<int>(state) : 0;
  const Part* form = kForms[edge][(side & 1) != 0 ? 0 : 1];
  LONG values[4];
  for (int i = 0; i < 4; ++i) values[i] = form[i] == kGutter ? g : (form[i] == kCentre ? c : 0);
  device->bindingOffsetX = Wrap(static_cast<LONGLONG>(values[0]) +
                                (device->pageRotated != 0 ? device->printOffsetY : device->printOffsetX));
  device->bindingOffsetY = values[1];
  device->sideOffsetX = values[2];
  device->sideOffsetY = values[3];
  return 1;
}
