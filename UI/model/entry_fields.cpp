// Splitting the values of the per-machine settings file into their fields.
#include "model/entry_fields.h"

LPCWSTR NextField(LPCWSTR text, WCHAR separator) {
  // One buffer per thread: the document events of two jobs may split watermark entries at the
  // same time in one application.
  thread_local WCHAR field[kEntryFieldMaxChars + 1];
  CopyField(text, separator, field, kEntryFieldMaxChars + 1);
  return field;
}

LPCWSTR SkipField(LPCWSTR text, WCHAR separator) {
  if (text == NULL) return NULL;
  while (*text && *text != separator) text++;
  if (*text == separator) text++;
  return text;
}

int CopyField(LPCWSTR text, WCHAR separator, LPWSTR out, int cchOut) {
  if (out == NULL || cchOut <= 0) return 0;
  int n = 0;
  if (text != NULL) {
    while (text[n] && text[n] != separator && n < cchOut - 1) {
      out[n] = text[n];
      n++;
    }
  }
  out[n] = 0;
  return n;
}

BOOL SameText(LPCWSTR a, LPCWSTR b) {
  if (a == NULL || b == NULL) return a == b;
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

BOOL IsSingleLine(LPCWSTR text) {
  if (text == NULL) return TRUE;
  for (; *text; text++)
    if (*text == TEXT('\r') || *text == TEXT('\n')) return FALSE;
  return TRUE;
}
