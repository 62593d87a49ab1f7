// Decimal and fixed-point conversions between wide text and numbers, the blank trimmer, and the
// notice that tells a property sheet one of its pages changed.
#include "model/text_routines.h"

#include <prsht.h>

namespace {

inline BOOL IsDigit(WCHAR c) { return c >= TEXT('0') && c <= TEXT('9'); }

// Largest value the fixed-point texts show: five places.
const DWORD kFixedPointMax = 99999;
const DWORD kFixedPointPlaces[] = {10000, 1000, 100, 10, 1};

// Writes the magnitude with its implied decimal places. The '.' goes before the digit of the place
// 10^(decimals-1), with a '0' in front of it when nothing has been written yet; leading zeros are
// not written, and a text with nothing in it becomes "0".
void FormatPlaces(LPWSTR text, DWORD magnitude, int decimals, BOOL negative) {
  // Values past five places would give a "digit" above 9; show the largest value instead.
  if (magnitude > kFixedPointMax) magnitude = kFixedPointMax;
  DWORD pointPlace = 0;
  if (decimals >= 1 && decimals <= 5) {
    pointPlace = 1;
    for (int i = 1; i < decimals; i++) pointPlace *= 10;
  }
  int length = 0;
  for (DWORD place : kFixedPointPlaces) {
    DWORD digit = magnitude / place;
    magnitude %= place;
    if (place == pointPlace) {
      if (length == 0) {
        if (negative) text[length++] = TEXT('-');
        text[length++] = TEXT('0');
      }
      text[length++] = TEXT('.');
    }
    if (digit != 0 || length != 0) {
      if (length == 0 && negative) text[length++] = TEXT('-');
      text[length++] = static_cast<WCHAR>(TEXT('0') + digit);
    }
  }
  if (length == 0) text[length++] = TEXT('0');
  text[length] = 0;
}

// Adds one decimal digit, holding at the largest LONG rather than wrapping, so that an over-long
// number can never come back as a small one.
inline DWORD AddDigitSaturated(DWORD value, WCHAR c) {
  const DWORD kMax = 0x7FFFFFFF;
  DWORD digit = static_cast<DWORD>(c - TEXT('0'));
  if (value > (kMax - digit) / 10) return kMax;
  return value * 10 + digit;
}

inline DWORD ScaleSaturated(DWORD value) {
  const DWORD kMax = 0x7FFFFFFF;
  return value > kMax / 10 ? kMax : value * 10;
}

}  // namespace

int ParseUnsignedDecimal(LPCWSTR text, LONG* value) {
  DWORD v = 0;
  int used = 0;
  if (text != NULL) {
    while (IsDigit(text[used])) {
      v = v * 10 + static_cast<DWORD>(text[used] - TEXT('0'));
      used++;
    }
  }
  if (value != NULL) *value = static_cast<LONG>(v);
  return used;
}

int ParseDecimal(LPCWSTR text, WORD* value) {
  WORD v = 0;
  int used = 0;
  if (text != NULL) {
    while (IsDigit(text[used])) {
      v = static_cast<WORD>(v * 10 + (text[used] - TEXT('0')));
      used++;
    }
  }
  if (value != NULL) *value = v;
  return used;
}

int ParseSignedDecimalField(LPCWSTR text, LONG* value) {
  DWORD v = 0;
  int used = 0;
  if (text != NULL) {
    for (; text[used] != 0 && text[used] != TEXT(','); used++) {
      WCHAR c = text[used];
      if (c == TEXT('-')) continue;
      if (!IsDigit(c)) break;
      v = v * 10 + static_cast<DWORD>(c - TEXT('0'));
    }
    if (text[0] == TEXT('-')) v = 0u - v;
  }
  if (value != NULL) *value = static_cast<LONG>(v);
  return used;
}

LONG TextToInt(LPCWSTR text) {
  if (text == NULL) return 0;
  while (*text == TEXT(' ')) text++;
  BOOL negative = FALSE;
  if (*text == TEXT('+') || *text == TEXT('-')) {
    negative = (*text == TEXT('-'));
    text++;
  }
  DWORD v = 0;
  while (IsDigit(*text)) v = v * 10 + static_cast<DWORD>(*text++ - TEXT('0'));
  return static_cast<LONG>(negative ? 0u - v : v);
}

int IntToText(LONG value, LPWSTR text) {
  if (text == NULL) return 0;
  WCHAR digits[INT_TEXT_CCH];
  int count = 0;
  // The magnitude in unsigned arithmetic, so that the smallest LONG has one too.
  DWORD magnitude = value < 0 ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
  do {
    digits[count++] = static_cast<WCHAR>(TEXT('0') + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (value < 0) text[length++] = TEXT('-');
  while (count > 0) text[length++] = digits[--count];
  text[length] = 0;
  return length;
}

void FormatFixedPoint(LPWSTR text, DWORD value, int decimals) {
  if (text == NULL) return;
  FormatPlaces(text, value, decimals, FALSE);
}

void FormatSignedFixedPoint(LPWSTR text, LONG value, int decimals) {
  if (text == NULL) return;
  DWORD magnitude = value < 0 ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
  FormatPlaces(text, magnitude, decimals, value < 0);
}

int ParseFixedPoint(LPCWSTR text, int decimals, LONG* value) {
  DWORD v = 0;
  int result = 1;
  if (text != NULL) {
    LPCWSTR p = text;
    while (IsDigit(*p)) v = AddDigitSaturated(v, *p++);
    if (*p == 0) {
      for (int i = 0; i < decimals; i++) v = ScaleSaturated(v);
      result = 0;
    } else if (*p == TEXT('.')) {
      p++;
      int taken = 0;
      result = 0;
      for (; *p != 0; p++) {
        if (!IsDigit(*p)) {
          result = 1;
          break;
        }
        // Digits past the scale are checked but truncated away.
        if (taken < decimals) {
          v = AddDigitSaturated(v, *p);
          taken++;
        }
      }
      if (result == 0) {
        for (; taken < decimals; taken++) v = ScaleSaturated(v);
      }
    }
  }
  if (value != NULL) *value = static_cast<LONG>(v);
  return result;
}

int ParseSignedFixedPoint(LPCWSTR text, int decimals, LONG* value) {
  if (text == NULL) {
    if (value != NULL) *value = 0;
    return 1;
  }
  BOOL negative = (*text == TEXT('-'));
  LONG v = 0;
  int result = ParseFixedPoint(negative ? text + 1 : text, decimals, &v);
  if (value != NULL) *value = negative ? -v : v;
  return result;
}

int ParseFixedPointShort(LPCWSTR text, int decimals, SHORT* value) {
  LONG v = 0;
  int result = ParseFixedPoint(text, decimals, &v);
  if (result != 0 || v > 32767) {
    if (value != NULL) *value = 0;
    return 1;
  }
  if (value != NULL) *value = static_cast<SHORT>(v);
  return 0;
}

int TrimBlanks(LPWSTR text) {
  if (text == NULL) return 1;
  int start = 0;
  while (text[start] == TEXT(' ') || text[start] == TEXT('\t')) start++;
  int end = start;
  while (text[end] != 0) end++;
  while (end > start && (text[end - 1] == TEXT(' ') || text[end - 1] == TEXT('\t'))) end--;
  int length = end - start;
  for (int i = 0; i < length; i++) text[i] = text[start + i];
  text[length] = 0;
  return 1;
}

int CopyBoundedText(LPWSTR field, int fieldCch, LPCWSTR text, SIZE_T textCch, BOOL zeroRest) {
  if (field == NULL || fieldCch <= 0) return 0;
  int length = 0;
  if (text != NULL) {
    while (length < fieldCch - 1 && static_cast<SIZE_T>(length) < textCch && text[length] != 0) length++;
  }
  // The text may be the field itself: move it first, then end it.
  if (length > 0) MoveMemory(field, text, static_cast<SIZE_T>(length) * sizeof(WCHAR));
  const int end = zeroRest ? fieldCch : length + 1;
  for (int i = length; i < end; i++) field[i] = 0;
  return length;
}

LRESULT NotifyPageChanged(HWND page) {
  return SendMessageW(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
}
