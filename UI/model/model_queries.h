// What a printer model offers: the capability block as the pages see it, the custom-size limits,
// the longest long-paper page, and the print qualities. Every part of the driver asks these
// instead of reading the capability block itself. They take no lock: callers load the model
// first (the model table), and the pointers returned stay valid while the table lives.
//
// Quality codes: a print quality is a resolution in dpi (300, 600 or 1200) or one of the codes
// -4 (best) to -1 (draft), which the model's QualityType entries map to rows of ResolutionTable
// (-1 in an entry: the model lacks the code).
#pragma once

#include <windows.h>
#include <winspool.h>

#include "model/model_info.h"
#include "model/paper_tables.h"

// The model's capability block, or NULL for a NULL name or a model without a record. Clears
// bit 0 of InfoType and, unless the model keeps one list (Japan), makes the inch or the
// millimetre list the active paper list by the user's country (IsLetterCountry).
ModelInfo* GetModelInfo(LPCWSTR modelName);

// The printer's PRINTER_INFO_2 (GetPrinterW level 2) in a block of fixed global memory that the
// caller frees with GlobalFree; NULL when the size query or the read fails.
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE hPrinter);

// The limits of custom sizes: the finisher block when the model is an A3 printer and a finisher
// is installed (FINISHER_INSTALLED in FinisherType), else the free-size block. NULL when the
// model has no record.
const PaperSizeLimits* GetCustomPaperLimits(const ModelInfo* info);

// The longest page of a long-paper type (0 to 3; others count as 0) at a resolution: a base
// length minus a resolution term, plus 180 for models without resident fonts.
LONG GetMaxPageLength(const ModelInfo* info, int longPaperType, int dpi);

// The model's default print quality: UDPrintQuality when it is -4..-1, 300, 600 or 1200; -3 for
// a value below -4; 600 for anything else or a model without a record.
SHORT GetModelDefaultResolution(const ModelInfo* info);

// The dpi of a quality. A code whose entry is missing falls back to the next lower code, and
// *quality is changed to it (never below -4; -4 without an entry gives 600). 300, 600 and 1200
// give themselves when one of the codes -4, -3, -2, -1, up to the first code without an entry,
// resolves to them; anything else gives 600.
int ResolvePrintQuality(const ModelInfo* info, SHORT* quality);

// The first code from -4 to -1 that resolves to dpi, else -1.
SHORT FindQualityCode(const ModelInfo* info, int dpi);

// 1 when the model offers the quality: a code -4..-1 with an entry, or a dpi that one of the
// codes resolves to; else 0.
int IsQualityAvailable(const ModelInfo* info, int value);

// The mode flags of a code's resolution row; 32 for code -3 when the model has True1200 and
// trueFlag is not 0; -1 for a value outside -4..-1 or a code without an entry.
SHORT GetQualityModeFlags(const ModelInfo* info, int code, int trueFlag);
