// The command writers of the output stream (see command_writers.h).
#include "device/command_writers.h"

#include <stdarg.h>

#include "device/render_device.h"
#include "device/spool_buffer.h"
#include "device/spool_room.h"
#include "vector/command_encoders.h"
#include "vector/decimal_text.h"
#include "vector/format_string.h"

namespace {

DWORD TextLength(LPCSTR text) {
  DWORD length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Length of the prefix, and whether it is the prefix of the open group, in one pass.
DWORD MeasurePrefix(LPCSTR prefix, const CHAR (&kept)[kLastPclPrefixSize], BOOL groupOpen, BOOL* same) {
  DWORD length = 0;
  BOOL equal = groupOpen;
  for (; prefix[length] != '\0'; ++length) {
    if (equal && (length >= kLastPclPrefixSize - 1 || prefix[length] != kept[length])) equal = FALSE;
  }
  *same = equal && length < kLastPclPrefixSize && kept[length] == '\0';
  return length;
}

void KeepPrefix(LPCSTR prefix, DWORD length, CHAR (&kept)[kLastPclPrefixSize]) {
  if (length > kLastPclPrefixSize - 1) length = kLastPclPrefixSize - 1;  // never equal again: rewritten
  for (DWORD i = 0; i < length; ++i) kept[i] = prefix[i];
  kept[length] = '\0';
}

CHAR UpperLetter(CHAR c) {
  return (c >= 'a' && c <= 'z') ? static_cast<CHAR>(c - 'a' + 'A') : c;
}

}  // namespace

BOOL HpglPrintf(RenderDevice* device, LPCSTR format, ...) {
  if (device == nullptr) return FALSE;
  if (device->commandState.outputLanguage != kHpglContext) SetHpglMode(device, kHpglContext);
  va_list args;
  va_start(args, format);
  BOOL ok = TRUE;
  // The command is formatted straight into the stream when the buffer has room for the longest
  // one (and its NUL); otherwise through a local buffer.
  if (BYTE* room = SpoolBufferRoom(device, kHpglCommandSize)) {
    int length = FormatString(reinterpret_cast<LPSTR>(room), kHpglCommandSize, format, args);
    CommitSpoolBytes(device, static_cast<DWORD>(length));
  } else {
    CHAR command[kHpglCommandSize];
    int length = FormatString(command, sizeof(command), format, args);
    DWORD written = 0;
    ok = WriteSpoolData(device, command, static_cast<DWORD>(length), &written);
  }
  va_end(args);
  return ok;
}

namespace {

// One parameter of known lengths (see WritePclCommand).
void WritePclParameter(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, DWORD valueLength,
                       BOOL closeGroup) {
  BOOL joinsGroup = TRUE;
  DWORD prefixLength = 0;
  if (prefix != nullptr) {
    DWORD length = MeasurePrefix(prefix, device->lastPclPrefix, device->pclGroupClosed == 0, &joinsGroup);
    if (!joinsGroup) {
      prefixLength = length;
      KeepPrefix(prefix, length, device->lastPclPrefix);
    }
  }
  const DWORD length = prefixLength + valueLength + (terminator != 0 ? 1 : 0);
  device->pclGroupClosed = closeGroup ? 1 : 0;
  const CHAR last = closeGroup ? UpperLetter(terminator) : terminator;

  // The parameter goes into the stream in one piece: the bytes are those of prefix, value and
  // terminator written one after the other.
  if (BYTE* room = SpoolBufferRoom(device, length)) {
    BYTE* p = room;
    for (DWORD i = 0; i < prefixLength; ++i) p[i] = static_cast<BYTE>(prefix[i]);
    p += prefixLength;
    for (DWORD i = 0; i < valueLength; ++i) p[i] = static_cast<BYTE>(value[i]);
    p += valueLength;
    if (terminator != 0) *p = static_cast<BYTE>(last);
    CommitSpoolBytes(device, length);
    return;
  }
  DWORD written = 0;
  if (prefixLength != 0) WriteSpoolData(device, prefix, prefixLength, &written);
  if (valueLength != 0) WriteSpoolData(device, value, valueLength, &written);
  if (terminator != 0) WriteSpoolData(device, &last, 1, &written);
}

}  // namespace

BOOL WritePclCommand(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, BOOL closeGroup) {
  if (device == nullptr) return TRUE;
  WritePclParameter(device, prefix, terminator, value, value != nullptr ? TextLength(value) : 0, closeGroup);
  return TRUE;
}

BOOL WritePclNumber(RenderDevice* device, LPCSTR prefix, CHAR terminator, LONG value, BOOL closeGroup) {
  if (device == nullptr) return TRUE;
  CHAR text[kDecimalTextMax];
  DWORD length = static_cast<DWORD>(PutSignedDecimal(text, value) - text);
  WritePclParameter(device, prefix, terminator, text, length, closeGroup);
  return TRUE;
}

BOOL WritePclUnsigned(RenderDevice* device, LPCSTR prefix, CHAR terminator, DWORD value, BOOL closeGroup) {
  if (device == nullptr) return TRUE;
  CHAR text[kDecimalTextMax];
  DWORD length = static_cast<DWORD>(PutUnsignedDecimal(text, value) - text);
  WritePclParameter(device, prefix, terminator, text, length, closeGroup);
  return TRUE;
}

BOOL WritePclNumbers(RenderDevice* device, LPCSTR prefix, LPCSTR terminators, const LONG* values, int count) {
  if (device == nullptr || terminators == nullptr || values == nullptr) return TRUE;
  // Every parameter after the first joins the group the first one opened (or joined), so the
  // whole command is the prefix (unless the open group had it), the numbers with their letters,
  // and the last letter upper-cased.
  CHAR text[kPclNumbersMax * (kDecimalTextMax + 1)];
  LPSTR p = text;
  for (int i = 0; i < count && i < kPclNumbersMax && terminators[i] != '\0'; ++i) {
    p = PutSignedDecimal(p, values[i]);
    BOOL last = i + 1 == count || i + 1 == kPclNumbersMax || terminators[i + 1] == '\0';
    *p++ = last ? UpperLetter(terminators[i]) : terminators[i];
  }
  if (p == text) return TRUE;
  WritePclParameter(device, prefix, 0, text, static_cast<DWORD>(p - text), TRUE);
  return TRUE;
}

BOOL WriteSpoolStrings(RenderDevice* device, LPCSTR head, LPCSTR tail, LPCSTR middle) {
  DWORD written = 0;
  if (head != nullptr) WriteSpoolData(device, head, TextLength(head), &written);
  if (middle != nullptr) WriteSpoolData(device, middle, TextLength(middle), &written);
  if (tail != nullptr) WriteSpoolData(device, tail, TextLength(tail), &written);
  return TRUE;
}
