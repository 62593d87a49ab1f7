// The device's dither matrix (see dither_matrix.h).
#include "device/dither_matrix.h"

#include "record/render_device.h"

namespace {

constexpr LONG kToneNeutral = 128;
constexpr LONG kToneSpan = 127;      // tone-scale steps from neutral to either end
constexpr LONG kSettingSpan = 50;    // device-mode steps from neutral to either end
constexpr DWORD kFullScale = 65025;  // 255 x 255
constexpr LONG kMaxCellSide = 16;

// The grey weights as tables, so a grey costs three lookups.
struct GreyTables {
  DWORD red[256], green[256], blue[256];
  constexpr GreyTables() : red(), green(), blue() {
    for (DWORD i = 0; i < 256; ++i) {
      red[i] = 77 * i;
      green[i] = 151 * i;
      blue[i] = 28 * i;
    }
  }
};
constexpr GreyTables kGrey;

// The darkness and contrast ramp at level k: where level k lands on the 0..65025 scale of the
// curve. All arithmetic is unsigned 32-bit with truncating divisions; each branch is reached only
// where its divisor is not zero.
DWORD RampValue(DWORD a, DWORD b, DWORD k) {
  const DWORD f = a * b, g = (255 - a) * b, h = 255 * (255 - a), l = (255 - b) * (255 - a), m = (255 - b) * a;
  const DWORD x = 255 * k;
  if (x < g) return 255 * m * k / g;
  if (x < h) return b == 255 ? 0 : f * (x - g) / l + m;
  if (x < kFullScale - f) return b == 255 ? kFullScale : g * (x - h) / m + 255 * a;
  return b == 0 ? 255 * a : l * (x + f - kFullScale) / f + 255 * (a + b) - f;
}

// The tone value of ramp value D through the curve p, interpolated between its entries. The
// mirrored curve is p[255] - p[255 - x]: read backwards and turned upside down, so it rises from 0
// as p does, and the step inside an entry is added to it as on the plain curve.
LONG ToneValue(const BYTE* p, DWORD d, BOOL mirror) {
  const DWORD q = d / 255, r = d % 255;
  if (q >= 255) return p[255];
  if (!mirror) return p[q] + (static_cast<LONG>(r) * (p[q + 1] - p[q]) + 127) / 255;
  return p[255] - p[255 - q] + (static_cast<LONG>(r) * (p[255 - q] - p[254 - q]) + 127) / 255;
}

}  // namespace

LONG ToneScaleOf(LONG setting) {
  const LONG magnitude = ((setting < 0 ? -setting : setting) * kToneSpan + kSettingSpan / 2) / kSettingSpan;
  return kToneNeutral + (setting < 0 ? -magnitude : magnitude);
}

BYTE GreyOfColor(ULONG rgb) {
  return static_cast<BYTE>((kGrey.red[rgb & 0xFF] + kGrey.green[(rgb >> 8) & 0xFF] + kGrey.blue[(rgb >> 16) & 0xFF]) >> 8);
}

BOOL BuildThresholdMatrix(DWORD darkness, DWORD contrast, const BYTE* toneCurve, ThresholdSize source,
                          const BYTE* thresholds, ThresholdSize output, BYTE* matrix, BOOL mirror,
                          DWORD rotation) {
  if (contrast > 255 || darkness > 255 || toneCurve == nullptr || thresholds == nullptr || matrix == nullptr) {
    return FALSE;
  }
  if (source.width <= 0 || source.height <= 0 || output.width <= 0 || output.height <= 0) return FALSE;
  const bool turned = rotation != kThresholdUpright;
  if (rotation > kThresholdTurnPositive) return FALSE;
  const bool fits = turned ? output.height >= source.width && output.width >= source.height
                           : output.width >= source.width && output.height >= source.height;
  ZeroMemory(matrix, static_cast<SIZE_T>(output.width) * output.height);
  if (!fits) return FALSE;

  const LONG n = source.height, c = source.width;
  for (DWORD k = 1; k <= 254; ++k) {
    const LONG e = ToneValue(toneCurve, RampValue(darkness, contrast, k), mirror);
    for (LONG i = 0; i < n; ++i) {
      for (LONG j = 0; j < c; ++j) {
        if (thresholds[i * c + j] > e) continue;
        LONG row = i, column = j;
        if (rotation == kThresholdTurnNegative) {
          row = j;
          column = n - 1 - i;
        } else if (rotation == kThresholdTurnPositive) {
          row = c - 1 - j;
          column = n - 1 - i;
        }
        BYTE& cell = matrix[row * output.width + column];
        if (cell == 0) cell = static_cast<BYTE>(k);
      }
    }
  }
  for (LONG i = 0; i < output.width * output.height; ++i) {
    if (matrix[i] == 0) matrix[i] = 255;
  }
  return TRUE;
}

BOOL CreateDitherMatrix(RenderDevice* device) {
  if (device == nullptr || device->toneTable == nullptr) return FALSE;
  const ToneTable* tone = device->toneTable;
  const LONG w = tone->cellWidth, h = tone->cellHeight;
  // The cell comes from a cache file: it must lie inside the table's threshold area.
  if (w <= 0 || h <= 0 || w > kMaxCellSide || h > kMaxCellSide || w * h > static_cast<LONG>(sizeof(tone->thresholds))) {
    return FALSE;
  }
  // 1200 dpi in the 600 x 1200 mode: each threshold is used twice side by side. A resolution
  // without a row (flags -1) has no such mode.
  const bool twice = device->resolution == 1200 && device->resolutionFlags != -1 &&
                     (device->resolutionFlags & kResolution600x1200) != 0;

  if (device->ditherMatrix != nullptr && device->ditherMatrix != tone->thresholds) GlobalFree(device->ditherMatrix);
  device->ditherMatrix = nullptr;
  const SIZE_T bytes = static_cast<SIZE_T>(w) * h * (twice ? 2 : 1);
  BYTE* matrix = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (matrix == nullptr) return FALSE;
  device->ditherMatrix = matrix;
  device->ditherWidth = w;
  device->ditherHeight = h;

  ThresholdSize source{w, h}, output{w, h};
  const BYTE* thresholds = tone->thresholds;
  BYTE* widened = nullptr;
  if (twice) {
    widened = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    if (widened == nullptr) return FALSE;
    for (LONG i = 0; i < h; ++i) {
      for (LONG j = 0; j < w; ++j) widened[i * 2 * w + 2 * j] = widened[i * 2 * w + 2 * j + 1] = tone->thresholds[i * w + j];
    }
    thresholds = widened;
    source = {2 * w, h};
    if (w == h && device->pageRotated != 0) {
      output = {h, 2 * w};
    } else {
      output = {2 * w, h};
    }
    device->ditherWidth = output.width;
    device->ditherHeight = output.height;
  }

  // The fixed tone: the largest contrast and no darkness. The device mode's copy keeps the
  // settings that stand for it on its own scale.
  PrivateDevmode& priv = device->devmode.Private;
  LONG darkness = ToneScaleOf(priv.Darkness);
  LONG contrast = ToneScaleOf(priv.Contrast);
  if ((priv.ToneFlags & kToneFixed) != 0) {
    priv.Contrast = static_cast<SHORT>(kSettingSpan);
    priv.Darkness = static_cast<SHORT>(-kSettingSpan);
    contrast = 255;
    darkness = 0;
  }
  const DWORD rotation = device->pageRotated == 0 ? kThresholdUpright
                         : priv.DitherTurn < 0    ? kThresholdTurnNegative
                                                  : kThresholdTurnPositive;
  // Outside its range, or when the cell does not fit, the matrix stays all zero (all white).
  if (darkness >= 0 && darkness <= 255 && contrast >= 0) {
    BuildThresholdMatrix(static_cast<DWORD>(darkness), static_cast<DWORD>(contrast), tone->curve, source, thresholds,
                         output, matrix, (priv.RenderFlags & kRenderMirrorTone) != 0, rotation);
  }
  if (widened != nullptr) GlobalFree(widened);
  return TRUE;
}
