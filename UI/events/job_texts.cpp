// Texts of the job data (job_texts.h).
#include "events/job_texts.h"

#include <nb30.h>

namespace {

constexpr int kEscapedMaxBytes = kJobTextCch - 1;

// A byte the printer's panel can show: not a control byte and not DEL.
BOOL IsPrintableByte(BYTE b) { return b >= 0x20 && b != 0x7F; }

// The second byte of a double-byte character.
BOOL IsTrailByte(BYTE b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

BOOL IsLeadByte(BYTE b) { return b >= 0x80 && IsDBCSLeadByte(b); }

// The letter in upper case, for the ASCII letters.
WCHAR UpperAscii(WCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 'a' + 'A') : c; }

// Seconds from 1601-01-01 (FILETIME origin) to 2000-01-01 00:00:00 UTC.
constexpr LONGLONG kSecondsTo2000 = 12591158400LL;
constexpr LONGLONG kFileTimeUnitsPerSecond = 10000000LL;

}  // namespace

void CleanPortText(LPWSTR text) {
  if (text == NULL) return;
  for (; *text != 0; ++text) {
    if (*text < 0x23 && *text != '\t' && *text != ' ' && *text != '!') *text = ' ';
  }
}

int CleanJobTitle(LPSTR text, int n) {
  if (text == NULL || n <= 0) return 0;
  BYTE* bytes = reinterpret_cast<BYTE*>(text);
  int i = 0;
  while (i < n) {
    const BYTE b = bytes[i];
    if (b == 0) break;
    if (IsLeadByte(b)) {
      // A lead byte must be followed by its trail byte; a lone one (also the last byte) ends
      // the text before it.
      if (i + 1 >= n || !IsTrailByte(bytes[i + 1])) break;
      i += 2;
      continue;
    }
    if (!IsPrintableByte(b) && b != '\t') break;
    if (b == '"') bytes[i] = ' ';
    ++i;
  }
  return i;
}

int EscapeMbcsJobText(LPSTR text, int n) {
  if (text == NULL) return 0;
  if (n > kJobTextCch) n = kJobTextCch;
  if (n < 0) n = 0;
  CHAR input[kJobTextCch];
  CopyMemory(input, text, static_cast<SIZE_T>(n));
  const BYTE* in = reinterpret_cast<const BYTE*>(input);
  int out = 0;
  int i = 0;
  // A lead byte is written only together with its trail byte, so no lone lead byte is left at
  // the end.
  while (i < n && out < kEscapedMaxBytes) {
    const BYTE b = in[i];
    if (b == 0) break;
    if (IsLeadByte(b)) {
      if (i + 1 >= n || !IsTrailByte(in[i + 1])) break;
      // A trail byte that is a backslash is doubled like any other backslash.
      const int pairBytes = in[i + 1] == '\\' ? 3 : 2;
      if (out + pairBytes > kEscapedMaxBytes) break;
      text[out++] = static_cast<CHAR>(b);
      if (pairBytes == 3) text[out++] = '\\';
      text[out++] = static_cast<CHAR>(in[i + 1]);
      i += 2;
      continue;
    }
    if (b == '\\') {
      if (out + 2 > kEscapedMaxBytes) break;
      text[out++] = '\\';
      text[out++] = '\\';
    } else if (!IsPrintableByte(b) || b == '"') {
      text[out++] = ' ';
    } else {
      text[out++] = static_cast<CHAR>(b);
    }
    ++i;
  }
  text[out] = 0;
  return out;
}

int EscapeUtf8JobText(LPSTR text, int n) {
  if (text == NULL) return 0;
  if (n > kJobTextCch) n = kJobTextCch;
  if (n < 0) n = 0;
  CHAR input[kJobTextCch];
  CopyMemory(input, text, static_cast<SIZE_T>(n));
  int out = 0;
  for (int i = 0; i < n && out < kEscapedMaxBytes; ++i) {
    const BYTE b = static_cast<BYTE>(input[i]);
    if (b == 0) break;
    if (b == '\\') {
      if (out + 2 > kEscapedMaxBytes) break;
      text[out++] = '\\';
      text[out++] = '\\';
    } else if (b < 0x20 || b == '"') {
      text[out++] = ' ';
    } else {
      text[out++] = static_cast<CHAR>(b);
    }
  }
  text[out] = 0;
  return out;
}

int EncodeJobText(LPCWSTR text, LPSTR out, BOOL japan) {
  if (out == NULL) return 0;
  out[0] = 0;
  if (text == NULL) return 0;
  int chars = 0;
  while (chars < kJobTextMaxChars && text[chars] != 0) ++chars;
  if (chars == 0) return 0;
  // 64 characters take at most 192 bytes in UTF-8 and 128 in a double-byte code page.
  const int n = WideCharToMultiByte(japan ? CP_ACP : CP_UTF8, japan ? WC_COMPOSITECHECK : 0, text, chars, out,
                                    kJobTextCch - 1, NULL, NULL);
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  out[n] = 0;
  return japan ? EscapeMbcsJobText(out, n + 1) : EscapeUtf8JobText(out, n + 1);
}

int IsNetworkPort(LPCWSTR port) {
  if (port == NULL) return 1;
  static const WCHAR* const kLocalPrefixes[] = {TEXT("COM"), TEXT("LPT"), TEXT("USB")};
  for (LPCWSTR p = port; *p != 0; ++p) {
    const WCHAR c = UpperAscii(*p);
    if (c != 'C' && c != 'L' && c != 'U') continue;
    // Only the first C, L or U of the name decides.
    for (const WCHAR* prefix : kLocalPrefixes) {
      if (c == prefix[0] && p[1] != 0 && UpperAscii(p[1]) == prefix[1] && p[2] != 0 && UpperAscii(p[2]) == prefix[2])
        return 0;
    }
    return 1;
  }
  return 1;
}

int FormatSubmissionTime(const SYSTEMTIME* submitted, LPSTR out) {
  if (out == NULL) return 0;
  FILETIME ft;
  if (submitted == NULL || !SystemTimeToFileTime(submitted, &ft)) {
    out[0] = '0';
    out[1] = 0;
    return 1;
  }
  const LONGLONG units = static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // Toward zero: the whole seconds of the signed difference.
  const LONGLONG difference = units - kSecondsTo2000 * kFileTimeUnitsPerSecond;
  LONGLONG seconds = difference / kFileTimeUnitsPerSecond;
  CHAR digits[24];
  int n = 0;
  const BOOL negative = seconds < 0;
  ULONGLONG magnitude = negative ? static_cast<ULONGLONG>(-seconds) : static_cast<ULONGLONG>(seconds);
  do {
    digits[n++] = static_cast<CHAR>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && n < 22);
  int length = 0;
  if (negative) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
  out[length] = 0;
  return length;
}

int ToAnsiBytes(LPCWSTR text, int cch, DWORD flags, LPSTR out, int outBytes) {
  if (text == NULL || out == NULL || outBytes <= 0) return 0;
  int chars = 0;
  while (chars < cch && text[chars] != 0) ++chars;
  if (chars == 0) return 0;
  const int needed = WideCharToMultiByte(CP_ACP, flags, text, chars, NULL, 0, NULL, NULL);
  if (needed <= 0) return 0;
  if (needed <= outBytes) return WideCharToMultiByte(CP_ACP, flags, text, chars, out, outBytes, NULL, NULL);
  // Longer than the room: converted whole into a scratch block, then cut.
  LPSTR whole = static_cast<LPSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(needed)));
  if (whole == NULL) return 0;
  int n = WideCharToMultiByte(CP_ACP, flags, text, chars, whole, needed, NULL, NULL);
  if (n > outBytes) n = outBytes;
  if (n > 0) CopyMemory(out, whole, static_cast<SIZE_T>(n));
  LocalFree(whole);
  return n > 0 ? n : 0;
}

void CleanQuotedPjlBytes(LPSTR text, int n) {
  if (text == NULL) return;
  for (int i = 0; i < n; ++i) {
    const BYTE b = static_cast<BYTE>(text[i]);
    if (b < 0x20 || b == '"') text[i] = ' ';
  }
}

BOOL GetHostIPv4Address(LPSTR out, const WSADATA* wsa) {
  if (out == NULL) return FALSE;
  out[0] = 0;
  BOOL found = FALSE;
  if (wsa != NULL && wsa->wVersion == MAKEWORD(1, 1)) {
    CHAR name[256];
    if (gethostname(name, static_cast<int>(sizeof(name))) == 0) {
      const struct hostent* host = gethostbyname(name);
      if (host != NULL && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list != NULL &&
          host->h_addr_list[0] != NULL) {
        struct in_addr address;
        CopyMemory(&address, host->h_addr_list[0], sizeof(address));
        const char* text = inet_ntoa(address);
        if (text != NULL) {
          lstrcpynA(out, text, kHostAddressCch);
          found = out[0] != 0;
        }
      }
    }
  }
  WSACleanup();
  return found;
}

BOOL GetAdapterAddress(LPWSTR out) {
  if (out == NULL) return FALSE;
  out[0] = 0;
  LANA_ENUM lanas;
  ZeroMemory(&lanas, sizeof(lanas));
  NCB ncb;
  ZeroMemory(&ncb, sizeof(ncb));
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof(lanas);
  if (Netbios(&ncb) != NRC_GOODRET) return FALSE;
  // The status of one adapter: its record and the names that follow it.
  constexpr WORD kStatusBytes = 600;
  BYTE status[kStatusBytes];
  BOOL found = FALSE;
  for (UCHAR i = 0; i < lanas.length && i <= MAX_LANA; ++i) {
    ZeroMemory(&ncb, sizeof(ncb));
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    Netbios(&ncb);
    ZeroMemory(&ncb, sizeof(ncb));
    ZeroMemory(status, sizeof(status));
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    // The call name "*" and 15 blanks: the local adapter.
    ncb.ncb_callname[0] = '*';
    for (int k = 1; k < NCBNAMSZ; ++k) ncb.ncb_callname[k] = ' ';
    ncb.ncb_buffer = status;
    ncb.ncb_length = kStatusBytes;
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    // The last adapter that answers wins.
    wsprintfW(out, TEXT("%02x%02x%02x%02x%02x%02x"), status[0], status[1], status[2], status[3], status[4], status[5]);
    found = TRUE;
  }
  return found;
}
