// The command writers of the output stream (see command_writers.h).
#include "device/command_writers.h"

#include <stdarg.h>

#include "device/render_device.h"
#include "device/spool_buffer.h"
#include "vector/command_encoders.h"
#include "vector/format_string.h"

namespace {

DWORD TextLength(LPCSTR text) {
  DWORD length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

BOOL SamePrefix(LPCSTR prefix, const CHAR (&kept)[kLastPclPrefixSize]) {
  for (int i = 0; i < kLastPclPrefixSize; ++i) {
    if (prefix[i] != kept[i]) return FALSE;
    if (prefix[i] == '\0') return TRUE;
  }
  return FALSE;  // longer than a prefix can be kept
}

void KeepPrefix(LPCSTR prefix, CHAR (&kept)[kLastPclPrefixSize]) {
  int i = 0;
  for (; i < kLastPclPrefixSize - 1 && prefix[i] != '\0'; ++i) kept[i] = prefix[i];
  kept[i] = '\0';
}

CHAR UpperLetter(CHAR c) {
  return (c >= 'a' && c <= 'z') ? static_cast<CHAR>(c - 'a' + 'A') : c;
}

}  // namespace

BOOL HpglPrintf(RenderDevice* device, LPCSTR format, ...) {
  if (device == nullptr) return FALSE;
  SetHpglMode(device, 1);
  CHAR command[kHpglCommandSize];
  va_list args;
  va_start(args, format);
  int length = FormatString(command, sizeof(command), format, args);
  va_end(args);
  DWORD written = 0;
  return WriteSpoolData(device, command, static_cast<DWORD>(length), &written);
}

BOOL WritePclCommand(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, BOOL closeGroup) {
  if (device == nullptr) return TRUE;
  // The parameter is assembled and written in one piece; the bytes are those of prefix, value
  // and terminator written one after the other.
  CHAR text[64];
  DWORD length = 0;
  DWORD written = 0;
  if (prefix != nullptr && !(device->pclGroupClosed == 0 && SamePrefix(prefix, device->lastPclPrefix))) {
    DWORD prefixLength = TextLength(prefix);
    if (prefixLength <= sizeof(text) / 2) {
      CopyMemory(text, prefix, prefixLength);
      length = prefixLength;
    } else {
      WriteSpoolData(device, prefix, prefixLength, &written);
    }
    KeepPrefix(prefix, device->lastPclPrefix);
  }
  if (value != nullptr) {
    DWORD valueLength = TextLength(value);
    if (length + valueLength < sizeof(text)) {
      CopyMemory(text + length, value, valueLength);
      length += valueLength;
    } else {
      WriteSpoolData(device, text, length, &written);
      WriteSpoolData(device, value, valueLength, &written);
      length = 0;
    }
  }
  if (terminator != 0) text[length++] = closeGroup ? UpperLetter(terminator) : terminator;
  WriteSpoolData(device, text, length, &written);
  device->pclGroupClosed = closeGroup ? 1 : 0;
  return TRUE;
}

BOOL WriteSpoolStrings(RenderDevice* device, LPCSTR head, LPCSTR tail, LPCSTR middle) {
  DWORD written = 0;
  if (head != nullptr) WriteSpoolData(device, head, TextLength(head), &written);
  if (middle != nullptr) WriteSpoolData(device, middle, TextLength(middle), &written);
  if (tail != nullptr) WriteSpoolData(device, tail, TextLength(tail), &written);
  return TRUE;
}
