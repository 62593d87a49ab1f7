// Strings printed through the soft-font route on a test render device, the downloaded fonts read
// back from the stream and compared with the source fonts as FreeType reads them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "job/page_setup.h"
#include "record/page_text_state.h"
#include "soft_font_fixture.h"
#include "support/font_writer.h"
#include "support/scoped_env.h"
#include "text/soft_font_truetype.h"
#include "text/soft_font_list.h"

namespace gdium_test {
namespace {

using testing_support::GlobalTable;
using testing_support::ReadGlobalTrueTypeData;
using testing_support::ReadSoftFonts;
using testing_support::SoftFontStream;
using testing_support::TokenizeStream;
using testing_support::SyntheticGlyph;

SoftFontStream ReadBack(TestDevice& device) { return ReadSoftFonts(TokenizeStream(device.Output())); }

// The tokens a printer would not read as meant, but for the typeface group the outline
// selection leaves open on purpose (ESC(s1p<id>t before ESC(<id>X).
std::vector<std::string> BrokenButOpenTypeface(const std::string& bytes) {
  std::vector<std::string> broken;
  for (const auto& shown : testing_support::BrokenTokens(TokenizeStream(bytes))) {
    if (shown.rfind("ESC(s", 0) == 0 && shown.back() == 'T') continue;
    broken.push_back(shown);
  }
  return broken;
}

// The glyph outline of glyph `index` as the font's own "loca" and "glyf" tables give it.
std::string GlyphOutline(FT_Face face, unsigned index) {
  const std::string head = SfntTable(face, "head"), loca = SfntTable(face, "loca"), glyf = SfntTable(face, "glyf");
  const bool longLoca = static_cast<uint8_t>(head[51]) != 0;
  auto at = [&](unsigned i) -> size_t {
    if (longLoca) {
      const auto* p = reinterpret_cast<const uint8_t*>(loca.data()) + 4 * i;
      return (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
    }
    const auto* p = reinterpret_cast<const uint8_t*>(loca.data()) + 2 * i;
    return 2 * ((size_t(p[0]) << 8) | p[1]);
  };
  return glyf.substr(at(index), at(index + 1) - at(index));
}

class SoftFontDownloadTest : public ::testing::Test {};

TEST_F(SoftFontDownloadTest, OutlineFontCarriesTheSourceTablesAndGlyphOutlines) {
  TestDevice device;
  device->devmode.Public.dmTTOption = 4;
  TestFont font({.path = kDejaVuSans, .pixels = 50});
  ASSERT_NE(font.face(), nullptr);
  // "é" is a composite of "e" and the acute accent in this font; the blank has no outline.
  TestString string(font, u"Hé llo");
  std::vector<BYTE> done;
  EXPECT_TRUE(PrintDownloaded(device, font, string, &done));
  EXPECT_EQ(done, (std::vector<BYTE>{1, 1, 0, 1, 1, 1}));

  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  for (const auto& b : BrokenButOpenTypeface(device.Output())) ADD_FAILURE() << b;
  ASSERT_EQ(s.headers.size(), 1u);
  const auto& h = s.headers[0];
  EXPECT_EQ(h.fontId, 0);
  EXPECT_EQ(h.format, 15);
  EXPECT_EQ(h.fontType, 2);
  EXPECT_EQ(h.spacing, 1);
  EXPECT_EQ(h.symbolSet, 629);  // 19U for code page 1252
  EXPECT_EQ(h.height, 0);
  EXPECT_EQ(h.typeface, 0);
  EXPECT_EQ(h.lastCode, 0xFFFF);
  EXPECT_EQ(h.fontName, "DejaVu Sans");
  EXPECT_EQ(h.scaleFactor, font.face()->units_per_EM);
  EXPECT_EQ(h.underlineThickness, font.face()->underline_thickness);
  EXPECT_EQ(h.underlinePosition, font.face()->underline_position + font.face()->underline_thickness / 2);
  EXPECT_EQ(h.scalingTechnology, 1);
  ASSERT_EQ(h.segments.size(), 3u);
  EXPECT_EQ(h.segments[0].id, "CE");
  EXPECT_EQ(h.segments[0].data, std::string("\x00\x00\x00\x02\x1f\x00\x0f\x03", 8));
  EXPECT_EQ(h.segments[1].id, "GT");
  EXPECT_EQ(h.segments[2].id, "\xff\xff");
  EXPECT_EQ(h.bytes.size(), 94 + h.segments[1].size);

  // The global data: "gdir" and the font's scaling tables in the font's directory order, each as
  // FreeType reads it from the file, with the file's checksum.
  std::string problem;
  const std::vector<GlobalTable> tables = ReadGlobalTrueTypeData(h.segments[1].data, &problem);
  EXPECT_EQ(problem, "");
  std::vector<std::string> expectedTags = {"gdir"};
  std::map<std::string, uint32_t> checksums;
  for (FT_UInt i = 0;; ++i) {
    FT_ULong tag = 0, length = 0;
    if (FT_Sfnt_Table_Info(font.face(), i, &tag, &length) != 0) break;
    const std::string name = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    const std::set<std::string> wanted = {"cvt ", "hhea", "head", "fpgm", "prep", "maxp", "hmtx"};
    if (wanted.count(name)) expectedTags.push_back(name);
  }
  const std::vector<BYTE>& file = font.file();
  for (size_t e = 12; e + 16 <= 12 + 16 * size_t((file[4] << 8) | file[5]); e += 16)
    checksums[std::string(file.begin() + e, file.begin() + e + 4)] =
        (uint32_t(file[e + 4]) << 24) | (uint32_t(file[e + 5]) << 16) | (uint32_t(file[e + 6]) << 8) | file[e + 7];
  std::vector<std::string> tags;
  for (const GlobalTable& t : tables) tags.push_back(t.tag);
  EXPECT_EQ(tags, expectedTags);
  for (const GlobalTable& t : tables) {
    if (t.tag == "gdir") {
      EXPECT_EQ(t.length, 0u);
      continue;
    }
    EXPECT_EQ(t.data, SfntTable(font.face(), t.tag.c_str())) << t.tag;
    EXPECT_EQ(t.checksum, checksums[t.tag]) << t.tag;
  }

  // The characters: each glyph under its code with its index and outline from the font; the
  // composite's components follow under 65535.
  std::vector<std::pair<long, int>> sent;
  for (const auto& c : s.characters) {
    EXPECT_EQ(c.format, 15);
    EXPECT_EQ(c.glyphData, GlyphOutline(font.face(), c.glyphIndex)) << c.code;
    sent.push_back({c.code, c.glyphIndex});
  }
  const int e = FT_Get_Char_Index(font.face(), u'é');
  ASSERT_GE(sent.size(), 6u);
  EXPECT_EQ(sent[0], std::make_pair(long('H'), int(FT_Get_Char_Index(font.face(), 'H'))));
  EXPECT_EQ(sent[1], std::make_pair(0xE9L, e));
  EXPECT_EQ(sent[2].first, 65535);
  EXPECT_EQ(sent[3].first, 65535);
  EXPECT_EQ(sent.back(), std::make_pair(long('o'), int(FT_Get_Char_Index(font.face(), 'o'))));
  EXPECT_EQ(sent.size(), 6u);  // H, é and its two components, l, o (the second l is in the printer)
}

TEST_F(SoftFontDownloadTest, BitmapFontCarriesFreeTypesGlyphImages) {
  TestDevice device;
  TestFont font({.path = kLiberationSans, .pixels = 60});
  ASSERT_NE(font.face(), nullptr);
  TestString string(font, u"Ag&Q");
  EXPECT_TRUE(PrintDownloaded(device, font, string));
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  EXPECT_TRUE(testing_support::BrokenTokens(TokenizeStream(device.Output())).empty());
  ASSERT_EQ(s.headers.size(), 1u);
  const auto& h = s.headers[0];
  EXPECT_EQ(h.format, 20);
  EXPECT_EQ(h.descriptorSize, 68);
  EXPECT_EQ(h.lastCode, 0xFF);
  EXPECT_EQ(h.xResolution, 600);
  EXPECT_EQ(h.yResolution, 600);
  // 60 pixels at 600 dpi are 7.2 points, 240 quarter-dots.
  EXPECT_NEAR(h.height + h.heightExtended / 256.0, 240.0, 0.1);
  ASSERT_EQ(s.characters.size(), 4u);
  const std::u16string text = u"Ag&Q";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& c = s.characters[i];
    EXPECT_EQ(c.code, text[i]);
    platform::engine::GlyphImage image;
    ASSERT_TRUE(TestFont::Render(font.face(), 0, font.GlyphOf(text[i]), &image));
    EXPECT_EQ(c.left, image.origin.x);
    EXPECT_EQ(c.top, -image.origin.y);
    ASSERT_EQ(c.width, image.size.cx);
    ASSERT_EQ(c.height, image.size.cy);
    const LONG stride = (image.size.cx + 7) / 8;
    size_t differ = 0;
    for (LONG y = 0; y < image.size.cy; ++y)
      for (LONG x = 0; x < image.size.cx; ++x)
        differ += c.pixels[y * c.width + x] != ((image.rows[y * stride + x / 8] >> (7 - x % 8)) & 1);
    EXPECT_EQ(differ, 0u) << char(text[i]);
  }
}

// Bitmap and outline soft fonts alike are selected for PCL text in PCL, after the label font's
// SD and FI: a printer ignores PCL escapes inside HP-GL/2, and the glyphs sent as PCL text would
// print in the font selected before.
TEST_F(SoftFontDownloadTest, PclTextFontIsSelectedInPcl) {
  for (SHORT ttOption : {SHORT(0), SHORT(4)}) {
    TestDevice device;
    device->devmode.Public.dmTTOption = ttOption;
    GetTextCaches(device.get())->pclTextAllowed = 1;
    TestFont font({.path = kDejaVuSans, .pixels = 50});
    ASSERT_NE(font.face(), nullptr);
    TestString string(font, u"Hello");
    EXPECT_TRUE(PrintDownloaded(device, font, string)) << ttOption;
    const auto tokens = TokenizeStream(device.Output());
    const size_t select = testing_support::FindPcl(tokens, "ESC(", 'X');
    ASSERT_NE(select, std::string::npos) << ttOption;
    EXPECT_EQ(tokens[select].context, testing_support::StreamContext::kPcl) << ttOption;
    for (const auto& shown : testing_support::PclFontCommandsInHpgl(tokens)) ADD_FAILURE() << ttOption << ": " << shown;
  }
}

// A glyph image whose data pass one block goes in a first block of exactly 32767 bytes and
// continuation blocks that join into the same picture. A checkerboard's runs are all 1 pixel
// long: its class 2 data (one byte a run) still fit the buffer and go as they are.
TEST_F(SoftFontDownloadTest, LargeGlyphImagesGoInContinuationBlocks) {
  TestDevice device;
  TestFont font({.bytes = testing_support::WriteSyntheticFont({}), .pixels = 600, .glyphCount = 256, .boxSize = 620,
                 .checkerboard = true});
  TestString string(font, u"M");
  EXPECT_TRUE(PrintDownloaded(device, font, string));
  const auto tokens = TokenizeStream(device.Output());
  std::vector<size_t> blocks;
  for (const auto& t : tokens)
    if (t.prefix == "\x1b(s" && t.letter == 'W') blocks.push_back(t.payload.size());
  // The descriptor; per row the repeat count and 620 runs, after an empty white run in the rows
  // that start with ink.
  const size_t data = 16 + 310 * (1 + 620) + 310 * (1 + 1 + 620);
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], 32767u);
  size_t total = blocks[0];
  for (size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_LE(blocks[i], 32767u);
    if (i + 1 < blocks.size()) { EXPECT_EQ(blocks[i], 32767u); }
    total += blocks[i] - 2;
  }
  EXPECT_EQ(total, data);
  const SoftFontStream s = ReadSoftFonts(tokens);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.characters.size(), 1u);
  const auto& c = s.characters[0];
  EXPECT_EQ(c.charClass, 2);
  EXPECT_EQ(c.blocks, int(blocks.size()));
  ASSERT_EQ(c.width, 620);
  ASSERT_EQ(c.height, 620);
  size_t differ = 0;
  for (int y = 0; y < 620; ++y)
    for (int x = 0; x < 620; ++x) differ += c.pixels[y * 620 + x] != ((x + y) % 2 == 0);
  EXPECT_EQ(differ, 0u);
}

// At 1200 dpi with glyphs made at 600 dpi, the font's resolution is 600 and each glyph keeps
// every second row and pixel, its offsets halved and rounded up.
TEST_F(SoftFontDownloadTest, HalfSizeGlyphsAt1200Dpi) {
  TestDevice device;
  device->devmode.Public.dmYResolution = 1200;
  device->resolutionFlags = 1;
  TestFont font({.path = kLiberationSans, .pixels = 81});
  TestString string(font, u"R");
  EXPECT_TRUE(PrintDownloaded(device, font, string));
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty());
  ASSERT_EQ(s.headers.size(), 1u);
  EXPECT_EQ(s.headers[0].xResolution, 600);
  ASSERT_EQ(s.characters.size(), 1u);
  platform::engine::GlyphImage image;
  ASSERT_TRUE(TestFont::Render(font.face(), 0, font.GlyphOf('R'), &image));
  const auto& c = s.characters[0];
  EXPECT_EQ(c.width, (image.size.cx + 1) / 2);
  EXPECT_EQ(c.height, (image.size.cy + 1) / 2);
  EXPECT_EQ(c.left, (image.origin.x + 1) >> 1);
  EXPECT_EQ(c.top, (-image.origin.y + 1) >> 1);
  const LONG stride = (image.size.cx + 7) / 8;
  size_t differ = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      differ += c.pixels[y * c.width + x] != ((image.rows[2 * y * stride + (2 * x) / 8] >> (7 - (2 * x) % 8)) & 1);
  EXPECT_EQ(differ, 0u);
}

// The job's fonts are sent once each and their glyphs once per font and code, however many pages
// print them; the ids stay those of the first page.
TEST_F(SoftFontDownloadTest, HundredPagesSendEachFontAndGlyphOnce) {
  TestDevice device;
  TestFont small({.path = kLiberationSans, .pixels = 40, .uniq = 11, .ttUniq = 11});
  TestFont large({.path = kLiberationSans, .pixels = 80, .uniq = 12, .ttUniq = 11});
  for (int page = 0; page < 100; ++page) {
    TestString a(small, u"The quick brown fox");
    TestString b(large, u"jumps over the lazy dog");
    ASSERT_TRUE(PrintDownloaded(device, small, a));
    ASSERT_TRUE(PrintDownloaded(device, large, b));
  }
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty());
  ASSERT_EQ(s.headers.size(), 2u);
  EXPECT_EQ(s.headers[0].fontId, 0);
  EXPECT_EQ(s.headers[1].fontId, 1);
  std::map<std::pair<long, long>, int> times;
  for (const auto& c : s.characters) ++times[{c.fontId, c.code}];
  for (const auto& [key, n] : times) EXPECT_EQ(n, 1) << key.first << "/" << key.second;
  // Every character with a glyph image once per font (a blank may have none).
  size_t expected = 0;
  for (auto [font, text] : {std::make_pair(&small, std::u16string(u"The quick brown fox")),
                            std::make_pair(&large, std::u16string(u"jumps over the lazy dog"))}) {
    std::set<char16_t> inked;
    for (char16_t c : text) {
      platform::engine::GlyphImage image;
      if (TestFont::Render(font->face(), 0, font->GlyphOf(c), &image) && image.size.cx > 0 && image.size.cy > 0)
        inked.insert(c);
    }
    expected += inked.size();
  }
  EXPECT_EQ(times.size(), expected);
}

// In outline mode one scalable font serves every size of a file; bitmap mode makes one per size.
TEST_F(SoftFontDownloadTest, OutlineFontsServeEverySizeOfAFile) {
  for (SHORT option : {SHORT(4), SHORT(0)}) {
    TestDevice device;
    device->devmode.Public.dmTTOption = option;
    for (ULONG size = 0; size < 3; ++size) {
      TestFont font({.path = kDejaVuSans, .pixels = int(30 + 20 * size), .uniq = 20 + size, .ttUniq = 7});
      TestString string(font, u"size");
      ASSERT_TRUE(PrintDownloaded(device, font, string));
    }
    EXPECT_EQ(ReadBack(device).headers.size(), option == 4 ? 1u : 3u) << option;
  }
}

// After the printer dropped its soft fonts (a form overlay deletes them, the manual duplex pass
// resets the printer) the next string sends its font and glyphs again, under the first id.
TEST_F(SoftFontDownloadTest, FontsAreSentAgainAfterThePrinterDroppedThem) {
  enum class Drop { kOverlay, kPrinterReset };
  for (Drop drop : {Drop::kOverlay, Drop::kPrinterReset}) {
    TestDevice device;
    TestFont font({.path = kLiberationSans, .pixels = 40, .uniq = 5, .ttUniq = 5});
    TestString first(font, u"ab");
    ASSERT_TRUE(PrintDownloaded(device, font, first));
    if (drop == Drop::kOverlay) {
      device->overlayCount = 1;
      device->overlayEntries[0].printMode = kOverlayEveryPage;
      device->overlayEntries[0].formNumbers[0] = 3;
      for (int f = 1; f < kOverlayFormCount; ++f) device->overlayEntries[0].formNumbers[f] = kOverlayNoForm;
      WritePageOverlays(device.get());
    } else {
      ReinitPclJob(device.get());
    }
    EXPECT_EQ(device->commandState.downloadedFonts, nullptr);
    EXPECT_EQ(device->softFontIds, 0u);
    TestString again(font, u"ab");
    ASSERT_TRUE(PrintDownloaded(device, font, again));
    const SoftFontStream s = ReadBack(device);
    EXPECT_TRUE(s.problems.empty());
    ASSERT_EQ(s.headers.size(), 2u);
    EXPECT_EQ(s.headers[1].fontId, 0);
    EXPECT_EQ(s.characters.size(), 4u);
    EXPECT_EQ(device->softFontIds, 1u);
  }
}

// The 33rd font of a job deletes the least used one and takes its id.
TEST_F(SoftFontDownloadTest, ThirtyThirdFontReplacesTheLeastUsed) {
  TestDevice device;
  for (ULONG n = 0; n < 33; ++n) {
    TestFont font({.path = kLiberationSans, .pixels = 30, .uniq = 100 + n, .ttUniq = 100 + n});
    TestString string(font, u"x");
    ASSERT_TRUE(PrintDownloaded(device, font, string));
    if (n == 0) {  // font 0 is used twice more, font 1 becomes the least used
      TestString twice(font, u"x");
      ASSERT_TRUE(PrintDownloaded(device, font, twice));
    }
  }
  const SoftFontStream s = ReadBack(device);
  ASSERT_EQ(s.headers.size(), 33u);
  EXPECT_EQ(s.deletedFonts, std::vector<long>{1});
  EXPECT_EQ(s.headers[32].fontId, 1);
  EXPECT_EQ(device->softFontIds, 0xFFFFFFFFu);
}

// A code downloaded for one glyph and then needed for another glyph is downloaded again under
// the same code (glyph indexes 0x100 and 0x120 both print as code 0xE0).
TEST_F(SoftFontDownloadTest, SameCodeWithAnotherGlyphIsSentAgain) {
  TestDevice device;
  TestFont font({.path = kLiberationSans, .pixels = 40});
  for (char16_t g : {char16_t(0x100), char16_t(0x120), char16_t(0x120), char16_t(0x100)}) {
    TestString string(font, std::u16string(1, g), {300, 600}, true);
    ASSERT_TRUE(PrintDownloaded(device, font, string));
  }
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty());
  ASSERT_EQ(s.characters.size(), 3u);
  for (const auto& c : s.characters) EXPECT_EQ(c.code, 0xE0);
}

// An OpenType font with CFF outlines has no TrueType glyphs: outline download refuses it before
// anything is sent (the bitmap route prints it), bitmap download prints it.
TEST_F(SoftFontDownloadTest, CffOutlinesGoToBitmaps) {
  for (SHORT option : {SHORT(4), SHORT(0)}) {
    TestDevice device;
    device->devmode.Public.dmTTOption = option;
    TestFont font({.path = kCffOpenType, .pixels = 40});
    ASSERT_NE(font.face(), nullptr);
    TestString string(font, u"Nimbus");
    std::vector<BYTE> done;
    EXPECT_EQ(PrintDownloaded(device, font, string, &done), option == 4 ? FALSE : TRUE);
    const SoftFontStream s = ReadBack(device);
    EXPECT_TRUE(s.problems.empty());
    if (option == 4) {
      EXPECT_TRUE(s.headers.empty());
      EXPECT_EQ(done, std::vector<BYTE>(6, 0));
      EXPECT_EQ(device->softFontIds, 0u);
    } else {
      ASSERT_EQ(s.headers.size(), 1u);
      EXPECT_EQ(s.headers[0].format, 20);
    }
  }
}

// A vertical face of a double-byte font: a format 16 header with 32-bit segment sizes, codes of
// the system's code page, and the vertical forms of the glyphs its GSUB gives.
TEST_F(SoftFontDownloadTest, VerticalDoubleByteFace) {
  testing_support::ScopedEnv acp("PRINTHOST_ACP", "932");
  TestDevice device;
  device->devmode.Public.dmTTOption = 4;
  TestFont font({.path = kIpaGothic, .pixels = 48, .faceName = u"@IPAGothic", .charset = 128});
  ASSERT_NE(font.face(), nullptr);
  TestString string(font, u"\u3001\u3042A");  // ideographic comma, hiragana a, a single-byte A
  std::vector<BYTE> done;
  EXPECT_TRUE(PrintDownloaded(device, font, string, &done));
  EXPECT_EQ(done, (std::vector<BYTE>{1, 1, 1}));
  const std::string out = device.Output();
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.headers.size(), 1u);
  const auto& h = s.headers[0];
  EXPECT_EQ(h.format, 16);
  EXPECT_EQ(h.fontType, 3);
  EXPECT_EQ(h.serifStyle, 0x80);
  EXPECT_EQ(h.lastCode, 0xFFFF);
  EXPECT_EQ(h.bytes.size(), 100 + h.segments[1].size);
  EXPECT_NE(out.find("LM3;"), std::string::npos);  // double-byte, vertical labels

  const TrueTypeFontView view{font.file().data(), DWORD(font.file().size()), 0};
  BYTE* table = BuildVerticalTable(view);
  ASSERT_NE(table, nullptr);
  const WORD comma = WORD(FT_Get_Char_Index(font.face(), 0x3001));
  ASSERT_EQ(s.characters.size(), 3u);
  EXPECT_EQ(s.characters[0].code, 0x8141);  // the comma in Shift-JIS
  EXPECT_EQ(s.characters[0].glyphIndex, VerticalSubstitute(table, comma));
  EXPECT_NE(s.characters[0].glyphIndex, comma);
  EXPECT_EQ(s.characters[0].glyphData, GlyphOutline(font.face(), s.characters[0].glyphIndex));
  EXPECT_EQ(s.characters[1].code, 0x82A0);
  EXPECT_EQ(s.characters[2].code, 'A');
  GlobalFree(table);
}

// A face of a collection: the global data are the tables of the collection's font of that face.
TEST_F(SoftFontDownloadTest, CollectionFontOfTheFace) {
  testing_support::ScopedEnv acp("PRINTHOST_ACP", "936");
  FT_Face probe = nullptr;
  ASSERT_EQ(FT_New_Face(FreeType(), kWenQuanYiCollection, -1, &probe), 0);
  const long faces = probe->num_faces;
  FT_Done_Face(probe);
  for (long index = 0; index < faces; ++index) {
    TestDevice device;
    device->devmode.Public.dmTTOption = 4;
    TestFont font({.path = kWenQuanYiCollection, .faceIndex = index, .pixels = 40, .charset = 134});
    ASSERT_NE(font.face(), nullptr);
    TestString string(font, u"\u4e2d\u6587");
    EXPECT_TRUE(PrintDownloaded(device, font, string));
    const SoftFontStream s = ReadBack(device);
    EXPECT_TRUE(s.problems.empty());
    ASSERT_EQ(s.headers.size(), 1u);
    std::string problem;
    for (const GlobalTable& t : ReadGlobalTrueTypeData(s.headers[0].segments[1].data, &problem)) {
      if (t.tag != "gdir") { EXPECT_EQ(t.data, SfntTable(font.face(), t.tag.c_str())) << index << " " << t.tag; }
    }
    EXPECT_EQ(problem, "");
    for (const auto& c : s.characters) EXPECT_EQ(c.glyphData, GlyphOutline(font.face(), c.glyphIndex));
  }
}

// Synthetic fonts whose tables do not hold together, in both modes: the job stays well formed,
// what cannot be sent is left to the bitmap route (its done flags stay clear), nothing breaks.
TEST_F(SoftFontDownloadTest, HostileFontsGiveWellFormedJobs) {
  using testing_support::Bytes;
  testing_support::SyntheticFont good;
  good.glyphs = {SyntheticGlyph{}, SyntheticGlyph{false, {}, 0, 0, 500, 700},   // 'A'
                 SyntheticGlyph{true, {2}, 0, 0, 500, 700},                      // 'B' contains itself
                 SyntheticGlyph{true, {1, 1}, 0, 0, 500, 700},                   // 'C' a composite of 'A'
                 SyntheticGlyph{}};                                              // ' '
  good.cmap = {{' ', 4}, {'A', 1}, {'B', 2}, {'C', 3}};
  const Bytes file = testing_support::WriteSyntheticFont(good);
  auto withEntry = [&](const char* tag, int field, uint32_t value) {
    Bytes b = file;
    for (size_t e = 12; e + 16 <= 12 + 16 * size_t((b[4] << 8) | b[5]); e += 16) {
      if (!std::equal(tag, tag + 4, b.begin() + e)) continue;
      for (int i = 0; i < 4; ++i) b[e + 4 * field + i] = uint8_t(value >> (24 - 8 * i));
    }
    return b;
  };
  struct Case {
    const char* what;
    Bytes font;
  };
  const std::vector<Case> cases = {
      {"well formed", file},
      {"empty file", {}},
      {"cut inside the directory", Bytes(file.begin(), file.begin() + 30)},
      {"cut inside the tables", Bytes(file.begin(), file.begin() + file.size() / 2)},
      {"glyf past the end", withEntry("glyf", 2, 0x7FFFFFF0)},
      {"hmtx length wraps", withEntry("hmtx", 3, 0xFFFFFFFF)},
      {"short loca", testing_support::ReplaceTable(file, "loca", Bytes{0, 0, 0, 0})},
      {"loca going backwards", testing_support::ReplaceTable(file, "loca", Bytes{0, 0, 0, 9, 0, 2, 0, 1, 0, 0, 0, 0})},
      {"cmap past its table", testing_support::ReplaceTable(file, "cmap", Bytes{0, 0, 0, 1, 0, 3, 0, 1, 0x7F, 0, 0, 0})},
      {"no cmap at all", withEntry("cmap", 0, 0x78787878)},
      {"collection of nothing", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (SHORT option : {SHORT(4), SHORT(0)}) {
      TestDevice device;
      device->devmode.Public.dmTTOption = option;
      TestFont font({.bytes = c.font, .pixels = 40, .glyphCount = 5, .boxSize = 20});
      TestString string(font, u"ABC A");
      std::vector<BYTE> done;
      const BOOL printed = PrintDownloaded(device, font, string, &done);
      const std::string out = device.Output();
      EXPECT_TRUE(BrokenButOpenTypeface(out).empty()) << c.what << " " << option;
      const SoftFontStream s = ReadSoftFonts(TokenizeStream(out));
      EXPECT_TRUE(s.problems.empty()) << c.what << " " << option << ": " << (s.problems.empty() ? "" : s.problems[0]);
      if (printed) {
        for (size_t i = 0; i < done.size(); ++i) EXPECT_TRUE(done[i] == 1 || i == 3) << c.what << " glyph " << i;
      }
      if (option == 4) {
        // The composite that contains itself is never sent; 'C' goes with its component twice.
        for (const auto& ch : s.characters) EXPECT_NE(ch.glyphIndex, 2) << c.what;
        EXPECT_EQ(done.size() > 1 && done[1], 0) << c.what;
        EXPECT_FALSE(printed) << c.what;
      }
    }
  }
}

// A double-byte font as bitmaps: the 90-byte header of format 16 with its resolution segment and
// checksum, characters under their two-byte codes.
TEST_F(SoftFontDownloadTest, DoubleByteBitmapFont) {
  testing_support::ScopedEnv acp("PRINTHOST_ACP", "932");
  TestDevice device;
  TestFont font({.path = kIpaGothic, .pixels = 48, .charset = 128});
  TestString string(font, u"\u3042\u4e00");
  EXPECT_TRUE(PrintDownloaded(device, font, string));
  const SoftFontStream s = ReadBack(device);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.headers.size(), 1u);
  const auto& h = s.headers[0];
  EXPECT_EQ(h.format, 16);
  EXPECT_EQ(h.bytes.size(), 90u);
  EXPECT_EQ(h.scalingTechnology, 254);
  EXPECT_EQ(h.xResolution, 600);
  EXPECT_TRUE(h.checksumOk);
  ASSERT_EQ(h.segments.size(), 2u);
  EXPECT_EQ(h.segments[0].id, "BR");
  ASSERT_EQ(s.characters.size(), 2u);
  EXPECT_EQ(s.characters[0].code, 0x82A0);
  EXPECT_EQ(s.characters[1].code, 0x88EA);
  EXPECT_EQ(s.characters[0].format, 4);
  EXPECT_NE(device.Output().find("LM1;"), std::string::npos);  // double-byte labels
}

// A blank has no outline: its failure does not count against the string, except in the one face
// whose blanks must print; a character the code page cannot express is left to the bitmaps.
TEST_F(SoftFontDownloadTest, BlanksAndCharactersWithoutACode) {
  testing_support::SyntheticFont f;
  f.glyphs = {SyntheticGlyph{}, SyntheticGlyph{false, {}, 0, 0, 500, 700}, SyntheticGlyph{}};
  f.cmap = {{' ', 2}, {'A', 1}};
  const auto bytes = testing_support::WriteSyntheticFont(f);
  struct Case {
    const char16_t* face;
    const char16_t* text;
    BOOL result;
    std::vector<BYTE> done;
  } cases[] = {
      {u"Synthetic Sans", u"A A", TRUE, {1, 0, 1}},
      {u"zarivovod", u"A A", FALSE, {1, 0, 1}},
      {u"Synthetic Sans", u"A\u4e00", FALSE, {1, 0}},  // no code in code page 1252
  };
  for (const Case& c : cases) {
    TestDevice device;
    device->devmode.Public.dmTTOption = 4;
    TestFont font({.bytes = bytes, .pixels = 40, .faceName = c.face, .glyphCount = 3});
    TestString string(font, c.text);
    std::vector<BYTE> done;
    EXPECT_EQ(PrintDownloaded(device, font, string, &done), c.result) << std::u16string(c.face).size();
    EXPECT_EQ(done, c.done);
    EXPECT_TRUE(ReadBack(device).problems.empty());
  }
}

// Which download mode a string gets: outlines only with dmTTOption 4 for TrueType text strings,
// or under the driver's zoom; a font that is not TrueType is refused in outline mode; under the
// driver's zoom a transform the printer cannot reproduce goes to bitmaps.
TEST_F(SoftFontDownloadTest, DownloadModes) {
  struct Case {
    const char* what;
    SHORT ttOption;
    bool glyphIndexes;
    FLONG fontType;
    bool zoom;
    BOOL result;
    int format;  // of the header, 0 for none
  } cases[] = {
      {"bitmap option", 0, false, FO_TYPE_TRUETYPE, false, TRUE, 20},
      {"outline option", 4, false, FO_TYPE_TRUETYPE, false, TRUE, 15},
      {"outline option, glyph indexes", 4, true, FO_TYPE_TRUETYPE, false, TRUE, 20},
      {"outline option, not TrueType", 4, false, FO_TYPE_RASTER, false, FALSE, 0},
      {"driver zoom", 0, false, FO_TYPE_TRUETYPE, true, TRUE, 15},
  };
  for (const Case& c : cases) {
    TestDevice device;
    device->devmode.Public.dmTTOption = c.ttOption;
    if (c.zoom) {
      device->devmode.Private.DetailFlags |= 1;
      device->zoom = 800;
    }
    TestFont font({.path = kLiberationSans, .pixels = 40, .fontType = c.fontType});
    TestString string(font, c.glyphIndexes ? std::u16string(u"\x24\x25") : std::u16string(u"AB"), {300, 600},
                      c.glyphIndexes);
    EXPECT_EQ(PrintDownloaded(device, font, string), c.result) << c.what;
    const SoftFontStream s = ReadBack(device);
    EXPECT_EQ(s.headers.empty() ? 0 : s.headers[0].format, c.format) << c.what;
  }
}

// A failed write of the spooler ends the route for the job: the string fails and so does every
// later one, without more output.
TEST_F(SoftFontDownloadTest, FailedWriteFailsTheRestOfTheJob) {
  TestDevice device;
  device->devmode.Public.dmTTOption = 4;
  TestFont font({.path = kDejaVuSans, .pixels = 40});
  SpoolerView view;
  view.failCall = 0;
  TestString first(font, u"Some text long enough to fill the spool buffer several times over, surely");
  EXPECT_FALSE(PrintDownloaded(device, font, first));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  const std::string before = device.Output();
  TestString second(font, u"more");
  EXPECT_FALSE(PrintDownloaded(device, font, second));
  EXPECT_EQ(device.Output(), before);
  view.failCall = -1;
}

// A string without its glyph positions is enumerated in batches: the glyphs, their characters
// and their done flags stay in step across the batches.
TEST_F(SoftFontDownloadTest, EnumeratedStringsKeepGlyphsAndCharactersInStep) {
  TestDevice device;
  TestFont font({.path = kLiberationSans, .pixels = 30});
  std::u16string text;
  for (int i = 0; i < 150; ++i) text += char16_t(i < 140 ? u'a' + i % 26 : u'0' + i % 10);
  TestString string(font, text);
  string.get()->pgp = nullptr;  // the engine hands the positions out 64 at a time
  std::vector<BYTE> done(text.size(), 0);
  done[70] = 1;  // printed by an earlier route
  EXPECT_TRUE(PrintDownloaded(device, font, string, &done));
  EXPECT_EQ(done, std::vector<BYTE>(text.size(), 1));
  const SoftFontStream s = ReadBack(device);
  std::set<long> codes;
  for (const auto& c : s.characters) codes.insert(c.code);
  std::set<long> expected(text.begin(), text.end());
  EXPECT_EQ(codes, expected);
  // The glyph at 70 ('s', also at 18, 44, 96 and 122) is not printed again; 'a' prints 6 times.
  const std::string out = device.Output();
  auto labels = [&](const std::string& label) {
    size_t n = 0;
    for (size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(labels("LBs\x03"), 4u);
  EXPECT_EQ(labels("LBa\x03"), 6u);
}

// The opaque rectangle is filled before the glyphs with the opaque brush, the underline and
// strike-out rectangles after them, each on its own in the text colour (a box around both would
// cover the glyphs between them).
TEST_F(SoftFontDownloadTest, OpaqueAndExtraRectangles) {
  TestDevice device;
  TestFont font({.path = kLiberationSans, .pixels = 40});
  TestString string(font, u"Ab");
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
  surface.dhsurf = reinterpret_cast<DHSURF>(device.get());
  surface.iType = STYPE_DEVICE;
  GetTextStringState(device.get())->fontMetrics = FONTOBJ_pifi(font.get());
  BRUSHOBJ text{};
  text.iSolidColor = 0x000000FF;  // red
  BRUSHOBJ background{};
  background.iSolidColor = 0x0000FF00;  // green
  RECTL opaque = {300, 550, 400, 620};
  RECTL extra[] = {{300, 605, 380, 608}, {300, 580, 390, 583}, {0, 0, 0, 0}};
  std::vector<BYTE> done(2, 0);
  ASSERT_TRUE(TextOutDownloadedFont(&surface, string.get(), font.get(), nullptr, extra, &opaque, &text, &background,
                                    nullptr, 0x0D0D, done.data()));
  const auto tokens = TokenizeStream(device.Output());
  std::vector<size_t> fills;
  size_t header = 0, lastLabel = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == testing_support::TokenKind::kHpgl && tokens[i].mnemonic == "RR") fills.push_back(i);
    if (tokens[i].prefix == "\x1b)s") header = i;
    if (tokens[i].kind == testing_support::TokenKind::kHpgl && tokens[i].mnemonic == "LB") lastLabel = i;
  }
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_LT(fills[0], header);     // the opaque box first
  EXPECT_GT(fills[1], lastLabel);  // the lines after the glyphs
  EXPECT_EQ(tokens[fills[0]].text, "100,-70");
  EXPECT_EQ(tokens[fills[1]].text, "80,-3");  // the underline, from (300, 605) to (380, 608), plotter y up
  EXPECT_EQ(tokens[fills[2]].text, "90,-3");  // the strike-out, from (300, 580) to (390, 583)
}

}  // namespace
}  // namespace gdium_test
