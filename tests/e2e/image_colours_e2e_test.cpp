// Colour images on a printer DC of the installed driver, in both render modes: a small image of
// red, green and blue columns over cyan, magenta and yellow ones (24-bit BGR DIB rows, as an
// application hands them to StretchDIBits) stretched to a large rectangle the right way up and
// turned over (negative height), in the HALFTONE and COLORONCOLOR stretch modes, top-down and
// bottom-up. The raster job is decoded band by band into its colour planes and the vector job's
// image into its pixels; each cell of the image must come out in its own colour at its own place.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/raster_pages.h"
#include "support/raster_rows.h"
#include "support/test_machine.h"

namespace {

using testing_support::InstalledPrinthostTest;
using testing_support::TestMachine;

constexpr char16_t kSmallPrinter[] = u"KELV Colour 2200 PCL";
constexpr char16_t kJobFile[] = u"C:\\colours.prn";

struct Rgb {
  BYTE r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::string Show(const Rgb& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The image: kCols x kRows cells of kCell x kCell pixels; row 0 red, green, blue; row 1 cyan,
// magenta, yellow.
constexpr int kCols = 3, kRows = 2, kCell = 4;
constexpr Rgb kCells[kRows][kCols] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                      {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}}};
constexpr LONG kImageW = kCols * kCell, kImageH = kRows * kCell;

// The image as a 24-bit DIB: blue, green, red bytes, rows padded to 4 bytes, top-down or bottom-up.
std::vector<BYTE> DibBits(bool topDown) {
  const LONG stride = (kImageW * 3 + 3) / 4 * 4;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * kImageH, 0);
  for (LONG y = 0; y < kImageH; ++y) {
    const LONG stored = topDown ? y : kImageH - 1 - y;
    for (LONG x = 0; x < kImageW; ++x) {
      const Rgb& c = kCells[y / kCell][x / kCell];
      BYTE* p = &bits[static_cast<size_t>(stored) * stride + static_cast<size_t>(x) * 3];
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  }
  return bits;
}

struct Case {
  const char* what;
  int stretchMode;
  bool turned;   // negative destination height: the image upside down
  bool topDown;  // DIB row order
};

const Case kCases[] = {
    {"halftone, upright, top-down", HALFTONE, false, true},
    {"halftone, upright, bottom-up", HALFTONE, false, false},
    {"halftone, turned, top-down", HALFTONE, true, true},
    {"colour on colour, upright, top-down", COLORONCOLOR, false, true},
    {"colour on colour, turned, bottom-up", COLORONCOLOR, true, false},
};

// Where the image lands on the page, in device pixels.
constexpr LONG kLeft = 600, kTop = 600, kWidth = 1200, kHeight = 800;

// The colour the image shows at the centre of page cell (col, row), as the case draws it.
Rgb Expected(const Case& c, int col, int row) { return kCells[c.turned ? kRows - 1 - row : row][col]; }

class ImageColours : public InstalledPrinthostTest {
 protected:
  e2e_test::RendererOnly rendererOnly_;

  // One page with the image drawn as `c` says. `raster`: the printer's untouched default device
  // mode (the small model renders it raster); else the merged device mode of the vector route.
  std::string Print(const Case& c, bool raster) {
    const DriverDevmode vector = e2e_test::InstalledJobDevmode(nullptr, kSmallPrinter);
    HDC dc = CreateDCW(u"WINSPOOL", kSmallPrinter, nullptr, raster ? nullptr : &vector.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return "";
    DOCINFOW info{sizeof info, u"colours", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = kImageW;
    bmi.bmiHeader.biHeight = c.topDown ? -kImageH : kImageH;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    const std::vector<BYTE> bits = DibBits(c.topDown);
    SetStretchBltMode(dc, c.stretchMode);
    const LONG y = c.turned ? kTop + kHeight : kTop, h = c.turned ? -kHeight : kHeight;
    EXPECT_EQ(StretchDIBits(dc, kLeft, y, kWidth, h, 0, 0, kImageW, kImageH, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY),
              kImageH);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    return TestMachine::TakeFile(machine_.host("colours.prn"));
  }
};

// The raster route: the planes of the page, each cell's centre in the inks of its colour.
TEST_F(ImageColours, RasterPagesKeepEveryColourInItsPlace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string job = Print(c, true);
    std::string error;
    const auto page = testing_support::DecodeSingleRasterPage(job, 3, &error);
    ASSERT_EQ(error, "");
    ASSERT_GT(page.width, kLeft + kWidth);
    const auto& planes = page.planes;
    auto ink = [&](int plane, LONG x, LONG y) { return (planes[plane][y][x / 8] >> (7 - x % 8)) & 1; };
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        const LONG x = kLeft + kWidth * (2 * col + 1) / (2 * kCols), y = kTop + kHeight * (2 * row + 1) / (2 * kRows);
        const Rgb got{static_cast<BYTE>(ink(0, x, y) ? 0 : 255), static_cast<BYTE>(ink(1, x, y) ? 0 : 255),
                      static_cast<BYTE>(ink(2, x, y) ? 0 : 255)};
        EXPECT_EQ(Show(got), Show(Expected(c, col, row))) << "cell " << col << "," << row;
      }
  }
}

// The vector route's images put on a page as the printer puts them: each PCL raster image at the
// cursor where it starts (dots), its rows of red, green, blue bytes stretched to its destination
// size (decipoints) when it starts in scaling mode, else one dot a pixel. Pixels outside every
// image stay white.
struct VectorPage {
  LONG width = 0, height = 0;
  std::vector<Rgb> pixels;
  std::string error;
  Rgb At(LONG x, LONG y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

VectorPage PlaceVectorImages(const std::string& job, LONG width, LONG height) {
  VectorPage page;
  page.width = width;
  page.height = height;
  page.pixels.assign(static_cast<size_t>(width) * height, Rgb{255, 255, 255});
  double cursorX = 0, cursorY = 0, destW = 0, destH = 0;
  long srcW = 0, srcH = 0;
  bool scaled = false, inImage = false;
  LONG atX = 0, atY = 0;
  std::vector<testing_support::RasterRow> rows;
  testing_support::AdaptiveRowDecoder* decoder = nullptr;
  std::vector<std::unique_ptr<testing_support::AdaptiveRowDecoder>> decoders;
  auto place = [&]() {
    const auto& got = decoder->rows();
    const double w = scaled ? destW * 600 / 720 : static_cast<double>(srcW);
    const double h = scaled ? destH * 600 / 720 : static_cast<double>(got.size());
    for (LONG y = 0; y < static_cast<LONG>(h + 0.5); ++y)
      for (LONG x = 0; x < static_cast<LONG>(w + 0.5); ++x) {
        const size_t sy = static_cast<size_t>(y * static_cast<double>(srcH) / h), sx = static_cast<size_t>(x * srcW / w);
        if (sy >= got.size() || sx >= static_cast<size_t>(srcW)) continue;
        const LONG px = atX + x, py = atY + y;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const auto& r = got[sy];
        page.pixels[static_cast<size_t>(py) * width + px] = Rgb{r[3 * sx], r[3 * sx + 1], r[3 * sx + 2]};
      }
  };
  for (const auto& t : testing_support::TokenizeStream(job)) {
    if (t.kind != testing_support::TokenKind::kPcl) continue;
    const bool relative = !t.value.empty() && (t.value[0] == '+' || t.value[0] == '-');
    const double v = std::atof(t.value.c_str());
    if (t.Is("ESC*p", 'X')) cursorX = relative ? cursorX + v : v;
    if (t.Is("ESC*p", 'Y')) cursorY = relative ? cursorY + v : v;
    if (t.Is("ESC*t", 'H')) destW = v;
    if (t.Is("ESC*t", 'V')) destH = v;
    if (t.Is("ESC*r", 'S')) srcW = t.Number();
    if (t.Is("ESC*r", 'T')) srcH = t.Number();
    if (t.Is("ESC*r", 'A')) {
      scaled = (t.Number() & 2) != 0;
      atX = static_cast<LONG>(cursorX), atY = static_cast<LONG>(cursorY);
      decoders.push_back(std::make_unique<testing_support::AdaptiveRowDecoder>(static_cast<size_t>(srcW) * 3, 1));
      decoder = decoders.back().get();
      inImage = true;
    }
    if (t.Is("ESC*b", 'W') && inImage && !decoder->DecodeTransfer(t.payload)) page.error = decoder->error();
    if (t.Is("ESC*r", 'C') && inImage) {
      place();
      inImage = false;
    }
  }
  return page;
}

// The vector route: the image's pixels as the printer receives them (24-bit rows, red first).
TEST_F(ImageColours, VectorImagesKeepEveryColourInItsPlace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string job = Print(c, false);
    const VectorPage page = PlaceVectorImages(job, kLeft * 2 + kWidth, kTop * 2 + kHeight);
    EXPECT_EQ(page.error, "");
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        const LONG x = kLeft + kWidth * (2 * col + 1) / (2 * kCols), y = kTop + kHeight * (2 * row + 1) / (2 * kRows);
        EXPECT_EQ(Show(page.At(x, y)), Show(Expected(c, col, row))) << "cell " << col << "," << row;
      }
  }
}

}  // namespace
