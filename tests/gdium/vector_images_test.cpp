// Vector images: a 24-bit bitmap blitted and stretched onto the device surface, the PCL raster in
// the stream decoded back to pixels and compared with the source (lossless: exact), and
// stretches without extent that must draw nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "support/raster_rows.h"
#include "vector/vector_blits.h"

namespace {

using gdium_test::TestDevice;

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

// A top-down 24-bit bitmap of distinct pixels.
struct Bitmap {
  Bitmap(LONG w, LONG h) : bits(static_cast<size_t>(((w * 3 + 3) / 4) * 4) * h) {
    const LONG stride = ((w * 3 + 3) / 4) * 4;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w * 3; ++x) bits[y * stride + x] = static_cast<BYTE>(x * 7 + y * 31 + 1);
    so.sizlBitmap = SIZEL{w, h};
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = stride;
    so.cjBits = static_cast<ULONG>(bits.size());
    so.iBitmapFormat = BMF_24BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    so.iUniq = 7;
  }
  std::vector<BYTE> bits;
  SURFOBJ so{};
};

TEST(VectorImages, BitBltOf24BitsDecodesToTheSource) {
  ImageDevice v;
  Bitmap bitmap(5, 4);
  RECTL destination{100, 200, 105, 204};
  POINTL source{0, 0};
  ASSERT_TRUE(VectorBitBlt(&v.surface, &bitmap.so, nullptr, nullptr, nullptr, &destination, &source, nullptr, nullptr,
                           nullptr, 0xCCCC));
  const std::string out = v.device.Take();
  EXPECT_NE(out.find("MC1,204"), std::string::npos);
  EXPECT_NE(out.find("\x1B*r4t5s3A"), std::string::npos);
  std::string error;
  const auto rows = testing_support::DecodeRasterStream(out, 15, 1, &error);
  ASSERT_EQ(rows.size(), 4u) << error;
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(std::vector<BYTE>(rows[y].begin(), rows[y].end()),
              std::vector<BYTE>(bitmap.bits.begin() + y * bitmap.so.lDelta, bitmap.bits.begin() + y * bitmap.so.lDelta + 15))
        << "row " << y;
}

TEST(VectorImages, StretchWithoutExtentDrawsNothing) {
  ImageDevice v;
  Bitmap bitmap(4, 4);
  struct Case {
    const char* name;
    RECTL destination, source;
  };
  const Case cases[] = {
      // Neither shrinks, so the vector worker draws them: it must not divide by the zero extent.
      {"zero-wide destination and source", {10, 10, 10, 50}, {2, 0, 2, 4}},
      {"zero-high destination and source", {10, 10, 50, 10}, {0, 2, 4, 2}},
      {"zero-sized source", {10, 10, 50, 50}, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    RECTL d = c.destination, s = c.source;
    EXPECT_TRUE(VectorStretchBlt(&v.surface, &bitmap.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s,
                                 nullptr, COLORONCOLOR))
        << c.name;
    EXPECT_EQ(v.device.Take().find("\x1B*r"), std::string::npos) << c.name;
  }
}

}  // namespace
