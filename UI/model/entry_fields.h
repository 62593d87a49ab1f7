// Splitting the values of the per-machine settings file into their fields.
//
// A value such as a watermark entry is a row of fields joined by a separator. A field that is
// longer than a reader keeps is cut, but the walk always continues after the whole field, so the
// fields behind an over-long one keep their places.
#pragma once

#include <windows.h>

// Longest field NextField returns, in characters.
constexpr int kEntryFieldMaxChars = 128;

// The characters of text before the first separator (or the end), at most kEntryFieldMaxChars,
// in a buffer that the next call on the same thread overwrites: copy it before calling again.
// A NULL text gives an empty field.
LPCWSTR NextField(LPCWSTR text, WCHAR separator);

// The text after the field that starts at text: past its separator, or at the end of the text
// when the field was the last. Stays at the end once there, so that missing fields read empty.
LPCWSTR SkipField(LPCWSTR text, WCHAR separator);

// Copies the field at text into out (cchOut characters, terminator included), cut to fit.
// Returns the number of characters copied.
int CopyField(LPCWSTR text, WCHAR separator, LPWSTR out, int cchOut);

// Exact, case-sensitive comparison of two texts (the profile functions compare names
// case-blind; the lists kept here compare them exactly).
BOOL SameText(LPCWSTR a, LPCWSTR b);

// TRUE when the text can stand in the settings file as it is: no CR or LF, which would end the
// line and start another one.
BOOL IsSingleLine(LPCWSTR text);
