// The texts of the preview pane that the Setup and Job options pages (and several of their
// dialogs) carry beside the layout preview: the paper text (control 31), the cover-source text
// (control 33) and the multi-line summary of paper, source, media, colour and quality (control
// 32). Each routine reads the sheet's current device mode and model copy and sets the text of its
// control; a dialog without that control is left alone. Texts come from the sheet's string
// library.
#pragma once

#include <windows.h>

#include "sheets/sheet_context.h"

// Controls of the preview pane.
#define PREVIEW_PAPER_TEXT_ID    31
#define PREVIEW_SUMMARY_ID       32
#define PREVIEW_COVER_TEXT_ID    33

// Lines of ShowSettingsSummary.
#define SUMMARY_PAPER_LINES      0x1   // paper, source and media
#define SUMMARY_QUALITY_LINE     0x2
#define SUMMARY_COLOR_LINE       0x4

// Capacities, in characters, end included.
#define PREVIEW_NAME_CCH         128   // one name loaded from the string library
#define PREVIEW_PAPER_TEXT_CCH   512   // the paper text: two names and the percentage
#define PREVIEW_SUMMARY_CCH      768

// The paper text of control `controlId` (always 31): the document paper's name, or, with
// fit-to-page on or a paper that always prints onto another one, "document -> output ( n% ) ".
void ShowPaperSizeText(HWND dialog, SheetContext* context, int controlId);

// The cover-source text of control `controlId` (always 33): "Cover : <source>" while cover
// printing is on, else empty.
void ShowCoverSourceText(HWND dialog, SheetContext* context, int controlId);

// The summary of control 32; `lines` is a set of SUMMARY_* bits (the pages pass 7 or 6).
void ShowSettingsSummary(HWND dialog, SheetContext* context, int lines);

// The builders behind the routines above, for callers that need the text itself. Each writes at
// most `cch` characters including the end and returns the length.
int BuildPaperSizeText(const SheetContext* context, LPWSTR out, int cch);
int BuildCoverSourceText(const SheetContext* context, LPWSTR out, int cch);
int BuildSettingsSummary(const SheetContext* context, int lines, LPWSTR out, int cch);
