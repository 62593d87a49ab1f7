// A tokenizer of the printer streams the driver writes, for tests that check whole jobs: it splits
// the bytes into universal exits, PJL lines, PCL escapes (one token per command of a combined
// group, with its counted payload), HP-GL/2 instructions and bare bytes, so that a test can ask
// for "the PJL lines of the header in order" or "the form feeds of the job" instead of comparing
// raw bytes.
//
// The tokenizer follows the stream's language context as a printer does:
//   - PJL: at the start and after every UEL. "@PJL" starts a line that runs to LF (CR LF or LF);
//     an ESC that is not a UEL starts PCL (as a printer falls into PCL on an escape).
//     "@PJL ENTER LANGUAGE=PCL" switches to PCL. After a "@PJL ZURRESOURCEWRITE ... SIZE=<n>"
//     line its n data bytes, and after a "@PJL ZURWRITE" line the raw bytes up to the next UEL,
//     are one kBytes token (the data block of that line).
//   - PCL: escapes and bare bytes; ESC%<n>B enters HP-GL/2.
//   - HP-GL/2: two-letter instructions; ESC%<n>A and ESC E return to PCL, a UEL to PJL.
// It never fails: whatever it cannot read becomes a token marked `broken`, and every read is
// bounded by the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

enum class StreamContext { kPjl, kPcl, kHpgl };

enum class TokenKind {
  kUel,        // ESC%-12345X
  kPjlLine,    // "@PJL ..." to its LF; `text` is the line without CR LF / LF
  kPcl,        // a parameterised escape: ESC <parameter char> [group char] [value] <letter>
  kPclShort,   // a two-character escape: ESC E, ESC 9, ...
  kHpgl,       // an HP-GL/2 instruction
  kFormFeed,   // FF (0x0C) outside HP-GL/2
  kBytes,      // any other bytes: text, CR, LF, a data block, or something unreadable (`broken`)
};

struct StreamToken {
  TokenKind kind = TokenKind::kBytes;
  StreamContext context = StreamContext::kPjl;  // the context the token was read in
  size_t offset = 0;  // where the token starts in the stream
  size_t length = 0;  // its bytes, payload included

  // kPjlLine: the line without its ending. kHpgl: the parameters as written, without the ';'
  // (LB and PE: empty, see payload). kBytes and kPclShort: the bytes themselves.
  std::string text;

  // kPcl: the whole prefix, ESC and the parameter character and the group character if any
  // ("\x1b&l", "\x1b%", "\x1b(" ...), the value as written ("0", "-1.5", "" when none) and the
  // termination letter in upper case. Commands of a combined group (ESC&l0o26A) each carry the
  // full prefix and `combined` is set on every one of them.
  std::string prefix;
  std::string value;
  char letter = 0;
  bool combined = false;

  // kHpgl: the two-letter mnemonic in upper case.
  std::string mnemonic;

  // Counted payload of a kPcl command (ESC*b<n>W, ESC&p<n>X, ...), the label text of LB (without
  // its terminator) and the encoded bytes of PE.
  std::string payload;
  bool counted = false;  // kPcl: a command that takes a counted payload (shown even when empty)

  bool crlf = false;    // kPjlLine ended by CR LF
  // Something a printer would not read as intended: a PJL line with no LF (it ran into an ESC or
  // the end), a PCL group left open by a lower-case letter, a payload shorter than its count, an
  // LB or PE without its end, a stray ESC or an unknown HP-GL/2 byte.
  bool broken = false;

  // The value of a kPcl command as a whole number (the digits before any '.'; 0 when none).
  long Number() const;
  // True for the kPcl command shown as `shown`, e.g. Is("ESC&l", 'S').
  bool Is(std::string_view shownPrefix, char upperLetter) const;
};

std::vector<StreamToken> TokenizeStream(std::string_view bytes);

// A token as readable text: "UEL", "PJL:@PJL SET COPIES=2" (with "\x0d" appended when the line
// ended in CR LF), "ESC&l26A", "ESC%0B", "ESCE", "ESC*b3W[...]" (the payload in brackets),
// "HPGL:IP0,0,1016,1016", "HPGL:LB[text]", "FF", "BYTES:..." (bytes as "\xHH" below 0x20 and
// from 0x7F, and "\\" for a backslash).
std::string RenderToken(const StreamToken& token);
std::vector<std::string> RenderTokens(const std::vector<StreamToken>& tokens);
// Bytes as readable text, with the escapes RenderToken uses.
std::string ShowBytes(std::string_view bytes);

// The texts of the PJL lines, in order.
std::vector<std::string> PjlLines(const std::vector<StreamToken>& tokens);
// Tokens of one kind, in order.
std::vector<StreamToken> TokensOfKind(const std::vector<StreamToken>& tokens, TokenKind kind);
// Index of the first token at or after `from` whose rendered form is `shown`; npos when none.
size_t FindToken(const std::vector<StreamToken>& tokens, std::string_view shown, size_t from = 0);
// Index of the first kPcl token at or after `from` that Is(prefix, letter); npos when none.
size_t FindPcl(const std::vector<StreamToken>& tokens, std::string_view shownPrefix, char upperLetter,
               size_t from = 0);
// How many tokens render as `shown`.
size_t CountTokens(const std::vector<StreamToken>& tokens, std::string_view shown);
// The rendered forms of the tokens marked broken (empty for a well-formed stream).
std::vector<std::string> BrokenTokens(const std::vector<StreamToken>& tokens);
// The rendered forms of the PCL font commands (ESC( and ESC(s primary font selection, ESC) and
// ESC)s secondary font and font header, ESC*c font id and character code) read while the stream
// was in HP-GL/2. A printer ignores PCL escapes there, so PCL text after them prints in the
// font selected before (empty for a stream that selects its fonts in PCL).
std::vector<std::string> PclFontCommandsInHpgl(const std::vector<StreamToken>& tokens);

// The PJL lines of a job header: those after the job's first UEL up to and including
// "@PJL ENTER LANGUAGE=PCL" (all of them when that line is missing).
std::vector<std::string> JobHeaderLines(const std::vector<StreamToken>& tokens);
// The PJL lines after the job's last PCL or HP-GL/2 token (its trailer, between the UEL that
// leaves PCL and the closing UEL).
std::vector<std::string> JobTrailerLines(const std::vector<StreamToken>& tokens);

}  // namespace testing_support
