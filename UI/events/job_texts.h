// The texts the document events put into the job data: the document title, the port and the
// network texts, the submission time. Each is cleaned or encoded here so that the renderer gets
// bytes that stay inside the quoted PJL values they go into.
#pragma once

#include <windows.h>
#include <winsock.h>

// Room of an encoded job text: 511 bytes and the terminator.
constexpr int kJobTextCch = 512;
// A wide text is cut to this many characters before it is encoded.
constexpr int kJobTextMaxChars = 64;

// In place: every character below 0x23 other than TAB, blank and '!' (the control characters and
// the double quote) becomes a blank.
void CleanPortText(LPWSTR text);

// In place over n ANSI bytes: lead and trail byte pairs are kept, a lead byte without its trail
// byte ends the text before it, a byte that is neither printable nor TAB ends the text there, a
// double quote becomes a blank. Returns the number of bytes kept.
int CleanJobTitle(LPSTR text, int n);

// In place over n bytes (at most kJobTextCch): a backslash is doubled, control bytes (TAB too)
// and the double quote become blanks, a zero byte ends the text; the ANSI form keeps lead and
// trail byte pairs and stops at a lead byte without its trail byte. The result is terminated,
// at most 511 bytes long; returns its length.
int EscapeMbcsJobText(LPSTR text, int n);
int EscapeUtf8JobText(LPSTR text, int n);

// The wide text cut to kJobTextMaxChars characters, in the ANSI code page (japan TRUE) or UTF-8,
// escaped as above into out (kJobTextCch bytes). Returns the length.
int EncodeJobText(LPCWSTR text, LPSTR out, BOOL japan);

// 0 for a local port (the first C, L or U of the name starts "COM", "LPT" or "USB", any case),
// 1 for every other port.
int IsNetworkPort(LPCWSTR port);

// Whole seconds from 2000-01-01 00:00:00 UTC to the UTC time given (toward zero), as decimal
// text with a leading '-' when negative, into out (at least 24 bytes). Returns the length.
int FormatSubmissionTime(const SYSTEMTIME* submitted, LPSTR out);

// The wide text (at most cch characters, ending earlier at its zero) in the ANSI code page,
// flags as WideCharToMultiByte takes them, into out (outBytes bytes); a longer conversion is cut
// to outBytes bytes. Never terminated; returns the number of bytes written.
int ToAnsiBytes(LPCWSTR text, int cch, DWORD flags, LPSTR out, int outBytes);

// In place over n bytes: '"', CR, LF, ESC and every other byte below 0x20 become blanks, so that
// the text cannot end the quoted PJL value it is placed in.
void CleanQuotedPjlBytes(LPSTR text, int n);

// Room of a dotted IPv4 address with its end, and of an adapter address (12 hexadecimal digits).
constexpr int kHostAddressCch = 16;
constexpr int kAdapterAddressCch = 13;

// The computer's first IPv4 address in dotted form into out (kHostAddressCch bytes): only after a
// WSAStartup that agreed on version 1.1 (wsa); TRUE with the text, FALSE when a lookup fails.
// WSACleanup is called in every case.
BOOL GetHostIPv4Address(LPSTR out, const WSADATA* wsa);

// The address of the last LAN adapter that answers NetBIOS, as 12 lower-case hexadecimal digits
// into out (kAdapterAddressCch characters); FALSE when none answers.
BOOL GetAdapterAddress(LPWSTR out);
