// Cleaning of texts for quoted PJL values (see pjl_text.h).
#include "job/pjl_text.h"

namespace {

// The lowest byte a double-byte character can have as its second byte in the ANSI code pages
// the driver supports (932, 936, 949, 950).
constexpr BYTE kLowestTrailByte = 0x40;

BYTE CleanByte(BYTE b) { return (b < 0x20 || b == '"') ? static_cast<BYTE>(' ') : b; }

}  // namespace

DWORD CopyPjlValueText(LPSTR dest, DWORD destSize, const BYTE* text, DWORD length) {
  if (dest == nullptr || destSize == 0) return 0;
  const DWORD room = destSize - 1;
  const UINT codePage = GetACP();
  DWORD out = 0;
  if (text != nullptr) {
    DWORD i = 0;
    while (i < length && text[i] != 0 && out < room) {
      const BYTE b = text[i];
      if (IsDBCSLeadByteEx(codePage, b)) {
        const bool paired = i + 1 < length && text[i + 1] >= kLowestTrailByte;
        if (paired) {
          if (out + 2 > room) break;  // never half a character
          dest[out++] = static_cast<CHAR>(b);
          dest[out++] = static_cast<CHAR>(text[i + 1]);
          i += 2;
          continue;
        }
        dest[out++] = ' ';  // a lone lead byte would take the closing quote as its trail byte
        ++i;
        continue;
      }
      dest[out++] = static_cast<CHAR>(CleanByte(b));
      ++i;
    }
  }
  dest[out] = '\0';
  return out;
}

DWORD BuildPjlTextLine(LPSTR line, DWORD lineSize, LPCSTR head, const BYTE* text, DWORD length, LPCSTR tail) {
  const DWORD tailLength = static_cast<DWORD>(lstrlenA(tail));
  if (line == nullptr || lineSize <= tailLength + 1) return 0;
  DWORD n = 0;
  for (; head[n] != '\0' && n + tailLength + 1 < lineSize; ++n) line[n] = head[n];
  n += CopyPjlValueText(line + n, lineSize - n - tailLength, text, length);
  for (DWORD i = 0; i < tailLength; ++i) line[n++] = tail[i];
  return n;
}
