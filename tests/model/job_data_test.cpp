// The fixed blocks that the document events hand to the renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/job_data.h"

namespace {

static_assert(sizeof(FontSubstitutionRecord) == 68);
static_assert(sizeof(OverlayJobEntry) == 140);
static_assert(sizeof(WatermarkStampBlock) == 504);
static_assert(kJobDataMaxFontSubstitutions * sizeof(FontSubstitutionRecord) == 6324);

using Bytes = std::vector<uint8_t>;

template <typename T>
Bytes Raw(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

TEST(JobData, FontSubstitutionRecordBytes) {
  FontSubstitutionRecord table[2];
  std::memset(table, 0, sizeof table);
  std::memcpy(table[0].faceName, u"Arial", 12);
  table[0].deviceFontIndex = -1;
  table[1].faceName[31] = u'x';
  table[1].deviceFontIndex = 0x0102;
  Bytes raw(reinterpret_cast<const uint8_t*>(table), reinterpret_cast<const uint8_t*>(table + 2));
  ASSERT_EQ(raw.size(), 136u);  // the escape's entry count is cbInput / 68
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 12),
            (Bytes{'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0, 0, 0}));
  EXPECT_EQ(Bytes(raw.begin() + 64, raw.begin() + 68), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(raw.begin() + 68 + 62, raw.begin() + 68 + 68),
            (Bytes{'x', 0, 0x02, 0x01, 0x00, 0x00}));
}

TEST(JobData, OverlayJobEntryBytes) {
  OverlayJobEntry e;
  std::memset(&e, 0, sizeof e);
  e.definitionId = 0x00000004;
  e.formNumbers[0] = 12;
  e.formNumbers[1] = kOverlayNoForm;
  e.formNumbers[2] = kOverlayNoForm;
  e.printMode = kOverlayPageList;
  // Pages 7 and 999 of a page list: bit (n % 16) of word n / 16.
  e.pageBits[7 / 16] |= WORD(1u << (7 % 16));
  e.pageBits[kOverlayLastPage / 16] |= WORD(1u << (kOverlayLastPage % 16));

  Bytes expected(140, 0);
  const Bytes head = {0x04, 0x00, 0x00, 0x00, 0x0C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00};
  std::copy(head.begin(), head.end(), expected.begin());
  expected[12] = 0x80;           // page 7: word 0, bit 7
  expected[12 + 2 * 62] = 0x80;  // page 999: word 62, bit 7
  EXPECT_EQ(Raw(e), expected);
}

TEST(JobData, WatermarkStampBlockBytes) {
  WatermarkStampBlock b;
  std::memset(&b, 0, sizeof b);
  b.pointSize = 600;
  b.angle = -45;
  b.color = 0x00336699;
  b.xOffset = -1000;
  b.yOffset = 1000;
  b.id[0] = u'W';
  b.faceName[0] = u'F';
  b.text[63] = u'T';
  b.weight = 700;
  b.italic = 1;
  b.charSet = 128;
  b.position = 7;
  b.frameStyle = 3;
  b.autoText = 0x1000;

  Bytes expected(504, 0);
  auto put = [&](size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
  };
  put(16, {0x58, 0x02, 0xD3, 0xFF, 0x99, 0x66, 0x33, 0x00});  // size, angle, colour
  put(24, {0x18, 0xFC, 0xFF, 0xFF, 0xE8, 0x03, 0x00, 0x00});  // x and y offsets
  put(32, {'W', 0});
  put(160, {'F', 0});
  put(288 + 126, {'T', 0});
  put(416, {0xBC, 0x02, 0x00, 0x00, 0x01, 0x80});  // weight, italic, character set
  put(492, {0x07, 0x00, 0x03, 0x00, 0x00, 0x10});  // position, frame, automatic text
  EXPECT_EQ(Raw(b), expected);
}

}  // namespace
