// A decoder of the HP-GL/2 the renderer writes, on top of the stream tokenizer (pcl_stream.h), so
// that tests can assert the commands and coordinates of paths, fills and clips instead of bytes.
//
// DecodeHpgl turns every HP-GL/2 token of a stream into an HpglCommand: its mnemonic, its numbers
// (decimal parameters, "0.039" kept as a double) and, for PE, the encoded polyline decoded: base-64
// numbers in the eight-bit form (63..126 continue a number, 191..254 end it) or base-32 numbers in
// the seven-bit form after the '7' flag (63..94 continue, 95..126 end), each number n standing for
// n / 2 with the sign in its low bit; the flags ':' (select pen, a number follows), '>' (fractional
// bits, a number follows: later coordinates are divided by 2 to that power), '<' (the next point is
// a pen-up move) and '=' (the next point is absolute). Every read is bounded; what cannot be read
// marks the command broken.
//
// PlotHpgl then follows the pen as a plotter does (PU, PD, PA, PR, PE, BZ/BR, CI, RR/RA/ER/EA,
// PM0/PM1/PM2, FP, EP, IW, PC, SP, FT, LT, PW, MC, TR, IP/SC) and reports what the page receives:
// strokes with their points in absolute plotter units, the polygon buffer as subpaths, every fill
// and edge of it with the fill type, pen colour, merge control and input window in force, and the
// rectangle fills.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/pcl_stream.h"

namespace testing_support {

struct HpglPoint {
  double x = 0, y = 0;
  bool operator==(const HpglPoint& o) const { return x == o.x && y == o.y; }
};

// One point of a PE instruction as written (relative unless `absolute`).
struct PeStep {
  double x = 0, y = 0;
  bool penUp = false;
  bool absolute = false;
};

struct HpglCommand {
  std::string mnemonic;
  std::vector<double> numbers;
  std::string text;             // the parameters as written (PE: empty)
  std::vector<PeStep> steps;    // PE: the points in order
  int selectedPen = -1;         // PE: the pen of a ':' flag
  bool sevenBit = false;        // PE: the '7' flag was given
  bool broken = false;          // a parameter or an encoded number could not be read
  size_t token = 0;             // index of the token in the stream
};

// The HP-GL/2 commands of the tokens, in order.
std::vector<HpglCommand> DecodeHpgl(const std::vector<StreamToken>& tokens);
// The same from the stream's bytes.
std::vector<HpglCommand> DecodeHpgl(std::string_view bytes);
// A PE payload alone (the bytes after "PE" up to the ';').
HpglCommand DecodePe(std::string_view payload);

// Encodes one PE number the way a writer does (for tests of the decoder): eight-bit base 64, or
// seven-bit base 32.
std::string EncodePeNumber(long value, bool sevenBit = false);

// What the page receives.
struct HpglFigure {
  std::vector<HpglPoint> points;  // the first is where the pen went down (or the polygon started)
  bool closed = false;
};

struct HpglPaint {
  enum class Kind { kStroke, kFill, kEdge, kRect, kCircle } kind = Kind::kStroke;
  std::vector<HpglFigure> figures;  // stroke: one figure; fill and edge: the polygon buffer
  int rule = 0;                     // FP: 0 odd-even, 1 non-zero winding
  HpglPoint corner1, corner2;       // kRect: the rectangle; kCircle: the centre and (radius, 0)
  int pen = 1;
  std::vector<double> penColor;     // PC of that pen (r, g, b), empty when never set
  std::vector<double> fillType;     // the FT in force (empty: solid default)
  std::vector<double> lineType;     // the LT in force (empty: solid)
  double penWidth = 0;              // the PW in force
  int mergeControl = 252;           // the MC rop in force
  bool transparent = false;         // TR in force
  std::vector<double> inputWindow;  // the IW in force (empty: none)
};

std::vector<HpglPaint> PlotHpgl(const std::vector<HpglCommand>& commands);

// A figure as text: "(x,y)(x,y)..." with "closed" appended for a closed one.
std::string ShowFigure(const HpglFigure& figure);

}  // namespace testing_support
