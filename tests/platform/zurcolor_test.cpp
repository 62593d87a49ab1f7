// The colour library stand-in ZURCOLOR.DLL as a caller sees it: loaded as a code library from the
// machine folder and called through its exports. Its parameter checks, the screen, every source
// depth, four-plane separation with black generation and under-colour removal, black extraction
// and the pattern table.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "addons/zurcolor/zurcolor.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// The block the renderer passes, for a 4960-pixel band.
const SHORT kRendererParams[ZC_PARAM_COUNT] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, 4960, 0, 3};

template <typename Proc>
Proc Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Planes {
  std::vector<BYTE> c, m, y, k;
  explicit Planes(size_t bytes) : c(bytes, 0xA5), m(bytes, 0xA5), y(bytes, 0xA5), k(bytes, 0xA5) {}
};

int Dots(const std::vector<BYTE>& plane) {
  int n = 0;
  for (BYTE b : plane) n += __builtin_popcount(b);
  return n;
}

class ColorLibraryStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string built = testing_support::BinaryDir() + "/lib/ZURCOLOR.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::create_directories(machine_.host("Windows/System32/spool/drivers/x64/3"));
    std::filesystem::copy_file(built, machine_.host("Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL"));
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZURCOLOR.DLL");
    ASSERT_NE(module_, nullptr);
    init_ = Entry<decltype(&InitDitherMode)>(module_, "InitDitherMode");
    pattern_ = Entry<decltype(&MakeDitherPatternTable)>(module_, "MakeDitherPatternTable");
    convert_ = Entry<decltype(&MakeDDBitmap)>(module_, "MakeDDBitmap");
    extract_ = Entry<decltype(&ExtractBlackPlane)>(module_, "ExtractBlackPlane");
    ASSERT_TRUE(init_ && pattern_ && convert_ && extract_);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // A dither buffer made as the renderer makes it, for `params`.
  std::vector<BYTE> Buffer(const SHORT* params) {
    const DWORD size = init_(nullptr, params);
    EXPECT_GT(size, 0u);
    std::vector<BYTE> buffer(size, 0);
    EXPECT_EQ(init_(buffer.data(), params), size);
    return buffer;
  }

  // One row, screen restarted at `screenRow` (startY) so that rows can be compared one by one.
  Planes Row(std::vector<BYTE>& buffer, const std::vector<BYTE>& source, LONG width, LONG bpp,
             const DWORD* palette = nullptr, bool withBlack = false, LONG startX = 0, LONG screenRow = 0) {
    Planes p(width / 8);
    EXPECT_EQ(convert_(p.y.data(), p.m.data(), p.c.data(), withBlack ? p.k.data() : nullptr, startX, screenRow,
                       source.data(), palette, width, bpp, 1, ZC_RESTART_ROWS, buffer.data()),
              static_cast<DWORD>(width / 8));
    return p;
  }

  TestMachine machine_;
  HMODULE module_ = nullptr;
  decltype(&InitDitherMode) init_ = nullptr;
  decltype(&MakeDitherPatternTable) pattern_ = nullptr;
  decltype(&MakeDDBitmap) convert_ = nullptr;
  decltype(&ExtractBlackPlane) extract_ = nullptr;
};

// 24-bit pixels as the driver's bands hold them: red, green, blue.
std::vector<BYTE> RgbBytes(const std::vector<std::array<BYTE, 3>>& rgbPixels) {
  std::vector<BYTE> out;
  for (const auto& p : rgbPixels) {
    out.push_back(p[0]);
    out.push_back(p[1]);
    out.push_back(p[2]);
  }
  return out;
}

TEST_F(ColorLibraryStandIn, ParameterBlocksItCannotWorkWithAreRefused) {
  EXPECT_GT(init_(nullptr, kRendererParams), 0u);
  EXPECT_EQ(init_(nullptr, nullptr), 0u);
  struct Case {
    int slot;
    SHORT value;
    bool usable;
  };
  const Case cases[] = {
      {ZC_PARAM_PLANES, 4, true},        {ZC_PARAM_PLANES, 2, false},       {ZC_PARAM_PLANES, 5, false},
      {ZC_PARAM_CYAN_BITS, 2, false},    {ZC_PARAM_YELLOW_BITS, 0, false},  {ZC_PARAM_X_DPI, 0, false},
      {ZC_PARAM_Y_DPI, -300, false},     {ZC_PARAM_Y_DPI, 1200, true},      {ZC_PARAM_SCREEN, 2, false},
      {ZC_PARAM_DOT_GAIN, 0, true},      {ZC_PARAM_DOT_GAIN, 8, true},      {ZC_PARAM_DOT_GAIN, 9, false},
      {ZC_PARAM_DOT_GAIN, -1, false},    {ZC_PARAM_BLACK_START, 254, true}, {ZC_PARAM_BLACK_START, 255, false},
      {ZC_PARAM_UCR, 0, true},           {ZC_PARAM_UCR, 3, false},          {ZC_PARAM_MAX_WIDTH, -1, true},
      {ZC_PARAM_OPTIONS, 0x7FFF, true},  {ZC_PARAM_CHANNELS, 4, false},
  };
  for (const Case& c : cases) {
    SHORT params[ZC_PARAM_COUNT];
    memcpy(params, kRendererParams, sizeof(params));
    params[c.slot] = c.value;
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " = " << c.value);
    const DWORD size = init_(nullptr, params);
    EXPECT_EQ(size != 0, c.usable);
    // A refused block leaves a buffer untouched.
    std::vector<BYTE> buffer(init_(nullptr, kRendererParams), 0);
    EXPECT_EQ(init_(buffer.data(), params), size);
    if (!c.usable) {
      EXPECT_EQ(buffer, std::vector<BYTE>(buffer.size(), 0));
    }
  }
}

TEST_F(ColorLibraryStandIn, ConversionRefusesWhatItCannotConvert) {
  std::vector<BYTE> good = Buffer(kRendererParams);
  std::vector<BYTE> blank(good.size(), 0);  // never initialised
  std::vector<BYTE> src(16 * 4, 0);
  BYTE c[2] = {0x11, 0x11}, m[2] = {0x22, 0x22}, y[2] = {0x33, 0x33};
  struct Case {
    const char* what;
    BYTE *yy, *mm, *cc;
    const BYTE* source;
    LONG width, bpp;
    void* buffer;
  };
  const Case cases[] = {
      {"uninitialised buffer", y, m, c, src.data(), 16, 24, blank.data()},
      {"no buffer", y, m, c, src.data(), 16, 24, nullptr},
      {"no yellow plane", nullptr, m, c, src.data(), 16, 24, good.data()},
      {"no cyan plane", y, m, nullptr, src.data(), 16, 24, good.data()},
      {"no source", y, m, c, nullptr, 16, 24, good.data()},
      {"zero width", y, m, c, src.data(), 0, 24, good.data()},
      {"negative width", y, m, c, src.data(), -8, 24, good.data()},
      {"unknown depth", y, m, c, src.data(), 16, 12, good.data()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(convert_(k.yy, k.mm, k.cc, nullptr, 0, 0, k.source, nullptr, k.width, k.bpp, 1, 0, k.buffer), 0u);
    EXPECT_EQ(c[0], 0x11);
    EXPECT_EQ(m[1], 0x22);
    EXPECT_EQ(y[0], 0x33);
  }
}

// Every depth gives the dots of the same colours in 24 bits.
TEST_F(ColorLibraryStandIn, EveryDepthConvertsLikeTwentyFourBits) {
  std::vector<BYTE> buffer = Buffer(kRendererParams);
  // 16 colours, one 8-pixel group each, repeated over two screen rows' worth of width.
  const std::vector<std::array<BYTE, 3>> colors = {
      {255, 255, 255}, {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},    {0, 255, 255},
      {255, 0, 255},   {255, 255, 0},   {128, 128, 128}, {200, 100, 50},  {10, 220, 130}, {90, 90, 250},
      {255, 128, 0},   {40, 40, 40},    {230, 230, 230}, {128, 0, 200}};
  const LONG width = 16 * 8;
  std::vector<std::array<BYTE, 3>> pixels;
  for (const auto& c : colors)
    for (int i = 0; i < 8; ++i) pixels.push_back(c);
  const std::vector<BYTE> rgb = RgbBytes(pixels);
  std::vector<DWORD> palette;
  for (const auto& c : colors) palette.push_back((c[0] << 16) | (c[1] << 8) | c[2]);

  std::vector<BYTE> src32, src8, src4;
  for (LONG x = 0; x < width; ++x) {
    src32.insert(src32.end(), {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 0x77});
    src8.push_back(static_cast<BYTE>(x / 8));
    if (x % 2 == 0) src4.push_back(static_cast<BYTE>((x / 8) << 4 | (x / 8)));
  }
  for (int row = 0; row < 16; ++row) {
    SCOPED_TRACE(row);
    const Planes want = Row(buffer, rgb, width, 24, nullptr, false, 0, row);
    const Planes p32 = Row(buffer, src32, width, 32, nullptr, false, 0, row);
    const Planes p8 = Row(buffer, src8, width, 8, palette.data(), false, 0, row);
    const Planes p4 = Row(buffer, src4, width, 4, palette.data(), false, 0, row);
    for (const Planes* p : {&p32, &p8, &p4}) {
      EXPECT_EQ(p->c, want.c);
      EXPECT_EQ(p->m, want.m);
      EXPECT_EQ(p->y, want.y);
    }
  }
}

// Noise rows of an odd number of bytes: 24-bit rows (their own fast route) against the same pixels
// as 32-bit rows, at several screen positions.
TEST_F(ColorLibraryStandIn, TwentyFourBitRowsAgreeWithThirtyTwoBitRowsOnNoise) {
  std::vector<BYTE> buffer = Buffer(kRendererParams);
  const LONG width = 8 * 37 + 5;  // 37 whole bytes and 5 pixels that are not converted
  unsigned seed = 12345;
  std::vector<BYTE> src24, src32;
  for (LONG x = 0; x < width; ++x) {
    BYTE px[3];
    for (BYTE& v : px) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<BYTE>(seed >> 16);
    }
    if (x % 50 < 9) px[0] = px[1] = px[2] = 255;  // white runs take their own short cut
    src24.insert(src24.end(), px, px + 3);
    src32.insert(src32.end(), {px[0], px[1], px[2], 0});
  }
  for (LONG startX : {0, 3, 8, 13}) {
    for (LONG row = 0; row < 16; row += 5) {
      SCOPED_TRACE(testing::Message() << startX << "," << row);
      const Planes a = Row(buffer, src24, width, 24, nullptr, false, startX, row);
      const Planes b = Row(buffer, src32, width, 32, nullptr, false, startX, row);
      EXPECT_EQ(a.c, b.c);
      EXPECT_EQ(a.m, b.m);
      EXPECT_EQ(a.y, b.y);
    }
  }
}

TEST_F(ColorLibraryStandIn, SixteenBitAndUnpalettedPixels) {
  std::vector<BYTE> buffer = Buffer(kRendererParams);
  // 5-5-5 pixels: white, black, red, green, blue, each 8 pixels.
  const WORD words[] = {0x7FFF, 0x0000, 0x7C00, 0x03E0, 0x001F};
  std::vector<BYTE> src16;
  for (WORD w : words)
    for (int i = 0; i < 8; ++i) src16.insert(src16.end(), {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)});
  const Planes p16 = Row(buffer, src16, 40, 16);
  EXPECT_EQ(p16.c, (std::vector<BYTE>{0x00, 0xFF, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(p16.m, (std::vector<BYTE>{0x00, 0xFF, 0xFF, 0x00, 0xFF}));
  EXPECT_EQ(p16.y, (std::vector<BYTE>{0x00, 0xFF, 0xFF, 0xFF, 0x00}));

  // Without a palette the values are a grey ramp: 1 bit 0 black, 1 white; 8 bits 0..255.
  const Planes p1 = Row(buffer, {0x0F, 0xFF}, 16, 1);
  EXPECT_EQ(p1.c, (std::vector<BYTE>{0xF0, 0x00}));
  EXPECT_EQ(p1.m, p1.c);
  EXPECT_EQ(p1.y, p1.c);
  std::vector<BYTE> greys8(32), greys24;
  for (int x = 0; x < 32; ++x) {
    greys8[x] = static_cast<BYTE>(x * 8);
    greys24.insert(greys24.end(), 3, greys8[x]);
  }
  EXPECT_EQ(Row(buffer, greys8, 32, 8).c, Row(buffer, greys24, 32, 24).c);
}

// Where a row lies in the screen: the column of its first pixel, the rows added to the buffer's
// own count, a restart, a row repeated with a zero advance, and a screen that steps one row per
// call.
TEST_F(ColorLibraryStandIn, ScreenPositionOfARow) {
  std::vector<BYTE> buffer = Buffer(kRendererParams);
  const LONG width = 64;
  const std::vector<BYTE> grey(width * 3, 100);
  BYTE pattern[ZC_PATTERN_BYTES];
  ASSERT_EQ(pattern_(buffer.data(), ZC_PLANE_CYAN, 155, pattern, sizeof(pattern)), DWORD{ZC_PATTERN_BYTES});
  auto patternBit = [&](int row, int column) {
    column &= 15;
    return (pattern[2 * (row & 15) + column / 8] >> (7 - column % 8)) & 1;
  };
  for (LONG startX : {0, 1, 5, 16, 17, -3}) {
    for (LONG startY : {0, 3, 15, 16}) {
      SCOPED_TRACE(testing::Message() << startX << "," << startY);
      const Planes p = Row(buffer, grey, width, 24, nullptr, false, startX, startY);
      for (int x = 0; x < width; ++x)
        ASSERT_EQ((p.c[x / 8] >> (7 - x % 8)) & 1, patternBit(startY, startX + x)) << x;
    }
  }
  // Rows fed in order step down the screen; a zero advance repeats the row.
  Planes a(width / 8), b(width / 8), c(width / 8);
  convert_(a.y.data(), a.m.data(), a.c.data(), nullptr, 0, 0, grey.data(), nullptr, width, 24, 0, ZC_RESTART_ROWS,
           buffer.data());
  convert_(b.y.data(), b.m.data(), b.c.data(), nullptr, 0, 0, grey.data(), nullptr, width, 24, 1, 0, buffer.data());
  convert_(c.y.data(), c.m.data(), c.c.data(), nullptr, 0, 0, grey.data(), nullptr, width, 24, 1, 0, buffer.data());
  EXPECT_EQ(a.c, b.c);
  EXPECT_EQ(c.c, Row(buffer, grey, width, 24, nullptr, false, 0, 1).c);
  EXPECT_NE(c.c, a.c);
}

// The screen: with no tone correction a level L sets exactly ceil(256 L / 255) of the 256 cells,
// so no ink never prints and full ink always does; each level keeps the dots of the one below.
TEST_F(ColorLibraryStandIn, PatternTableCoversEachLevelExactly) {
  SHORT params[ZC_PARAM_COUNT];
  memcpy(params, kRendererParams, sizeof(params));
  params[ZC_PARAM_DOT_GAIN] = 0;
  std::vector<BYTE> buffer = Buffer(params);
  std::vector<BYTE> previous(ZC_PATTERN_BYTES, 0);
  for (LONG level = 0; level <= 255; ++level) {
    std::vector<BYTE> bits(ZC_PATTERN_BYTES);
    ASSERT_EQ(pattern_(buffer.data(), ZC_PLANE_MAGENTA, level, bits.data(), ZC_PATTERN_BYTES),
              DWORD{ZC_PATTERN_BYTES});
    EXPECT_EQ(Dots(bits), (256 * level + 254) / 255) << level;
    for (int i = 0; i < ZC_PATTERN_BYTES; ++i) EXPECT_EQ(previous[i] & ~bits[i], 0) << level;
    previous = bits;
  }
  // Half the cells (level 127) are spread evenly: each 2 x 2 block of the screen holds two dots.
  std::vector<BYTE> half(ZC_PATTERN_BYTES);
  pattern_(buffer.data(), ZC_PLANE_CYAN, 127, half.data(), ZC_PATTERN_BYTES);
  for (int row = 0; row < 16; row += 2)
    for (int col = 0; col < 16; col += 2) {
      int n = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) n += (half[2 * (row + dy) + (col + dx) / 8] >> (7 - (col + dx) % 8)) & 1;
      EXPECT_EQ(n, 2) << row << "," << col;
    }
}

TEST_F(ColorLibraryStandIn, PatternTableSizeQueryAndRefusals) {
  std::vector<BYTE> buffer = Buffer(kRendererParams);
  std::vector<BYTE> blank(buffer.size(), 0);
  BYTE small[8] = {};
  EXPECT_EQ(pattern_(buffer.data(), ZC_PLANE_CYAN, 10, nullptr, 0), DWORD{ZC_PATTERN_BYTES});
  EXPECT_EQ(pattern_(buffer.data(), ZC_PLANE_CYAN, 255, small, sizeof(small)), DWORD{ZC_PATTERN_BYTES});
  EXPECT_EQ(small[0], 0);  // too small: nothing written
  BYTE bits[ZC_PATTERN_BYTES];
  EXPECT_EQ(pattern_(blank.data(), ZC_PLANE_CYAN, 10, bits, sizeof(bits)), 0u);
  EXPECT_EQ(pattern_(nullptr, ZC_PLANE_CYAN, 10, bits, sizeof(bits)), 0u);
  EXPECT_EQ(pattern_(buffer.data(), 4, 10, bits, sizeof(bits)), 0u);
  EXPECT_EQ(pattern_(buffer.data(), -1, 10, bits, sizeof(bits)), 0u);
  EXPECT_EQ(pattern_(buffer.data(), ZC_PLANE_CYAN, 256, bits, sizeof(bits)), 0u);
  EXPECT_EQ(pattern_(buffer.data(), ZC_PLANE_CYAN, -1, bits, sizeof(bits)), 0u);
}

// Four planes: black from the shared ink, removed from the colour inks by the UCR setting.
TEST_F(ColorLibraryStandIn, FourPlanesGenerateBlackAndRemoveUnderColour) {
  SHORT params[ZC_PARAM_COUNT];
  memcpy(params, kRendererParams, sizeof(params));
  params[ZC_PARAM_PLANES] = 4;

  // Full removal: black and white and the primaries.
  {
    std::vector<BYTE> buffer = Buffer(params);
    const std::vector<BYTE> rgb = RgbBytes({{0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
                                       {0, 0, 0},   {0, 0, 0},   {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
                                       {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
                                       {255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0},
                                       {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}});
    const Planes p = Row(buffer, rgb, 24, 24, nullptr, true);
    EXPECT_EQ(p.k, (std::vector<BYTE>{0xFF, 0x00, 0x00}));
    EXPECT_EQ(p.c, (std::vector<BYTE>{0x00, 0x00, 0x00}));
    EXPECT_EQ(p.m, (std::vector<BYTE>{0x00, 0x00, 0xFF}));
    EXPECT_EQ(p.y, (std::vector<BYTE>{0x00, 0x00, 0xFF}));
  }

  // A dark colour over the whole screen, for each removal setting, against the composite planes
  // of the same colour.
  const std::vector<BYTE> colour = [] {
    std::vector<BYTE> v;
    for (int i = 0; i < 64; ++i) v.insert(v.end(), {120, 90, 60});  // red, green, blue
    return v;
  }();
  std::vector<BYTE> composite = Buffer(kRendererParams);
  for (SHORT ucr : {0, 1, 2}) {
    SCOPED_TRACE(ucr);
    params[ZC_PARAM_UCR] = ucr;
    std::vector<BYTE> buffer = Buffer(params);
    int black = 0, cyan = 0, compositeCyan = 0;
    for (int row = 0; row < 16; ++row) {
      const Planes p = Row(buffer, colour, 64, 24, nullptr, true, 0, row);
      const Planes q = Row(composite, colour, 64, 24, nullptr, false, 0, row);
      black += Dots(p.k);
      cyan += Dots(p.c);
      compositeCyan += Dots(q.c);
      for (size_t i = 0; i < p.c.size(); ++i) {
        // Black falls only where all three inks print in the composite.
        EXPECT_EQ(p.k[i] & ~(q.c[i] & q.m[i] & q.y[i]), 0);
        for (auto [four, three] : std::initializer_list<std::pair<BYTE, BYTE>>{
                 {p.c[i], q.c[i]}, {p.m[i], q.m[i]}, {p.y[i], q.y[i]}}) {
          // An ink never prints where the composite has none, and keeps every dot outside black.
          EXPECT_EQ(four & ~three, 0);
          EXPECT_EQ((three & ~p.k[i]) & ~four, 0);
          if (ucr == 2) {
            EXPECT_EQ(four & p.k[i], 0);  // all of the black removed
          }
          if (ucr == 0) {
            EXPECT_EQ(four, three);  // nothing removed
          }
        }
      }
    }
    EXPECT_GT(black, 0);
    // Cyan gives up the removed part of the black: all of it, half of it, none (within the
    // rounding of the halved amount: one level is 1 or 2 cells of 256, 4 rows of cells here).
    const int removed = compositeCyan - cyan;
    if (ucr == 0) {
      EXPECT_EQ(removed, 0);
    } else if (ucr == 1) {
      EXPECT_NEAR(removed, black / 2, 4 * 2);
    } else {
      EXPECT_EQ(removed, black);
    }
  }

  // Four-plane parameters without a black plane print composite black.
  params[ZC_PARAM_UCR] = 2;
  std::vector<BYTE> buffer = Buffer(params);
  const Planes p = Row(buffer, colour, 64, 24);
  const Planes q = Row(composite, colour, 64, 24);
  EXPECT_EQ(p.c, q.c);
  EXPECT_EQ(p.k, std::vector<BYTE>(8, 0xA5));  // untouched
}

TEST_F(ColorLibraryStandIn, BlackStartLevelHoldsBlackBackInLightGreys) {
  SHORT params[ZC_PARAM_COUNT];
  memcpy(params, kRendererParams, sizeof(params));
  params[ZC_PARAM_PLANES] = 4;
  params[ZC_PARAM_DOT_GAIN] = 0;
  params[ZC_PARAM_BLACK_START] = 128;
  std::vector<BYTE> buffer = Buffer(params);
  BYTE bits[ZC_PATTERN_BYTES];
  // A grey lighter than the start level makes no black; full ink makes full black.
  pattern_(buffer.data(), ZC_PLANE_BLACK, 100, bits, sizeof(bits));
  EXPECT_EQ(Dots(std::vector<BYTE>(bits, bits + sizeof(bits))), 0);
  pattern_(buffer.data(), ZC_PLANE_BLACK, 255, bits, sizeof(bits));
  EXPECT_EQ(Dots(std::vector<BYTE>(bits, bits + sizeof(bits))), 256);
  pattern_(buffer.data(), ZC_PLANE_BLACK, 200, bits, sizeof(bits));
  const int some = Dots(std::vector<BYTE>(bits, bits + sizeof(bits)));
  EXPECT_GT(some, 0);
  EXPECT_LT(some, (256 * 200 + 254) / 255);
}

TEST_F(ColorLibraryStandIn, ExtractBlackPlaneMovesSharedDots) {
  BYTE c[2] = {0xF0, 0xFF}, m[2] = {0xCC, 0xFF}, y[2] = {0xAA, 0x0F}, k[2] = {0x55, 0x55};
  EXPECT_EQ(extract_(y, m, c, k, 16), 2u);
  EXPECT_EQ(k[0], 0x80);
  EXPECT_EQ(k[1], 0x0F);
  EXPECT_EQ(c[0], 0x70);
  EXPECT_EQ(m[0], 0x4C);
  EXPECT_EQ(y[0], 0x2A);
  EXPECT_EQ(c[1], 0xF0);
  EXPECT_EQ(y[1], 0x00);
  // Only whole bytes; refusals write nothing.
  BYTE one = 0xFF;
  EXPECT_EQ(extract_(&one, &one, &one, k, 7), 0u);
  EXPECT_EQ(k[0], 0x80);
  EXPECT_EQ(extract_(y, m, c, nullptr, 16), 0u);
  EXPECT_EQ(extract_(nullptr, m, c, k, 16), 0u);
  EXPECT_EQ(extract_(y, m, c, k, 0), 0u);
}

}  // namespace
