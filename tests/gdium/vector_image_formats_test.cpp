// Vector images of every source format: bitmaps of 1, 4, 8, 16, 24 and 32 bits a pixel blitted
// onto the device surface with and without the engine's colour translation, the PCL raster in the
// stream decoded back to pixels and compared with the source (indices and whole-byte colours
// exactly, 5-bit channels within the rounding of their widening); thin-out of a large image;
// blits without a source that become region fills; and a hostile table of images, coordinates and
// clips that must give well-formed output and no fault.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "vector_device_fixture.h"
#include "support/hpgl_decoder.h"
#include "support/pcl_stream.h"
#include "support/raster_rows.h"
#include "vector/image_raster.h"
#include "vector/vector_blits.h"

namespace {

using gdium_test::TestDevice;
using platform::engine::Clip;
using platform::engine::PaletteInfo;
using platform::engine::Xlate;

struct ImageDevice {
  ImageDevice() {
    RenderDevice* d = device.get();
    d->pageRect = RECTL{0, 0, 4800, 6600};
    d->logicalPageWidth = 4800;
    d->logicalPageHeight = 6600;
    d->imageRowBytes = 4800 * 3;
    EXPECT_TRUE(AllocVectorBuffers(d));
    surface.dhpdev = reinterpret_cast<DHPDEV>(d);
    surface.dhsurf = reinterpret_cast<DHSURF>(d);
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = SIZEL{4800, 6600};
    device.Take();
  }
  TestDevice device;
  SURFOBJ surface{};
};

// A bitmap of any format in its own exactly-sized heap buffer (so that the sanitizer sees any
// read past it), top-down or bottom-up.
struct Bitmap {
  Bitmap(LONG w, LONG h, int bits, bool topDown = true, LONG strideOverride = 0)
      : width(w), height(h), bpp(bits), stride(strideOverride != 0 ? strideOverride : ((w * bits + 31) / 32) * 4) {
    buffer.assign(static_cast<size_t>(stride) * (h > 0 ? h : 0), 0);
    so.sizlBitmap = SIZEL{w, h};
    so.pvBits = buffer.empty() ? nullptr : buffer.data();
    so.pvScan0 = topDown || buffer.empty() ? so.pvBits : buffer.data() + static_cast<size_t>(h - 1) * stride;
    so.lDelta = topDown ? stride : -stride;
    so.cjBits = static_cast<ULONG>(buffer.size());
    so.iBitmapFormat = bits == 1 ? BMF_1BPP : bits == 4 ? BMF_4BPP : bits == 8 ? BMF_8BPP : bits == 16 ? BMF_16BPP
                                               : bits == 24 ? BMF_24BPP : BMF_32BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
    so.iUniq = 0;
  }
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so.pvScan0) + static_cast<LONGLONG>(y) * so.lDelta; }
  void Put(LONG x, LONG y, DWORD v) {
    BYTE* r = Row(y);
    switch (bpp) {
      case 1: r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
      case 4: r[x / 2] = static_cast<BYTE>(x % 2 == 0 ? (r[x / 2] & 0x0F) | (v << 4) : (r[x / 2] & 0xF0) | (v & 15)); break;
      case 8: r[x] = static_cast<BYTE>(v); break;
      case 16: r[2 * x] = static_cast<BYTE>(v); r[2 * x + 1] = static_cast<BYTE>(v >> 8); break;
      case 24: for (int i = 0; i < 3; ++i) r[3 * x + i] = static_cast<BYTE>(v >> (8 * i)); break;
      default: for (int i = 0; i < 4; ++i) r[4 * x + i] = static_cast<BYTE>(v >> (8 * i)); break;
    }
  }
  LONG width, height;
  int bpp;
  LONG stride;
  std::vector<BYTE> buffer;
  SURFOBJ so{};
};

// The colour (red, green, blue) of picture pixel (x, y): smooth ramps and a checker.
void Colour(LONG x, LONG y, int rgb[3]) {
  rgb[0] = (x * 37 + y * 11) & 0xFF;
  rgb[1] = (x * 5 + y * 53 + ((x ^ y) & 1) * 128) & 0xFF;
  rgb[2] = (255 - x * 19 - y * 7) & 0xFF;
}

PaletteInfo Rgb() {
  PaletteInfo p;
  p.mode = PAL_RGB;
  p.red = 0x0000FF;
  p.green = 0x00FF00;
  p.blue = 0xFF0000;
  return p;
}
PaletteInfo Bgr() {
  PaletteInfo p;
  p.mode = PAL_BGR;
  p.red = 0xFF0000;
  p.green = 0x00FF00;
  p.blue = 0x0000FF;
  return p;
}
PaletteInfo Fields(FLONG r, FLONG g, FLONG b) {
  PaletteInfo p;
  p.mode = PAL_BITFIELDS;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}
PaletteInfo Indexed(int entries) {
  PaletteInfo p;
  p.mode = PAL_INDEXED;
  for (int i = 0; i < entries; ++i) p.colors.push_back(static_cast<ULONG>(i * 0x010203));
  return p;
}

struct Format {
  const char* name;
  int bits;
  bool topDown;
  std::function<PaletteInfo()> source;  // null: no translation object
  // The value stored for a pixel of colour rgb (index formats: the index of (x, y)).
  std::function<DWORD(LONG x, LONG y, const int rgb[3])> store;
  int tolerance;      // per channel; -1: indices compared exactly
  int outBytes;       // raster bytes a pixel (0: one bit)
};

DWORD Index(LONG x, LONG y, int entries) { return static_cast<DWORD>((x * 3 + y * 5) % entries); }

const Format kFormats[] = {
    {"1 bit", 1, true, [] { return Indexed(2); }, [](LONG x, LONG y, const int*) { return Index(x, y, 2); }, -1, 0},
    {"4 bits", 4, false, [] { return Indexed(16); }, [](LONG x, LONG y, const int*) { return Index(x, y, 16); }, -1, 1},
    {"8 bits", 8, true, [] { return Indexed(256); }, [](LONG x, LONG y, const int*) { return Index(x, y, 256); }, -1,
     1},
    // 5-5-5 without a translation, and 5-6-5 through the engine's: 5-bit channels widen to 8 bits
    // with their top bits repeated, so a channel is off by at most 7.
    {"16 bits 5-5-5", 16, true, nullptr,
     [](LONG, LONG, const int* c) { return static_cast<DWORD>(((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3)); },
     7, 3},
    {"16 bits 5-6-5 translated", 16, false, [] { return Fields(0xF800, 0x07E0, 0x001F); },
     [](LONG, LONG, const int* c) { return static_cast<DWORD>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)); },
     7, 3},
    // 24 bits in device order (red first) without a translation; a DIB's blue-first bytes with
    // the engine's exchange.
    {"24 bits", 24, true, nullptr,
     [](LONG, LONG, const int* c) { return static_cast<DWORD>(c[0] | (c[1] << 8) | (c[2] << 16)); }, 0, 3},
    {"24 bits exchanged", 24, false, [] { return Bgr(); },
     [](LONG, LONG, const int* c) { return static_cast<DWORD>(c[2] | (c[1] << 8) | (c[0] << 16)); }, 0, 3},
    {"32 bits", 32, true, nullptr,
     [](LONG, LONG, const int* c) { return static_cast<DWORD>(c[2] | (c[1] << 8) | (c[0] << 16) | 0xFF000000u); }, 0,
     3},
    {"32 bits bit fields", 32, false, [] { return Fields(0x0000FF00, 0x00FF0000, 0xFF000000); },
     [](LONG, LONG, const int* c) {
       return static_cast<DWORD>((c[0] << 8) | (c[1] << 16) | (static_cast<DWORD>(c[2]) << 24) | 0x5A);
     },
     0, 3},
};

TEST(VectorImageFormats, EveryFormatDecodesToTheSource) {
  constexpr LONG kW = 37, kH = 9;  // odd sizes: partial bytes, nibbles and padding
  const POINTL from{3, 2};         // a source point off the byte grid of 1- and 4-bit rows
  const LONG partW = kW - from.x - 1, partH = kH - from.y;
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    ImageDevice v;
    Bitmap bitmap(kW, kH, f.bits, f.topDown);
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) {
        int c[3];
        Colour(x, y, c);
        bitmap.Put(x, y, f.store(x, y, c));
      }
    std::unique_ptr<Xlate> xlate;
    if (f.source) xlate = std::make_unique<Xlate>(f.source(), Rgb());
    RECTL destination{200, 300, 200 + partW, 300 + partH};
    POINTL source = from;
    ASSERT_TRUE(VectorBitBlt(&v.surface, &bitmap.so, nullptr, nullptr, xlate ? xlate->Object() : nullptr, &destination,
                             &source, nullptr, nullptr, nullptr, 0xCCCC));
    const std::string out = v.device.Take();
    const size_t rowBytes = f.outBytes == 0 ? static_cast<size_t>((partW + 7) / 8) : static_cast<size_t>(partW) * f.outBytes;
    std::string error;
    const auto rows = testing_support::DecodeRasterStream(out, rowBytes, 1, &error);
    ASSERT_EQ(rows.size(), static_cast<size_t>(partH)) << error;
    // The raster's size in pixels and rows, and the bits of a raster pixel.
    EXPECT_NE(out.find("\x1B*r" + std::to_string(partH) + "t" + std::to_string(partW) + "s3A"), std::string::npos);
    for (LONG y = 0; y < partH; ++y)
      for (LONG x = 0; x < partW; ++x) {
        const LONG sx = from.x + x, sy = from.y + y;
        int c[3];
        Colour(sx, sy, c);
        if (f.tolerance < 0) {
          const DWORD want = f.store(sx, sy, c);
          const DWORD got = f.bits == 1 ? (rows[y][x / 8] >> (7 - x % 8)) & 1 : rows[y][x];
          ASSERT_EQ(got, want) << "pixel " << x << "," << y;
        } else {
          for (int i = 0; i < 3; ++i)
            ASSERT_LE(std::abs(rows[y][3 * x + i] - c[i]), f.tolerance) << "pixel " << x << "," << y << " channel " << i;
        }
      }
  }
}

// With ImageThinOut 50 a 200 x 100 image blitted at its own width sends every other pixel of
// every other row; the image keeps its destination size. The kept pixels are the source's.
TEST(VectorImageFormats, ThinOutKeepsEveryOtherPixelAndRow) {
  for (bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "translated" : "device order");
    ImageDevice v;
    v.device->devmode.Private.ImageThinOut = 50;
    constexpr LONG kW = 200, kH = 100;
    Bitmap bitmap(kW, kH, 24);
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) {
        int c[3];
        Colour(x, y, c);
        bitmap.Put(x, y, translated ? (c[2] | (c[1] << 8) | (c[0] << 16)) : (c[0] | (c[1] << 8) | (c[2] << 16)));
      }
    Xlate xlate(Bgr(), Rgb());
    RECTL destination{0, 0, kW, kH};
    POINTL source{0, 0};
    ASSERT_TRUE(VectorBitBlt(&v.surface, &bitmap.so, nullptr, nullptr, translated ? xlate.Object() : nullptr,
                             &destination, &source, nullptr, nullptr, nullptr, 0xCCCC));
    const std::string out = v.device.Take();
    EXPECT_NE(out.find("\x1B*r50t100s3A"), std::string::npos) << gdium_test::Visible(out.substr(0, 300));
    // The destination size stays the whole image's: 200 x 100 dots at 600 dpi in decipoints.
    EXPECT_NE(out.find("\x1B*t120.0v240.0H"), std::string::npos) << gdium_test::Visible(out.substr(0, 300));
    std::string error;
    const auto rows = testing_support::DecodeRasterStream(out, 100 * 3, 1, &error);
    ASSERT_EQ(rows.size(), 50u) << error;
    for (LONG y = 0; y < 50; ++y)
      for (LONG x = 0; x < 100; ++x) {
        int c[3];
        Colour(2 * x, 2 * y, c);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(rows[y][3 * x + i], c[i]) << x << "," << y << " channel " << i;
      }
  }
}

// A blit without a source, with a solid brush and a complex clip: a destination narrower than
// 16 pixels becomes rectangle fills of the clip's rectangles, a larger one a polygon fill of the
// clip's outline; nothing is drawn outside the clip.
TEST(VectorImageFormats, BrushBlitsUnderAComplexClipBecomeRegionFills) {
  struct Case {
    const char* name;
    std::vector<RECTL> clip;
    RECTL destination;
    bool rectangles;
  };
  const Case cases[] = {
      {"12 pixels wide", {{100, 100, 112, 150}, {100, 160, 112, 200}}, {100, 100, 112, 200}, true},
      {"200 x 200", {{100, 100, 300, 150}, {100, 200, 200, 300}}, {100, 100, 300, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDevice v;
    Clip clip(c.clip.data(), c.clip.size());
    ASSERT_EQ(clip.Object()->iDComplexity, DC_COMPLEX);
    BRUSHOBJ brush{0x0000FF, nullptr, 0};
    RECTL destination = c.destination;
    ASSERT_TRUE(VectorBitBlt(&v.surface, nullptr, nullptr, clip.Object(), nullptr, &destination, nullptr, nullptr,
                             &brush, nullptr, 0xF0F0));
    const std::string out = v.device.Take();
    EXPECT_EQ(out.find("\x1B*r"), std::string::npos) << "no raster image";
    const auto paints = testing_support::PlotHpgl(testing_support::DecodeHpgl(out));
    size_t rects = 0, fills = 0;
    for (const auto& p : paints) {
      if (p.kind == testing_support::HpglPaint::Kind::kRect) ++rects;
      if (p.kind == testing_support::HpglPaint::Kind::kFill) ++fills;
    }
    if (c.rectangles) {
      EXPECT_EQ(rects, c.clip.size()) << gdium_test::Visible(out);
      EXPECT_EQ(fills, 0u);
    } else {
      EXPECT_EQ(rects, 0u) << gdium_test::Visible(out);
      EXPECT_GE(fills, 1u) << gdium_test::Visible(out);
    }
  }
}

// Hostile images, coordinates and clips: each blit returns without a fault, and whatever it
// wrote is well-formed (every raster image ended, every transfer decodable).
TEST(VectorImageFormats, HostileImagesGiveWellFormedOutput) {
  struct Case {
    const char* name;
    LONG w, h;
    int bits;
    LONG stride;  // 0: the format's own
    RECTL destination;
    POINTL source;
    std::vector<RECTL> clip;  // empty: none; one empty rectangle: a clip that excludes everything
    bool stretch;
  };
  const Case cases[] = {
      {"zero-sized image", 0, 0, 24, 0, {10, 10, 20, 20}, {0, 0}, {}, false},
      {"zero-wide image", 0, 5, 24, 4, {10, 10, 20, 20}, {0, 0}, {}, false},
      {"zero-high image", 5, 0, 24, 0, {10, 10, 20, 20}, {0, 0}, {}, false},
      {"source point past the image", 8, 8, 24, 0, {10, 10, 20, 20}, {50, 50}, {}, false},
      {"negative source point", 8, 8, 24, 0, {10, 10, 20, 20}, {-5, -5}, {}, false},
      {"destination larger than the image", 8, 8, 8, 0, {10, 10, 4000, 4000}, {0, 0}, {}, false},
      {"destination far off the page", 8, 8, 24, 0, {2000000000, 2000000000, 2000000008, 2000000008}, {0, 0}, {}, false},
      {"destination far before the page", 8, 8, 1, 0, {-2000000000, -2000000000, -1999999992, -1999999992}, {0, 0}, {},
       false},
      {"turned destination", 8, 8, 24, 0, {20, 20, 10, 10}, {0, 0}, {}, false},
      {"destination wider than a strip", 8, 8, 4, 0, {0, 0, 30000, 8}, {0, 0}, {}, false},
      {"clip that excludes everything", 8, 8, 24, 0, {10, 10, 18, 18}, {0, 0}, {{500, 500, 600, 600}}, false},
      {"complex clip beside the image", 8, 8, 32, 0, {10, 10, 18, 18}, {0, 0},
       {{500, 500, 600, 600}, {700, 700, 800, 800}}, false},
      {"huge stretch", 4, 4, 24, 0, {0, 0, 2000000000, 2000000000}, {0, 0}, {}, true},
      {"stretch far off the page", 4, 4, 8, 0, {-2000000000, 5, -1999999000, 900}, {0, 0}, {}, true},
      {"stretch with a clip that excludes everything", 4, 4, 24, 0, {10, 10, 100, 100}, {0, 0}, {{900, 900, 950, 950}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDevice v;
    Bitmap bitmap(c.w, c.h, c.bits, true, c.stride);
    for (size_t i = 0; i < bitmap.buffer.size(); ++i) bitmap.buffer[i] = static_cast<BYTE>(i * 13);
    std::unique_ptr<Clip> clip;
    if (!c.clip.empty()) clip = std::make_unique<Clip>(c.clip.data(), c.clip.size());
    RECTL destination = c.destination;
    POINTL source = c.source;
    if (c.stretch) {
      RECTL sourceRect{0, 0, c.w, c.h};
      VectorStretchBlt(&v.surface, &bitmap.so, nullptr, clip ? clip->Object() : nullptr, nullptr, nullptr, nullptr,
                       nullptr, &destination, &sourceRect, nullptr, COLORONCOLOR);
    } else {
      VectorBitBlt(&v.surface, &bitmap.so, nullptr, clip ? clip->Object() : nullptr, nullptr, &destination, &source,
                   nullptr, nullptr, nullptr, 0xCCCC);
    }
    const std::string out = v.device.Take();
    EXPECT_LT(out.size(), 1u << 20) << "a hostile image must not turn into a flood of output";
    // Every raster image started (ESC*r..A, start mode 3) is ended (ESC*rC).
    EXPECT_EQ(gdium_test::CountOf(out, "s3A"), gdium_test::CountOf(out, "\x1B*rC"));
    if (std::string(c.name).find("excludes everything") != std::string::npos) {
      EXPECT_EQ(out.find("\x1B*r"), std::string::npos) << "nothing lies inside the clip";
    }
    const auto tokens = testing_support::TokenizeStream(out);
    EXPECT_EQ(testing_support::BrokenTokens(tokens), std::vector<std::string>{});
  }
}

}  // namespace
