// Readers of the value fields of the printer description files. A value is read into a buffer
// (MODEL_VALUE_CCH characters, model_files.h) and the readers walk it through a cursor, changing
// the buffer in place where the syntax says so (a semicolon that ends a field, the closing quote
// of a text and the escapes of a text are overwritten).
#pragma once

#include <windows.h>

// Capacities of the lists of the capability block.
#define PAPER_LIST_CAPACITY    64
#define MODEL_LIST_CAPACITY    32
#define QUALITY_LIST_CAPACITY  4

// Results of ParseYesNo. An invalid value counts as absent.
#define YESNO_NO       0
#define YESNO_YES      1
#define YESNO_INVALID  2

// One number field, up to the end, a comma or a semicolon. "0x" (either case) switches the field
// to hexadecimal; otherwise decimal digits count and every other character is skipped. A semicolon
// that ends the field becomes the end of the text, so nothing after it is ever read. The cursor is
// left on the comma or at the end. The value is the unsigned 32-bit accumulation.
DWORD ParseNumber(LPWSTR& cursor);

// The same; a '-' anywhere in the field makes the result negative.
LONG ParseSignedNumber(LPWSTR& cursor);

// Number fields separated by commas, stored until the text ends or `capacity` entries are held.
// At least one field is stored (an empty text gives one 0) when capacity allows; returns the
// number stored. The values are stored as 32-bit patterns: callers narrow them to their fields.
int ReadNumberList(LPWSTR& cursor, LONG* values, int capacity);

// The same with signed number fields.
int ReadSignedNumberList(LPWSTR& cursor, LONG* values, int capacity);

// A quoted text field, up to the end, a comma or a semicolon (these end the field inside the
// quotes too; a semicolon becomes the end of the text). The first '"' opens the text and the
// second becomes its end. Inside the quotes, "\x" with up to two hexadecimal digits is an escape:
// one 16-bit accumulator, kept across the escapes of the field, takes each digit (shifted left by
// 4), and each escape writes its value as one unit from the start of the text on; after the last
// escape the text ends. Returns the text after the opening quote, or the text at the cursor when
// the field has no quote. The cursor is left on the comma or at the end.
LPWSTR ParseQuotedText(LPWSTR& cursor);

// A Yes/No value: the first N or Y (either case) before the end or a semicolon decides; "No" is
// YESNO_NO, "Yes" is YESNO_YES (either case), anything else YESNO_INVALID.
int ParseYesNo(LPWSTR& cursor);

// Decimal digits at the start of the text into *value (unsigned 32-bit); returns the digit count.
int ParseDecimalPrefix(LPCWSTR text, DWORD* value);

// Steps the cursor over the comma that ends a field, if it stands on one.
inline void SkipFieldComma(LPWSTR& cursor) {
  if (*cursor == TEXT(',')) cursor++;
}
