// The dither matrix: the tone scale of the device mode's darkness and contrast, threshold tables
// for neutral and extreme settings, the cell's widening and turning, and the dithered colour
// answer built from it.
#include <gtest/gtest.h>

#include <vector>

#include "device/dither_matrix.h"
#include "raster/render_brush.h"
#include "record/render_device.h"

namespace {

using Cells = std::vector<BYTE>;

// A 4 x 4 cell of thresholds, and two tone curves: the identity and one that rises 1.2 times as fast.
const Cells kThresholds = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
std::vector<BYTE> IdentityCurve() {
  std::vector<BYTE> p(256);
  for (int i = 0; i < 256; ++i) p[i] = static_cast<BYTE>(i);
  return p;
}
std::vector<BYTE> SteepCurve() {
  std::vector<BYTE> p(256);
  for (int i = 0; i < 256; ++i) p[i] = static_cast<BYTE>(std::min(255, i * 12 / 10));
  return p;
}

TEST(DitherMatrix, ToneScaleOfTheDeviceModeSettings) {
  const struct {
    LONG setting, tone;
  } cases[] = {{-50, 1}, {-25, 64}, {-1, 125}, {0, 128}, {1, 131}, {25, 192}, {49, 252}, {50, 255}};
  for (const auto& c : cases) EXPECT_EQ(ToneScaleOf(c.setting), c.tone) << c.setting;
}

TEST(DitherMatrix, ThresholdTables) {
  const std::vector<BYTE> identity = IdentityCurve(), steep = SteepCurve();
  const Cells oneAndWhite = {1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const Cells allOne(16, 1);
  const struct {
    const char* what;
    DWORD darkness, contrast;
    const std::vector<BYTE>& curve;
    BOOL mirror;
    Cells expected;
  } cases[] = {
      // Neutral: the levels follow the curve, so each cell takes about its threshold.
      {"neutral", 128, 128, identity, FALSE, {1, 127, 32, 159, 191, 64, 224, 96, 48, 175, 16, 143, 240, 111, 207, 80}},
      {"neutral, steeper curve", 128, 128, steep, FALSE,
       {1, 106, 27, 133, 159, 54, 186, 80, 40, 146, 14, 119, 199, 94, 173, 67}},
      {"neutral, mirrored curve", 128, 128, steep, TRUE,
       {1, 148, 69, 175, 201, 95, 229, 121, 82, 188, 56, 161, 242, 135, 215, 108}},
      // Darkness and contrast 0: every level lands on the curve's first value.
      {"darkness 0, contrast 0", 0, 0, steep, FALSE, oneAndWhite},
      {"both at their lowest", 1, 1, identity, FALSE, oneAndWhite},
      {"both at their highest", 255, 255, identity, FALSE, allOne},
      {"lowest darkness, highest contrast", 1, 255, identity, FALSE,
       {1, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254}},
      {"highest darkness, lowest contrast", 255, 1, identity, FALSE, allOne},
      {"the fixed tone", 0, 255, identity, FALSE, oneAndWhite},
      {"neutral darkness, highest contrast", 128, 255, identity, FALSE,
       {1, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}},
      {"neutral darkness, lowest contrast", 128, 1, identity, FALSE,
       {1, 2, 1, 255, 255, 1, 255, 1, 1, 255, 1, 255, 255, 1, 255, 1}},
      {"lowest darkness, neutral contrast", 1, 128, identity, FALSE, oneAndWhite},
      {"highest darkness, neutral contrast", 255, 128, identity, FALSE, allOne},
  };
  for (const auto& c : cases) {
    Cells out(16, 0xEE);
    ASSERT_TRUE(BuildThresholdMatrix(c.darkness, c.contrast, c.curve.data(), {4, 4}, kThresholds.data(), {4, 4},
                                     out.data(), c.mirror, kThresholdUpright))
        << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// The cell turned for a rotated page, and the sizes the output must have.
TEST(DitherMatrix, TurnedCellsAndSizes) {
  const std::vector<BYTE> identity = IdentityCurve();
  const Cells source = {10, 20, 30, 40, 50, 60};  // 3 wide, 2 high
  Cells out(6, 0);
  ASSERT_TRUE(BuildThresholdMatrix(128, 128, identity.data(), {3, 2}, source.data(), {3, 2}, out.data(), FALSE,
                                   kThresholdUpright));
  EXPECT_EQ(out, (Cells{10, 20, 30, 40, 50, 60}));
  // Code 1: source (i, j) to row j, column n - 1 - i (2 wide, 3 high).
  ASSERT_TRUE(BuildThresholdMatrix(128, 128, identity.data(), {3, 2}, source.data(), {2, 3}, out.data(), FALSE,
                                   kThresholdTurnNegative));
  EXPECT_EQ(out, (Cells{40, 10, 50, 20, 60, 30}));
  // Code 2: source (i, j) to row c - 1 - j, column n - 1 - i.
  ASSERT_TRUE(BuildThresholdMatrix(128, 128, identity.data(), {3, 2}, source.data(), {2, 3}, out.data(), FALSE,
                                   kThresholdTurnPositive));
  EXPECT_EQ(out, (Cells{60, 30, 50, 20, 40, 10}));

  // Outputs that cannot hold the (turned) source, contrast above 255, missing parts.
  EXPECT_FALSE(BuildThresholdMatrix(128, 128, identity.data(), {3, 2}, source.data(), {3, 2}, out.data(), FALSE,
                                    kThresholdTurnNegative));
  EXPECT_FALSE(BuildThresholdMatrix(128, 128, identity.data(), {3, 2}, source.data(), {2, 3}, out.data(), FALSE,
                                    kThresholdUpright));
  EXPECT_FALSE(BuildThresholdMatrix(128, 256, identity.data(), {3, 2}, source.data(), {3, 2}, out.data(), FALSE,
                                    kThresholdUpright));
  EXPECT_FALSE(BuildThresholdMatrix(128, 128, nullptr, {3, 2}, source.data(), {3, 2}, out.data(), FALSE,
                                    kThresholdUpright));
}

// A raster device with a tone table of its own.
class MatrixDevice {
 public:
  MatrixDevice(SHORT width, SHORT height) {
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = device_->signature2 = kRenderSignature;
    device_->devmode.Private.RenderMode = 1;
    device_->resolution = 600;
    device_->resolutionFlags = 0;
    tone_.cellWidth = width;
    tone_.cellHeight = height;
    for (int i = 0; i < 256; ++i) {
      tone_.curve[i] = static_cast<BYTE>(i);
      tone_.thresholds[i] = static_cast<BYTE>(i < static_cast<int>(kThresholds.size()) ? kThresholds[i] : i);
    }
    device_->toneTable = &tone_;
  }
  ~MatrixDevice() {
    if (device_->ditherMatrix != nullptr) GlobalFree(device_->ditherMatrix);
    GlobalFree(device_);
  }
  RenderDevice* get() { return device_; }
  RenderDevice* operator->() { return device_; }
  Cells Matrix() const {
    return Cells(device_->ditherMatrix, device_->ditherMatrix + device_->ditherWidth * device_->ditherHeight);
  }
  ToneTable tone_{};

 private:
  RenderDevice* device_;
};

TEST(DitherMatrix, CreatedFromTheDevice) {
  const Cells neutral = {1, 127, 32, 159, 191, 64, 224, 96, 48, 175, 16, 143, 240, 111, 207, 80};
  const Cells zeros(16, 0);
  const struct {
    const char* what;
    SHORT width, height;
    SHORT resolution, resolutionFlags;
    LONG pageRotated;
    SHORT darkness, contrast, ditherTurn;
    WORD toneFlags;
    LONG ditherWidth, ditherHeight;
    Cells matrix;
  } cases[] = {
      {"neutral settings", 4, 4, 600, 0, 0, 0, 0, 0, 0, 4, 4, neutral},
      {"rotated page, square cell, turned by a positive DitherTurn", 4, 4, 600, 0, 1, 0, 0, 1, 0, 4, 4,
       {80, 143, 96, 159, 207, 16, 224, 32, 111, 175, 64, 127, 240, 48, 191, 1}},
      {"the fixed tone", 4, 4, 600, 0, 0, 10, -20, 0, kToneFixed, 4, 4,
       {1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"a darkness outside the scale", 4, 4, 600, 0, 0, -200, 0, 0, 0, 4, 4, zeros},
      {"rotated page, cell not square", 4, 2, 600, 0, 1, 0, 0, 0, 0, 4, 2, Cells(8, 0)},
      {"1200 dpi without the 600 x 1200 mode", 2, 2, 1200, 0, 0, 0, 0, 0, 0, 2, 2, {1, 127, 32, 159}},
      {"1200 dpi in the 600 x 1200 mode: widened", 2, 2, 1200, 1, 0, 0, 0, 0, 0, 4, 2,
       {1, 1, 127, 127, 32, 32, 159, 159}},
      {"widened and turned on a rotated page", 2, 2, 1200, 1, 1, 0, 0, -1, 0, 2, 4,
       {32, 1, 32, 1, 159, 127, 159, 127}},
      {"no row for the resolution", 2, 2, 1200, -1, 0, 0, 0, 0, 0, 2, 2, {1, 127, 32, 159}},
  };
  for (const auto& c : cases) {
    MatrixDevice d(c.width, c.height);
    d->resolution = c.resolution;
    d->resolutionFlags = c.resolutionFlags;
    d->pageRotated = c.pageRotated;
    d->devmode.Private.Darkness = c.darkness;
    d->devmode.Private.Contrast = c.contrast;
    d->devmode.Private.DitherTurn = c.ditherTurn;
    d->devmode.Private.ToneFlags = c.toneFlags;
    ASSERT_TRUE(CreateDitherMatrix(d.get())) << c.what;
    EXPECT_EQ(d->ditherWidth, c.ditherWidth) << c.what;
    EXPECT_EQ(d->ditherHeight, c.ditherHeight) << c.what;
    EXPECT_EQ(d.Matrix(), c.matrix) << c.what;
  }
  // The fixed tone keeps the settings that stand for it in the device's copy of the device mode.
  MatrixDevice fixed(4, 4);
  fixed->devmode.Private.ToneFlags = kToneFixed;
  ASSERT_TRUE(CreateDitherMatrix(fixed.get()));
  EXPECT_EQ(fixed->devmode.Private.Contrast, 50);
  EXPECT_EQ(fixed->devmode.Private.Darkness, -50);
}

TEST(DitherMatrix, RefusedCells) {
  for (const auto& [width, height] : {std::pair<SHORT, SHORT>{0, 4}, {4, -1}, {17, 4}, {16, 17}}) {
    MatrixDevice d(width, height);
    EXPECT_FALSE(CreateDitherMatrix(d.get())) << width << "x" << height;
  }
  MatrixDevice none(4, 4);
  none->toneTable = nullptr;
  EXPECT_FALSE(CreateDitherMatrix(none.get()));
}

// The dithered colour: one bit a cell, set where the grey is below the cell's level.
TEST(DitherColor, PatternsFromTheMatrix) {
  MatrixDevice d(4, 4);
  ASSERT_TRUE(CreateDitherMatrix(d.get()));
  const struct {
    const char* what;
    ULONG mode, rgb;
    std::vector<BYTE> rows;  // first byte of each row
  } cases[] = {
      {"white", DM_MONOCHROME, 0xFFFFFF, {0x00, 0x00, 0x00, 0x00}},
      {"black: every cell above 0", DM_MONOCHROME, 0x000000, {0xF0, 0xF0, 0xF0, 0xF0}},
      {"grey 100", DM_MONOCHROME, 0x646464, {0x50, 0xA0, 0x50, 0xE0}},
      {"pure red is grey 76", DM_MONOCHROME, 0x0000FF, {0x50, 0xB0, 0x50, 0xF0}},  // 77 x 255 >> 8
      {"24-bit rows, one bit a cell", DM_DEFAULT, 0x646464, {0x50, 0xA0, 0x50, 0xE0}},
  };
  for (const auto& c : cases) {
    std::vector<ULONG> pattern(64, 0xFFFFFFFF);
    ASSERT_EQ(DitherColorPattern(d.get(), c.mode, c.rgb, pattern.data()), static_cast<ULONG>(DCR_DRIVER)) << c.what;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(pattern.data());
    const size_t stride = c.mode == DM_MONOCHROME ? 4 : 12;  // 4 cells: 32 bits, or 96 bits
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(bytes[i * stride], c.rows[i]) << c.what << " row " << i;
      for (size_t k = 1; k < stride; ++k) EXPECT_EQ(bytes[i * stride + k], 0) << c.what << " row " << i;
    }
    EXPECT_EQ(bytes[4 * stride], 0xFF) << c.what << ": nothing past the pattern";
  }
  // A darkness off the scale leaves an all-zero matrix: every colour dithers to white.
  MatrixDevice white(4, 4);
  white->devmode.Private.Darkness = -200;
  ASSERT_TRUE(CreateDitherMatrix(white.get()));
  ULONG pattern[4] = {1, 1, 1, 1};
  EXPECT_EQ(DitherColorPattern(white.get(), DM_MONOCHROME, 0, pattern), static_cast<ULONG>(DCR_DRIVER));
  EXPECT_EQ(pattern[0] | pattern[1] | pattern[2] | pattern[3], 0u);
  // Vector mode and a broken device answer with the solid colour.
  d->devmode.Private.RenderMode = 0;
  EXPECT_EQ(DitherColorPattern(d.get(), DM_MONOCHROME, 0, pattern), static_cast<ULONG>(DCR_SOLID));
  d->devmode.Private.RenderMode = 1;
  d->signature2 = 0;
  EXPECT_EQ(DitherColorPattern(d.get(), DM_MONOCHROME, 0, pattern), static_cast<ULONG>(DCR_SOLID));
  d->signature2 = kRenderSignature;
}

}  // namespace
