#include "support/font_writer.h"

#include <algorithm>

namespace testing_support {

void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Put32(Bytes& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

namespace {

uint32_t Get32(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint16_t Get16(const Bytes& b, size_t at) { return at + 2 > b.size() ? 0 : uint16_t((b[at] << 8) | b[at + 1]); }
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// The directory and the tables of one font, offsets counted from `base`.
void AppendFont(Bytes& out, const std::vector<SfntTable>& tables, uint32_t version, uint32_t base,
                size_t directoryAt, size_t dataAt) {
  const uint16_t n = static_cast<uint16_t>(tables.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  Bytes dir;
  Put32(dir, version);
  Put16(dir, n);
  Put16(dir, power * 16);
  Put16(dir, log2);
  Put16(dir, n * 16 - power * 16);
  size_t at = dataAt;
  for (const SfntTable& t : tables) {
    for (int i = 0; i < 4; ++i) dir.push_back(i < static_cast<int>(t.tag.size()) ? t.tag[i] : ' ');
    Put32(dir, TableChecksum(t.data));
    Put32(dir, static_cast<uint32_t>(at) + base);
    Put32(dir, static_cast<uint32_t>(t.data.size()));
    at += (t.data.size() + 3) & ~size_t(3);
  }
  if (out.size() < directoryAt + dir.size()) out.resize(directoryAt + dir.size());
  std::copy(dir.begin(), dir.end(), out.begin() + directoryAt);
  out.resize(dataAt);
  for (const SfntTable& t : tables) {
    out.insert(out.end(), t.data.begin(), t.data.end());
    Pad4(out);
  }
}

}  // namespace

uint32_t TableChecksum(const Bytes& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

Bytes WriteSfnt(const std::vector<SfntTable>& tables, uint32_t version, uint32_t tableOffsetBase) {
  Bytes out;
  AppendFont(out, tables, version, tableOffsetBase, 0, 12 + 16 * tables.size());
  return out;
}

Bytes WriteCollection(const std::vector<std::vector<SfntTable>>& fonts) {
  // Header, then every font's directory, then every font's tables.
  Bytes out = {'t', 't', 'c', 'f'};
  Put32(out, 0x00010000);
  Put32(out, static_cast<uint32_t>(fonts.size()));
  size_t dirAt = 12 + 4 * fonts.size();
  std::vector<size_t> dirs;
  for (const auto& f : fonts) {
    dirs.push_back(dirAt);
    Put32(out, static_cast<uint32_t>(dirAt));
    dirAt += 12 + 16 * f.size();
  }
  size_t dataAt = (dirAt + 3) & ~size_t(3);
  for (size_t i = 0; i < fonts.size(); ++i) {
    AppendFont(out, fonts[i], 0x00010000, 0, dirs[i], dataAt);
    dataAt = out.size();
  }
  return out;
}

Bytes GlyphData(const SyntheticGlyph& g) {
  Bytes out;
  if (g.composite) {
    Put16(out, 0xFFFF);  // numberOfContours -1
    for (int16_t v : {g.xMin, g.yMin, g.xMax, g.yMax}) Put16(out, static_cast<uint16_t>(v));
    for (size_t i = 0; i < g.components.size(); ++i) {
      uint16_t flags = 0x1 | 0x2;  // word arguments, x and y offsets
      if (i + 1 < g.components.size()) flags |= 0x20;
      Put16(out, flags);
      Put16(out, g.components[i]);
      Put16(out, 0);
      Put16(out, 0);
    }
    return out;
  }
  if (g.xMin == 0 && g.yMin == 0 && g.xMax == 0 && g.yMax == 0) return out;
  Put16(out, 1);
  for (int16_t v : {g.xMin, g.yMin, g.xMax, g.yMax}) Put16(out, static_cast<uint16_t>(v));
  Put16(out, 3);  // end point of the contour
  Put16(out, 0);  // no instructions
  for (int i = 0; i < 4; ++i) out.push_back(0x01);  // on-curve, word coordinates
  const int16_t xs[4] = {g.xMin, g.xMax, g.xMax, g.xMin}, ys[4] = {g.yMin, g.yMin, g.yMax, g.yMax};
  int16_t last = 0;
  for (int16_t x : xs) Put16(out, static_cast<uint16_t>(x - last)), last = x;
  last = 0;
  for (int16_t y : ys) Put16(out, static_cast<uint16_t>(y - last)), last = y;
  if (out.size() % 2) out.push_back(0);
  return out;
}

std::vector<SfntTable> SyntheticTables(const SyntheticFont& f) {
  const uint16_t n = static_cast<uint16_t>(f.glyphs.size());
  Bytes glyf, loca;
  for (uint16_t i = 0; i <= n; ++i) {
    if (f.longLoca) Put32(loca, static_cast<uint32_t>(glyf.size()));
    else Put16(loca, static_cast<uint32_t>(glyf.size() / 2));
    if (i < n) {
      Bytes g = GlyphData(f.glyphs[i]);
      glyf.insert(glyf.end(), g.begin(), g.end());
    }
  }
  Bytes head;
  Put32(head, 0x00010000);
  Put32(head, 0x00010000);
  Put32(head, 0);
  Put32(head, 0x5F0F3CF5);
  Put16(head, 0);
  Put16(head, f.unitsPerEm);
  for (int i = 0; i < 4; ++i) Put32(head, 0);  // created, modified
  for (int v : {0, -200, 1000, 800}) Put16(head, static_cast<uint16_t>(v));
  Put16(head, 0);
  Put16(head, 8);
  Put16(head, 2);
  Put16(head, f.longLoca ? 1 : 0);
  Put16(head, 0);
  Bytes hhea;
  Put32(hhea, 0x00010000);
  for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) Put16(hhea, static_cast<uint16_t>(v));
  Put16(hhea, n);
  Bytes maxp;
  Put32(maxp, 0x00010000);
  Put16(maxp, n);
  for (int i = 0; i < 13; ++i) Put16(maxp, i == 9 ? 2 : 0);  // maxComponentDepth 2
  Bytes hmtx;
  for (uint16_t i = 0; i < n; ++i) Put16(hmtx, 600), Put16(hmtx, 0);
  // cmap: one (3,1) format 4 subtable, a segment per character and the closing segment.
  Bytes sub;
  const uint16_t segs = static_cast<uint16_t>(f.cmap.size() + 1);
  Put16(sub, 4);
  Put16(sub, 16 + 8 * segs);
  Put16(sub, 0);
  Put16(sub, segs * 2);
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= segs) power *= 2, ++log2;
  Put16(sub, power * 2);
  Put16(sub, log2);
  Put16(sub, segs * 2 - power * 2);
  for (auto& [c, g] : f.cmap) Put16(sub, c);
  Put16(sub, 0xFFFF);
  Put16(sub, 0);
  for (auto& [c, g] : f.cmap) Put16(sub, c);
  Put16(sub, 0xFFFF);
  for (auto& [c, g] : f.cmap) Put16(sub, static_cast<uint16_t>(g - c));
  Put16(sub, 1);
  for (size_t i = 0; i < segs; ++i) Put16(sub, 0);
  Bytes cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  // name: the family name in Windows encoding.
  Bytes name;
  Put16(name, 0);
  Put16(name, 1);
  Put16(name, 6 + 12);
  for (uint16_t v : {3, 1, 0x409, 1}) Put16(name, v);
  Put16(name, static_cast<uint16_t>(f.family.size() * 2));
  Put16(name, 0);
  for (char16_t c : f.family) Put16(name, c);
  std::vector<SfntTable> tables = {
      {"cmap", cmap}, {"cvt ", Bytes{0, 10, 0, 20}}, {"fpgm", Bytes{0xB0, 0x01}}, {"glyf", glyf},
      {"head", head}, {"hhea", hhea},  {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", name},
      {"prep", Bytes{0xB0, 0x00, 0x2C}},
  };
  tables.insert(tables.end(), f.extraTables.begin(), f.extraTables.end());
  return tables;
}

Bytes WriteSyntheticFont(const SyntheticFont& font) { return WriteSfnt(SyntheticTables(font)); }

Bytes MortTable(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  Bytes out(0x4C, 0);
  out[0x44] = static_cast<uint8_t>(pairs.size() >> 8);
  out[0x45] = static_cast<uint8_t>(pairs.size());
  for (auto& [upright, vertical] : pairs) Put16(out, upright), Put16(out, vertical);
  return out;
}

Bytes GsubSingleTable(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  Bytes out;
  const uint16_t n = static_cast<uint16_t>(pairs.size());
  Put32(out, 0x00010000);
  Put16(out, 10);  // script list: empty
  Put16(out, 12);  // feature list: empty
  Put16(out, 14);  // lookup list
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 1);      // one lookup
  Put16(out, 4);      // at 18
  Put16(out, 1);      // single substitution
  Put16(out, 0);
  Put16(out, 1);      // one subtable
  Put16(out, 8);      // at 26
  Put16(out, 2);      // format 2
  Put16(out, 6 + 2 * n);  // coverage after the substitutes
  Put16(out, n);
  for (auto& [upright, vertical] : pairs) Put16(out, vertical);
  Put16(out, 1);
  Put16(out, n);
  for (auto& [upright, vertical] : pairs) Put16(out, upright);
  return out;
}

Bytes FindTable(const Bytes& file, const std::string& tag, uint32_t fontOffset) {
  const uint16_t n = Get16(file, fontOffset + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = fontOffset + 12 + 16 * i;
    if (e + 16 > file.size()) break;
    if (std::string(file.begin() + e, file.begin() + e + 4) != tag) continue;
    const uint32_t off = Get32(file, e + 8), len = Get32(file, e + 12);
    if (off > file.size() || len > file.size() - off) return {};
    return Bytes(file.begin() + off, file.begin() + off + len);
  }
  return {};
}

Bytes ReplaceTable(const Bytes& file, const std::string& tag, const Bytes& data) {
  Bytes out = file;
  const uint16_t n = Get16(out, 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = 12 + 16 * i;
    if (std::string(out.begin() + e, out.begin() + e + 4) != tag) continue;
    Pad4(out);
    Set32(out, e + 4, TableChecksum(data));
    Set32(out, e + 8, static_cast<uint32_t>(out.size()));
    Set32(out, e + 12, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Pad4(out);
  }
  return out;
}

}  // namespace testing_support
