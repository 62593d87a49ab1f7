#include "support/soft_font_reader.h"

namespace testing_support {

namespace {

int U8(const std::string& b, size_t at) { return at < b.size() ? static_cast<uint8_t>(b[at]) : 0; }
int U16(const std::string& b, size_t at) { return (U8(b, at) << 8) | U8(b, at + 1); }
int S16(const std::string& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }
uint32_t U32(const std::string& b, size_t at) {
  return (uint32_t(U8(b, at)) << 24) | (uint32_t(U8(b, at + 1)) << 16) | (uint32_t(U8(b, at + 2)) << 8) |
         uint32_t(U8(b, at + 3));
}

void ParseHeader(SoftFontHeaderRecord& h) {
  const std::string& b = h.bytes;
  if (b.size() < 64) {
    h.problem = "header shorter than 64 bytes";
    return;
  }
  h.descriptorSize = U16(b, 0);
  h.format = U8(b, 2);
  h.fontType = U8(b, 3);
  h.orientation = U8(b, 12);
  h.spacing = U8(b, 13);
  h.symbolSet = U16(b, 14);
  h.pitch = U16(b, 16);
  h.height = U16(b, 18);
  h.typeface = U8(b, 26) * 256 + U8(b, 25);
  h.serifStyle = U8(b, 27);
  h.firstCode = U16(b, 36);
  h.lastCode = U16(b, 38);
  h.heightExtended = U8(b, 41);
  h.fontName = b.substr(48, 16);
  while (!h.fontName.empty() && h.fontName.back() == '\0') h.fontName.pop_back();
  if (h.format == 20) {
    if (b.size() != 68 || h.descriptorSize != 68) h.problem = "format 20 header is not 68 bytes";
    h.xResolution = U16(b, 64);
    h.yResolution = U16(b, 66);
    return;
  }
  if (h.format != 15 && h.format != 16) {
    h.problem = "unknown header format " + std::to_string(h.format);
    return;
  }
  if (h.descriptorSize != 72 || b.size() < 72) {
    h.problem = "descriptor size is not 72";
    return;
  }
  h.scaleFactor = U16(b, 64);
  h.underlinePosition = S16(b, 66);
  h.underlineThickness = U16(b, 68);
  h.scalingTechnology = U8(b, 70);
  h.variety = U8(b, 71);
  const bool wide = h.format == 16;
  size_t at = 72;
  for (;;) {
    const size_t headSize = wide ? 6 : 4;
    if (at + headSize > b.size()) {
      h.problem = "segments run past the header";
      return;
    }
    SoftFontSegment s;
    s.id = b.substr(at, 2);
    s.size = wide ? U32(b, at + 2) : static_cast<uint32_t>(U16(b, at + 2));
    at += headSize;
    if (s.size > b.size() - at) {
      h.problem = "segment " + s.id + " runs past the header";
      return;
    }
    s.data = b.substr(at, s.size);
    at += s.size;
    const bool null = s.id == "\xff\xff";
    h.segments.push_back(s);
    if (null) break;
  }
  for (const auto& s : h.segments) {
    if (s.id == "BR" && s.data.size() >= 4) h.xResolution = U16(s.data, 0), h.yResolution = U16(s.data, 2);
  }
  if (at + 2 != b.size()) h.problem = "header does not end with the reserved byte and the checksum";
  unsigned sum = 0;
  for (size_t i = 64; i < b.size(); ++i) sum += static_cast<uint8_t>(b[i]);
  h.checksumOk = sum % 256 == 0;
}

void DecodeBitmap(SoftFontCharacter& c, const std::string& data) {
  const int w = c.width, h = c.height;
  if (w <= 0 || h <= 0) {
    c.problem = "empty bitmap character";
    return;
  }
  c.pixels.assign(static_cast<size_t>(w) * h, 0);
  if (c.charClass == 1) {
    const size_t stride = (w + 7) / 8;
    if (data.size() != stride * h) c.problem = "class 1 data of the wrong size";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (U8(data, y * stride + x / 8) & (0x80 >> (x % 8))) c.pixels[size_t(y) * w + x] = 1;
    return;
  }
  if (c.charClass != 2) {
    c.problem = "unknown bitmap class";
    return;
  }
  size_t at = 0;
  int y = 0;
  while (y < h) {
    if (at >= data.size()) {
      c.problem = "class 2 data end before the last row";
      return;
    }
    const int repeat = U8(data, at++);
    std::vector<uint8_t> row(w, 0);
    int x = 0;
    bool ink = false;
    while (x < w) {
      if (at >= data.size()) {
        c.problem = "class 2 row runs past the data";
        return;
      }
      const int run = U8(data, at++);
      for (int k = 0; k < run && x < w; ++k) row[x++] = ink ? 1 : 0;
      ink = !ink;  // a long run is 255, 0 and the rest: the empty run keeps the colour
    }
    for (int r = 0; r <= repeat && y < h; ++r, ++y) std::copy(row.begin(), row.end(), c.pixels.begin() + size_t(y) * w);
  }
  if (at != data.size()) c.problem = "class 2 data longer than the character";
}

void ParseCharacter(SoftFontCharacter& c, const std::string& b) {
  c.format = U8(b, 0);
  if (b.size() < 4) {
    c.problem = "character shorter than its descriptor";
    return;
  }
  c.charClass = U8(b, 3);
  if (c.format == 4) {
    if (b.size() < 16 || U8(b, 2) != 14) {
      c.problem = "bitmap descriptor is not 14 bytes";
      return;
    }
    c.left = S16(b, 6);
    c.top = S16(b, 8);
    c.width = U16(b, 10);
    c.height = U16(b, 12);
    DecodeBitmap(c, b.substr(16));
    return;
  }
  if (c.format == 15) {
    if (U8(b, 2) != 2 || c.charClass != 15 || b.size() < 10) {
      c.problem = "outline descriptor is not format 15 class 15";
      return;
    }
    c.dataSize = U16(b, 4);
    c.glyphIndex = U16(b, 6);
    if (static_cast<size_t>(c.dataSize) + 6 != b.size()) c.problem = "outline data size disagrees with the block";
    c.glyphData = b.substr(8, b.size() >= 10 ? b.size() - 10 : 0);
    unsigned sum = 0;
    for (size_t i = 4; i < b.size(); ++i) sum += static_cast<uint8_t>(b[i]);
    c.checksumOk = sum % 256 == 0;
    return;
  }
  c.problem = "unknown character format " + std::to_string(c.format);
}

}  // namespace

SoftFontStream ReadSoftFonts(const std::vector<StreamToken>& tokens) {
  SoftFontStream out;
  long fontId = 0, code = -1;
  // A bitmap character's blocks are gathered before it is parsed.
  std::string pending;
  SoftFontCharacter pendingChar;
  bool havePending = false;
  auto flush = [&]() {
    if (!havePending) return;
    ParseCharacter(pendingChar, pending);
    out.characters.push_back(pendingChar);
    havePending = false;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const StreamToken& t = tokens[i];
    if (t.kind != TokenKind::kPcl) continue;
    if (t.prefix == "\x1b*c" && t.letter == 'D') fontId = t.Number();
    if (t.prefix == "\x1b*c" && t.letter == 'E') code = t.Number();
    if (t.prefix == "\x1b*c" && t.letter == 'F') {
      if (t.Number() == 2) out.deletedFonts.push_back(fontId);
      if (t.Number() == 0) ++out.deleteAll;
    }
    if (t.prefix == "\x1b)s" && t.letter == 'W') {
      flush();
      SoftFontHeaderRecord h;
      h.fontId = fontId;
      h.token = i;
      h.bytes = t.payload;
      ParseHeader(h);
      if (!h.problem.empty()) out.problems.push_back("font " + std::to_string(fontId) + ": " + h.problem);
      if (!h.checksumOk) out.problems.push_back("font " + std::to_string(fontId) + ": header checksum");
      out.headers.push_back(h);
    }
    if (t.prefix == "\x1b(s" && t.letter == 'W') {
      const std::string& b = t.payload;
      if (b.size() >= 2 && U8(b, 0) == 4 && U8(b, 1) == 1) {  // a continuation block
        if (!havePending) {
          out.problems.push_back("continuation without a character");
          continue;
        }
        pending += b.substr(2);
        ++pendingChar.blocks;
        continue;
      }
      flush();
      pendingChar = SoftFontCharacter{};
      pendingChar.fontId = fontId;
      pendingChar.code = code;
      pendingChar.token = i;
      pendingChar.blocks = 1;
      pending = b;
      havePending = true;
    }
  }
  flush();
  for (const auto& c : out.characters) {
    if (!c.problem.empty()) out.problems.push_back("character " + std::to_string(c.code) + ": " + c.problem);
    if (!c.checksumOk) out.problems.push_back("character " + std::to_string(c.code) + ": checksum");
  }
  return out;
}

std::vector<GlobalTable> ReadGlobalTrueTypeData(const std::string& b, std::string* problem) {
  std::vector<GlobalTable> tables;
  if (b.size() < 12) {
    *problem = "global data shorter than an offset table";
    return tables;
  }
  const int n = U16(b, 4);
  int power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  if (U16(b, 6) != power * 16 || U16(b, 8) != log2 || U16(b, 10) != n * 16 - power * 16)
    *problem = "binary-search values of the offset table";
  size_t end = 12 + 16 * size_t(n);
  for (int i = 0; i < n; ++i) {
    const size_t e = 12 + 16 * size_t(i);
    if (e + 16 > b.size()) {
      *problem = "directory runs past the data";
      break;
    }
    GlobalTable t;
    t.tag = b.substr(e, 4);
    t.checksum = U32(b, e + 4);
    t.offset = U32(b, e + 8);
    t.length = U32(b, e + 12);
    if (t.length != 0) {
      if (t.offset % 4 != 0) *problem = t.tag + " does not start on a 4-byte boundary";
      if (t.offset != end) *problem = t.tag + " is not where the previous table ends";
      if (t.offset > b.size() || t.length > b.size() - t.offset) {
        *problem = t.tag + " runs past the data";
        break;
      }
      t.data = b.substr(t.offset, t.length);
      end = t.offset + ((t.length + 3) & ~3u);
    }
    tables.push_back(t);
  }
  if (end != b.size() && problem->empty()) *problem = "global data size is not the padded tables";
  return tables;
}

}  // namespace testing_support
