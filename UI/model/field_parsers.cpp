// Readers of the value fields of the printer description files.
#include "model/field_parsers.h"

namespace {

inline BOOL IsDigit(WCHAR c) { return c >= TEXT('0') && c <= TEXT('9'); }

// Value of a hexadecimal digit, or -1.
inline int HexDigit(WCHAR c) {
  if (c >= TEXT('0') && c <= TEXT('9')) return c - TEXT('0');
  if (c >= TEXT('A') && c <= TEXT('F')) return c - TEXT('A') + 10;
  if (c >= TEXT('a') && c <= TEXT('f')) return c - TEXT('a') + 10;
  return -1;
}

inline WCHAR Upper(WCHAR c) { return (c >= TEXT('a') && c <= TEXT('z')) ? static_cast<WCHAR>(c - 32) : c; }

// The scan shared by both number readers; *minus tells whether the field held a '-'.
DWORD ScanNumberField(LPWSTR& cursor, BOOL* minus) {
  LPWSTR p = cursor;
  DWORD value = 0;
  BOOL hex = FALSE;
  *minus = FALSE;
  for (;;) {
    WCHAR c = *p;
    if (c == 0 || c == TEXT(',')) break;
    if (c == TEXT(';')) {
      // The rest of the value is a comment for whoever edits the file.
      *p = 0;
      break;
    }
    if (c == TEXT('-')) *minus = TRUE;
    if (!hex && c == TEXT('0') && (p[1] == TEXT('x') || p[1] == TEXT('X'))) {
      hex = TRUE;
      p += 2;
      continue;
    }
    if (hex) {
      int digit = HexDigit(c);
      if (digit >= 0) value = value * 16 + static_cast<DWORD>(digit);
    } else if (IsDigit(c)) {
      value = value * 10 + static_cast<DWORD>(c - TEXT('0'));
    }
    p++;
  }
  cursor = p;
  return value;
}

}  // namespace

DWORD ParseNumber(LPWSTR& cursor) {
  BOOL minus;
  return ScanNumberField(cursor, &minus);
}

LONG ParseSignedNumber(LPWSTR& cursor) {
  BOOL minus;
  DWORD value = ScanNumberField(cursor, &minus);
  return static_cast<LONG>(minus ? 0u - value : value);
}

int ReadNumberList(LPWSTR& cursor, LONG* values, int capacity) {
  int count = 0;
  if (values == NULL) return 0;
  while (count < capacity) {
    values[count++] = static_cast<LONG>(ParseNumber(cursor));
    SkipFieldComma(cursor);
    if (*cursor == 0) break;
  }
  return count;
}

int ReadSignedNumberList(LPWSTR& cursor, LONG* values, int capacity) {
  int count = 0;
  if (values == NULL) return 0;
  while (count < capacity) {
    values[count++] = ParseSignedNumber(cursor);
    SkipFieldComma(cursor);
    if (*cursor == 0) break;
  }
  return count;
}

LPWSTR ParseQuotedText(LPWSTR& cursor) {
  LPWSTR p = cursor;
  LPWSTR text = cursor;
  LPWSTR write = NULL;
  int quotes = 0;
  WORD accumulator = 0;  // shared by every escape of the field
  BOOL escaped = FALSE;
  for (;;) {
    WCHAR c = *p;
    if (c == 0 || c == TEXT(',')) break;
    if (c == TEXT(';')) {
      *p = 0;
      break;
    }
    if (c == TEXT('"')) {
      if (quotes == 0) {
        text = p + 1;
        write = text;
      } else if (quotes == 1) {
        *p = 0;
      }
      quotes++;
      p++;
      continue;
    }
    if (quotes == 1 && c == TEXT('\\') && (p[1] == TEXT('x') || p[1] == TEXT('X'))) {
      p += 2;
      for (int digits = 0; digits < 2; digits++) {
        int digit = HexDigit(*p);
        if (digit < 0) break;
        accumulator = static_cast<WORD>((accumulator << 4) | digit);
        p++;
      }
      // Each escape consumes at least two characters and writes one unit, so the write
      // position never overtakes the scan.
      *write++ = accumulator;
      escaped = TRUE;
      continue;
    }
    p++;
  }
  if (escaped) *write = 0;
  cursor = p;
  return text;
}

int ParseYesNo(LPWSTR& cursor) {
  LPWSTR p = cursor;
  int result = YESNO_INVALID;
  for (; *p != 0 && *p != TEXT(';'); p++) {
    WCHAR c = Upper(*p);
    if (c == TEXT('N')) {
      if (Upper(p[1]) == TEXT('O')) {
        result = YESNO_NO;
        p += 2;
      } else {
        p++;
      }
      break;
    }
    if (c == TEXT('Y')) {
      if (Upper(p[1]) == TEXT('E') && Upper(p[2]) == TEXT('S')) {
        result = YESNO_YES;
        p += 3;
      } else {
        p++;
      }
      break;
    }
  }
  cursor = p;
  return result;
}

int ParseDecimalPrefix(LPCWSTR text, DWORD* value) {
  DWORD v = 0;
  int count = 0;
  if (text != NULL) {
    while (IsDigit(text[count])) {
      v = v * 10 + static_cast<DWORD>(text[count] - TEXT('0'));
      count++;
    }
  }
  if (value != NULL) *value = v;
  return count;
}
