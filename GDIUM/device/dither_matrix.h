// The device's dither matrix: the ordered-dither threshold cell that turns grey levels into one-bit
// dots, built once per device context from the model's tone table for the job's resolution and the
// device mode's darkness and contrast. Byte (i, j) of the matrix is the level 1..255 below which a
// pixel at that cell is set: grey L (0 black .. 255 white) sets it when L < byte, so 255 sets it
// for every grey but white, and an all-zero matrix prints every grey white.
#pragma once

#include <windows.h>

#include "model/devmode.h"

struct RenderDevice;

// ToneFlags kToneFixed and RenderFlags kRenderMirrorTone (model/devmode.h) steer the matrix.

// Rotation codes of BuildThresholdMatrix: the cell as it stands, or turned for a rotated page
// (by the sign of DitherTurn: negative 1, else 2).
constexpr DWORD kThresholdUpright = 0;
constexpr DWORD kThresholdTurnNegative = 1;
constexpr DWORD kThresholdTurnPositive = 2;

// The tone-scale value (0..255, neutral 128) of a Darkness or Contrast setting of the device mode
// (-50..+50, neutral 0): 128 + round(v x 127 / 50), so -50 gives 1 and +50 gives 255.
LONG ToneScaleOf(LONG setting);

// Grey of an RGB colour (red in the low byte): (77 R + 151 G + 28 B) >> 8, from three tables.
BYTE GreyOfColor(ULONG rgb);

struct ThresholdSize {
  LONG width;
  LONG height;
};

// Builds `output` (output.width x output.height bytes, row by row) from the thresholds of a
// source cell (source.width x source.height, row by row) for darkness a and contrast b (0..255) and
// the 256-entry tone curve: every level k = 1..254 maps through the darkness and contrast ramp and
// the curve (mirrored when asked) to a value E, and each cell whose threshold is at most E and that
// has no level yet takes k; cells left over take 255. With a rotation code the cell is turned as
// it is placed. FALSE, with nothing written, when b > 255, a pointer is missing or the output
// cannot hold the (turned) source; with the output zeroed when only its size is short.
BOOL BuildThresholdMatrix(DWORD darkness, DWORD contrast, const BYTE* toneCurve, ThresholdSize source,
                          const BYTE* thresholds, ThresholdSize output, BYTE* matrix, BOOL mirror,
                          DWORD rotation);

// Builds the device's DitherMatrix (ditherWidth, ditherHeight, ditherMatrix) from its toneTable,
// replacing any matrix it had. A darkness outside 0..255 or an unsuitable cell leaves the matrix
// all zero. FALSE without a tone table, with a tone-table cell that does not fit its threshold
// area, or when memory runs out.
BOOL CreateDitherMatrix(RenderDevice* device);
