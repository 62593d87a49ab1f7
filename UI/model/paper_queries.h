// The papers of a printer model: rows of its active paper list (ModelInfo.PaperList) with their
// ids, names, sizes, type words and source-type masks, and the facts derived from them. A row is
// an index into the list, valid from 0 to PaperCount - 1; the list holds rows of AllPaperTable.
// Rows and list values are checked before use, since the capability block may come from a cache
// file that every user can write: a list value that is no row of AllPaperTable counts as a row
// outside the list.
#pragma once

#include <windows.h>

#include "model/model_info.h"

// Results of FindModelPaperIndex for papers without a row of the model.
#define PAPER_ROW_NONE       -1
#define PAPER_ROW_USER       -2   // a user-defined paper
#define PAPER_ROW_USER_LONG  -3   // a user long paper

// Paper ids (PAPER_ID_*) are named in paper_tables.h beside the paper table.

// The first row whose paper has the id; otherwise PAPER_ROW_NONE for id 0, PAPER_ROW_USER for
// an id of the user-defined paper list, PAPER_ROW_USER_LONG for an id of the long-paper list,
// else PAPER_ROW_NONE.
SHORT FindModelPaperIndex(const ModelInfo* info, SHORT paperId);

// The paper id of a row; 0 for a row outside the list.
SHORT GetModelPaperId(const ModelInfo* info, LONG row);

// The paper type word of a row (PAPER_TYPE_NAME_FORMAT, PAPER_TYPE_LONG); 0 outside the list.
SHORT GetModelPaperFlags(const ModelInfo* info, LONG row);

// The source-type allow mask of the row's paper from the model's record; a row outside the list
// uses PaperOrder. 0 when the model has no record.
DWORD GetPaperSourceTypeMask(const ModelInfo* info, LONG row);
// Source-type mask bits: the paper always prints onto the output paper (the fit-to-page paper);
// the paper may have three holes punched by a two-or-three-hole punch unit.
constexpr DWORD kMaskPrintsOntoOutput = 0x200;
constexpr DWORD kMaskThreeHolePunching = 0xA0004;

// The paper's size in 0.1 mm: the exact size of the paper table when either value is set, else
// its 1/300-inch size converted. Returns 1; a row outside the list gives 0 x 0 and returns 0.
int GetModelPaperSize(const ModelInfo* info, LONG row, SHORT* width, SHORT* length);

// The printable width and length, in 1/300 inch, of the row's portrait group (orientation 1) or
// landscape group (any other orientation). A row outside the list uses PaperOrder. Returns 1;
// 0, with 0 x 0, when neither is a row of the list.
int GetPaperPrintableExtent(const ModelInfo* info, LONG row, int orientation, SHORT* width,
                            SHORT* length);

// Longest paper display name FormatModelPaperName builds, the end included.
#define PAPER_DISPLAY_NAME_CCH 1024

// Writes the display name of the row's paper into out (outBytes bytes) and returns its paper id.
// A paper whose type word has PAPER_TYPE_NAME_FORMAT has a name with two conversions for the
// custom width and length (0.1 mm): every "%d" of it becomes "%s" in the shared paper table
// itself (and stays so), the sizes are written in millimetres with one decimal (inchFlag 0) or in
// inches with two, and the unit text (string 2902 or 2903 of stringLibrary) is appended. Any
// other paper's name is copied. A row outside the list gives an empty name and 0.
SHORT FormatModelPaperName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes, SHORT width,
                           SHORT length, int inchFlag, HMODULE stringLibrary);

// Copies the long name of the row's paper (its long-name string of stringLibrary, at most 63
// characters) into out (outBytes bytes) and returns the paper id; empty and 0 outside the list.
SHORT LoadModelPaperName(HMODULE stringLibrary, const ModelInfo* info, LONG row, LPWSTR out,
                         int outBytes);

// Replaces the name of every paper-table row below the row count by its short-name string from
// the active string library. The model is not used: the table is shared by every model.
void LoadPaperNames(const ModelInfo* info);

// 1 for the envelope ids 73, 74, 91, 259, 264 and 271 to 274, for the custom size 256 when
// customFlag is not 0, and for a user-defined paper (id 356 and above) marked as an envelope
// that the model's limits accept; else 0.
int IsEnvelopePaper(const ModelInfo* info, SHORT paperId, int customFlag);

// 1 for a user long paper and for a model paper whose type word is PAPER_TYPE_LONG; else 0.
int IsLongPaper(const ModelInfo* info, SHORT paperId);

// A paper id the model can use: user long papers stand for the long paper 278 and user-defined
// papers for the custom size 256; an id without a row of the model becomes the default paper;
// a paper whose source-type mask lacks 0x100 gives the default paper (PaperOrder) instead.
SHORT MapPaperForModel(const ModelInfo* info, SHORT paperId);
