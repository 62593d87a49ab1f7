// The framing of a raster job (see raster_framing.h).
#include "job/raster_framing.h"

#include "job/band_pipeline.h"
#include "job/job_data_escape.h"
#include "job/job_paper_table.h"
#include "job/pjl_text.h"
#include "job/sheet_placement.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "output/decimal_text.h"
#include "output/format_string.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"

namespace {

constexpr CHAR kUel[] = "\x1B%-12345X";   // universal exit: leave the language, back to PJL
constexpr CHAR kPrinterReset[] = "\x1B" "E";  // ESC E

// A PJL line is built in a buffer of this size, as in the vector header; a job name is cut so
// that its line fits.
constexpr DWORD kPjlLineSize = 256;

// The largest value the raster block's PCL appender writes.
constexpr LONG kPclValueMax = 0xFFFF;

// Papers of the envelope mode that are fed rotated on models with it.
// User-sized papers whose printable width is measured against their table row.

constexpr SHORT kPaperFlagRotatedFeed = 0x2;  // paper geometry flags: the paper is fed rotated

// The tray-media keyword of MediaType 1..6; any other value uses the keyword of 2.
constexpr LPCSTR kMediaKeywords[] = {"LIGHT\n", "MEDIUMLIGHT\n", "MEDIUM\n", "MEDIUMHEAVY\n", "HEAVY\n",
                                     "TRANSPARENCY\n"};
constexpr int kTrayCount = 5;

// dmDefaultSource and the PCL paper source (ESC&l#H) it selects.
struct SourceCode {
  SHORT source;
  WORD pclSource;
};
constexpr SourceCode kSourceCodes[] = {
    {DMBIN_UPPER, 1}, {DMBIN_MANUAL, 2}, {DMBIN_AUTO, 7}, {SOURCE_ID_TRAY1, 4}, {SOURCE_ID_TRAY1_FEED2, 6}, {SOURCE_ID_TRAY3, 5}, {SOURCE_ID_TRAY5, 9},
};
constexpr WORD kPclSourceDefault = 1;
constexpr WORD kPclSourceEnvelope = 4;  // the envelope feeder of the envelope-mode papers

// Colour set-up of the job: device 6 (colour treatment) function 4 value 0.
constexpr BYTE kColorTreatment[3] = {6, 4, 0};

const DEVMODEW& Pub(const RenderDevice* device) { return device->devmode.Public; }
const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }

DWORD TextLength(LPCSTR text) { return static_cast<DWORD>(lstrlenA(text)); }

bool WriteFailed(const RenderDevice* device) { return (device->jobFlags & kJobWriteFailed) != 0; }

// ---- the raster block ----

// Back to an empty, zeroed block.
void EmptyBlock(RenderDevice* device) {
  RasterBlock& block = device->rasterBlock;
  if (block.base == nullptr) return;
  ZeroMemory(block.base, block.count);
  block.cur = block.base;
  block.count = 0;
}

void Put(RenderDevice* device, LPCSTR text) { AppendRasterText(device, text, TextLength(text)); }

// A key followed by a value that carries its own line feed.
void PutKey(RenderDevice* device, LPCSTR key, LPCSTR value) {
  Put(device, key);
  Put(device, value);
}

// A line formatted by the renderer's formatter.
void Line(RenderDevice* device, LPCSTR format, LONG value) {
  CHAR line[kPjlLineSize];
  const int length = PrintToBuffer(line, sizeof(line), format, value);
  AppendRasterText(device, line, static_cast<DWORD>(length));
}

// head, the text cleaned for a quoted value and cut so that the whole line fits the line
// buffer, then the closing quote and the line feed.
void QuotedLine(RenderDevice* device, LPCSTR head, const BYTE* text, DWORD length) {
  CHAR line[kPjlLineSize];
  AppendRasterText(device, line, BuildPjlTextLine(line, sizeof(line), head, text, length, "\"\n"));
}

// One PCL parameter of a value that may lie outside what the block's appender takes: a
// negative position is written as 0, as the cursor encoders write it, and a value above 65535
// is written whole instead of cut to 16 bits. FALSE when nothing could be appended.
bool AppendPclValue(RenderDevice* device, LPCSTR prefix, LONG value, CHAR terminator, BOOL closeGroup) {
  if (value < 0) value = 0;
  if (value <= kPclValueMax) {
    return AppendPclCommand(device, prefix, static_cast<WORD>(value), terminator, closeGroup) > 0;
  }
  CHAR text[16 + kDecimalTextMax + 1];
  DWORD n = 0;
  if (prefix != nullptr) {
    for (; prefix[n] != '\0' && n < 16; ++n) text[n] = prefix[n];
  }
  n = static_cast<DWORD>(PutUnsignedDecimal(text + n, static_cast<DWORD>(value)) - text);
  text[n++] = closeGroup ? static_cast<CHAR>(terminator - 'a' + 'A') : terminator;
  return AppendRasterText(device, text, n) != FALSE;
}

// Writes the block out; a failed write marks the job. 1 or 0.
BOOL WriteFramingBlock(RenderDevice* device) {
  if (WriteRasterBlock(device)) return TRUE;
  device->jobFlags |= kJobWriteFailed;
  return FALSE;
}

// ---- the values of the set-up ----

// PRINTQUALITY resolution of the job: 300 and 600 as they stand, 1200 for any other value, and
// 600 when the device mode does not carry one.
LONG PageResolution(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  if ((pub.dmFields & DM_PRINTQUALITY) == 0) return 600;
  if (pub.dmYResolution == 300 || pub.dmYResolution == 600) return pub.dmYResolution;
  return 1200;
}

WORD CopiesCode(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  if ((pub.dmFields & DM_COPIES) == 0) return 1;
  return static_cast<WORD>(static_cast<WORD>(pub.dmCopies) & 0xFFF);
}

bool EnvelopeMode(const RenderDevice* device) { return device->envModeFlag != 0; }

// ESC&l#O: the page's turn and the paper's feed, then the envelope papers of the envelope mode,
// which the printer feeds the other way round.
WORD OrientationCode(const RenderDevice* device) {
  const bool rotatedFeed = (device->paperGeometry.flags & kPaperFlagRotatedFeed) != 0;
  WORD code;
  // A poster whose tiles lie across the page prints them in the other orientation.
  const bool turned = (device->pageRotated != 0) != RasterPosterTurned(device);
  if (turned) {
    code = (rotatedFeed || Priv(device).LandDirect == 0) ? 3 : 1;
  } else {
    code = rotatedFeed ? 2 : 0;
  }
  if (EnvelopeMode(device)) {
    const SHORT paper = Pub(device).dmPaperSize;
    static constexpr WORD kEnvelope7[4] = {3, 0, 1, 2};
    static constexpr WORD kEnvelope56[4] = {2, 3, 0, 1};
    if (paper == PAPER_ID_ENVELOPE7) {
      code = kEnvelope7[code];
    } else if (paper == PAPER_ID_ENVELOPE5 || paper == PAPER_ID_ENVELOPE6) {
      code = kEnvelope56[code];
    }
  }
  return code;
}

bool IsEnvelopeModePaper(SHORT paper) {
  return paper == PAPER_ID_ENVELOPE5 || paper == PAPER_ID_ENVELOPE6 || paper == PAPER_ID_ENVELOPE7;
}

// ESC&l#H.
WORD PaperSourceCode(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  if (EnvelopeMode(device) && IsEnvelopeModePaper(pub.dmPaperSize)) return kPclSourceEnvelope;
  if ((pub.dmFields & DM_DEFAULTSOURCE) == 0) return kPclSourceDefault;
  for (const SourceCode& entry : kSourceCodes) {
    if (entry.source == pub.dmDefaultSource) return entry.pclSource;
  }
  return kPclSourceDefault;
}

// ESC&l#S: simplex 0, long-edge binding 1, short-edge binding 2.
WORD DuplexCode(const RenderDevice* device) {
  switch (Pub(device).dmDuplex) {
    case DMDUP_VERTICAL:
      return 1;
    case DMDUP_HORIZONTAL:
      return 2;
    default:
      return 0;
  }
}

LPCSTR MediaKeyword(SHORT mediaType) {
  if (mediaType >= 1 && mediaType <= 6) return kMediaKeywords[mediaType - 1];
  return kMediaKeywords[1];
}

LPCSTR ResolutionKeyword(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  if ((pub.dmFields & DM_PRINTQUALITY) == 0) return "600\n";
  if (pub.dmYResolution == 300) return "300\n";
  if (pub.dmYResolution == 600) return "600\n";
  return (device->resolutionFlags & kResolution600x1200) != 0 ? "V1200\n" : "1200\n";  // 600 x 1200 dots, or 1200
}

// The colour set-up of the job, through the cached encoders straight into the output stream.
void WriteColorSetup(RenderDevice* device) {
  SetHpglMode(device, kPclContext);                         // back to PCL
  WritePclNumber(device, "\x1B*r", 'u', -3, TRUE);          // three-plane CMY palette
  WritePclCommand(device, "\x1B*o", 'w', "3", TRUE);        // driver configuration, 3 bytes:
  DWORD written = 0;
  WriteSpoolData(device, kColorTreatment, sizeof(kColorTreatment), &written);  //   colour treatment 0
  WritePclNumber(device, "\x1B*t", 'j', 3, TRUE);           // render algorithm 3
  AssignColorIndex(device, kColorWhite, 0, FALSE);          // index 0 white
  AssignColorIndex(device, kColorBlack, 1, FALSE);          // index 1 black
  // The printer reset of the set-up has made the printer forget its foreground colour, so it is
  // sent again whatever the cache remembers from an earlier job of this device.
  device->commandState.foregroundColor = kColorInvalid;
  SelectForegroundColor(device);                            // foreground colour: index 1
}

}  // namespace

WORD BuildRasterJobHeader(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return 0;
  const DWORD start = device->rasterBlock.count;
  const PrivateDevmode& priv = Priv(device);
  const DEVMODEW& pub = Pub(device);

  Put(device, kUel);  // universal exit: start of the PJL job

  // Job kind. The PIN goes to the printer, which holds the job until it is typed there.
  if (priv.JobType == 1) {
    Line(device, "@PJL ZURPROOF PASSWORD=%4d\n", static_cast<LONG>(priv.JobPin));  // proof job and its PIN
  } else if (priv.JobType == 2) {
    Line(device, "@PJL ZURSECURE PASSWORD=%4d\n", static_cast<LONG>(priv.JobPin));  // secure job and its PIN
  }

  // Job name, cleaned for its quoted value; "" when none was received.
  QuotedLine(device, "@PJL JOB NAME = \"", device->jobName.data, JobDataTextLength(device->jobName));

  Put(device, "@PJL SET ZURPAPERSIZECHECK=ENABLE\n");  // the printer checks the loaded paper size
  // manual feed
  Put(device, pub.dmDefaultSource == DMBIN_MANUAL ? "@PJL SET MANUALFEED=ON\n" : "@PJL SET MANUALFEED=OFF\n");
  // print density 1 .. 5 (3 by default)
  Line(device, "@PJL SET DENSITY=%d\n", (priv.PrintDensity >= 0 && priv.PrintDensity <= 4) ? priv.PrintDensity + 1 : 3);

  // The media weight of every tray.
  const LPCSTR media = MediaKeyword(priv.MediaType);
  for (int tray = 1; tray <= kTrayCount; ++tray) {
    Line(device, "@PJL SET ZURMEDIAINTRAY%d=", tray);  // media of tray n
    Put(device, media);
  }

  PutKey(device, "@PJL SET ZURAUTOTRAYSWITCH=", priv.AutoTray == 0 ? "OFF\n" : "ON\n");  // tray switching
  PutKey(device, "@PJL SET RESOLUTION=", ResolutionKeyword(device));                     // resolution
  Line(device, "@PJL SET COPIES=%u\n", static_cast<LONG>(device->copyCount));            // copies
  // Black: composite black turns true black off.
  PutKey(device, "@PJL SET LPARM:PCL ZURTRUEBLACK=", priv.BlackFinish == 1 ? "OFF\n" : "ON\n");
  Put(device, "@PJL ENTER LANGUAGE=PCL\n");  // the rest of the job is PCL

  return static_cast<WORD>(device->rasterBlock.count - start);
}

BOOL StartRasterJob(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  EmptyBlock(device);
  BuildRasterJobHeader(device);

  AppendRasterText(device, kPrinterReset, sizeof(kPrinterReset) - 1);          // reset the printer
  AppendPclCommand(device, "\x1B*r", 0, 'f', TRUE);                            // raster follows the orientation
  AppendPclCommand(device, "\x1B&l", CopiesCode(device), 'x', TRUE);           // copies
  const WORD orientation = OrientationCode(device);
  AppendPclCommand(device, "\x1B&l", orientation, 'o', TRUE);                  // orientation
  AppendPclCommand(device, "\x1B&l", PaperSourceCode(device), 'h', TRUE);      // paper source
  // Page size, 4 lines per inch, top margin 1 line, text length of the paper.
  const JobPaperEntry* paper = FindJobPaperEntry(Pub(device).dmPaperSize);
  AppendPclCommand(device, "\x1B&l", static_cast<WORD>(paper->pclPageSize), 'a', FALSE);  // page size
  AppendPclCommand(device, nullptr, 4, 'd', FALSE);                                     // lines per inch
  AppendPclCommand(device, nullptr, 1, 'e', FALSE);                                     // top margin
  AppendPclCommand(device, nullptr, static_cast<WORD>(paper->textLines), 'f', TRUE);    // text length
  // The turned envelope 7 of the envelope mode starts 22.6 points higher.
  if (EnvelopeMode(device) && Pub(device).dmPaperSize == PAPER_ID_ENVELOPE7 && (orientation == 1 || orientation == 2)) {
    Put(device, "\x1B&l-226Z");  // top offset registration, decipoints
  }
  AppendPclCommand(device, "\x1B&l", DuplexCode(device), 's', TRUE);  // sides

  if (!WriteFramingBlock(device)) return FALSE;  // the job start goes out

  WriteColorSetup(device);  // colour set-up of the job
  // The colour set-up goes through the output stream, which records a failed write in the job.
  return WriteFailed(device) ? FALSE : TRUE;
}

BOOL StartRasterPage(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  EmptyBlock(device);
  const WORD resolution = static_cast<WORD>(PageResolution(device));
  AppendPclCommand(device, "\x1B&u", resolution, 'd', TRUE);  // unit of measure: dots per inch
  AppendPclCommand(device, "\x1B*t", resolution, 'r', TRUE);  // raster graphics resolution
  if (Pub(device).dmDuplex != DMDUP_SIMPLEX) {
    // The side of the sheet: the next side for every page but the job's first (pageCount has
    // counted the page already), which goes on the front, or on the back when the job asks so.
    WORD side = 0;
    if (device->pageCount <= 1) side = (Priv(device).PageSetupWord & kPageSetupBackFirst) != 0 ? 2 : 1;
    AppendPclCommand(device, "\x1B&a", side, 'g', TRUE);  // duplex side
  }
  return WriteFramingBlock(device);
}

BOOL StartRasterBand(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  ComputeBindingOffset(device, device->pageCount);
  const DEVMODEW& pub = Pub(device);
  LONG x = device->bindingOffsetX;
  LONG y = device->bindingOffsetY;
  if (pub.dmPaperSize == PAPER_ID_CUSTOM || pub.dmPaperSize == PAPER_ID_CUSTOM_FEED ||
      pub.dmPaperSize == PAPER_ID_CUSTOM_ENVELOPE) {
    // A user-sized paper is narrower than its table row: centre the printable area on it.
    x += (static_cast<LONG>(pub.dmYResolution) * device->longPaperAdjust[0] / 300) / 2;
  }
  // The band goes to its own place on the page, whichever order the bands come in.
  if (device->pageRotated != 0) {
    x += device->bandOrigin.x;
  } else {
    y += device->bandOrigin.y;
  }
  const bool appended = AppendPclValue(device, "\x1B*p", x, 'x', FALSE) &&             // cursor to the band
                        AppendPclValue(device, nullptr, y, 'y', TRUE) &&
                        AppendPclValue(device, "\x1B*r", device->bandHeight, 't', FALSE) &&  // raster height
                        AppendPclValue(device, nullptr, device->bandWidth, 's', FALSE) &&    // raster width
                        AppendPclCommand(device, nullptr, 1, 'a', TRUE) > 0;              // start at the cursor
  if (!appended) return FALSE;
  return WriteRasterBlock(device);
}

BOOL EndRasterPage(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  AppendPclCommand(device, "\x1B*r", 0, 'c', TRUE);  // end raster graphics
  AppendPclCommand(device, "\x1B*v", 0, 'o', TRUE);  // pattern transparency off
  Put(device, "\f");                                 // form feed: eject the page
  return WriteFramingBlock(device);
}

BOOL SendPrinterReset(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  DWORD written = 0;
  if (WriteSpoolData(device, kPrinterReset, sizeof(kPrinterReset) - 1, &written)) return TRUE;  // reset the printer
  device->jobFlags |= kJobWriteFailed;
  return FALSE;
}

BOOL EndRasterJob(RenderDevice* device) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  Put(device, kPrinterReset);                      // reset the printer
  Put(device, kUel);                               // universal exit: back to PJL
  Put(device, "@PJL EOJ NAME = \"End \"\n");       // end of the PJL job
  Put(device, kUel);                               // universal exit: end of the job
  return WriteFramingBlock(device);
}
