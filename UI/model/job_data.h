// Job data handed from the printer-interface library to the printer graphics library.
//
// During a job the document events run inside the application's process and pass everything the
// device mode cannot carry to the renderer through ExtEscape on the application's printer DC,
// with the private escape numbers below. This header holds the escape numbers, the fixed blocks
// and the size limits of each block; both libraries include it, the sender to build the blocks
// and the renderer to take them apart.
//
// Conventions of every block:
// - Texts sent "without terminator" count only their bytes in cbInput; the renderer adds a
//   terminating zero when it keeps them. An empty text is sent with cbInput 0 and no input.
// - ANSI texts are in the system ANSI code page; file blocks are the whole file contents and
//   cbInput is the number of bytes read.
// - A block sent again replaces the one kept before, except JOBDATA_OVERLAY, which adds.
#pragma once

#include <windows.h>

#include "model/devmode.h"

// The private escape numbers.
enum JobDataEscape : INT {
  // No data: bracket the drawing of a page watermark (the renderer then draws into the page
  // instead of downloading the text as soft fonts).
  JOBDATA_WATERMARK_BEGIN = 10000,
  JOBDATA_WATERMARK_END = 10001,
  // An array of FontSubstitutionRecord; entry count = cbInput / sizeof(FontSubstitutionRecord).
  JOBDATA_FONT_SUBSTITUTIONS = 10100,
  // An OSVERSIONINFOA of exactly kJobDataOsVersionSize bytes, from GetVersionExA.
  JOBDATA_OS_VERSION = 10200,
  // The stored-job name in ANSI, without terminator, at most kJobDataJobNameMaxBytes.
  JOBDATA_JOB_NAME = 11000,
  // The print-to-file path in UTF-16, without terminator (cbInput = 2 x characters).
  JOBDATA_PRINT_TO_FILE = 11001,
  // One OverlayJobEntry per escape, at most kJobDataMaxOverlays per document.
  JOBDATA_OVERLAY = 11010,
  // The two colour data files of the system folder, whole.
  JOBDATA_COLOR_DATA_FILE1 = 11011,
  JOBDATA_COLOR_DATA_FILE2 = 11012,
  // Query, no input: a DWORD output receives the spooler job id of the document.
  JOBDATA_QUERY_JOB_ID = 11023,
  // The document title in ANSI, cleaned, without terminator, at most kJobDataTitleMaxBytes.
  JOBDATA_DOCUMENT_TITLE = 11024,
  // Any bytes; kept by the renderer, sent by nobody.
  JOBDATA_SPARE_BLOCK = 11029,
  // The port text, encoded for the job header, without terminator.
  JOBDATA_PORT_NAME = 11030,
  // The validation-code area file, whole and of exact length: lines of seven decimal numbers
  // a, b, unit, x1, y1, x2, y2, each ended by CR LF.
  JOBDATA_VALCODE_AREA = 11032,
  // The validation-code data file and the three custom-text files, whole, without terminator.
  JOBDATA_VALCODE_DATA = 11033,
  JOBDATA_VALCODE_TEXT1 = 11034,
  JOBDATA_VALCODE_TEXT2 = 11035,
  JOBDATA_VALCODE_TEXT3 = 11036,
  // Query, no data: non-zero while a document is in progress on the DC.
  JOBDATA_QUERY_DOC_STARTED = 11037,
  // Query, no data: the renderer's job-information watermark word (PrivateDevmode
  // JobInfoWatermarkFlags).
  JOBDATA_QUERY_JOBINFO_WATERMARK = 11038,
  // The job's submission time: ANSI decimal seconds since 2000-01-01 00:00 (may be negative),
  // without terminator; sent with no data to remove it.
  JOBDATA_SUBMISSION_TIME = 11039,
  // The printer's network address for a network port, else the port text; ANSI, without
  // terminator, at most kJobDataNetworkAddressMaxBytes.
  JOBDATA_NETWORK_ADDRESS = 11040,
  // The adapter address as kJobDataAdapterAddressChars hexadecimal digits, without terminator.
  JOBDATA_ADAPTER_ADDRESS = 11041,
  // The validation-code prompt answer (PrivateDevmode ValCodeAnswer) as ANSI decimal text,
  // without terminator.
  JOBDATA_VALCODE_ANSWER = 11042,
  // kJobDataValCodePasswordBytes bytes of PrivateDevmode ValCodePasswordScrambled.
  JOBDATA_VALCODE_PASSWORD = 11043,
  // Answered as supported, otherwise ignored.
  JOBDATA_RESERVED_11044 = 11044,
  // Header stamp. Input: a UTF-16 text with its terminator in a kJobDataHeaderStampBytes block,
  // which replaces the watermark text of the renderer's copy. Query (cbInput 0, cbOutput
  // sizeof(WatermarkStampBlock)): the renderer fills a WatermarkStampBlock and returns its
  // watermark flags word.
  JOBDATA_HEADER_STAMP = 11045,
  // No data: bracket the drawing of a watermark frame.
  JOBDATA_WATERMARK_FRAME_BEGIN = 11046,
  JOBDATA_WATERMARK_FRAME_END = 11047,
  // The job-information PJL block, exact bytes, written after the JOB line of the header.
  JOBDATA_JOB_INFO_BLOCK = 11050,
  // The validation-code fill data, exact bytes (the document events send it without data).
  JOBDATA_VALCODE_FILL = 11051,
  // The user-authentication tag, ANSI, exact bytes.
  JOBDATA_AUTH_USER_TAG = 11052,
  // The Windows user name, ANSI, exact bytes.
  JOBDATA_AUTH_USER_NAME = 11053,
  // The job access-control block, exact bytes, written before the first UEL of the header.
  JOBDATA_JOB_ACCESS_BLOCK = 11054,
  // A DWORD: non-zero turns the job-information watermark on, zero turns it off.
  JOBDATA_JOBINFO_WATERMARK = 11055,
  // The version text of the driver's version file, ANSI, with its terminator.
  JOBDATA_DRIVER_VERSION = 11056,
  // No block: cbInput itself is the paper unit (1 inch, 0 millimetre); the input pointer is
  // not read.
  JOBDATA_PAPER_UNIT = 11100,
  // Sent by applications through their own ExtEscape: the application name (UTF-16), a
  // collation query and the application's job name (UTF-16).
  JOBDATA_APPLICATION_NAME = 11200,
  // Input: a whole DriverDevmode (at least kDriverDevmodeSize bytes, dmSize + dmDriverExtra
  // equal to kDriverDevmodeSize); output: a 2-byte word receiving its effective collation.
  JOBDATA_QUERY_COLLATE = 11201,
  JOBDATA_APPLICATION_JOB_NAME = 11202,
};

// Size limits of the blocks.
constexpr UINT kJobDataMaxFontSubstitutions = 93;  // records in one JOBDATA_FONT_SUBSTITUTIONS
constexpr UINT kJobDataOsVersionSize = 148;        // sizeof(OSVERSIONINFOA)
constexpr UINT kJobDataJobNameMaxBytes = 255;
constexpr UINT kJobDataTitleMaxBytes = 80;
constexpr UINT kJobDataMaxOverlays = 4;
constexpr UINT kJobDataPortNameMaxChars = 31;  // the port name is cut to this before encoding
constexpr UINT kJobDataNetworkAddressMaxBytes = 31;
constexpr UINT kJobDataAdapterAddressChars = 12;
constexpr UINT kJobDataValCodePasswordBytes = 20;
constexpr UINT kJobDataHeaderStampBytes = 128;  // 64 UTF-16 units, terminator included
constexpr UINT kJobDataJobIdBytes = 4;          // JOBDATA_QUERY_JOB_ID output
constexpr UINT kJobDataJobInfoWatermarkBytes = 4;
constexpr UINT kJobDataCollateMinInput = kDriverDevmodeSize;  // JOBDATA_QUERY_COLLATE input
constexpr UINT kJobDataCollateBytes = 2;                       // JOBDATA_QUERY_COLLATE output
constexpr UINT kPassThroughCountBytes = 2;      // PASSTHROUGH: WORD count, then the bytes

// One TrueType face that the font page maps to a printer-resident font. The document events send
// the whole table as JOBDATA_FONT_SUBSTITUTIONS.
struct FontSubstitutionRecord {
  WCHAR faceName[32];    // TrueType face name, zero-terminated, at most 31 characters
  LONG deviceFontIndex;  // 0-based position in the resident-font directory; -1: keep TrueType
};

// When an overlay prints.
enum OverlayPrintMode : SHORT {
  kOverlayEveryPage = 0,
  kOverlayFirstPage = 1,
  kOverlayOddPages = 2,
  kOverlayEvenPages = 3,
  kOverlayPageList = 4,  // the pages set in pageBits
};

constexpr int kOverlayFormCount = 3;
constexpr SHORT kOverlayNoForm = -1;     // ends the form list early
constexpr int kOverlayPageWords = 64;
constexpr int kOverlayLastPage = 999;    // highest page a page list can name

// One overlay of the job, sent as JOBDATA_OVERLAY, filled from the overlay's definition in the
// per-machine settings file.
struct OverlayJobEntry {
  DWORD definitionId;                   // id of the overlay definition, a single bit
  SHORT formNumbers[kOverlayFormCount]; // form-macro numbers 0..32767, ended early by -1
  SHORT printMode;                      // OverlayPrintMode
  // Page bit set, used with kOverlayPageList: page n is bit (n % 16) of word n / 16, pages
  // 1..999 (bit 0 of word 0, page 0, is never printed).
  WORD pageBits[kOverlayPageWords];
};

// The reply of the JOBDATA_HEADER_STAMP query: the renderer's copy of the job's watermark, in the
// layout of a watermark list item (its 16 link bytes are not filled). Everything not listed stays
// zero.
struct WatermarkStampBlock {
  BYTE linkFields[16];      // not filled
  WORD pointSize;           // PrivateDevmode WatermarkSize
  SHORT angle;              // WatermarkAngle
  DWORD color;              // WatermarkColor
  LONG xOffset;             // WatermarkX (its low 16 bits are used)
  LONG yOffset;             // WatermarkY (its low 16 bits are used)
  WCHAR id[64];             // WatermarkName
  WCHAR faceName[32];       // WatermarkFace
  WCHAR reservedText[32];   // the 64 bytes at private offset 486
  WCHAR text[64];           // WatermarkText (the header-stamp text once one has been sent)
  DWORD weight;             // WatermarkWeight
  BYTE italic;              // WatermarkItalic
  BYTE charSet;             // WatermarkCharSet
  BYTE reserved422[70];
  SHORT position;           // WatermarkPosition
  SHORT frameStyle;         // WatermarkFrame
  SHORT autoText;           // WatermarkItemFlags
  BYTE reserved498[6];
};

static_assert(sizeof(FontSubstitutionRecord) == 68);
static_assert(offsetof(FontSubstitutionRecord, deviceFontIndex) == 64);

static_assert(sizeof(OverlayJobEntry) == 140);
static_assert(offsetof(OverlayJobEntry, formNumbers) == 4);
static_assert(offsetof(OverlayJobEntry, printMode) == 10);
static_assert(offsetof(OverlayJobEntry, pageBits) == 12);
static_assert(kOverlayLastPage / 16 < kOverlayPageWords);

static_assert(sizeof(WatermarkStampBlock) == 504);
static_assert(offsetof(WatermarkStampBlock, pointSize) == 16);
static_assert(offsetof(WatermarkStampBlock, angle) == 18);
static_assert(offsetof(WatermarkStampBlock, color) == 20);
static_assert(offsetof(WatermarkStampBlock, xOffset) == 24);
static_assert(offsetof(WatermarkStampBlock, yOffset) == 28);
static_assert(offsetof(WatermarkStampBlock, id) == 32);
static_assert(offsetof(WatermarkStampBlock, faceName) == 160);
static_assert(offsetof(WatermarkStampBlock, reservedText) == 224);
static_assert(offsetof(WatermarkStampBlock, text) == 288);
static_assert(offsetof(WatermarkStampBlock, weight) == 416);
static_assert(offsetof(WatermarkStampBlock, italic) == 420);
static_assert(offsetof(WatermarkStampBlock, charSet) == 421);
static_assert(offsetof(WatermarkStampBlock, position) == 492);
static_assert(offsetof(WatermarkStampBlock, frameStyle) == 494);
static_assert(offsetof(WatermarkStampBlock, autoText) == 496);
