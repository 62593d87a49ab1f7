// Routines every property page and dialog of the library shares: captions and fonts put in place,
// combo boxes filled from runs of resource strings, the keystroke filters of number and text
// fields, and the underlined font of web links. They keep no state: the caller passes every
// handle and buffer. Texts come from the string resource library (LoadLocalizedString).
#pragma once

#include <windows.h>

// One pair of a caption table: a control and the string put in it. A table ends with a pair whose
// control id is CAPTION_TABLE_END.
typedef struct CaptionEntry {
  LONG controlId;
  LONG stringId;
} CaptionEntry;
#define CAPTION_TABLE_END (-1)

// Capacities, in characters, end included.
#define CAPTION_TEXT_CCH        512
#define COMBO_VALUE_TEXT_CCH    80
#define COMBO_INDEX_TEXT_CCH    128
#define NUMBER_LAST_GOOD_CCH    64    // the number filter's last-good buffer
#define FILTER_READ_CCH         511   // text read by the filters: 510 characters and the end

// Kinds of FilterTextEdit beyond the character range.
#define TEXT_FILTER_PLAIN       0
#define TEXT_FILTER_NO_QUOTE    4     // '"' refused
#define TEXT_FILTER_NO_COMMA    8     // ',' refused

// The face of the link font.
#define LINK_FONT_FACE          TEXT("Verdana")

// Sets the text of every control of the table that the window has (string library strings).
void SetDialogItemTexts(HWND window, const CaptionEntry* table, HMODULE stringLibrary);

// WM_SETFONT (no redraw) to the window and to every window below it.
void SetDialogFont(HWND window, HFONT font);

// Fills combo comboId with strings firstId..lastId. With a value table, each item's data is the
// table entry of its position and the item whose entry equals currentValue is selected; without
// one, or when none matches, currentValue itself is the index selected.
void FillComboWithValues(HWND window, int comboId, UINT firstId, UINT lastId, const LONG* values, LONG currentValue,
                         HMODULE stringLibrary);

// Fills combo comboId with `count` strings from firstId on (item data: the index) and returns the
// combo index of the wanted index, 0 when it is not among them. Selects nothing. The strings come
// from the sheet's string library.
int FillComboWithIndexes(HWND window, HMODULE sheetStringLibrary, int comboId, WORD count, WORD firstId,
                         WORD wantedIndex);

// The keystroke filter of a number field, on the edit's notification `code`: keeps the last good
// text in lastGood (NUMBER_LAST_GOOD_CCH characters), puts the default in an empty field that
// loses the focus, refuses characters a number of the range cannot have (beep, last good text
// back) and brings a number outside the range to its bound. Returns code.
WORD FilterNumberEdit(HWND window, WORD code, int editId, INT defaultValue, INT minimum, INT maximum,
                      LPWSTR lastGood, BOOL isSigned);

// The same for a text field: characters from lowest to highest only (and by kind), at most
// maxLength of them; lastGood holds lastGoodCch characters. Returns code.
WORD FilterTextEdit(HWND window, WORD code, int editId, LPCWSTR defaultText, WORD lowest, WORD highest, int maxLength,
                    LPWSTR lastGood, int lastGoodCch, WORD kind);

// A new underlined font of the parent's size in LINK_FONT_FACE (the caller deletes it); NULL
// when the parent has no font.
HFONT CreateLinkFont(HWND control);
