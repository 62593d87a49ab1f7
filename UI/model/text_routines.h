// Decimal and fixed-point conversions between wide text and numbers, and the blank trimmer.
// The pages show sizes as fixed-point texts (millimetres with one decimal, inches with two),
// and the settings file and the printer description keep plain decimal numbers.
#pragma once

#include <windows.h>

// Longest text IntToText writes: a sign, ten digits and the end.
#define INT_TEXT_CCH 12
// Longest text the fixed-point formatters write: a sign, "0.", five digits and the end.
#define FIXED_POINT_TEXT_CCH 10

// Adds decimal digits from the start of the text into *value (which starts at 0) and stops at
// the end, at a comma or at any other non-digit. Returns the number of digits used.
int ParseUnsignedDecimal(LPCWSTR text, LONG* value);

// The same into a 16-bit value, which wraps modulo 65536.
int ParseDecimal(LPCWSTR text, WORD* value);

// Reads a signed field up to the end or a comma: '-' characters are skipped and counted, any
// other non-digit stops. The value is negative when the first character is '-'. Returns the
// number of characters used.
int ParseSignedDecimalField(LPCWSTR text, LONG* value);

// Blanks (' ' only), one optional sign, then decimal digits up to the first non-digit.
LONG TextToInt(LPCWSTR text);

// Decimal text of a signed 32-bit value into text (INT_TEXT_CCH characters); returns its length.
int IntToText(LONG value, LPWSTR text);

// value 0..99999 with `decimals` (0..2) implied decimal places: 2100 with 1 gives "210.0",
// 5 with 1 gives "0.5". text holds FIXED_POINT_TEXT_CCH characters.
void FormatFixedPoint(LPWSTR text, DWORD value, int decimals);

// The same for a signed value (magnitude up to 99999, decimals 0..3) with a leading '-'.
void FormatSignedFixedPoint(LPWSTR text, LONG value, int decimals);

// Decimal text with an optional fraction to an integer scaled by 10^decimals ("210.57" with 1
// decimal gives 2105: further fraction digits are checked but dropped). 0 ok, 1 error.
int ParseFixedPoint(LPCWSTR text, int decimals, LONG* value);

// The same with one optional leading '-'.
int ParseSignedFixedPoint(LPCWSTR text, int decimals, LONG* value);

// ParseFixedPoint into a 16-bit value: a value above 32767 is an error, and *value is 0 on error.
int ParseFixedPointShort(LPCWSTR text, int decimals, SHORT* value);

// Removes leading and trailing blanks and tabs in place; returns 1.
int TrimBlanks(LPWSTR text);

// Copies text into a fixed field of fieldCch characters: at most fieldCch - 1 characters, and no
// more than textCch of text (a text from a block or a file may be unterminated), up to its end;
// then the end, and with zeroRest zeros up to the end of the field, so that nothing of earlier
// contents stays. A NULL text copies nothing; text may be the field itself. A field of no
// characters is left alone. Returns the characters copied.
int CopyBoundedText(LPWSTR field, int fieldCch, LPCWSTR text, SIZE_T textCch, BOOL zeroRest);

// Tells the property sheet that holds `page` that the page changed (PSM_CHANGED with the page as
// wParam, sent to the page's parent), which enables the sheet's Apply button. Returns the
// message's result.
LRESULT NotifyPageChanged(HWND page);
