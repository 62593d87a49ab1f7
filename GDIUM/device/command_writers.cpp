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

BOOL WritePclCommand(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, BOOL closeGroup) {
  if (device == nullptr) return TRUE;
  const BOOL joinsGroup =
      prefix == nullptr || (device->pclGroupClosed == 0 && SamePrefix(prefix, device->lastPclPrefix));
  const DWORD prefixLength = joinsGroup ? 0 : TextLength(prefix);
  const DWORD valueLength = value != nullptr ? TextLength(value) : 0;
  const DWORD length = prefixLength + valueLength + (terminator != 0 ? 1 : 0);
  if (!joinsGroup) KeepPrefix(prefix, device->lastPclPrefix);
  device->pclGroupClosed = closeGroup ? 1 : 0;
  const CHAR last = closeGroup ? UpperLetter(terminator) : terminator;

  // The parameter goes into the stream in one piece: the bytes are those of prefix, value and
  // terminator written one after the other.
  if (BYTE* room = SpoolBufferRoom(device, length)) {
    BYTE* p = room;
    for (DWORD i = 0; i < prefixLength; ++i) *p++ = static_cast<BYTE>(prefix[i]);
    for (DWORD i = 0; i < valueLength; ++i) *p++ = static_cast<BYTE>(value[i]);
    if (terminator != 0) *p++ = static_cast<BYTE>(last);
    CommitSpoolBytes(device, length);
    return TRUE;
  }
  DWORD written = 0;
  if (prefixLength != 0) WriteSpoolData(device, prefix, prefixLength, &written);
  if (valueLength != 0) WriteSpoolData(device, value, valueLength, &written);
  if (terminator != 0) WriteSpoolData(device, &last, 1, &written);
  return TRUE;
}

BOOL WriteSpoolStrings(RenderDevice* device, LPCSTR head, LPCSTR tail, LPCSTR middle) {
  DWORD written = 0;
  if (head != nullptr) WriteSpoolData(device, head, TextLength(head), &written);
  if (middle != nullptr) WriteSpoolData(device, middle, TextLength(middle), &written);
  if (tail != nullptr) WriteSpoolData(device, tail, TextLength(tail), &written);
  return TRUE;
}
