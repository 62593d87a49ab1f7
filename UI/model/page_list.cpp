// Page lists of overlay definitions: parser and canonical formatter.
#include "model/page_list.h"

#include "model/text_routines.h"

namespace {

// Longest canonical text: every second page of 1..999 ("1,3,5,...,999") takes 1944 characters.
constexpr int kCanonicalCch = 2048;

void SetPages(WORD* bits, LONG first, LONG last) {
  if (first > last) {
    LONG t = first;
    first = last;
    last = t;
  }
  for (LONG n = first; n <= last; n++) bits[n / 16] |= static_cast<WORD>(1u << (n % 16));
}

bool PageSet(const WORD* bits, int n) {
  if (n < 0 || n > kPageListLastPage) return false;
  return (bits[n / 16] & (1u << (n % 16))) != 0;
}

// Appends text to out (room cch, terminator included); false when it does not fit.
bool Append(LPWSTR out, int cch, int* length, LPCWSTR text) {
  for (; *text; text++) {
    if (*length + 1 >= cch) return false;
    out[(*length)++] = *text;
  }
  out[*length] = 0;
  return true;
}

bool AppendNumber(LPWSTR out, int cch, int* length, int number, WCHAR after) {
  WCHAR digits[INT_TEXT_CCH + 1];
  int n = IntToText(number, digits);
  digits[n] = after;
  digits[n + 1] = 0;
  return Append(out, cch, length, digits);
}

WORD ParseInto(LPCWSTR text, WORD* bits) {
  for (int i = 0; i < kPageListWords; i++) bits[i] = 0;
  if (text == NULL) return kPageListOk;

  LONG previous = 0;     // the last number, -1 right after a completed range
  BOOL pending = FALSE;  // a '-' waits for the end of its range
  while (*text) {
    WCHAR c = *text;
    if (c >= TEXT('0') && c <= TEXT('9')) {
      LONG n = 0;
      while (*text >= TEXT('0') && *text <= TEXT('9')) {
        n = n * 10 + (*text - TEXT('0'));
        if (n > kPageListLastPage) return kPageListNumberTooLarge;
        text++;
      }
      if (pending) {
        SetPages(bits, previous, n);
        previous = -1;
        pending = FALSE;
      } else {
        SetPages(bits, n, n);
        previous = n;
      }
      continue;
    }
    if (c == TEXT('-')) {
      if (previous == -1) return kPageListBadCharacter;  // "1-3-5"
      pending = TRUE;
    } else if (c == TEXT(',')) {
      if (pending && previous >= 0) SetPages(bits, previous, kPageListLastPage);
      previous = 0;
      pending = FALSE;
    } else if (c != TEXT(' ')) {
      return kPageListBadCharacter;
    }
    text++;
  }
  if (pending) SetPages(bits, previous, kPageListLastPage);
  return kPageListOk;
}

}  // namespace

WORD ParsePageList(LPCWSTR text, WORD* bits) {
  if (bits == NULL) return kPageListBadCharacter;
  WORD result = ParseInto(text, bits);
  // A list that does not parse sets no page: half of it would print on pages nobody chose.
  if (result != kPageListOk)
    for (int i = 0; i < kPageListWords; i++) bits[i] = 0;
  return result;
}

WORD FormatPageList(LPWSTR text, int cchText) {
  if (text == NULL || cchText <= 0) return kPageListNoRoom;
  WORD bits[kPageListWords];
  WORD result = ParsePageList(text, bits);
  if (result != kPageListOk) return result;

  WCHAR canonical[kCanonicalCch];
  int length = 0;
  canonical[0] = 0;
  BOOL inRun = FALSE;
  for (int page = 1; page <= kPageListLastPage; page++) {
    BOOL set = PageSet(bits, page);
    if (!inRun && set) {
      inRun = PageSet(bits, page + 1);
      AppendNumber(canonical, kCanonicalCch, &length, page, inRun ? TEXT('-') : TEXT(','));
    } else if (inRun && !set) {
      AppendNumber(canonical, kCanonicalCch, &length, page - 1, TEXT(','));
      inRun = FALSE;
    }
  }
  if (length > 0 && canonical[length - 1] == TEXT(',')) canonical[--length] = 0;
  if (inRun) Append(canonical, kCanonicalCch, &length, TEXT("999"));

  if (length >= cchText) return kPageListNoRoom;
  for (int i = 0; i <= length; i++) text[i] = canonical[i];
  return kPageListOk;
}
