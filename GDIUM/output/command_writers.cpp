// The command writers of the output stream (see command_writers.h).
#include "output/command_writers.h"

#include <stdarg.h>

#include "output/command_encoders.h"
#include "output/decimal_text.h"
#include "output/format_string.h"
#include "output/spool_buffer.h"
#include "output/spool_room.h"
#include "record/render_device.h"

namespace {

DWORD TextLength(LPCSTR text) { return static_cast<DWORD>(lstrlenA(text)); }

// A prefix as the eight bytes it is kept in: its characters (at most the first seven) padded
// with zeros, and its full length.
struct PrefixWord {
  ULONGLONG word;
  DWORD length;
};

PrefixWord ReadPrefix(LPCSTR prefix) {
  PrefixWord p{0, 0};
  for (; prefix[p.length] != '\0'; ++p.length) {
    if (p.length < kLastPclPrefixSize - 1) {
      p.word |= static_cast<ULONGLONG>(static_cast<BYTE>(prefix[p.length])) << (8 * p.length);
    }
  }
  return p;
}

// TRUE when the kept prefix equals the prefix character for character, terminator included.
BOOL KeptPrefixIs(const CHAR (&kept)[kLastPclPrefixSize], const PrefixWord& prefix) {
  if (prefix.length > kLastPclPrefixSize - 1) return FALSE;  // longer than a prefix can be kept
  ULONGLONG keptWord = 0;
  CopyMemory(&keptWord, kept, sizeof(keptWord));
  const ULONGLONG mask = prefix.length + 1 >= sizeof(keptWord) ? ~0ULL : (1ULL << (8 * (prefix.length + 1))) - 1;
  return (keptWord & mask) == prefix.word;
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

// The group bookkeeping of one parameter: the length of the prefix to write (0 when the
// parameter joins the open group with the same prefix), the prefix kept for the next one, and
// the group state the parameter leaves.
DWORD PrefixToWrite(RenderDevice* device, LPCSTR prefix, BOOL closeGroup) {
  DWORD prefixLength = 0;
  if (prefix != nullptr) {
    const PrefixWord p = ReadPrefix(prefix);
    if (device->pclGroupClosed != 0 || !KeptPrefixIs(device->lastPclPrefix, p)) {
      prefixLength = p.length;
      // Kept as its first seven characters; a longer one never matches and is written again.
      CopyMemory(device->lastPclPrefix, &p.word, sizeof(p.word));
    }
  }
  device->pclGroupClosed = closeGroup ? 1 : 0;
  return prefixLength;
}

// One parameter of known lengths (see WritePclCommand).
void WritePclParameter(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, DWORD valueLength,
                       BOOL closeGroup) {
  const DWORD prefixLength = PrefixToWrite(device, prefix, closeGroup);
  const DWORD length = prefixLength + valueLength + (terminator != 0 ? 1 : 0);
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

namespace {

// Numbers with their letters after the prefix bookkeeping: the prefix (prefixLength characters,
// 0 when the parameters join the open group), each number in decimal followed by its letter,
// the last letter upper-cased when closeGroup ends the group. Written straight into the buffer
// when there is room, else through a local buffer.
void PutPclNumbers(RenderDevice* device, LPCSTR prefix, DWORD prefixLength, LPCSTR letters, const LONG* values,
                   int count, BOOL asUnsigned, BOOL closeGroup) {
  CHAR local[kPclNumbersMax * (kDecimalTextMax + 1)];
  const DWORD maxLength = prefixLength + static_cast<DWORD>(count) * (kDecimalTextMax + 1);
  BYTE* room = SpoolBufferRoom(device, maxLength);
  LPSTR start = room != nullptr ? reinterpret_cast<LPSTR>(room) : local;
  LPSTR p = start;
  DWORD written = 0;
  if (room == nullptr) {
    if (prefixLength != 0) WriteSpoolData(device, prefix, prefixLength, &written);
  } else {
    for (DWORD i = 0; i < prefixLength; ++i) *p++ = prefix[i];
  }
  for (int i = 0; i < count; ++i) {
    p = asUnsigned ? PutUnsignedDecimal(p, static_cast<DWORD>(values[i])) : PutSignedDecimal(p, values[i]);
    *p++ = (closeGroup && i + 1 == count) ? UpperLetter(letters[i]) : letters[i];
  }
  const DWORD length = static_cast<DWORD>(p - start);
  if (room != nullptr) {
    CommitSpoolBytes(device, length);
  } else {
    WriteSpoolData(device, local, length, &written);
  }
}

void WriteOnePclNumber(RenderDevice* device, LPCSTR prefix, CHAR terminator, LONG value, BOOL asUnsigned,
                       BOOL closeGroup) {
  if (terminator == 0) {  // a bare number: the general path
    CHAR text[kDecimalTextMax];
    LPSTR end = asUnsigned ? PutUnsignedDecimal(text, static_cast<DWORD>(value)) : PutSignedDecimal(text, value);
    WritePclParameter(device, prefix, 0, text, static_cast<DWORD>(end - text), closeGroup);
    return;
  }
  const DWORD prefixLength = PrefixToWrite(device, prefix, closeGroup);
  const CHAR letter[1] = {terminator};
  PutPclNumbers(device, prefix, prefixLength, letter, &value, 1, asUnsigned, closeGroup);
}

}  // namespace

BOOL WritePclNumber(RenderDevice* device, LPCSTR prefix, CHAR terminator, LONG value, BOOL closeGroup) {
  if (device != nullptr) WriteOnePclNumber(device, prefix, terminator, value, FALSE, closeGroup);
  return TRUE;
}

BOOL WritePclUnsigned(RenderDevice* device, LPCSTR prefix, CHAR terminator, DWORD value, BOOL closeGroup) {
  if (device != nullptr) WriteOnePclNumber(device, prefix, terminator, static_cast<LONG>(value), TRUE, closeGroup);
  return TRUE;
}

BOOL WritePclNumbers(RenderDevice* device, LPCSTR prefix, LPCSTR terminators, const LONG* values, int count) {
  if (device == nullptr || terminators == nullptr || values == nullptr) return TRUE;
  int n = 0;
  while (n < count && n < kPclNumbersMax && terminators[n] != '\0') ++n;
  if (n == 0) return TRUE;
  // Every parameter after the first joins the group the first one opened (or joined), so the
  // whole command is the prefix (unless the open group had it), the numbers with their letters,
  // and the last letter upper-cased.
  const DWORD prefixLength = PrefixToWrite(device, prefix, TRUE);
  PutPclNumbers(device, prefix, prefixLength, terminators, values, n, FALSE, TRUE);
  return TRUE;
}

BOOL WriteSpoolStrings(RenderDevice* device, LPCSTR head, LPCSTR tail, LPCSTR middle) {
  DWORD written = 0;
  if (head != nullptr) WriteSpoolData(device, head, TextLength(head), &written);
  if (middle != nullptr) WriteSpoolData(device, middle, TextLength(middle), &written);
  if (tail != nullptr) WriteSpoolData(device, tail, TextLength(tail), &written);
  return TRUE;
}
