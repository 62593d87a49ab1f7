/*
 * Splits a printer stream into tokens in one forward pass, then searches and renders the resulting
 * list. StreamReader keeps the read position, the language context and the current label
 * terminator; its Run loop chooses a read method by the next byte and the context. Each read
 * method consumes at least one byte, so the pass ends on any input. The context changes as tokens
 * are read, which means the same byte can be read differently later in the stream. Searches by
 * text compare RenderToken's output, so a change to that format changes what they find.
 */
#include "support/pcl_stream.h"

#include <cstdio>
#include <cstring>

namespace testing_support {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kFormFeedByte = '\x0c';
constexpr char kEtx = '\x03';
constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kPjlStart = "@PJL";

// PCL commands whose value counts the data bytes that follow them: parameter character, group
// character ('\0' for none) and termination letter.
struct CountedCommand {
  char parameter;
  char group;
  char letter;
};
// A command absent from this table has its data bytes read as ordinary stream, where an ESC or a
// letter among them would start false tokens.
constexpr CountedCommand kCounted[] = {
    {'*', 'b', 'W'},  // raster row data
    {'*', 'c', 'W'},  // user-defined pattern
    {'*', 'v', 'W'},  // image-data configuration
    {'*', 'm', 'W'},  // dither matrix
    {'*', 'l', 'W'},  // colour lookup tables
    {'*', 'i', 'W'},  // viewing illuminant
    {'*', 'g', 'W'},  // raster data configuration
    {'*', 'o', 'W'},  // driver configuration
    {'(', 's', 'W'},  // character data
    {')', 's', 'W'},  // font header
    {'(', 'f', 'W'},  // symbol-set definition
    {'&', 'n', 'W'},  // alphanumeric id (media type by name, ...)
    {'&', 'b', 'W'},  // device configuration
    {'&', 'p', 'X'},  // transparent print data
};

bool IsParameterChar(char c) { return c >= 0x21 && c <= 0x2F; }
bool IsGroupChar(char c) { return c >= 0x60 && c <= 0x7E; }
bool IsTermination(char c) { return c >= 0x40 && c <= 0x5E; }
// The same range as the group characters; only position tells them apart. In ESC&l0o26A the l
// directly after & is the group, while the o after a value ends one command and keeps the group
// open.
bool IsContinuation(char c) { return c >= 0x60 && c <= 0x7E; }
bool IsValueStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsHpglBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ','; }

std::string UpperText(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = Upper(c);
  return u;
}

// Lets keyword tests ignore spacing: "@PJL ENTER LANGUAGE = PCL" becomes "@PJLENTERLANGUAGE=PCL".
std::string WithoutBlanks(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != ' ' && c != '\t') t += c;
  return t;
}

// Stops at the first character that is not a digit, so "-1.5" gives -1 and an empty value gives 0.
long ParseNumber(std::string_view value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Further digits are dropped once n reaches 100000000, so the result never exceeds 999999999
    // and fits a 32-bit long.
    if (n < 100000000) n = n * 10 + (value[i] - '0');
  }
  return negative ? -n : n;
}

// Reads a view of the caller's bytes, which must stay alive during Run; the tokens own copies. Run
// moves the token list out, so a reader serves for one pass.
class StreamReader {
 public:
  explicit StreamReader(std::string_view in) : in_(in) {}

  std::vector<StreamToken> Run() {
    while (pos_ < in_.size()) {
      // Tested before anything else and in every context: a UEL begins with ESC%, so ReadEscape
      // would otherwise take it for a parameterised command.
      if (in_.substr(pos_, kUel.size()) == kUel) {
        StreamToken t = Make(TokenKind::kUel, pos_);
        t.length = kUel.size();
        t.text = std::string(kUel);
        pos_ += kUel.size();
        Emit(std::move(t));
        context_ = StreamContext::kPjl;
        continue;
      }
      const char c = in_[pos_];
      if (c == kEsc) {
        ReadEscape();
      } else if (context_ == StreamContext::kHpgl) {
        // Comes before the form feed test, so an FF inside HP-GL/2 reaches ReadHpgl and becomes a
        // broken kBytes token.
        ReadHpgl();
      } else if (c == kFormFeedByte) {
        StreamToken t = Make(TokenKind::kFormFeed, pos_);
        t.length = 1;
        t.text = std::string(1, c);
        ++pos_;
        Emit(std::move(t));
      } else if (context_ == StreamContext::kPjl && in_.substr(pos_, kPjlStart.size()) == kPjlStart) {
        ReadPjlLine();
      } else {
        ReadBytes();
      }
    }
    return std::move(out_);
  }

 private:
  // Stamps the context in force now, so a token must be made before or after a context switch
  // according to the side it belongs to.
  StreamToken Make(TokenKind kind, size_t offset) const {
    StreamToken t;
    t.kind = kind;
    t.context = context_;
    t.offset = offset;
    return t;
  }
  void Emit(StreamToken t) { out_.push_back(std::move(t)); }

  void EmitBytes(size_t from, size_t to, bool broken) {
    StreamToken t = Make(TokenKind::kBytes, from);
    t.length = to - from;
    t.text = std::string(in_.substr(from, to - from));
    t.broken = broken;
    Emit(std::move(t));
  }

  // Bare bytes of the PJL or PCL context: up to the next ESC or FF (and in PJL, "@PJL").
  void ReadBytes() {
    // Run has already ruled out a token start at this byte; taking it untested guarantees
    // progress.
    const size_t start = pos_;
    ++pos_;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == kEsc || c == kFormFeedByte) break;
      if (context_ == StreamContext::kPjl && in_.substr(pos_, kPjlStart.size()) == kPjlStart) break;
      ++pos_;
    }
    EmitBytes(start, pos_, false);
  }

  void ReadPjlLine() {
    const size_t start = pos_;
    size_t end = pos_;
    while (end < in_.size() && in_[end] != '\n' && in_[end] != kEsc) ++end;
    StreamToken t = Make(TokenKind::kPjlLine, start);
    if (end < in_.size() && in_[end] == '\n') {
      size_t textEnd = end;
      if (textEnd > start && in_[textEnd - 1] == '\r') {
        --textEnd;
        t.crlf = true;
      }
      t.text = std::string(in_.substr(start, textEnd - start));
      pos_ = end + 1;
    } else {
      // The line never reached its LF: an ESC (or the end) cut it.
      t.text = std::string(in_.substr(start, end - start));
      t.broken = true;
      // The ESC is left unread, so Run handles it next as a UEL or a PCL escape.
      pos_ = end;
    }
    t.length = pos_ - start;
    // Must be computed before Emit, which moves the token's text away.
    const std::string key = UpperText(WithoutBlanks(t.text));
    Emit(std::move(t));
    if (key.rfind("@PJLENTERLANGUAGE=PCL", 0) == 0) {
      context_ = StreamContext::kPcl;
    } else if (key.rfind("@PJLZURRESOURCEWRITE", 0) == 0) {
      // A resource block: SIZE counts the data bytes that follow the line.
      const size_t at = key.find("SIZE=");
      const long n = at == std::string::npos ? 0 : ParseNumber(std::string_view(key).substr(at + 5));
      const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
      // Compares with the bytes left instead of adding want to pos_, so a huge SIZE cannot run
      // past the input. With SIZE=10 and 4 bytes left, 4 are taken.
      const size_t take = want < in_.size() - pos_ ? want : in_.size() - pos_;
      if (at == std::string::npos) out_.back().broken = true;  // a block nobody can find the end of
      if (take > 0) EmitBytes(pos_, pos_ + take, take < want);
      // The last token is the data block, or the PJL line itself when no data byte was left.
      if (take < want) out_.back().broken = true;
      pos_ += take;
    } else if (key.rfind("@PJLZURWRITE", 0) == 0) {
      // The data block of the line runs to the next UEL.
      const size_t next = in_.find(kUel, pos_);
      // Without a further UEL the block takes the rest of the input and is marked broken. An empty
      // block gives no token.
      const size_t to = next == std::string_view::npos ? in_.size() : next;
      if (to > pos_) EmitBytes(pos_, to, next == std::string_view::npos);
      pos_ = to;
    }
  }

  // Sorts an ESC by the byte after it: 0x21 to 0x2F opens a parameterised command, 0x30 to 0x7E
  // makes a two-character escape. With any other byte, or none, the ESC alone becomes a broken
  // token and the following byte is read afresh.
  void ReadEscape() {
    const size_t start = pos_;
    if (pos_ + 1 >= in_.size()) {
      EmitBytes(pos_, pos_ + 1, true);
      ++pos_;
      return;
    }
    const char c1 = in_[pos_ + 1];
    if (IsParameterChar(c1)) {
      // Switched before the token is made, so the first escape after PJL counts as PCL. The
      // HP-GL/2 context stays as it is, which PclFontCommandsInHpgl relies on.
      if (context_ == StreamContext::kPjl) context_ = StreamContext::kPcl;
      ReadParameterised();
      return;
    }
    if (c1 >= 0x30 && c1 <= 0x7E) {
      if (context_ == StreamContext::kPjl) context_ = StreamContext::kPcl;
      StreamToken t = Make(TokenKind::kPclShort, start);
      t.length = 2;
      t.text = std::string(in_.substr(start, 2));
      pos_ += 2;
      Emit(std::move(t));
      if (c1 == 'E') {
        // The printer reset leaves HP-GL/2 and restores its label terminator.
        context_ = StreamContext::kPcl;
        labelEnd_ = kEtx;
      }
      return;
    }
    EmitBytes(pos_, pos_ + 1, true);
    ++pos_;
  }

  // Reads a whole group, one token per command. ESC&l0o26A gives value 0 with letter O (5 bytes,
  // ESC included) and value 26 with letter A (3 bytes), both with the prefix ESC&l. Offsets and
  // lengths adjoin, so the tokens cover the group without gaps.
  void ReadParameterised() {
    const size_t start = pos_;
    size_t p = pos_ + 2;
    const char parameter = in_[pos_ + 1];
    char group = 0;
    if (p < in_.size() && IsGroupChar(in_[p])) group = in_[p++];
    const std::string prefix(in_.substr(start, p - start));

    // Held back until the group ends, because only then is it known whether the commands are
    // combined.
    std::vector<StreamToken> commands;
    bool open = false;
    size_t commandStart = start;
    while (true) {
      const size_t valueStart = p;
      if (p < in_.size() && (in_[p] == '+' || in_[p] == '-')) ++p;
      while (p < in_.size() && ((in_[p] >= '0' && in_[p] <= '9') || in_[p] == '.')) ++p;
      if (p >= in_.size() || !(IsTermination(in_[p]) || IsContinuation(in_[p]))) {
        // No letter ends the value (or the prefix): what was read of this command is unreadable.
        const size_t count = commands.size();
        for (StreamToken& t : commands) Emit(MarkCombined(t, count));
        EmitBytes(commandStart, p, true);
        // The byte that stopped the command is not consumed; Run reads it as the start of
        // something new.
        pos_ = p;
        return;
      }
      const char raw = in_[p++];
      StreamToken t = Make(TokenKind::kPcl, commandStart);
      t.prefix = prefix;
      t.value = std::string(in_.substr(valueStart, p - 1 - valueStart));
      // Stored in upper case so that the table lookup and Is() treat ESC*b3w and ESC*b3W alike.
      t.letter = Upper(raw);
      for (const CountedCommand& c : kCounted) {
        if (c.parameter == parameter && c.group == group && c.letter == t.letter) t.counted = true;
      }
      if (t.counted) {
        // The payload is skipped by count and never examined, so it may hold ESC or any other
        // byte. A negative count is taken as 0, and one larger than the rest of the input is cut
        // to it; both mark the token broken.
        long n = ParseNumber(t.value);
        if (n < 0) {
          n = 0;
          t.broken = true;
        }
        const size_t want = static_cast<size_t>(n);
        const size_t take = want < in_.size() - p ? want : in_.size() - p;
        if (take < want) t.broken = true;
        t.payload = std::string(in_.substr(p, take));
        p += take;
      }
      t.length = p - commandStart;
      commands.push_back(std::move(t));
      commandStart = p;
      // Needs the raw letter, since t.letter is upper case by now and would end every group at its
      // first command.
      if (IsTermination(raw)) break;
      // A lower-case letter keeps the group open for the next command.
      if (p >= in_.size() || !(IsValueStart(in_[p]) || IsTermination(in_[p]) || IsContinuation(in_[p]))) {
        open = true;
        break;
      }
    }
    pos_ = p;
    if (open) commands.back().broken = true;
    const size_t count = commands.size();
    for (StreamToken& t : commands) Emit(MarkCombined(t, count));

    // The language switches of ESC%<n>A and ESC%<n>B.
    if (parameter == '%' && group == 0) {
      // The last command of the group decides. It is read from out_ because the entries of
      // commands have been moved from, and the switch comes after Emit, so ESC%0B itself still
      // carries the context it was read in.
      const char letter = out_.back().letter;
      if (letter == 'B') context_ = StreamContext::kHpgl;
      else if (letter == 'A') context_ = StreamContext::kPcl;
    }
  }

  // Moves the token out of the reference it is given; the caller's element must not be read
  // afterwards.
  static StreamToken MarkCombined(StreamToken& t, size_t count) {
    t.combined = count > 1;
    return std::move(t);
  }

  void ReadHpgl() {
    const char c = in_[pos_];
    if (IsHpglBlank(c)) {
      ++pos_;
      return;
    }
    // An instruction needs two letters in a row: "P1" becomes one broken kBytes token.
    if (!IsAlpha(c) || pos_ + 1 >= in_.size() || !IsAlpha(in_[pos_ + 1])) {
      // Bytes that start no instruction, up to the next letter, separator or ESC.
      const size_t start = pos_;
      ++pos_;
      while (pos_ < in_.size() && !IsAlpha(in_[pos_]) && !IsHpglBlank(in_[pos_]) && in_[pos_] != kEsc) ++pos_;
      EmitBytes(start, pos_, true);
      return;
    }
    const size_t start = pos_;
    StreamToken t = Make(TokenKind::kHpgl, start);
    t.mnemonic = {Upper(c), Upper(in_[pos_ + 1])};
    size_t p = pos_ + 2;
    // Label text and encoded points may contain letters, which would end the ordinary parameter
    // scan further down.
    if (t.mnemonic == "LB" || t.mnemonic == "PE") {
      // The label runs to its terminator, the encoded points to ';'; an ESC first means the
      // instruction was cut.
      const char end = t.mnemonic == "LB" ? labelEnd_ : ';';
      size_t q = p;
      while (q < in_.size() && in_[q] != end && in_[q] != kEsc) ++q;
      t.payload = std::string(in_.substr(p, q - p));
      if (q < in_.size() && in_[q] == end) {
        p = q + 1;
      } else {
        t.broken = true;
        p = q;
      }
    } else if (t.mnemonic == "DT") {
      // DT<terminator>[,mode]; — DT; alone restores ETX.
      if (p < in_.size() && in_[p] != ';' && in_[p] != kEsc) {
        // The byte right after DT is taken whatever it is: DT#,1; makes # the terminator and
        // stores "#,1" as text.
        labelEnd_ = in_[p];
        t.text = std::string(1, in_[p]);
        ++p;
        const size_t rest = p;
        while (p < in_.size() && in_[p] != ';' && in_[p] != kEsc) ++p;
        t.text += std::string(in_.substr(rest, p - rest));
      } else {
        labelEnd_ = kEtx;
      }
      if (p < in_.size() && in_[p] == ';') ++p;
    } else {
      // A semicolon is optional between instructions, so a letter also ends the parameters:
      // PU0,0PD5,5 splits into PU with "0,0" and PD with "5,5".
      size_t q = p;
      while (q < in_.size() && in_[q] != ';' && in_[q] != kEsc && !IsAlpha(in_[q])) {
        if (in_[q] == '"') {
          // A quoted string parameter runs to its closing quote.
          const size_t close = in_.find('"', q + 1);
          // Letters and semicolons within quotes do not end the instruction. A quote that is never
          // closed takes the rest of the input.
          q = close == std::string_view::npos ? in_.size() : close + 1;
        } else {
          ++q;
        }
      }
      // Trailing blanks are cut from the text only; the length still counts them, as in SP1
      // followed by CR LF, with text "1" and length 5.
      size_t textEnd = q;
      while (textEnd > p && (in_[textEnd - 1] == ' ' || in_[textEnd - 1] == '\r' || in_[textEnd - 1] == '\n' ||
                             in_[textEnd - 1] == '\t'))
        --textEnd;
      t.text = std::string(in_.substr(p, textEnd - p));
      p = q < in_.size() && in_[q] == ';' ? q + 1 : q;
      // These two instructions also undo an earlier DT, so later labels end at ETX again.
      if (t.mnemonic == "IN" || t.mnemonic == "DF") labelEnd_ = kEtx;
    }
    t.length = p - start;
    pos_ = p;
    Emit(std::move(t));
  }

  std::string_view in_;
  size_t pos_ = 0;
  StreamContext context_ = StreamContext::kPjl;
  // Kept across tokens, because a DT applies to the labels that follow it until it is replaced or
  // reset.
  char labelEnd_ = kEtx;
  std::vector<StreamToken> out_;
};

// Replaces the ESC byte by the word ESC. The guard is needed because substr(1) throws on an empty
// string.
std::string ShownPrefix(const std::string& prefix) {
  return prefix.empty() ? std::string() : "ESC" + prefix.substr(1);
}

}  // namespace

long StreamToken::Number() const { return ParseNumber(value); }

bool StreamToken::Is(std::string_view shownPrefix, char upperLetter) const {
  return kind == TokenKind::kPcl && letter == upperLetter && ShownPrefix(prefix) == shownPrefix;
}

std::vector<StreamToken> TokenizeStream(std::string_view bytes) { return StreamReader(bytes).Run(); }

std::string ShowBytes(std::string_view bytes) {
  std::string s;
  for (char ch : bytes) {
    // char may be signed; without the cast a byte from 0x80 up would be negative and print with
    // extra leading f digits.
    const unsigned char c = static_cast<unsigned char>(ch);
    // Doubling the backslash keeps a literal \x0c in the data distinct from the escaped byte 0x0C.
    if (c == '\\') {
      s += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else {
      s += ch;
    }
  }
  return s;
}

// Leaves out context, offset, combined and broken, so a damaged token can render like a sound one;
// BrokenTokens tells them apart. Each command of a group shows its full prefix: ESC&l0o26A gives
// ESC&l0O and ESC&l26A.
std::string RenderToken(const StreamToken& t) {
  switch (t.kind) {
    case TokenKind::kUel:
      return "UEL";
    case TokenKind::kPjlLine:
      return "PJL:" + ShowBytes(t.text) + (t.crlf ? "\\x0d" : "");
    case TokenKind::kPcl: {
      std::string s = ShownPrefix(t.prefix) + t.value + std::string(1, t.letter);
      // Brackets appear even around an empty payload, so a search for a zero-length transfer must
      // say ESC*b0W[].
      if (t.counted) s += "[" + ShowBytes(t.payload) + "]";
      return s;
    }
    case TokenKind::kPclShort:
      return "ESC" + ShowBytes(t.text.substr(1));
    case TokenKind::kHpgl: {
      std::string s = "HPGL:" + t.mnemonic + ShowBytes(t.text);
      if (t.mnemonic == "LB" || t.mnemonic == "PE") s += "[" + ShowBytes(t.payload) + "]";
      return s;
    }
    case TokenKind::kFormFeed:
      return "FF";
    case TokenKind::kBytes:
      return "BYTES:" + ShowBytes(t.text);
  }
  return std::string();
}

std::vector<std::string> RenderTokens(const std::vector<StreamToken>& tokens) {
  std::vector<std::string> shown;
  shown.reserve(tokens.size());
  for (const StreamToken& t : tokens) shown.push_back(RenderToken(t));
  return shown;
}

std::vector<std::string> PjlLines(const std::vector<StreamToken>& tokens) {
  std::vector<std::string> lines;
  for (const StreamToken& t : tokens)
    if (t.kind == TokenKind::kPjlLine) lines.push_back(t.text);
  return lines;
}

// Returns copies, and their indices are not those of the full list; FindToken and FindPcl give
// positions in the list they search.
std::vector<StreamToken> TokensOfKind(const std::vector<StreamToken>& tokens, TokenKind kind) {
  std::vector<StreamToken> picked;
  for (const StreamToken& t : tokens)
    if (t.kind == kind) picked.push_back(t);
  return picked;
}

// To step through repeated matches, pass the last result plus one as from; a start at or past the
// end gives npos.
size_t FindToken(const std::vector<StreamToken>& tokens, std::string_view shown, size_t from) {
  for (size_t i = from; i < tokens.size(); ++i)
    if (RenderToken(tokens[i]) == shown) return i;
  return std::string::npos;
}

// Ignores the value, unlike FindToken, so it finds a command whatever number it carries.
size_t FindPcl(const std::vector<StreamToken>& tokens, std::string_view shownPrefix, char upperLetter, size_t from) {
  for (size_t i = from; i < tokens.size(); ++i)
    if (tokens[i].Is(shownPrefix, upperLetter)) return i;
  return std::string::npos;
}

size_t CountTokens(const std::vector<StreamToken>& tokens, std::string_view shown) {
  size_t n = 0;
  for (const StreamToken& t : tokens)
    if (RenderToken(t) == shown) ++n;
  return n;
}

std::vector<std::string> BrokenTokens(const std::vector<StreamToken>& tokens) {
  std::vector<std::string> shown;
  for (const StreamToken& t : tokens)
    if (t.broken) shown.push_back(RenderToken(t));
  return shown;
}

std::vector<std::string> PclFontCommandsInHpgl(const std::vector<StreamToken>& tokens) {
  static const std::string_view kFontPrefixes[] = {"\x1b(", "\x1b(s", "\x1b)", "\x1b)s", "\x1b*c"};
  std::vector<std::string> shown;
  for (const StreamToken& t : tokens) {
    if (t.kind != TokenKind::kPcl || t.context != StreamContext::kHpgl) continue;
    // Compares the whole prefix, so ESC( matches only commands without a group character, and
    // ESC(f is not listed.
    for (std::string_view prefix : kFontPrefixes)
      if (t.prefix == prefix) shown.push_back(RenderToken(t));
  }
  return shown;
}

// Lines before the first UEL are skipped, so a stream without a UEL gives an empty list.
std::vector<std::string> JobHeaderLines(const std::vector<StreamToken>& tokens) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < tokens.size() && tokens[i].kind != TokenKind::kUel) ++i;
  for (; i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::kPjlLine) continue;
    lines.push_back(tokens[i].text);
    if (UpperText(WithoutBlanks(tokens[i].text)) == "@PJLENTERLANGUAGE=PCL") break;
  }
  return lines;
}

// Bare bytes and UELs do not count as page content here, so text after the last command does not
// move the start of the trailer.
std::vector<std::string> JobTrailerLines(const std::vector<StreamToken>& tokens) {
  size_t last = 0;
  bool any = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenKind k = tokens[i].kind;
    if (k == TokenKind::kPcl || k == TokenKind::kPclShort || k == TokenKind::kHpgl || k == TokenKind::kFormFeed) {
      last = i;
      any = true;
    }
  }
  std::vector<std::string> lines;
  // any tells a last content token at index 0 from none at all; in the latter case all PJL lines
  // are returned.
  for (size_t i = any ? last + 1 : 0; i < tokens.size(); ++i)
    if (tokens[i].kind == TokenKind::kPjlLine) lines.push_back(tokens[i].text);
  return lines;
}

}  // namespace testing_support
