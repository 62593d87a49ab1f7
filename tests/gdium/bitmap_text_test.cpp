// Text drawn as bitmaps: strings of real FreeType glyphs (DejaVu and Liberation, rendered one bit
// deep at the string's size and angle, as GDI hands them to the driver through the engine's
// FONTOBJ and STROBJ) go through TextOutAsBitmap; the PCL raster images of the stream are read
// back and painted on a page, and the page must hold exactly FreeType's glyphs at their places, in
// the text colour, cut by the clip. The painted pages are written as PNG files for people to look
// at (test-output/ of the build folder).
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/text_objects.h"
#include "output/spool_buffer.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "render_device_fixture.h"
#include "support/freetype_glyphs.h"
#include "support/page_png.h"
#include "support/pcl_raster_images.h"
#include "support/pcl_stream.h"
#include "text/bitmap_text.h"

namespace {

using gdium_test::TestDevice;
using testing_support::OneBitRasterImage;
using testing_support::PaintedPclPage;
using testing_support::PaintRasterImages;

constexpr const char* kDejaVuSans = testing_support::kDejaVuSansFile;
constexpr const char* kLiberationSerif = testing_support::kLiberationSerifFile;
constexpr MIX kCopyMix = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr uint32_t kRed = 0x000000FF, kBlack = 0, kTeal = 0x00998833;

// ---- FreeType glyphs ----

using Glyph = testing_support::FreeTypeGlyph;
using testing_support::FreeTypeFont;

// A FONTOBJ whose glyph images the engine takes from the FreeType font, as GDI's does.
class GlyphFont {
 public:
  explicit GlyphFont(const FreeTypeFont& font) {
    platform::engine::AttachGlyphSource(
        &object_,
        [&font](HGLYPH hg, platform::engine::GlyphImage* out) {
          Glyph g;
          if (!font.Render(static_cast<FT_UInt>(hg), &g)) return false;
          out->origin = POINTL{g.left, g.top};
          out->size = SIZEL{g.width, g.height};
          out->rows = g.rows;
          out->data.fxD = g.advanceX / 4;
          return true;
        },
        nullptr);
  }
  ~GlyphFont() { platform::engine::DetachGlyphSource(&object_); }
  FONTOBJ* get() { return &object_; }

 private:
  FONTOBJ object_{};
};

// ---- Strings ----

struct PlacedGlyph {
  POINTL at;
  Glyph glyph;
};

// A line of text laid out with FreeType's advances from the pen position `origin`.
struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  std::vector<GLYPHPOS> positions;
  std::u16string text;
  RECTL background{};
};

TextLine LayOut(const FreeTypeFont& font, const std::u16string& text, POINTL origin) {
  TextLine line;
  line.text = text;
  long penX = 0, penY = 0;  // 26.6
  bool first = true;
  for (char16_t c : text) {
    const FT_UInt index = font.Index(c);
    PlacedGlyph placed;
    EXPECT_TRUE(font.Render(index, &placed.glyph));
    placed.at = POINTL{static_cast<LONG>(origin.x + (penX + 32) / 64), static_cast<LONG>(origin.y + (penY + 32) / 64)};
    penX += placed.glyph.advanceX;
    penY += placed.glyph.advanceY;
    GLYPHPOS pos{};
    pos.hg = index;
    pos.ptl = placed.at;
    line.positions.push_back(pos);
    // The background: every glyph's cell.
    const Glyph& g = placed.glyph;
    RECTL cell{placed.at.x + g.left, placed.at.y + g.top, placed.at.x + g.left + g.width,
               placed.at.y + g.top + g.height};
    if (g.width > 0 && g.height > 0) {
      if (first) line.background = cell;
      line.background.left = std::min(line.background.left, cell.left);
      line.background.top = std::min(line.background.top, cell.top);
      line.background.right = std::max(line.background.right, cell.right);
      line.background.bottom = std::max(line.background.bottom, cell.bottom);
      first = false;
    }
    line.glyphs.push_back(std::move(placed));
  }
  return line;
}

// The STROBJ of a line, as the engine makes it for a TextOutW call.
std::unique_ptr<platform::engine::StringObject> StringOf(const TextLine& line, FLONG accel = SO_HORIZONTAL) {
  return std::make_unique<platform::engine::StringObject>(line.positions, line.text, 1252, accel, line.background);
}

// ---- The device and the page ----

struct Page {
  long width, height;
  std::vector<uint8_t> ink;  // 1 where a glyph pixel is expected
  explicit Page(long w, long h) : width(w), height(h), ink(static_cast<size_t>(w * h), 0) {}
  bool Inked(long x, long y) const { return ink[static_cast<size_t>(y * width + x)] != 0; }
};

bool InsideAny(const std::vector<RECTL>& rects, long x, long y) {
  for (const RECTL& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Where FreeType's glyphs of the line fall on the page, inside the visible rectangles; glyph i is
// left out when skip(i).
template <class Skip>
void ExpectInk(Page* page, const TextLine& line, const std::vector<RECTL>& visible, Skip skip) {
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    if (skip(i)) continue;
    const PlacedGlyph& p = line.glyphs[i];
    for (long y = 0; y < p.glyph.height; ++y)
      for (long x = 0; x < p.glyph.width; ++x) {
        if (!p.glyph.Bit(x, y)) continue;
        const long px = p.at.x + p.glyph.left + x, py = p.at.y + p.glyph.top + y;
        if (px < 0 || py < 0 || px >= page->width || py >= page->height || !InsideAny(visible, px, py)) continue;
        page->ink[static_cast<size_t>(py * page->width + px)] = 1;
      }
  }
}
void ExpectInk(Page* page, const TextLine& line, const std::vector<RECTL>& visible) {
  ExpectInk(page, line, visible, [](size_t) { return false; });
}

// A vector-mode device of a page of width x height dots and its device surface.
struct BitmapTextDevice {
  BitmapTextDevice(LONG w, LONG h) : width(w), height(h) {
    RenderDevice* d = device.get();
    d->pageRect = RECTL{0, 0, w, h};
    d->logicalPageWidth = d->pageWidth = d->surfaceWidth = w;
    d->logicalPageHeight = d->pageHeight = d->surfaceHeight = h;
    d->resolution = 600;
    d->imageRowBytes = static_cast<DWORD>(w * 3);
    EXPECT_TRUE(AllocVectorBuffers(d));
    surface.dhpdev = reinterpret_cast<DHPDEV>(d);
    surface.dhsurf = reinterpret_cast<DHSURF>(d);
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = SIZEL{w, h};
    device.Take();
  }
  BOOL Draw(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, BRUSHOBJ* fore, BYTE* done = nullptr,
            RECTL* opaque = nullptr, BRUSHOBJ* opaqueBrush = nullptr, RECTL* extra = nullptr) {
    POINTL origin{0, 0};
    return TextOutAsBitmap(&surface, string, font, clip, extra, opaque, fore, opaqueBrush, &origin, kCopyMix, done);
  }
  // The stream since the last call, painted.
  PaintedPclPage Paint(std::string* out = nullptr, uint32_t paper = testing_support::kPageWhite) {
    const std::string bytes = device.Take();
    if (out) *out = bytes;
    PaintedPclPage page;
    std::string error;
    EXPECT_TRUE(PaintRasterImages(bytes, width, height, 600, &page, &error, paper)) << error;
    EXPECT_EQ(testing_support::BrokenTokens(testing_support::TokenizeStream(bytes)), std::vector<std::string>{});
    return page;
  }
  LONG width, height;
  TestDevice device;
  SURFOBJ surface{};
};

// The number of page pixels that differ from the expectation: inked ones must be `color`, the
// others `paper`. The first difference goes to *where.
long Differences(const PaintedPclPage& painted, const Page& expected, uint32_t color, std::string* where,
                 uint32_t paper = testing_support::kPageWhite) {
  long n = 0;
  for (long y = 0; y < expected.height; ++y)
    for (long x = 0; x < expected.width; ++x) {
      const uint32_t want = expected.Inked(x, y) ? color : paper;
      if (painted.At(x, y) == want) continue;
      if (n++ == 0 && where)
        *where = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(painted.At(x, y)) +
                 ", expected " + std::to_string(want);
    }
  return n;
}

long ExpectedInk(const Page& page) {
  long n = 0;
  for (uint8_t v : page.ink) n += v;
  return n;
}

void WritePng(const PaintedPclPage& page, const std::string& name) {
  EXPECT_TRUE(testing_support::WritePagePng(page, name)) << name;
}

BRUSHOBJ Solid(uint32_t color) {
  BRUSHOBJ b{};
  b.iSolidColor = color;
  return b;
}

// ---- Tests ----

TEST(BitmapText, GlyphsPrintAsFreeTypeRendersThemOneImageEach) {
  FreeTypeFont font(kDejaVuSans, 48, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  BitmapTextDevice dev(1201, 400);  // a width whose last byte is partly used
  const TextLine line = LayOut(font, u"Hamburg fonts, quiet jinx!", POINTL{37, 150});
  auto string = StringOf(line);
  BRUSHOBJ black = Solid(kBlack);
  std::string bytes;
  ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black));
  EXPECT_EQ(dev.device->textSurface, nullptr) << "the text bitmap lives only as long as its string";
  EXPECT_EQ(GetTextCaches(dev.device.get())->symbolSetCache, -1) << "the next resident font is selected again";
  EXPECT_EQ(GetFontSelectCache(dev.device.get())->typeface, kSelectOmitted);
  const PaintedPclPage painted = dev.Paint(&bytes);
  Page expected(dev.width, dev.height);
  ExpectInk(&expected, line, {line.background});
  std::string where;
  EXPECT_EQ(Differences(painted, expected, kBlack, &where), 0) << where;
  EXPECT_GT(ExpectedInk(expected), 5000);
  // Text palette, solid foreground, the transparent text operation.
  EXPECT_NE(bytes.find("\x1B&p6S"), std::string::npos);
  EXPECT_NE(bytes.find("MC1,184"), std::string::npos);

  // One image of the whole box per glyph with ink (the blanks send none), the k-th holding exactly
  // the k-th such glyph: the text bitmap is cleared between them.
  std::vector<size_t> inked;
  for (size_t i = 0; i < line.glyphs.size(); ++i)
    if (line.glyphs[i].glyph.width > 0 && line.glyphs[i].glyph.height > 0) inked.push_back(i);
  ASSERT_EQ(painted.images.size(), inked.size());
  const RECTL& box = line.background;
  for (size_t k = 0; k < inked.size(); ++k) {
    const OneBitRasterImage& image = painted.images[k];
    EXPECT_EQ(image.x, box.left);
    EXPECT_EQ(image.y, box.top);
    EXPECT_EQ(image.width, box.right - box.left);
    EXPECT_EQ(image.height, box.bottom - box.top);
    Page one(dev.width, dev.height);
    ExpectInk(&one, line, {box}, [&](size_t i) { return i != inked[k]; });
    long wrong = 0;
    for (long y = 0; y < image.height; ++y)
      for (long x = 0; x < image.width; ++x) wrong += image.Bit(x, y) != one.Inked(box.left + x, box.top + y);
    EXPECT_EQ(wrong, 0) << "image " << k << " (glyph " << inked[k] << ")";
  }
  WritePng(painted, "bitmap_text_line.png");
}

TEST(BitmapText, TextColourInksOnlyTheGlyphPixels) {
  FreeTypeFont font(kLiberationSerif, 40, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  const TextLine line = LayOut(font, u"Colour", POINTL{20, 80});
  const uint32_t grey = 0x00808080;
  const struct {
    uint32_t color;
    bool merge;          // a page watermark is being drawn into the page
    uint32_t inkOnGrey;  // what an inked pixel of a grey page becomes
  } cases[] = {
      {kBlack, false, kBlack},
      {kRed, false, kRed},
      {kTeal, false, kTeal},
      {kRed, true, grey & kRed},  // merged: the page's colour and the text's
  };
  for (const auto& c : cases) {
    BitmapTextDevice dev(300, 120);
    if (c.merge) dev.device->jobFlags |= kJobMergeDrawing;
    auto string = StringOf(line);
    BRUSHOBJ fore = Solid(c.color);
    ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &fore));
    std::string bytes;
    const std::string stream = dev.device.Take();
    PaintedPclPage painted;
    std::string error;
    ASSERT_TRUE(PaintRasterImages(stream, dev.width, dev.height, 600, &painted, &error, grey)) << error;
    EXPECT_NE(stream.find(c.merge ? "MC1,168" : "MC1,184"), std::string::npos) << c.color;
    Page expected(dev.width, dev.height);
    ExpectInk(&expected, line, {line.background});
    std::string where;
    EXPECT_EQ(Differences(painted, expected, c.inkOnGrey, &where, grey), 0) << c.color << " " << where;
  }
}

TEST(BitmapText, ClipsCutTheGlyphs) {
  FreeTypeFont font(kDejaVuSans, 44, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  const TextLine line = LayOut(font, u"Clipping glyphs", POINTL{30, 100});
  const RECTL& bg = line.background;
  const LONG midX = (bg.left + bg.right) / 2 + 3, midY = (bg.top + bg.bottom) / 2 + 1;
  const struct {
    const char* name;
    std::vector<RECTL> rects;  // the clip's rectangles; one makes a rectangle clip
  } cases[] = {
      {"left part", {{0, 0, midX, 400}}},
      {"upper part", {{0, 0, 800, midY}}},
      {"inner box, unaligned", {{bg.left + 13, bg.top + 5, bg.right - 21, bg.bottom - 3}}},
      {"two pieces", {{0, 0, midX - 40, midY}, {midX + 7, midY - 5, 800, 400}}},
      {"three bands", {{0, bg.top, 800, bg.top + 9}, {0, midY, 800, midY + 3}, {0, bg.bottom - 6, 800, 400}}},
  };
  for (const auto& c : cases) {
    BitmapTextDevice dev(700, 200);
    platform::engine::Clip clip(c.rects.data(), c.rects.size());
    auto string = StringOf(line);
    BRUSHOBJ black = Solid(kBlack);
    std::string bytes;
    ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), clip.Object(), &black)) << c.name;
    const PaintedPclPage painted = dev.Paint(&bytes);
    Page expected(dev.width, dev.height);
    ExpectInk(&expected, line, c.rects);
    std::string where;
    EXPECT_EQ(Differences(painted, expected, kBlack, &where), 0) << c.name << ": " << where;
    EXPECT_GT(ExpectedInk(expected), 100) << c.name;
    if (c.rects.size() == 2) WritePng(painted, "bitmap_text_clipped.png");
    // The box sent is the background cut by the clip's bounds.
    const RECTL& b = clip.Object()->rclBounds;
    for (const OneBitRasterImage& image : painted.images) {
      EXPECT_EQ(image.x, std::max(bg.left, b.left)) << c.name;
      EXPECT_EQ(image.y, std::max(bg.top, b.top)) << c.name;
      EXPECT_EQ(image.x + image.width, std::min(bg.right, b.right)) << c.name;
    }
    if (c.rects.size() == 1) {
      EXPECT_NE(bytes.find("IW"), std::string::npos) << c.name << ": the clip window";
    }
  }
}

TEST(BitmapText, StringClippedAwayIsNothingToDraw) {
  FreeTypeFont font(kDejaVuSans, 30, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  BitmapTextDevice dev(600, 300);
  const TextLine line = LayOut(font, u"Gone", POINTL{50, 100});
  const RECTL away{400, 200, 500, 260};  // below and right of the string
  platform::engine::Clip clip(&away, 1);
  auto string = StringOf(line);
  BRUSHOBJ black = Solid(kBlack);
  EXPECT_TRUE(dev.Draw(string->Object(), fo.get(), clip.Object(), &black));
  const PaintedPclPage painted = dev.Paint();
  EXPECT_TRUE(painted.images.empty());
  EXPECT_EQ(dev.device->textSurface, nullptr);
}

TEST(BitmapText, RotatedStringsPrintTheTurnedGlyphs) {
  for (double degrees : {90.0, 30.0, 180.0, 270.0, -15.0}) {
    FreeTypeFont font(kDejaVuSans, 36, degrees);
    ASSERT_TRUE(font.ok());
    GlyphFont fo(font);
    BitmapTextDevice dev(500, 500);
    const TextLine line = LayOut(font, u"Turned text", POINTL{250, 250});
    auto string = StringOf(line, 0);
    BRUSHOBJ red = Solid(kRed);
    ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &red)) << degrees;
    const PaintedPclPage painted = dev.Paint();
    Page expected(dev.width, dev.height);
    ExpectInk(&expected, line, {line.background});
    std::string where;
    EXPECT_EQ(Differences(painted, expected, kRed, &where), 0) << degrees << ": " << where;
    EXPECT_GT(ExpectedInk(expected), 1000) << degrees;
    if (degrees == 30.0) WritePng(painted, "bitmap_text_rotated_30.png");
  }
}

TEST(BitmapText, OpaqueRectangleIsFilledBeforeTheGlyphs) {
  FreeTypeFont font(kDejaVuSans, 30, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  BitmapTextDevice dev(600, 300);
  const TextLine line = LayOut(font, u"Boxed", POINTL{60, 120});
  RECTL opaque{40, 70, 260, 140};
  auto string = StringOf(line);
  BRUSHOBJ black = Solid(kBlack), yellow = Solid(0x0000FFFF);
  dev.device->devmode.Private.OverPrint = 0x1;  // black text overprints
  std::string bytes;
  ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black, nullptr, &opaque, &yellow));
  const PaintedPclPage painted = dev.Paint(&bytes);
  EXPECT_NE(dev.device->jobFlags2 & 0x40000u, 0u) << "a black overprint is pending for the text";
  // The rectangle: yellow pen, a rectangle fill of its size, all before the first image.
  const auto commands = testing_support::TokenizeStream(bytes);
  const size_t color = testing_support::FindToken(commands, "HPGL:PC1,255,255,0");
  const size_t fill = testing_support::FindToken(commands, "HPGL:RR220,-70", color);
  const size_t image = testing_support::FindPcl(commands, "ESC*r", 'A');
  ASSERT_NE(color, std::string::npos) << bytes;
  ASSERT_NE(fill, std::string::npos) << testing_support::ShowBytes(bytes);
  EXPECT_LT(fill, image);
  Page expected(dev.width, dev.height);
  ExpectInk(&expected, line, {line.background});
  std::string where;
  EXPECT_EQ(Differences(painted, expected, kBlack, &where), 0) << where;
}

TEST(BitmapText, UnderlinesAreFilledInTheTextColour) {
  FreeTypeFont font(kDejaVuSans, 30, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  BitmapTextDevice dev(600, 300);
  const TextLine line = LayOut(font, u"Under", POINTL{60, 120});
  RECTL extra[] = {{60, 124, 160, 127}, {60, 108, 160, 110}, {0, 0, 0, 0}};  // underline, strike-out, end
  auto string = StringOf(line);
  BRUSHOBJ red = Solid(kRed);
  std::string bytes;
  ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &red, nullptr, nullptr, nullptr, extra));
  dev.Paint(&bytes);
  const auto tokens = testing_support::TokenizeStream(bytes);
  const size_t lastImage = bytes.rfind("\x1B*rC");
  ASSERT_NE(lastImage, std::string::npos);
  // Each rectangle on its own (their common box would cover the glyphs between them), after the glyphs.
  EXPECT_NE(testing_support::FindToken(tokens, "HPGL:RR100,-3"), std::string::npos) << testing_support::ShowBytes(bytes);
  EXPECT_NE(testing_support::FindToken(tokens, "HPGL:RR100,-2"), std::string::npos) << testing_support::ShowBytes(bytes);
  EXPECT_GT(bytes.find("RR100"), lastImage);
}

TEST(BitmapText, StringPrintedInPartByAFontKeepsThoseGlyphs) {
  FreeTypeFont font(kDejaVuSans, 30, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  const TextLine line = LayOut(font, u"Part", POINTL{60, 120});
  RECTL opaque{40, 70, 260, 140};
  BRUSHOBJ black = Solid(kBlack), yellow = Solid(0x0000FFFF);
  {
    // The route that printed "P" filled the opaque rectangle before it: filled again, it would hide it.
    BitmapTextDevice dev(600, 300);
    std::vector<BYTE> done = {1, 0, 0, 0};
    auto string = StringOf(line);
    std::string bytes;
    ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black, done.data(), &opaque, &yellow));
    const PaintedPclPage painted = dev.Paint(&bytes);
    EXPECT_EQ(bytes.find("RR"), std::string::npos) << testing_support::ShowBytes(bytes);
    EXPECT_EQ(painted.images.size(), 3u);
  }
  {
    // Printed whole: nothing to send.
    BitmapTextDevice dev(600, 300);
    std::vector<BYTE> done = {1, 1, 1, 1};
    auto string = StringOf(line);
    EXPECT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black, done.data(), &opaque, &yellow));
    EXPECT_EQ(dev.device.Take(), "");
  }
}

TEST(BitmapText, GlyphsPrintedByAFontAlreadyAreSkipped) {
  FreeTypeFont font(kDejaVuSans, 24, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  // More glyphs than one enumeration batch, so that the done flags are counted across batches.
  std::u16string text;
  for (int i = 0; i < 9; ++i) text += u"abcdefghi";
  const TextLine line = LayOut(font, text, POINTL{10, 60});
  std::vector<BYTE> done(line.glyphs.size(), 0);
  for (size_t i = 0; i < done.size(); ++i) done[i] = (i % 3 == 1 || i == 71) ? 1 : 0;
  const std::vector<BYTE> before = done;
  for (bool enumerated : {false, true}) {
    BitmapTextDevice dev(1400, 100);
    auto string = StringOf(line);
    if (enumerated) string->Object()->pgp = nullptr;  // the glyphs come from STROBJ_bEnum in batches
    BRUSHOBJ black = Solid(kBlack);
    ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black, done.data()));
    EXPECT_EQ(done, before) << "the bitmap route marks no glyph";
    const PaintedPclPage painted = dev.Paint();
    Page expected(dev.width, dev.height);
    ExpectInk(&expected, line, {line.background}, [&](size_t i) { return done[i] != 0; });
    std::string where;
    EXPECT_EQ(Differences(painted, expected, kBlack, &where), 0) << enumerated << ": " << where;
    EXPECT_EQ(painted.images.size(), line.glyphs.size() - 28) << enumerated;  // 27 + glyph 71 printed already
  }
}

TEST(BitmapText, DestinationSizeFollowsZoomAndHalfResolutionGlyphs) {
  // A glyph of the device's own: a 120 x 40 box, the glyph filling it.
  const LONG w = 120, h = 40;
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + (w + 7) / 8 * h, 0xFF);
  auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
  bits->ptlOrigin = POINTL{0, 0};
  bits->sizlBitmap = SIZEL{w, h};
  GLYPHDEF def{};
  def.pgb = bits;
  const struct {
    const char* name;
    SHORT dpi;
    SHORT resolutionFlags;
    WORD detail;
    SHORT zoom;
    const char* size;  // the destination size sent (decipoints), or none
    const char* start;
  } cases[] = {
      {"600 dpi", 600, 0, 0, 1000, nullptr, "\x1B*r40t120s1A"},
      {"1200 dpi, 600-dpi glyphs", 1200, 1, 0, 1000, "\x1B*t24.0v72.0H", "\x1B*r40t120s3A"},
      {"1200 dpi", 1200, 0, 0, 1000, nullptr, "\x1B*r40t120s1A"},
      {"1200 dpi, mode flags unknown", 1200, -1, 0, 1000, nullptr, "\x1B*r40t120s1A"},
      {"zoom 50%", 600, 0, kDetailPageZoom, 500, "\x1B*t24.0v72.0H", "\x1B*r40t120s3A"},
      {"zoom 71%", 600, 0, kDetailPageZoom, 710, "\x1B*t34.0v102.2H", "\x1B*r40t120s3A"},
  };
  for (const auto& c : cases) {
    BitmapTextDevice dev(400, 200);
    dev.device->resolution = c.dpi;
    dev.device->devmode.Public.dmYResolution = c.dpi;
    dev.device->resolutionFlags = c.resolutionFlags;
    dev.device->devmode.Private.DetailFlags = c.detail;
    dev.device->zoom = c.zoom;
    GLYPHPOS pos{};
    pos.pgdf = &def;
    pos.ptl = POINTL{100, 50};
    platform::engine::StringObject string({pos}, u"", 0, SO_HORIZONTAL, RECTL{100, 50, 100 + w, 50 + h});
    BRUSHOBJ black = Solid(kBlack);
    ASSERT_TRUE(dev.Draw(string.Object(), nullptr, nullptr, &black)) << c.name;
    const std::string bytes = dev.device.Take();
    if (c.size != nullptr) {
      EXPECT_NE(bytes.find(c.size), std::string::npos) << c.name << ": " << testing_support::ShowBytes(bytes);
    } else {
      EXPECT_EQ(bytes.find("\x1B*t"), std::string::npos) << c.name;
    }
    EXPECT_NE(bytes.find(c.start), std::string::npos) << c.name << ": " << testing_support::ShowBytes(bytes);
  }
}

TEST(BitmapText, FixedPitchStringsStepThePen) {
  // Three 6 x 4 glyph images of the device's own, one above the pen; only the first position is
  // the string's own where the pen steps.
  const LONG w = 6, h = 4;
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + (w + 7) / 8 * h, 0xFC);
  auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
  bits->ptlOrigin = POINTL{0, -h};
  bits->sizlBitmap = SIZEL{w, h};
  GLYPHDEF def{};
  def.pgb = bits;
  const struct {
    const char* name;
    FLONG accel;
    ULONG charInc;
    POINTL second, third;  // where the pen puts glyphs 2 and 3
  } cases[] = {
      {"horizontal, 40 apart", SO_HORIZONTAL, 40, {140, 200}, {180, 200}},
      {"vertical, 40 apart", SO_VERTICAL, 40, {100, 240}, {100, 280}},
      {"horizontal, reversed", SO_HORIZONTAL | SO_REVERSED, 40, {60, 200}, {20, 200}},
      {"by the images' widths", SO_HORIZONTAL | SO_CHAR_INC_EQUAL_BM_BASE, 0, {106, 200}, {112, 200}},
      {"by the images' heights", SO_VERTICAL | SO_CHAR_INC_EQUAL_BM_BASE, 0, {100, 204}, {100, 208}},
      {"each at its own position", SO_HORIZONTAL, 0, {7, 9}, {7, 9}},
  };
  for (const auto& c : cases) {
    BitmapTextDevice dev(400, 400);
    std::vector<GLYPHPOS> glyphs(3);
    for (GLYPHPOS& g : glyphs) g.pgdf = &def, g.ptl = POINTL{7, 9};
    glyphs[0].ptl = POINTL{100, 200};
    platform::engine::StringObject string(glyphs, u"", 0, c.accel, RECTL{0, 0, 400, 400});
    string.Object()->ulCharInc = c.charInc;
    BRUSHOBJ black = Solid(kBlack);
    ASSERT_TRUE(dev.Draw(string.Object(), nullptr, nullptr, &black)) << c.name;
    const PaintedPclPage painted = dev.Paint();
    ASSERT_EQ(painted.images.size(), 3u) << c.name;
    // The top left corner of each image's ink.
    std::vector<POINTL> corners;
    for (const OneBitRasterImage& image : painted.images) {
      POINTL corner{-1, -1};
      for (long y = 0; y < image.height && corner.x < 0; ++y)
        for (long x = 0; x < image.width; ++x)
          if (image.Bit(x, y)) {
            corner = POINTL{static_cast<LONG>(image.x + x), static_cast<LONG>(image.y + y)};
            break;
          }
      corners.push_back(corner);
    }
    EXPECT_EQ(corners[0].x, 100) << c.name;
    EXPECT_EQ(corners[0].y, 200 - h) << c.name;
    EXPECT_EQ(corners[1].x, c.second.x) << c.name;
    EXPECT_EQ(corners[1].y, c.second.y - h) << c.name;
    EXPECT_EQ(corners[2].x, c.third.x) << c.name;
    EXPECT_EQ(corners[2].y, c.third.y - h) << c.name;
  }
}

TEST(BitmapText, TextBitmapHoldsTheLastColumnOfAnyWidth) {
  // A 16 x 8 block of ink ending past the right edge of the page: its last column on the page is
  // the page's last. Rows of (width / 8) bytes rounded up to 4 would be a byte short of it for
  // widths such as 1025 and 2081, where the bitmap could not even be made.
  const LONG w = 16, h = 8;
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + (w + 7) / 8 * h, 0xFF);
  auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
  bits->sizlBitmap = SIZEL{w, h};
  GLYPHDEF def{};
  def.pgb = bits;
  for (LONG width : {1025, 1031, 2081, 1024, 33, 7}) {
    BitmapTextDevice dev(width, 40);
    GLYPHPOS pos{};
    pos.pgdf = &def;
    pos.ptl = POINTL{width - 9, 10};
    platform::engine::StringObject string({pos}, u"", 0, SO_HORIZONTAL, RECTL{width - 9, 10, width + 7, 10 + h});
    BRUSHOBJ black = Solid(kBlack);
    ASSERT_TRUE(dev.Draw(string.Object(), nullptr, nullptr, &black)) << width;
    const PaintedPclPage painted = dev.Paint();
    ASSERT_EQ(painted.images.size(), 1u) << width;
    EXPECT_EQ(painted.images[0].width, std::min<LONG>(9, width)) << width;
    for (LONG x = 0; x < width; ++x)
      EXPECT_EQ(painted.At(x, 12), x >= width - 9 ? kBlack : testing_support::kPageWhite) << width << " at " << x;
  }
}

TEST(BitmapText, ZoomedPosterTileLeavesOutWhatLiesBeforeItsEdge) {
  FreeTypeFont font(kDejaVuSans, 40, 0);
  ASSERT_TRUE(font.ok());
  GlyphFont fo(font);
  BitmapTextDevice dev(900, 200);
  dev.device->devmode.Private.FinishingMode = 2;
  dev.device->devmode.Private.DetailFlags = kDetailPageZoom;
  dev.device->zoom = 500;
  dev.device->pageShiftX = -150;  // the tile's edge: page dot 300, zoomed to 150 and shifted to 0
  const TextLine line = LayOut(font, u"Poster tiles", POINTL{200, 100});
  auto string = StringOf(line);
  BRUSHOBJ black = Solid(kBlack);
  ASSERT_TRUE(dev.Draw(string->Object(), fo.get(), nullptr, &black));
  const std::string bytes = dev.device.Take();
  std::string error;
  PaintedPclPage painted;
  ASSERT_TRUE(PaintRasterImages(bytes, dev.width, dev.height, 600, &painted, &error)) << error;
  ASSERT_LT(line.background.left, 300);
  ASSERT_FALSE(painted.images.empty());
  for (const OneBitRasterImage& image : painted.images) {
    EXPECT_EQ(image.x, 0);  // the tile's left edge
    EXPECT_EQ(image.width, line.background.right - 300);
  }
}

TEST(BitmapText, OrsAGlyphAtEveryAlignmentWithoutTouchingItsNeighbours) {
  // A 21 x 3 glyph of alternating pixels, ORed in part into a bitmap that holds a pattern of its own.
  const LONG gw = 21, gh = 3;
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + (gw + 7) / 8 * gh, 0);
  auto* glyph = reinterpret_cast<GLYPHBITS*>(block.data());
  glyph->sizlBitmap = SIZEL{gw, gh};
  auto glyphBit = [&](LONG x, LONG y) { return (x + y) % 2 == 0 || x == gw - 1; };
  for (LONG y = 0; y < gh; ++y)
    for (LONG x = 0; x < gw; ++x)
      if (glyphBit(x, y)) glyph->aj[y * ((gw + 7) / 8) + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  const LONG sw = 70, sh = 6, stride = TextBitmapRowBytes(sw);
  for (LONG left = 0; left < 16; ++left) {
    for (LONG cut = 0; cut < 3; ++cut) {
      std::vector<BYTE> bits(static_cast<size_t>(stride * sh), 0);
      for (size_t i = 0; i < bits.size(); ++i) bits[i] = (i % 3 == 0) ? 0x81 : 0x00;
      const std::vector<BYTE> original = bits;
      SURFOBJ so{};
      so.sizlBitmap = SIZEL{sw, sh};
      so.pvBits = so.pvScan0 = bits.data();
      so.lDelta = stride;
      const RECTL glyphRect{left, 1, left + gw, 1 + gh};
      // The whole glyph, or a part cut on the left and the right.
      const RECTL target{left + cut * 3, 1 + (cut == 2), left + gw - cut * 5, 1 + gh};
      ASSERT_EQ(OrGlyphIntoTextSurface(glyph, &target, &so, &glyphRect), 1);
      for (LONG y = 0; y < sh; ++y)
        for (LONG x = 0; x < sw; ++x) {
          const bool was = (original[y * stride + x / 8] & (0x80 >> (x % 8))) != 0;
          const bool inside = x >= target.left && x < target.right && y >= target.top && y < target.bottom;
          const bool want = was || (inside && glyphBit(x - left, y - 1));
          const bool is = (bits[y * stride + x / 8] & (0x80 >> (x % 8))) != 0;
          ASSERT_EQ(is, want) << "left " << left << " cut " << cut << " at (" << x << "," << y << ")";
        }
      // Clearing the target leaves no pixel of it set.
      ClearTextSurfaceRect(&so, &target);
      for (LONG y = target.top; y < target.bottom; ++y)
        for (LONG x = target.left; x < target.right; ++x)
          ASSERT_EQ(bits[y * stride + x / 8] & (0x80 >> (x % 8)), 0) << left << "," << cut;
    }
  }
}

TEST(BitmapText, HostileStringsGiveWellFormedJobs) {
  FreeTypeFont font(kDejaVuSans, 30, 0);
  FreeTypeFont huge(kDejaVuSans, 1500, 0);
  ASSERT_TRUE(font.ok() && huge.ok());
  GlyphFont fo(font), hugeFont(huge);
  FONTOBJ noGlyphs{};  // a font the engine has no glyph images for
  BRUSHOBJ black = Solid(kBlack);
  std::vector<BYTE> empty(offsetof(GLYPHBITS, aj) + 4, 0);  // a 0 x 0 glyph image
  GLYPHDEF emptyDef{};
  emptyDef.pgb = reinterpret_cast<GLYPHBITS*>(empty.data());
  const struct {
    const char* name;
    std::function<std::unique_ptr<platform::engine::StringObject>()> make;
    FONTOBJ* font;
    BOOL result;
  } cases[] = {
      {"empty string",
       [] { return std::make_unique<platform::engine::StringObject>(std::vector<GLYPHPOS>{}, u"", 1252, 0,
                                                                     RECTL{10, 10, 10, 10}); },
       fo.get(), TRUE},
      {"blanks only", [&] { return StringOf(LayOut(font, u"   ", POINTL{20, 50})); }, fo.get(), TRUE},
      {"zero-size glyph images without a font",
       [&] {
         GLYPHPOS pos{};
         pos.pgdf = &emptyDef;
         pos.ptl = POINTL{30, 30};
         return std::make_unique<platform::engine::StringObject>(std::vector<GLYPHPOS>{pos, pos}, u"", 0, 0,
                                                                  RECTL{0, 0, 100, 100});
       },
       nullptr, TRUE},
      {"glyphs larger than the page", [&] { return StringOf(LayOut(huge, u"Wg", POINTL{-200, 900})); },
       hugeFont.get(), TRUE},
      {"glyphs at the ends of the coordinate range",
       [&] {
         TextLine line = LayOut(font, u"xy", POINTL{0, 0});
         line.positions[0].ptl = POINTL{0x7FFFFFF0, 0x7FFFFFF0};
         line.positions[1].ptl = POINTL{-0x7FFFFFF0, -0x7FFFFFF0};
         line.background = RECTL{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
         return StringOf(line);
       },
       fo.get(), TRUE},
      {"background off the page", [&] { return StringOf(LayOut(font, u"off", POINTL{-500, -400})); }, fo.get(),
       TRUE},
      {"inverted background",
       [&] {
         TextLine line = LayOut(font, u"inv", POINTL{40, 60});
         std::swap(line.background.left, line.background.right);
         return StringOf(line);
       },
       fo.get(), TRUE},
      {"no glyph images", [&] { return StringOf(LayOut(font, u"lost", POINTL{40, 60})); }, &noGlyphs, FALSE},
  };
  for (const auto& c : cases) {
    BitmapTextDevice dev(800, 600);
    auto string = c.make();
    EXPECT_EQ(dev.Draw(string->Object(), c.font, nullptr, &black), c.result) << c.name;
    EXPECT_EQ(dev.device->textSurface, nullptr) << c.name;
    EXPECT_EQ(dev.device->textBits, nullptr) << c.name;
    const PaintedPclPage painted = dev.Paint();
    if (std::string(c.name) == "glyphs larger than the page") {
      EXPECT_FALSE(painted.images.empty());
      WritePng(painted, "bitmap_text_huge.png");
    }
  }
  // The spooler refuses the output halfway through the string: the string failed, and nothing more
  // of it is encoded.
  {
    BitmapTextDevice dev(4000, 100);
    std::u16string text;
    for (int i = 0; i < 8; ++i) text += u"the spooler refuses this ";
    auto string = StringOf(LayOut(font, text, POINTL{20, 60}));
    gdium_test::Recorder().failCall = 0;
    EXPECT_FALSE(dev.Draw(string->Object(), fo.get(), nullptr, &black));
    gdium_test::Recorder().failCall = -1;
    EXPECT_EQ(dev.device->textSurface, nullptr);
    EXPECT_LT(dev.device.Output().size(), 3 * 4096u);
  }
  // A failed write: refused before anything is drawn.
  BitmapTextDevice dev(200, 100);
  dev.device->jobFlags |= kJobWriteFailed;
  auto string = StringOf(LayOut(font, u"x", POINTL{20, 50}));
  EXPECT_FALSE(dev.Draw(string->Object(), fo.get(), nullptr, &black));
  EXPECT_EQ(dev.device.Take(), "");
}

}  // namespace
