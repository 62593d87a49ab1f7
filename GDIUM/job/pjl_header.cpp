// The PJL job header of a vector job (see pjl_header.h).
#include "job/pjl_header.h"

#include <stdarg.h>

#include "device/render_model.h"
#include "job/job_data_escape.h"
#include "job/job_paper_table.h"
#include "job/job_queries.h"
#include "job/pjl_text.h"
#include "job/validation_code_pjl.h"
#include "model/devmode_model.h"
#include "model/model_info.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/spool_buffer.h"

namespace {

// Every PJL line is built in a buffer of this size; longer texts are cut to fit.
constexpr SIZE_T kPjlLineSize = 256;
// The document title is taken at most this long before it is cut to the line.
constexpr DWORD kTitleMaxBytes = 511;
// The model name and the texts of the custom comments after their conversion to ANSI.
constexpr DWORD kModelNameMaxBytes = 255;
constexpr DWORD kEfiTextMaxBytes = 262;

constexpr CHAR kUel[] = "\x1B%-12345X";

constexpr LONG kColorModeColor = 1;
constexpr LONG kColorModeGray = 8;
constexpr DWORD kQualityFine = 5;   // dmBitsPerPel: the quality code of the resolution choice
constexpr DWORD kQualityFast = 4;

// ---- writing ----

DWORD TextLength(LPCSTR text) { return static_cast<DWORD>(lstrlenA(text)); }

void WriteBytes(RenderDevice* device, const void* bytes, DWORD length) {
  if (length == 0) return;
  DWORD written = 0;
  WriteSpoolData(device, bytes, length, &written);
}

// A literal line (or any literal text) as it stands.
void Put(RenderDevice* device, LPCSTR text) { WriteBytes(device, text, TextLength(text)); }

// A key followed by a value that carries its own line feed (the keywords of the tables).
void PutKey(RenderDevice* device, LPCSTR key, LPCSTR value) { WriteSpoolStrings(device, key, value, nullptr); }

// A line formatted by the renderer's formatter in the line buffer.
void Line(RenderDevice* device, LPCSTR format, ...) {
  CHAR line[kPjlLineSize];
  va_list args;
  va_start(args, format);
  const int length = FormatString(line, sizeof(line), format, args);
  va_end(args);
  WriteBytes(device, line, static_cast<DWORD>(length));
}

// head, the text cleaned for a quoted value and cut so that the line fits the line buffer, tail.
void TextLine(RenderDevice* device, LPCSTR head, const void* text, DWORD length, LPCSTR tail) {
  CHAR line[kPjlLineSize];
  const DWORD n = BuildPjlTextLine(line, sizeof(line), head, static_cast<const BYTE*>(text), length, tail);
  WriteBytes(device, line, n);
}

void QuotedLine(RenderDevice* device, LPCSTR head, const void* text, DWORD length) {
  TextLine(device, head, text, length, "\"\n");
}

LPCSTR OnOff(bool on) { return on ? "ON\n" : "OFF\n"; }
LPCSTR EnableDisable(bool on) { return on ? "ENABLE\n" : "DISABLE\n"; }

// ---- the device's values ----

const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }
const DEVMODEW& Pub(const RenderDevice* device) { return device->devmode.Public; }
LONG ColorMode(const RenderDevice* device) { return Priv(device).ColorMode; }
DWORD Quality(const RenderDevice* device) { return Pub(device).dmBitsPerPel; }

bool HasFlag(const ModelInfo* info, DWORD flag) { return info != nullptr && (info->Flags & flag) != 0; }

// The ShortMenu tests take the model of the device mode's ModelName.
const ModelInfo* MenuModel(const RenderDevice* device) { return QueryDevmodeModelInfo(device); }

// Custom papers: the custom size ids and the user-defined papers.
bool IsCustomPaperId(LONG paperSize) {
  return paperSize == PAPER_ID_CUSTOM || paperSize == PAPER_ID_CUSTOM_FEED || paperSize == PAPER_ID_CUSTOM_ENVELOPE ||
         paperSize >= DEVMODE_PAPER_USER_FIRST;
}

// Papers measured in inches (the small custom sizes of rows 42 to 45) count as custom too.
bool IsInchPaper(LONG paperSize) {
  return paperSize == PAPER_ID_SIZED_CUSTOM1 || paperSize == PAPER_ID_SIZED_CUSTOM2 || paperSize == PAPER_ID_SIZED_CUSTOM3 || paperSize == PAPER_ID_SIZED_CUSTOM4;
}

// TRUE when value is one of the values listed in braces.
template <SIZE_T N>
bool IsOneOf(LONG value, const LONG (&values)[N]) {
  for (LONG v : values) {
    if (v == value) return true;
  }
  return false;
}

bool EqualsNoCaseAscii(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    CHAR ca = (*a >= 'a' && *a <= 'z') ? static_cast<CHAR>(*a - 'a' + 'A') : *a;
    CHAR cb = (*b >= 'a' && *b <= 'z') ? static_cast<CHAR>(*b - 'a' + 'A') : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

// The job goes to a file when both the port and the network address were received and either
// of them is the file port.
bool JobGoesToFile(const RenderDevice* device) {
  const JobDataBlock& address = device->jobData[kJobDataNetworkAddress];
  const JobDataBlock& port = device->jobData[kJobDataPortName];
  if (!HasJobData(address) || !HasJobData(port)) return false;
  return EqualsNoCaseAscii(JobDataText(address), "FILE:") || EqualsNoCaseAscii(JobDataText(port), "FILE:");
}

// ---- media vocabulary ----

// The tray number of the ZURMEDIA...INTRAY keys for a kind; 0 when the kind has no tray.
LONG TrayOfKind(LONG kind) {
  switch (kind) {
    case 1: return 2;
    case 4:
    case SOURCE_ID_TRAY1:
    case SOURCE_ID_TRAY1_FEED2: return 1;
    case SOURCE_ID_TRAY3: return 3;
    case SOURCE_ID_TRAY5: return 5;
    case SOURCE_ID_TRAY6: return 6;
    case SOURCE_ID_TRAY7: return 7;
    default: return 0;
  }
}

bool IsEnvelopeTrayPaper(const RenderDevice* device) {
  return device->envModeFlag != 0 && IsOneOf(Pub(device).dmPaperSize, {PAPER_ID_ENVELOPE5, PAPER_ID_ENVELOPE6, PAPER_ID_ENVELOPE7});
}

// ---- parts of the header ----

// Super-long paper: the number of pages joined on one sheet, from the page length (0.1 mm).
LONG LongPaperPageLength(const RenderDevice* device) {
  return Pub(device).dmOrientation == DMORIENT_PORTRAIT ? Pub(device).dmPaperLength : Pub(device).dmPaperWidth;
}

LONG JoinedPages(LONG length) {
  if (length < 508) return 20;
  if (length < 1270) return 5;
  if (length < 2540) return 2;
  return 1;
}

void WriteLongPaperSettings(RenderDevice* device) {
  const PrivateDevmode& priv = Priv(device);
  const LPCSTR printMode = priv.EffSLPPrtMode == 0 ? "DISKONTHEFLY\n" : priv.EffSLPPrtMode == 1 ? "RIP\n" : "OFF\n";
  PutKey(device, "@PJL SET ZURSUPERLONGPRINT=", printMode);  // how a super-long page is printed
  const LPCSTR adjust = priv.EffSLPAdjMode == 1 ? "NOADJUST\n" : priv.EffSLPAdjMode == 2 ? "ADJUSTABLE\n" : "NORMAL\n";
  PutKey(device, "@PJL SET ZURSUPERLONGMODE=", adjust);  // super-long adjustment mode
  const LONG start = priv.EffSLPAdjMode == 1 ? priv.EffSLPStart : priv.EffSLPStart - 1193;
  Line(device, "@PJL SET ZURSUPERLONGPRINTSTARTPOSITION=%l\n", start);  // print start, 1/600 inch
  Line(device, "@PJL SET ZURSUPERLONGCUTPOSITION=%l\n", priv.EffSLPCut);  // cut position, 1/600 inch
  Line(device, "@PJL SET ZURPAGEENDWHITEMARGIN=%u\n", static_cast<DWORD>(priv.EffSLPMargin));  // end margin
  Line(device, "@PJL SET ZURSUPERLONGNUMCONNECTEDPAGE=%l\n", JoinedPages(LongPaperPageLength(device)));  // pages per sheet
  PutKey(device, "@PJL SET ZURPAGECUT=", OnOff(priv.EffPaperCut == 1 || priv.EffSLPCutFly == 1));  // cut the sheet
  Line(device, "@PJL SET ZURPAGECUTEVERYNPAGES=%l\n", static_cast<LONG>(priv.EffSLPCutFly));  // cut every n pages
}

void WriteSystemComments(RenderDevice* device) {
  const OSVERSIONINFOA& os = device->osVersion;
  CHAR head[kPjlLineSize];
  PrintToBuffer(head, sizeof(head), "@PJL COMMENT OS Version   : Windows NT %d.%d Build %d ", os.dwMajorVersion,
                os.dwMinorVersion, os.dwBuildNumber);
  TextLine(device, head, os.szCSDVersion, sizeof(os.szCSDVersion), "\n");  // system version comment
  Put(device, "@PJL COMMENT Product Name : ZUR PCL5c Printer Driver\n");  // driver name comment

  // The model name in the ANSI code page.
  const WCHAR* model = Priv(device).ModelName;
  int cch = 0;
  while (cch < static_cast<int>(sizeof(PrivateDevmode::ModelName) / sizeof(WCHAR)) && model[cch] != 0) ++cch;
  CHAR ansi[kModelNameMaxBytes + 1];
  int bytes = cch == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, model, cch, ansi, kModelNameMaxBytes, nullptr, nullptr);
  if (bytes < 0) bytes = 0;
  TextLine(device, "@PJL COMMENT Device Name  : ", ansi, static_cast<DWORD>(bytes), "\n");  // model comment
  Put(device, "@PJL COMMENT Version      : 1.0.7\n");  // driver version comment
  Put(device, "@PJL COMMENT Build Date   : 2010/02/03 (Wed) 15:08:04\n");  // driver build comment
}

void WritePaperSizeCheck(RenderDevice* device, const ModelInfo* menuModel, LONG selectedKind, bool customRow) {
  const bool check = (Priv(device).PaperCheckFlags & kPaperCheckSize) != 0;
  const bool shortMenu = HasFlag(menuModel, MODEL_FLAG_SHORT_MENU);
  if (device->envModeFlag != 0) {
    const bool envelope = IsOneOf(Pub(device).dmPaperSize, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE4, PAPER_ID_ENVELOPE5, PAPER_ID_ENVELOPE6, PAPER_ID_ENVELOPE7});
    PutKey(device, "@PJL SET ZURPAPERSIZECHECK=", EnableDisable(check && !envelope));  // paper-size check
    return;
  }
  PutKey(device, "@PJL SET ZURPAPERSIZECHECK=", EnableDisable(check));  // paper-size check
  if (shortMenu) return;
  const bool customFromManual = (selectedKind == SOURCE_ID_TRAY1 || selectedKind == DMBIN_MANUAL) && customRow;
  PutKey(device, "@PJL SET ZURCUPAPERSIZECHECK=", EnableDisable(check && !customFromManual));  // custom size check
}

struct TraySizeVariant {
  SHORT paperSize;
  LPCSTR key;
  LPCSTR value;
};

constexpr TraySizeVariant kTraySizeVariants[] = {
    {5, "LEGAL14", "LEGAL14"},   {11, "A5A6", "A5A6"},       {70, "A5A6", "A5A6"},
    {43, "A5A6", "POSTCARD"},    {82, "A5A6", "POSTCARD"},   {266, "A3NOBI", "A3NOBI"},
    {267, "A3NOBI", "A3WIDE"},   {268, "LEGAL14", "LEGAL135"}, {269, "A3NOBI", "TABLOIDEXTRA"},
};

void WriteTraySizeVariant(RenderDevice* device, const JobPaperEntry* row) {
  LONG tray = 0;
  switch (Pub(device).dmDefaultSource) {
    case 1: tray = 2; break;
    case SOURCE_ID_TRAY3: tray = 3; break;
    case SOURCE_ID_TRAY5: tray = 5; break;
    case SOURCE_ID_TRAY6: tray = 6; break;
    case SOURCE_ID_TRAY7: tray = 7; break;
    default: return;
  }
  for (const TraySizeVariant& variant : kTraySizeVariants) {
    if (variant.paperSize == row->paperSize) {
      Line(device, "@PJL SET ZUR%sINTRAY%l=%s\n", variant.key, tray, variant.value);  // size variant of the tray
      return;
    }
  }
}

// 0.1 mm as tenths of an inch: hundredths rounded, then tenths rounded.
LONG TenthsOfInch(LONG value) {
  const LONG hundredths = (value * 100 + 127) / 254;
  return (hundredths + 5) / 10;
}

void WriteInchLine(RenderDevice* device, LPCSTR key, LONG tenths) {
  CHAR text[kSignedTenthsSize];
  FormatTenths(text, tenths);
  Line(device, "%s%s\n", key, text);
}

void WriteDimensions(RenderDevice* device, bool customRow, bool longPaper) {
  const DEVMODEW& pub = Pub(device);
  const LONG width = pub.dmPaperWidth;
  const LONG length = pub.dmPaperLength;
  const bool portrait = pub.dmOrientation == DMORIENT_PORTRAIT;

  if (customRow) {
    const bool upright = device->envModeFlag == 0 ||
                         ((device->envelopeLandscape != 0) == ((Priv(device).PaperFeedFlags & kPaperFeedLongEdge) != 0));
    const LONG across = portrait == upright ? width : length;
    const LONG along = portrait == upright ? length : width;
    if (device->paperUnitInch != 0) {
      Put(device, "@PJL SET ZURUNITOFMEASURE=INCH\n");  // custom size in inches
      WriteInchLine(device, "@PJL SET ZURXDIMENSIONINCH=", TenthsOfInch(across));  // width, 0.1 inch
      WriteInchLine(device, "@PJL SET ZURYDIMENSIONINCH=", TenthsOfInch(along));   // length, 0.1 inch
    } else {
      Put(device, "@PJL SET ZURUNITOFMEASURE=MILLIMETER\n");  // custom size in millimetres
      Line(device, "@PJL SET ZURXDIMENSIONMILLIMETER=%l\n", (across + 9) / 10);  // width, mm rounded up
      Line(device, "@PJL SET ZURYDIMENSIONMILLIMETER=%l\n", (along + 9) / 10);   // length, mm rounded up
    }
    return;
  }

  if (longPaper) {
    const PrivateDevmode& priv = Priv(device);
    const LONG page = LongPaperPageLength(device);
    const LONG n = JoinedPages(page);
    const LONG margin = (static_cast<LONG>(priv.EffSLPMargin) * 2540 + 3000) / 6000;  // 0.1 mm
    const LONG margin300 = static_cast<LONG>(priv.EffSLPMargin) / 2;                 // 1/300 inch
    const LONG sheetMm = (n * page + 9) / 10 + ((n - 1) * margin + 9) / 10;
    // The length word holds thousandths of an inch up to 65535 (about 1664 mm): it is read unsigned.
    const LONG lengthThou = static_cast<WORD>(priv.EffLengthThou);
    const LONG sheetDots = (3 * n * lengthThou) / 10 + (n - 1) * margin300;
    const LONG across = portrait ? width : length;
    Put(device, "@PJL SET ZURUNITOFMEASURE=INCH\n");  // long paper in inches
    WriteInchLine(device, "@PJL SET ZURXDIMENSIONINCH=", (across * 10 + 127) / 254);       // width, 0.1 inch
    WriteInchLine(device, "@PJL SET ZURYDIMENSIONINCH=", (sheetMm * 1000 + 1270) / 2540);  // sheet length, 0.1 inch
    Line(device, "@PJL SET ZURXDIMENSIONDPI=%l\n", (across * 300 + 127) / 254);  // width in 300-dpi dots
    Line(device, "@PJL SET ZURYDIMENSIONDPI=%l\n", sheetDots);                   // sheet length in 300-dpi dots
    return;
  }

  LONG across = portrait ? width : length;
  LONG along = portrait ? length : width;
  if (device->envModeFlag != 0 && IsOneOf(pub.dmPaperSize, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE8, PAPER_ID_ENVELOPE4, PAPER_ID_ENVELOPE7})) {
    const LONG t = across;  // these envelopes are fed turned
    across = along;
    along = t;
  }
  const LONG x = pub.dmPaperSize == PAPER_ID_TRAY1_CUSTOM2 ? 77 : (across + 9) / 10;
  Line(device, "@PJL SET ZURXDIMENSIONMILLIMETER=%l\n", x);                 // paper width, mm
  Line(device, "@PJL SET ZURYDIMENSIONMILLIMETER=%l\n", (along + 9) / 10);  // paper length, mm
}

void WriteImageShift(RenderDevice* device) {
  const SHORT paper = Pub(device).dmPaperSize;
  if (HasFlag(device->modelInfo, MODEL_FLAG_A3_PRINTER)) {
    LPCSTR shift = nullptr;
    switch (paper) {
      case DMPAPER_JENV_CHOU3: shift = "-13.00\n"; break;
      case DMPAPER_JENV_CHOU4: shift = "-9.00\n"; break;
      case PAPER_ID_ENVELOPE6: shift = "-17.00\n"; break;
      case PAPER_ID_ENVELOPE7: shift = "-14.00\n"; break;
      default: break;
    }
    if (shift != nullptr) PutKey(device, "@PJL SET ZURXIMAGESHIFT=", shift);  // envelope image shift, mm
  }
  if (paper == PAPER_ID_TRAY1_CUSTOM2) Put(device, "@PJL SET ZURXIMAGESHIFT=6.50\n");  // image shift of this custom size, mm
}

struct TraySizeKey {
  DWORD intrayBit;
  LONG kind;
  LONG otherKind;
  LPCSTR key;
};

// A kind no source gives (sources are 16-bit values).
constexpr LONG kNoKind = 0x7FFFFFFF;

// Trays that report their paper size, in the order the lines go out. With IntrayType 0x8000
// only the selected tray reports it.
constexpr TraySizeKey kTraySizeKeys[] = {
    {0x1, 1, kNoKind, "@PJL SET INTRAY2SIZE="},    {0x2, SOURCE_ID_TRAY3, kNoKind, "@PJL SET INTRAY3SIZE="},
    {0x4, SOURCE_ID_TRAY5, kNoKind, "@PJL SET INTRAY5SIZE="},  {0x8, SOURCE_ID_TRAY6, kNoKind, "@PJL SET INTRAY6SIZE="},
    {0x10, SOURCE_ID_TRAY7, kNoKind, "@PJL SET INTRAY7SIZE="}, {0x20, SOURCE_ID_TRAY1, 4, "@PJL SET INTRAY1SIZE="},
    {0x40, kNoKind, kNoKind, "@PJL SET INTRAY4SIZE="},
};
constexpr DWORD kIntraySelectedOnly = 0x8000;

void WriteTraySizes(RenderDevice* device, const JobPaperEntry* row, LONG selectedKind, bool longPaper) {
  const DEVMODEW& pub = Pub(device);
  if (device->envModeFlag != 0 && IsOneOf(pub.dmPaperSize, {DMPAPER_JENV_CHOU3, DMPAPER_JENV_CHOU4, DMPAPER_JENV_YOU4, PAPER_ID_ENVELOPE8, PAPER_ID_CUSTOM_FEED, PAPER_ID_ENVELOPE4, PAPER_ID_ENVELOPE5, PAPER_ID_ENVELOPE6, PAPER_ID_ENVELOPE7}))
    Put(device, "@PJL SET INTRAY1SIZE=CUSTOM\n");  // envelope in the manual tray
  if (longPaper && (pub.dmFields & DM_DEFAULTSOURCE) != 0 && (pub.dmDefaultSource == DMBIN_MANUAL || pub.dmDefaultSource == SOURCE_ID_TRAY1))
    Put(device, "@PJL SET INTRAY1SIZE=CONTINUOUSFORM\n");  // long paper in the manual tray
  const DWORD intray = device->modelInfo->IntrayType;
  const bool selectedOnly = (intray & kIntraySelectedOnly) != 0;
  for (const TraySizeKey& tray : kTraySizeKeys) {
    const bool selected = selectedOnly && (selectedKind == tray.kind || selectedKind == tray.otherKind);
    if ((intray & tray.intrayBit) != 0 || selected)
      PutKey(device, tray.key, row->sizeKeyword);  // paper size loaded in the tray
  }
}

void WriteFixedSources(RenderDevice* device) {
  Put(device,
      "@PJL SET MEDIASRCMANUAL=2\n"      // manual feed is PCL source 2
      "@PJL SET MEDIASRCINTRAY1=4\n"     // tray 1 is PCL source 4
      "@PJL SET MEDIASRCINTRAY2=1\n"     // tray 2 is PCL source 1
      "@PJL SET MEDIASRCINTRAY3=5\n"     // tray 3 is PCL source 5
      "@PJL SET MEDIASRCINTRAY4=6\n"     // tray 4 is PCL source 6
      "@PJL SET MEDIASRCINTRAY5=20\n"    // tray 5 is PCL source 20
      "@PJL SET MEDIASRCINTRAY6=21\n"    // tray 6 is PCL source 21
      "@PJL SET MEDIASRCINTRAY7=22\n");  // tray 7 is PCL source 22
}

void WriteCopies(RenderDevice* device, bool longPaper) {
  const PrivateDevmode& priv = Priv(device);
  const LONG copies = static_cast<LONG>(device->copyCount);
  if (longPaper && copies <= 1 && priv.DefaultCopies <= 1) return;
  LONG quantity = 1;
  LONG copiesEach = copies;
  if (priv.JobType == 1) {  // proof: one set now, the rest held in the printer
    quantity = copies - 1 == 0 ? 1 : copies - 1;
    copiesEach = 1;
  } else if (priv.JobType == 2) {
    copiesEach = 1;
  } else if (GetJobCollation(device) == 1 && copies > 1) {
    quantity = copies;  // collated: the printer repeats the whole job
    copiesEach = 1;
  }
  Line(device, "@PJL SET QTY=%l\n", quantity);       // job repetitions (collated sets)
  Line(device, "@PJL SET COPIES=%l\n", copiesEach);  // copies of each page
}

void WriteResolution(RenderDevice* device, const ModelInfo* menuModel) {
  const LONG dpi = Pub(device).dmYResolution;
  const DWORD quality = Quality(device);
  const bool tall = (device->resolutionFlags & kResolution600x1200) != 0;
  LPCSTR value;
  if (!HasFlag(menuModel, MODEL_FLAG_SHORT_MENU)) {
    if (dpi == 600 && quality == kQualityFine)
      value = "X600Y600LEVEL4\n";
    else if (dpi == 600 && tall)
      value = "X600Y1200LEVEL2\n";
    else
      value = "X600Y600LEVEL2\n";
  } else if (dpi == 1200) {
    value = "X1200Y1200LEVEL2\n";
  } else if (quality == kQualityFast) {
    value = "X1200Y600LEVEL16\n";
  } else if (quality == kQualityFine) {
    value = "X600Y600LEVEL32\n";
  } else {
    value = tall ? "X600Y1200LEVEL2\n" : "X600Y600LEVEL2\n";
  }
  PutKey(device, "@PJL SET ZURRESOLUTION=", value);  // resolution and grey levels
}

void WriteTonerSave(RenderDevice* device) {
  const SHORT tonerSave = Priv(device).TonerSave;
  const SHORT modelClass = device->modelInfo->wModelID;
  if (modelClass >= 0 && modelClass <= 8) {
    PutKey(device, "@PJL SET ZURTONERSAVEMODE=", OnOff(ColorMode(device) != kColorModeGray && tonerSave == 1));  // toner saving
    return;
  }
  PutKey(device, "@PJL SET ECONOMODE=", tonerSave == 1 ? "ON\n" : tonerSave == 2 ? "LIGHT\n" : "OFF\n");  // toner saving
}

void WriteOutputBin(RenderDevice* device) {
  switch (Priv(device).OutputBin) {
    case 0: Put(device, "@PJL SET OUTBIN=UPPER\n"); break;  // face-down upper bin
    case 1: Put(device, "@PJL SET OUTBIN=LOWER\n"); break;  // lower bin
    case 17:
      Put(device, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n");  // finisher bin
      Put(device, "@PJL SET ZURPAPERINVERTER=OFF\n");    // no paper inverter
      break;
    case 18:
      Put(device, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n");  // finisher bin
      Put(device, "@PJL SET ZURPAPERINVERTER=ON\n");     // through the paper inverter
      break;
    default: break;
  }
}

// One custom comment of the ShortMenu colour controller: the field in the ANSI code page, between
// double quotes; nothing for an empty field.
void WriteEfiText(RenderDevice* device, LPCSTR head, const WCHAR* field, int fieldCch) {
  int cch = 0;
  while (cch < fieldCch && field[cch] != 0) ++cch;
  if (cch == 0) return;
  CHAR ansi[kEfiTextMaxBytes + 1];
  int bytes = WideCharToMultiByte(CP_ACP, 0, field, cch, ansi, kEfiTextMaxBytes, nullptr, nullptr);
  if (bytes <= 0) return;
  QuotedLine(device, head, ansi, static_cast<DWORD>(bytes));
}

void WriteShortMenuColor(RenderDevice* device) {
  const PrivateDevmode& priv = Priv(device);
  PutKey(device, "@PJL SET RENDERMODE=", ColorMode(device) == kColorModeGray ? "GRAYSCALE\n" : "COLOR\n");  // colour or grey
  if (priv.ColorKind == 1 && priv.ColorSubMode == 1)
    PutKey(device, "@PJL COMMENT EFIPJL SET TONERREDUCTION=",
           (priv.ColorOptionFlags & kColorTonerReduction) != 0 ? "GENERICON\n" : "GENERICOFF\n");  // toner reduction
  WriteEfiText(device, "@PJL COMMENT EFIPJL SET CUSTOM1=\"", priv.EfiCustom1, 128);  // controller custom text 1
  WriteEfiText(device, "@PJL COMMENT EFIPJL SET CUSTOM2=\"", priv.EfiCustom2, 32);   // controller custom text 2
  // The department password goes to the printer, which checks it; it is never logged.
  WriteEfiText(device, "@PJL COMMENT EFIPJL SET DEPTPASSWORD=\"", priv.EfiDeptPassword, 32);  // department password
  WriteEfiText(device, "@PJL COMMENT EFIPJL SET CUSTOM3=\"", priv.EfiCustom3, 128);  // controller custom text 3
  const JobDataBlock& tag = device->jobData[kJobDataAuthUserTag];
  if (HasJobData(tag)) QuotedLine(device, "@PJL COMMENT EFIPJL SET EFIUATAG=\"", tag.data, tag.size);  // user tag
  const JobDataBlock& user = device->jobData[kJobDataAuthUserName];
  if (HasJobData(user)) QuotedLine(device, "@PJL COMMENT EFIPJL SET EFFOR=\"", user.data, user.size);  // job owner
}

// Black generation of the printer's own (ASIC) colour route.
void WriteAsicBlackGeneration(RenderDevice* device) {
  PrivateDevmode& priv = device->devmode.Private;
  const bool chosen = priv.ColorKind != 0 && priv.ColorSubMode != 0;
  const LONG mode = chosen ? priv.BlackGenerateMode : priv.AutoColorBkMode;
  LPCSTR black = nullptr;
  LPCSTR text = "AUTO\n";
  switch (mode) {
    case 0: black = "IMAGE1GRAPHIC1\n"; break;
    case 1:
      if (priv.TextBlackMode2 != 0) {
        black = "IMAGE1GRAPHIC1\n";
        text = "MODE2\n";
      } else {
        black = "IMAGE1GRAPHIC2\n";
      }
      break;
    case 2: black = "IMAGE2GRAPHIC1\n"; break;
    case 3:
      black = "IMAGE2GRAPHIC2\n";
      if (!chosen) priv.BlackFinish = 0;  // automatic full black generation replaces composite black
      break;
    default: return;
  }
  PutKey(device, "@PJL SET ZURBKGENERATEMODE=", black);     // black generation of images and graphics
  PutKey(device, "@PJL SET ZURTEXTBKGENERATEMODE=", text);  // black generation of text
}

void WriteColor(RenderDevice* device) {
  PrivateDevmode& priv = device->devmode.Private;
  const bool color = ColorMode(device) == kColorModeColor;
  if (ColorMode(device) == kColorModeGray) {
    Put(device, "@PJL SET RENDERMODE=GRAYSCALE\n");  // grey output
  } else {
    Put(device, "@PJL SET RENDERMODE=COLOR\n");  // colour output
    PutKey(device, "@PJL SET LPARM:PCL ZURCOLORSCREEN=",
           priv.FineScreen != 0 || Quality(device) == kQualityFine ? "FINESCREEN\n" : "NORMAL\n");  // halftone screen
    if (priv.ColorSubMode == 2 && (priv.VexaColorMode == 0 || priv.VexaColorMode == 1)) {
      Put(device, "@PJL SET ZURCOLORROUTE=CUSTOM\n");  // the controller's colour profiles
      WriteColorProfileSettings(device);
    } else if (priv.ColorSubMode == 2 && priv.VexaColorMode == 2) {
      Put(device,
          "@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1\n"     // black generation of images and graphics
          "@PJL SET ZURTEXTBKGENERATEMODE=AUTO\n"           // black generation of text
          "@PJL SET ZURCOLOROPERATIONTYPE=QUALITY\n"        // colour conversion precision
          "@PJL SET ZURBKPRESERVATIONMODE=DISABLE\n");      // no pure-black preservation
    } else {
      Put(device, "@PJL SET ZURCOLORROUTE=ASIC\n");  // the printer's own colour conversion
      WriteAsicBlackGeneration(device);
    }
  }

  if (priv.BlackFinish == 1) {
    Put(device, "@PJL SET LPARM:PCL ZURTRUEBLACK=OFF\n");  // composite black
    if (color) {
      PutKey(device, "@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=", OnOff(priv.TextBlackMode2 == 0));  // graphics black
      Put(device, "@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON\n");  // text in true black
    }
  } else {
    Put(device, "@PJL SET LPARM:PCL ZURTRUEBLACK=ON\n");  // true black
    if (color) {
      Put(device, "@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON\n");  // graphics in true black
      Put(device, "@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON\n");     // text in true black
    }
  }
  PutKey(device, "@PJL SET LPARM:PCL ZURPENWIDTHADJUST=", OnOff((priv.DetailFlags & kDetailPenAdjust) != 0));  // line width adjustment
}

// A colour-matching block is sent only when its length is in range and its check byte brings
// the byte sum to 0x55.
bool IsColorMatchBlockValid(const BYTE* block, WORD length) {
  if (length < 1 || length > 254) return false;
  BYTE sum = 0;
  for (WORD i = 0; i < length; ++i) sum = static_cast<BYTE>(sum + block[i]);
  return block[length] == static_cast<BYTE>(0x55 - sum);
}

void WriteColorAppearance(RenderDevice* device) {
  const PrivateDevmode& priv = Priv(device);
  if (IsColorMatchBlockValid(priv.ColorMatchBlock1, priv.ColorMatchLength1)) {
    Put(device, "@PJL ZURWRITE LOCATE:COLORAPPEARANCENT DATA=H000000E4\n");  // first colour-appearance table
    WriteBytes(device, priv.ColorMatchBlock1, priv.ColorMatchLength1);  // the table data
    Put(device, kUel);  // end of the table data
  }
  if (IsColorMatchBlockValid(priv.ColorMatchBlock2, priv.ColorMatchLength2)) {
    Put(device, "@PJL ZURWRITE LOCATE:COLORAPPEARANCENV DATA=H000000E4\n");  // second colour-appearance table
    WriteBytes(device, priv.ColorMatchBlock2, priv.ColorMatchLength2);  // the table data
    Put(device, kUel);  // end of the table data
  }
}

void WritePclJobSetup(RenderDevice* device, const ModelInfo* menuModel) {
  const LONG dpi = Pub(device).dmYResolution;
  WritePclCommand(device, "\x1B", 'e', nullptr, TRUE);  // reset the printer (ESC E)
  if (ColorMode(device) != kColorModeColor)
    WritePclCommand(device, "\x1B&b", 'm', "1", TRUE);  // monochrome print mode: grey equivalents
  WritePclCommand(device, "\x1B*r", 'f', "0", TRUE);  // raster presentation follows the orientation
  ResetGraphicsState(device);  // the printer has forgotten every cached state
  InitHpgl(device);
  SelectForegroundColor(device);
  SetupPalettes(device);
  if (HasFlag(menuModel, MODEL_FLAG_SHORT_MENU) && Priv(device).ColorKind != 0)
    WritePclCommand(device, "\x1B*t", 'i', "1.000", TRUE);  // gamma correction 1.0
  WritePclNumber(device, "\x1B&u", 'd', dpi, TRUE);  // unit of measure: dots per inch
  WritePclNumber(device, "\x1B*t", 'r', dpi, TRUE);  // raster graphics resolution
  WritePclCopiesAndDuplex(device);  // copies and sides
}

}  // namespace

// ---- media settings ----

void WriteTrayMediaSettings(RenderDevice* device, LONG kind, LPCSTR mediaKeyword, LPCSTR weightKeyword) {
  if (device == nullptr) return;
  static constexpr LPCSTR kWeightKeys[8] = {nullptr,
                                            "@PJL SET ZURMEDIAINTRAY1=",
                                            "@PJL SET ZURMEDIAINTRAY2=",
                                            "@PJL SET ZURMEDIAINTRAY3=",
                                            nullptr,
                                            "@PJL SET ZURMEDIAINTRAY5=",
                                            "@PJL SET ZURMEDIAINTRAY6=",
                                            "@PJL SET ZURMEDIAINTRAY7="};
  static constexpr LPCSTR kMediaKeys[8] = {nullptr,
                                           "@PJL SET ZURMEDIATYPEINTRAY1=",
                                           "@PJL SET ZURMEDIATYPEINTRAY2=",
                                           "@PJL SET ZURMEDIATYPEINTRAY3=",
                                           nullptr,
                                           "@PJL SET ZURMEDIATYPEINTRAY5=",
                                           "@PJL SET ZURMEDIATYPEINTRAY6=",
                                           "@PJL SET ZURMEDIATYPEINTRAY7="};
  const LONG tray = TrayOfKind(kind);
  const bool envelope = IsEnvelopeTrayPaper(device);
  if (!envelope && weightKeyword != nullptr && tray != 0)
    PutKey(device, kWeightKeys[tray], weightKeyword);  // paper weight of the tray
  if (kind == 528) {
    Put(device, "@PJL SET ZURMEDIATYPEINTRAY1=ENVELOPE\n");  // envelopes in tray 1
    Put(device, "@PJL SET ZURPAPERFEED=FRONTTRAY\n");        // fed from the front tray
  }
  if (envelope)
    Put(device, "@PJL SET ZURMEDIATYPEINTRAY1=USERTYPE2\n");  // these envelopes as user type 2 in tray 1
  else if (mediaKeyword != nullptr && tray != 0)
    PutKey(device, kMediaKeys[tray], mediaKeyword);  // media type of the tray
}

DWORD WriteFinisherSettings(RenderDevice* device) {
  if (device == nullptr) return 0;
  const PrivateDevmode& priv = Priv(device);
  const DWORD finishing = priv.FinishingFlags;
  const DWORD staple = finishing & kFinishingStapleBits;
  const bool finisherBin = priv.OutputBin == 18;
  const LONG pages = priv.PagesPerSheet;
  const bool turnedNup = pages == 2 || pages == 6 || pages == 8;
  const SHORT orientation = Pub(device).dmOrientation;
  const bool portrait =
      (orientation == DMORIENT_PORTRAIT && !turnedNup) || (orientation == DMORIENT_LANDSCAPE && turnedNup);

  bool edgeA = false;
  bool edgeB = false;
  if (staple != 0 && finisherBin) {
    Put(device, "@PJL SET ZURSTAPLER=ON\n");  // staple the job
    LPCSTR position = nullptr;
    bool saddle = false;
    switch (staple) {
      case 16: position = "REARCORNER\n"; edgeA = !portrait; edgeB = portrait; break;
      case 32: position = "FRONTCORNER\n"; edgeB = !portrait; break;
      case 64: position = "FRONTCORNER\n"; edgeA = portrait; edgeB = portrait; break;
      case 128: position = "REARCORNER\n"; edgeB = !portrait; break;
      case 256: position = "MIDDLE\n"; edgeB = !portrait; break;
      case 512: position = "MIDDLE\n"; edgeA = portrait; edgeB = portrait; break;
      case 1024: position = "MIDDLE\n"; edgeA = !portrait; edgeB = portrait; break;
      case 4096: position = "MIDDLE\n"; saddle = true; break;
      default: break;
    }
    if (position != nullptr) {
      PutKey(device, "@PJL SET ZURSTAPLERPOSITION=", position);  // staple position
      PutKey(device, "@PJL SET ZURSADDLESTITCH=", OnOff(saddle));  // saddle stitching
    }
  } else {
    Put(device, "@PJL SET ZURSTAPLER=OFF\n");       // no stapling
    Put(device, "@PJL SET ZURSADDLESTITCH=OFF\n");  // no saddle stitching
  }

  if (finishing > 0xFFFF && finisherBin) {
    Put(device, "@PJL SET ZURPUNCH=ON\n");  // punch holes
    if ((priv.PunchUnit & 0x1F) == 6)
      PutKey(device, "@PJL SET ZURPUNCHHOLES=", (finishing & kPunchThreeHoles) != 0 ? "3\n" : "2\n");  // number of holes
    if (portrait) {
      edgeA = edgeA || (finishing & kPunchThirdEdge) != 0;
      edgeB = edgeB || (finishing & (kPunchLongEdge | kPunchThirdEdge)) != 0;
    } else {
      edgeA = edgeA || (finishing & kPunchLongEdge) != 0;
      edgeB = edgeB || (finishing & kPunchShortEdge) != 0;
    }
  } else {
    Put(device, "@PJL SET ZURPUNCH=OFF\n");  // no punching
  }
  return (edgeA ? 0x1u : 0u) | (edgeB ? 0x2u : 0u);
}

void WriteColorProfileSettings(RenderDevice* device) {
  if (device == nullptr) return;
  PrivateDevmode& priv = device->devmode.Private;
  Line(device, "@PJL SET ZURRGBPROFILENUM=%u\n", static_cast<DWORD>(priv.VexaInRGBProf));  // RGB source profile
  static constexpr LPCSTR kInkSimulation[4] = {"OFF\n", "SWOP\n", "EUROSCALE\n", "JAPAN\n"};
  if (priv.VexaInCMYKProf < 4) {
    Put(device, "@PJL SET ZURCMYKPROFILENUM=0\n");  // CMYK source: a press simulation
    PutKey(device, "@PJL SET ZURINKSIMULATIONMODE=", kInkSimulation[priv.VexaInCMYKProf]);  // simulated press
  } else {
    Line(device, "@PJL SET ZURCMYKPROFILENUM=%u\n", static_cast<DWORD>(priv.VexaInCMYKProf - 3));  // CMYK source profile
  }
  PutKey(device, "@PJL SET ZURRGBTOCMYKSIMULATIONMODE=", priv.VexaColorMode == 1 ? "ENABLE\n" : "DISABLE\n");  // RGB through CMYK simulation
  Line(device, "@PJL SET ZURPRINTPROFILENUM=%u\n", static_cast<DWORD>(priv.VexaOutProfile));  // output profile
  static constexpr LPCSTR kIntents[4] = {"PERCEPTUAL\n", "SATURATION\n", "RELATIVECOLORIMETRIC\n",
                                         "ABSOLUTECOLORIMETRIC\n"};
  if (priv.VexaOutProfile != 0 && priv.VexaRndrIntent < 4)
    PutKey(device, "@PJL SET ZURRENDERINGINTENT=", kIntents[priv.VexaRndrIntent]);  // rendering intent
  static constexpr LPCSTR kPrecision[3] = {"FAST\n", "NORMAL2\n", "QUALITY\n"};
  if (priv.VexaPrecision < 3)
    PutKey(device, "@PJL SET ZURCOLOROPERATIONTYPE=", kPrecision[priv.VexaPrecision]);  // conversion precision
  if ((priv.VexaBlackMode & 0x1) != 0) {
    Put(device, "@PJL SET ZURBKGENERATEMODE=IMAGE2GRAPHIC2\n");  // full black generation
    priv.BlackFinish = 0;  // the profiles make their own black
  } else {
    Put(device, "@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1\n");  // normal black generation
  }
  Put(device, "@PJL SET ZURTEXTBKGENERATEMODE=AUTO\n");  // black generation of text
  PutKey(device, "@PJL SET ZURBKPRESERVATIONMODE=", priv.VexaTxeGraBlack != 0 ? "ENABLE\n" : "DISABLE\n");  // keep pure black
}

int FormatTenths(LPSTR buffer, LONG value) {
  if (buffer == nullptr) return 0;
  return FormatSignedTenths(value, buffer);
}

LONG GetJobCollation(const RenderDevice* device) {
  return (Priv(device).DetailFlags & kDetailPrinterCollate) != 0 ? Pub(device).dmCollate : Priv(device).Collate;
}

LONG GetPclDuplexMode(const RenderDevice* device) {
  const DEVMODEW& pub = Pub(device);
  const PrivateDevmode& priv = Priv(device);
  const LONG duplex = (priv.FinishingMode == 2 || priv.ManualDuplex != 0) ? DMDUP_SIMPLEX : pub.dmDuplex;
  const bool turned = IsCustomPaperId(pub.dmPaperSize) &&
                      ((pub.dmOrientation == DMORIENT_PORTRAIT && pub.dmPaperLength < pub.dmPaperWidth) ||
                       (pub.dmOrientation == DMORIENT_LANDSCAPE && pub.dmPaperLength > pub.dmPaperWidth));
  switch (duplex) {
    case DMDUP_VERTICAL: return turned ? 2 : 1;
    case DMDUP_HORIZONTAL: return turned ? 1 : 2;
    default: return 0;
  }
}

void WritePclCopiesAndDuplex(RenderDevice* device) {
  if (device == nullptr) return;
  if (Priv(device).JobType == 0 && GetJobCollation(device) != 1)
    WritePclUnsigned(device, "\x1B&l", 'x', device->copyCount, FALSE);  // number of copies
  WritePclNumber(device, "\x1B&l", 's', GetPclDuplexMode(device), TRUE);  // simplex or duplex binding
}

BOOL WritePjlJobHeader(RenderDevice* device) {
  if (!IsValidRenderDevice(device) || device->modelInfo == nullptr) return FALSE;
  if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  const ModelInfo* info = device->modelInfo;
  const ModelInfo* menuModel = MenuModel(device);
  PrivateDevmode& priv = device->devmode.Private;
  const DEVMODEW& pub = device->devmode.Public;

  // The media of the page now starting: the cover's for a cover page, the body's besides.
  const bool cover = IsCoverPage(device) != 0;
  MediaKeywords body;
  GetMediaKeywords(pub.dmDefaultSource, priv.MediaType, priv.MPFisManual, &body, device);
  MediaKeywords selected = body;
  if (cover) {
    const LONG coverSource = (pub.dmPaperSize == PAPER_ID_TRAY1_CUSTOM || pub.dmPaperSize == PAPER_ID_TRAY1_CUSTOM2) ? DMBIN_MANUAL : priv.CoverSource;
    GetMediaKeywords(coverSource, priv.CoverMedia, priv.MPFisManual, &selected, device);
  }
  const bool longPaper = IsRenderLongPaper(info, pub.dmPaperSize) != 0;

  // The access-control block goes before everything else, as received.
  const JobDataBlock& access = device->jobData[kJobDataJobAccessBlock];
  if (HasJobData(access)) WriteBytes(device, access.data, access.size);  // job access control
  Put(device, kUel);  // universal exit: start of the PJL job

  // Job kind: a proof or secure job with its PIN, or a job spooled on the printer's disk.
  if (priv.JobType == 1 || priv.JobType == 2) {
    // The PIN goes to the printer, which holds the job until it is typed there; never logged.
    const LPCSTR format = priv.JobType == 1 ? "@PJL ZURPROOF PASSWORD=%4d PERMANENT=%s\n"    // proof job and its PIN
                                            : "@PJL ZURSECURE PASSWORD=%4d PERMANENT=%s\n";  // secure job and its PIN
    Line(device, format, static_cast<LONG>(priv.JobPin), (priv.JobTypeOption & kJobPermanent) != 0 ? "ON" : "ONCE");
  } else if ((priv.InstalledOptions & kInstalledHardDisk) != 0 && (priv.DetailFlags & kDetailJobSpool) != 0) {
    Put(device, "@PJL ZURSPOOL MODE=ALL\n");  // spool the whole job on the printer's disk
  }

  // Job name: the stored job's name, else the document title.
  if (priv.JobType == 1 || priv.JobType == 2) {
    const JobDataBlock& name = device->jobName;
    QuotedLine(device, "@PJL JOB NAME = \"", name.data, JobDataTextLength(name));  // job name
  } else {
    const JobDataBlock& title = device->jobData[kJobDataDocumentTitle];
    DWORD length = JobDataTextLength(title);
    if (length > kTitleMaxBytes) length = kTitleMaxBytes;
    QuotedLine(device, "@PJL JOB NAME = \"", title.data, length);  // job name
  }

  // The job-information block, as received.
  const JobDataBlock& jobInfo = device->jobData[kJobDataJobInfoBlock];
  if (HasJobData(jobInfo)) WriteBytes(device, jobInfo.data, jobInfo.size);  // job information

  // The network adapter's address, for models that check a validation code.
  const JobDataBlock& mac = device->jobData[kJobDataMacAddress];
  if (HasFlag(info, MODEL_FLAG_VAL_CODE) && HasJobData(mac))
    QuotedLine(device, "@PJL ZURAUXJOBINFO DATA=\"NetAddress=", mac.data, JobDataTextLength(mac));  // adapter address

  Put(device, "@PJL RDYMSG DISPLAY = \"\"\n");  // empty ready message

  if (longPaper) WriteLongPaperSettings(device);  // super-long print, cut and margin settings
  WriteSystemComments(device);                     // system, driver and model comments

  // The paper row. Inch papers are custom sizes measured in inches.
  const JobPaperEntry* row = FindJobPaperEntry(pub.dmPaperSize);
  bool customRow = IsCustomPaperId(pub.dmPaperSize);
  if (IsInchPaper(pub.dmPaperSize)) {
    customRow = true;
    device->paperUnitInch = 1;
  }

  WritePaperSizeCheck(device, menuModel, selected.kind, customRow);  // paper-size checks
  WriteTraySizeVariant(device, row);                                   // size variant of the tray
  Put(device, "@PJL SET MANUALFEED=OFF\n");                           // no manual-feed prompt
  WriteDimensions(device, customRow, longPaper);                       // paper width and length
  WriteImageShift(device);                                             // image shift of some envelopes and sizes
  WriteTraySizes(device, row, selected.kind, longPaper);               // paper sizes in the trays

  // Tray media: the body's tray too when the page is a cover.
  if (cover) WriteTrayMediaSettings(device, body.kind, body.mediaKeyword, body.weightKeyword);
  WriteTrayMediaSettings(device, selected.kind, selected.mediaKeyword, selected.weightKeyword);

  WriteFixedSources(device);           // PCL source numbers of the trays
  WriteCopies(device, longPaper);      // repetitions and copies
  WriteResolution(device, menuModel);  // resolution and grey levels
  PutKey(device, "@PJL SET LPARM:PCL ZURPRINTMARGIN=", longPaper ? "INCH1D8\n" : "INCH1D6\n");  // unprintable margin

  // The colour process type, when the device mode chooses one.
  if (priv.ColorProcessMode == 1) Put(device, "@PJL SET ZURCOLORPROCESSMODE=TYPE1\n");  // colour process type 1
  if (priv.ColorProcessMode == 2) Put(device, "@PJL SET ZURCOLORPROCESSMODE=TYPE2\n");  // colour process type 2

  WriteTonerSave(device);                                  // toner saving
  WriteOutputBin(device);                                  // output bin
  device->headerState = WriteFinisherSettings(device);    // finishing; its edge bits kept for the first-sheet set-up
  PutKey(device, "@PJL SET ZURAUTOTRAYSWITCH=", OnOff(priv.AutoTray != 0));  // switch trays when one runs empty
  if (ColorMode(device) == kColorModeGray) Put(device, "@PJL SET ZURMONOPRINTSPEED=FASTMONO\n");  // fast grey printing

  // Colour: the short menu's settings, or the full colour settings with the colour appearance.
  const bool shortMenu = HasFlag(menuModel, MODEL_FLAG_SHORT_MENU);
  if (shortMenu) {
    WriteShortMenuColor(device);
  } else {
    WriteColor(device);
    if (priv.ColorKind == 1 && priv.ColorSubMode == 1) WriteColorAppearance(device);
  }

  PutKey(device, "@PJL SET ZURDRUMCLEANINGMODE=", OnOff((priv.DetailFlags & kDetailDrumCleaning) != 0));  // drum cleaning
  // CMY density, when the device mode chooses one.
  if (priv.CMYDensity == 17) Put(device, "@PJL SET ZURCMY100PERCENTDENSITY=ENABLE\n");   // full CMY density
  if (priv.CMYDensity == 18) Put(device, "@PJL SET ZURCMY100PERCENTDENSITY=DISABLE\n");  // limited CMY density

  // Validation code, not for a job that goes to a file.
  if (HasFlag(info, MODEL_FLAG_VAL_CODE) && !JobGoesToFile(device)) WriteValidationCodeBlocks(device);

  // The compression of the raster data, when it is compressed.
  if (priv.CompressionMode == 1 && priv.CompressionLevel != 0)
    Line(device, "@PJL COMMENT COMPRESSION:FLATE LEVEL:%l\n", static_cast<LONG>(priv.CompressionLevel));  // compression

  // The first pass of a manual duplex job.
  if (priv.ManualDuplex != 0 && priv.ManualDuplexState > 1 && device->pageCount == 0) {
    Put(device, "@PJL SET ZURMANUALDUPLEX=ON\n");      // two-sided by hand
    Put(device, "@PJL SET ZURNOTIFYPAPERSIDE=OFF\n");  // no paper-side prompt
  }

  Put(device, "@PJL ENTER LANGUAGE=PCL\n");  // the job continues in PCL
  WritePclJobSetup(device, menuModel);        // PCL reset, modes, units and copies

  return (device->jobFlags & kJobWriteFailed) == 0;
}

void WritePreprintInfo(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;
  const PrivateDevmode& priv = Priv(device);
  const LONG copies = static_cast<LONG>(device->copyCount);
  const bool collated = GetJobCollation(device) == 1 && copies > 1;
  Line(device, "@PJL COMMENT PREPRINTINFO : QTY=%l\n", collated ? copies : 1);     // summary: repetitions
  Line(device, "@PJL COMMENT PREPRINTINFO : COPIES=%l\n", collated ? 1 : copies);  // summary: copies
  PutKey(device, "@PJL COMMENT PREPRINTINFO : RENDERMODE=",
         Pub(device).dmColor == DMCOLOR_MONOCHROME ? "GRAYSCALE\n" : "COLOR\n");  // summary: colour
  Line(device, "@PJL COMMENT PREPRINTINFO : PAPERSIZE=%l\n", device->pjlPaperSize);  // summary: paper id

  // Poster sheets; a custom poster of no rows or columns divides by nothing.
  LONG posterSheets = priv.PosterSheets == -1 ? priv.PosterColumns * priv.PosterRows : priv.PosterSheets;
  DWORD pages = device->logicalPageCount;
  if (priv.FinishingMode == 2 && posterSheets > 0) pages /= static_cast<DWORD>(posterSheets);
  Line(device, "@PJL COMMENT PREPRINTINFO : PRINTPAGES=%u\n", pages);  // summary: pages printed

  LPCSTR layout = "NORMAL\n";
  LPCSTR duplex = (Pub(device).dmDuplex == DMDUP_VERTICAL || Pub(device).dmDuplex == DMDUP_HORIZONTAL) ? "DUPLEX\n" : "SIMPLEX\n";
  LONG multipage = priv.NupColumns * priv.NupRows;
  LONG spread = 1;
  if (priv.FinishingMode == 1) {
    layout = "BOOKLET\n";
    duplex = "DUPLEX\n";
    multipage = (priv.BookletFlags & kBookletTwoPerHalf) != 0 ? 2 : 1;
  } else if (priv.FinishingMode == 2) {
    layout = "POSTER\n";
    duplex = "SIMPLEX\n";
    multipage = 1;
    spread = posterSheets;
  }
  PutKey(device, "@PJL COMMENT PREPRINTINFO : PRINTLAYOUT=", layout);          // summary: layout
  PutKey(device, "@PJL COMMENT PREPRINTINFO : DUPLEX=", duplex);               // summary: sides
  Line(device, "@PJL COMMENT PREPRINTINFO : MULTIPAGE=%l\n", multipage);       // summary: pages per side
  Line(device, "@PJL COMMENT PREPRINTINFO : SPREADPAGE=%l\n", spread);         // summary: sheets per page
  const bool office = !(ColorMode(device) == kColorModeGray || priv.ColorKind != 0 || priv.ColorDensity == 0);
  PutKey(device, "@PJL COMMENT PREPRINTINFO : OFFICEMODE=", OnOff(office));  // summary: office colour mode
  PutKey(device, "@PJL COMMENT PREPRINTINFO : TONERSAVEMODE=",
         OnOff(ColorMode(device) != kColorModeGray && priv.TonerSave != 0));  // summary: toner saving
}
