// The sending side of the job-data escapes: the blocks the document events hand the renderer
// through ExtEscape on the application's printer DC (escape numbers and block layouts:
// model/job_data.h). The sender never looks at the result of a storing escape; only the queries'
// answers are used. An empty text goes with cbInput 0 and no input.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "model/devmode.h"
#include "model/job_data.h"
#include "model/model_info.h"

// Sends one block; bytes 0 sends no input.
void SendJobDataBlock(HDC hdc, int escape, LPCVOID data, int bytes);

// 10200: the OSVERSIONINFOA of GetVersionExA, 148 bytes.
void SendOsVersion(HDC hdc);
// 11056: the driver version text of the driver's version file, ANSI with its terminator.
void SendDriverVersion(HDC hdc, HANDLE hPrinter);
// 11023: the spooler job id the renderer knows for the document; 0 when it answers nothing.
DWORD QueryJobId(HDC hdc);
// 11037: non-zero while a document is in progress on the DC.
LONG QueryDocumentStarted(HDC hdc);
// 11038: the renderer's job-information watermark word.
LONG QueryJobInfoWatermark(HDC hdc);
// 11045 query: the renderer's copy of the job's watermark into reply; returns its flags word
// (0 with a zeroed reply when the query fails).
LONG QueryHeaderStamp(HDC hdc, WatermarkStampBlock* reply);
// 11055: the job-information watermark on (1) or off (0).
void SendJobInfoWatermarkMode(HDC hdc, DWORD on);

// What sending a block of files came to.
enum FileBlockResult {
  kFileBlockSent,      // sent (or nothing to send)
  kFileBlockNoMemory,  // a file exists but its contents cannot be had: the first page stops
};

// 11011 and 11012: the two colour data files of the system folder, both or neither.
FileBlockResult SendColorDataFiles(HDC hdc);
// 11010: each overlay of the device mode's list (up to its first id 0) whose definition is in
// the settings file; the page condition becomes "first page" for overlay mode 2.
void SendOverlays(HDC hdc, const DriverDevmode* devmode);
// 11000: the stored-job name, ANSI, at most 255 bytes, cleaned for its quoted PJL value.
void SendJobName(HDC hdc, const DriverDevmode* devmode);
// 11032: the validation-code area file; 11033 to 11036: the validation-code data files.
FileBlockResult SendValidationCodeFiles(HDC hdc);
// 11024 document title, 11030 port, 11039 submission time, 11040 network address and 11041
// adapter address, from the spooler job and the printer's port.
void SendJobTexts(HDC hdc, HANDLE hPrinter, const PRINTER_INFO_2W* printer, DWORD jobId, const ModelInfo* info);
// 11051 without data.
void SendValidationFill(HDC hdc);
// 10100: the font-substitution table of the model. FALSE when the model has no table (nothing
// sent).
BOOL SendFontSubstitutionTable(HDC hdc, const DriverDevmode* devmode);
// 11100: the unit of the device mode's custom or user-defined paper, carried in cbInput.
void SendPaperUnit(HDC hdc, const DriverDevmode* devmode, const ModelInfo* info);
// 11001: the print-to-file path, UTF-16 without terminator.
void SendPrintToFileName(HDC hdc, LPCWSTR path);

// The area file's contents are accepted only as lines of decimal numbers joined by commas (and
// blanks), each ended by CR LF; TRUE when the bytes are such.
BOOL IsValidationAreaText(const BYTE* bytes, DWORD size);
// The largest validation-code area file that is sent.
constexpr DWORD kValCodeAreaMaxBytes = 65536;
