// The HP-GL/2 decoder and plotter of the tests (hpgl_decoder.h).
#include "support/hpgl_decoder.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace testing_support {

namespace {

// The decimal numbers of a parameter text ("1,204", "0.039", "-5 7"); false when something else
// stands between them.
bool ParseNumbers(const std::string& text, std::vector<double>* out) {
  // Scanning goes on after a bad character, so the result turns false while the numbers on either
  // side of it are still collected.
  bool ok = true;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Separators are skipped in runs of whatever length, so "1,,2" gives two numbers and an empty
    // parameter leaves no gap in the list.
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    const char* begin = text.c_str() + i;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Where strtod consumes nothing, the index moves on by one character, or the loop would never
    // end.
    if (end == begin) {
      ok = false;
      ++i;
      continue;
    }
    out->push_back(v);
    i += static_cast<size_t>(end - begin);
  }
  return ok;
}

// Reads one encoded number at `*i`; false (and *i past what was read) when it is cut or holds a
// byte of no number.
bool ReadNumber(std::string_view in, size_t* i, bool sevenBit, long long* value) {
  // Digits arrive least significant first. In the eight-bit form the bytes 71 and 194 are the
  // digits 8 and 3, the second one last: 8 + 3 * 64 = 200, which stands for 100.
  unsigned long long v = 0;
  int shift = 0;
  while (*i < in.size()) {
    const int b = static_cast<unsigned char>(in[*i]);
    // The index moves on before the byte is judged, so a caller that carries on after a failure
    // does not meet the same byte again.
    ++*i;
    const int bits = sevenBit ? 5 : 6;
    int digit = -1;
    bool last = false;
    if (sevenBit) {
      if (b >= 63 && b <= 94) digit = b - 63;
      else if (b >= 95 && b <= 126) digit = b - 95, last = true;
    } else {
      if (b >= 63 && b <= 126) digit = b - 63;
      else if (b >= 191 && b <= 254) digit = b - 191, last = true;
    }
    // Caps the number at eleven digits in the eight-bit form and thirteen in the seven-bit one,
    // which keeps the shift below the 64 bits of v.
    if (digit < 0 || shift > 60) return false;
    v |= static_cast<unsigned long long>(digit) << shift;
    shift += bits;
    if (last) {
      // The low bit is the sign and the rest the magnitude: v = 7 gives 3 with the sign set, so
      // -3.
      const long long magnitude = static_cast<long long>(v >> 1);
      *value = (v & 1) ? -magnitude : magnitude;
      return true;
    }
  }
  return false;
}

// The flag characters '7', ':', '<', '=' and '>' all lie below 63, so a flag can never be taken
// for the start of a number.
bool IsNumberByte(int b, bool sevenBit) { return sevenBit ? (b >= 63 && b <= 126) : ((b >= 63 && b <= 126) || (b >= 191 && b <= 254)); }

}  // namespace

// One pass over the payload. The '7' form and the '>' scale stay in force until changed, while '<'
// and '=' are held only until the next point takes them.
HpglCommand DecodePe(std::string_view payload) {
  HpglCommand c;
  c.mnemonic = "PE";
  double scale = 1;
  bool penUp = false, absolute = false;
  size_t i = 0;
  while (i < payload.size()) {
    const int b = static_cast<unsigned char>(payload[i]);
    long long n = 0;
    if (b == '7') {
      c.sevenBit = true;
      ++i;
    } else if (b == ':') {
      ++i;
      if (!ReadNumber(payload, &i, c.sevenBit, &n)) c.broken = true;
      else c.selectedPen = static_cast<int>(n);
    } else if (b == '>') {
      ++i;
      // With n = 2 the scale is 0.25, so an encoded 10 becomes 2.5. A count outside 0 to 26 leaves
      // the earlier scale in force.
      if (!ReadNumber(payload, &i, c.sevenBit, &n) || n < 0 || n > 26) c.broken = true;
      else scale = std::ldexp(1.0, -static_cast<int>(n));
    } else if (b == '<') {
      penUp = true;
      ++i;
    } else if (b == '=') {
      absolute = true;
      ++i;
    } else if (IsNumberByte(b, c.sevenBit)) {
      long long x = 0, y = 0;
      // Once a coordinate is lost, x and y can no longer be paired reliably, so decoding stops
      // here; the points already read are kept.
      if (!ReadNumber(payload, &i, c.sevenBit, &x) || !ReadNumber(payload, &i, c.sevenBit, &y)) {
        c.broken = true;
        break;
      }
      c.steps.push_back(PeStep{static_cast<double>(x) * scale, static_cast<double>(y) * scale, penUp, absolute});
      penUp = absolute = false;
    } else {
      c.broken = true;
      ++i;
    }
  }
  // A flag that no point followed.
  if (penUp || absolute) c.broken = true;
  return c;
}

// The inverse of ReadNumber. For 100 in eight bits, v is 200: the low six bits (8) go out as 71,
// the remaining 3 ends the number as 194.
std::string EncodePeNumber(long value, bool sevenBit) {
  unsigned long long v = value < 0 ? 2ULL * static_cast<unsigned long long>(-static_cast<long long>(value)) + 1
                                   : 2ULL * static_cast<unsigned long long>(value);
  const int bits = sevenBit ? 5 : 6;
  const unsigned long long limit = (1ULL << bits) - 1;
  std::string out;
  while (v > limit) {
    out += static_cast<char>(63 + (v & limit));
    v >>= bits;
  }
  out += static_cast<char>((sevenBit ? 95 : 191) + v);
  return out;
}

std::vector<HpglCommand> DecodeHpgl(const std::vector<StreamToken>& tokens) {
  std::vector<HpglCommand> out;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const StreamToken& t = tokens[k];
    if (t.kind != TokenKind::kHpgl) continue;
    HpglCommand c;
    if (t.mnemonic == "PE") {
      c = DecodePe(t.payload);
    } else {
      c.mnemonic = t.mnemonic;
      // LB and DT carry characters, not numbers, so their text is never parsed and cannot mark the
      // command broken.
      c.text = t.mnemonic == "LB" ? t.payload : t.text;
      if (t.mnemonic != "LB" && t.mnemonic != "DT" && !ParseNumbers(c.text, &c.numbers)) c.broken = true;
    }
    c.broken = c.broken || t.broken;
    // The index counts all tokens of the stream, including those skipped above.
    c.token = k;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<HpglCommand> DecodeHpgl(std::string_view bytes) { return DecodeHpgl(TokenizeStream(bytes)); }

std::string ShowFigure(const HpglFigure& figure) {
  std::string s;
  auto number = [](double v) {
    char buffer[32];
    // %g keeps six significant digits, so points that differ only beyond that show the same text.
    snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  for (const HpglPoint& p : figure.points) s += "(" + number(p.x) + "," + number(p.y) + ")";
  if (figure.closed) s += "closed";
  return s;
}

// Walks the commands once. Outside polygon mode points gather in `stroke`, inside it in `buffer`;
// a paint is a copy of `state` taken when it is put out.
std::vector<HpglPaint> PlotHpgl(const std::vector<HpglCommand>& commands) {
  std::vector<HpglPaint> out;
  HpglPoint pos;
  bool penDown = false, relative = false, polygon = false;
  HpglFigure stroke;           // the pen-down figure being drawn outside polygon mode
  std::vector<HpglFigure> buffer;  // the polygon buffer
  // The state a paint records.
  HpglPaint state;
  std::map<int, std::vector<double>> colors;

  auto stamp = [&](HpglPaint::Kind kind) {
    HpglPaint p = state;
    p.kind = kind;
    auto found = colors.find(p.pen);
    if (found != colors.end()) p.penColor = found->second;
    return p;
  };
  auto flushStroke = [&]() {
    // A figure of one point has no line to draw and is dropped.
    if (stroke.points.size() > 1) {
      HpglPaint p = stamp(HpglPaint::Kind::kStroke);
      p.figures.push_back(stroke);
      out.push_back(std::move(p));
    }
    stroke = HpglFigure{};
  };
  auto current = [&]() -> HpglFigure& {
    if (polygon) {
      if (buffer.empty()) buffer.push_back(HpglFigure{{pos}, false});
      return buffer.back();
    }
    // A stroke starts lazily at the pen's position, so its first point is where the line begins,
    // not where it goes to.
    if (stroke.points.empty()) stroke.points.push_back(pos);
    return stroke;
  };
  auto moveTo = [&](HpglPoint p, bool down) {
    if (down) {
      current().points.push_back(p);
    } else {
      if (polygon) {
        // A pen-up move replaces a subpath that has only its start: after PM0 at (0,0), moving to
        // (10,10) leaves one subpath, starting at (10,10).
        if (!buffer.empty() && buffer.back().points.size() <= 1) buffer.pop_back();
        buffer.push_back(HpglFigure{{p}, false});
      } else {
        flushStroke();
      }
    }
    // Updated last, because current() needs the old position as the start of a new stroke.
    pos = p;
  };
  auto plot = [&](const std::vector<double>& n, bool down, bool rel) {
    for (size_t i = 0; i + 1 < n.size(); i += 2) {
      // Each relative pair counts from the point before it: from (0,0), PR 10,0,0,5 reaches (10,0)
      // and then (10,5). An odd last number is ignored.
      const HpglPoint p = rel ? HpglPoint{pos.x + n[i], pos.y + n[i + 1]} : HpglPoint{n[i], n[i + 1]};
      moveTo(p, down);
    }
  };

  for (const HpglCommand& c : commands) {
    const std::string& m = c.mnemonic;
    const auto& n = c.numbers;
    const bool motion = m == "PD" || m == "PA" || m == "PR" || m == "PE" || m == "BZ" || m == "BR";
    // The stroke goes out before the command's own branch runs, so an SP, PW or LT that follows a
    // line does not alter the state recorded for it.
    if (!motion && !polygon) flushStroke();
    if (m == "IN") {
      state = HpglPaint{};
      colors.clear();
      pos = HpglPoint{};
      penDown = relative = polygon = false;
      buffer.clear();
    } else if (m == "PU") {
      penDown = false;
      if (n.empty()) moveTo(pos, false);
      plot(n, false, relative);
    } else if (m == "PD") {
      penDown = true;
      plot(n, true, relative);
    } else if (m == "PA") {
      relative = false;
      plot(n, penDown, false);
    } else if (m == "PR") {
      relative = true;
      plot(n, penDown, true);
    } else if (m == "PE") {
      for (const PeStep& s : c.steps) {
        // PE follows its own flags: neither the PA/PR mode nor the PU/PD state affects its points,
        // and it changes neither.
        const HpglPoint p = s.absolute ? HpglPoint{s.x, s.y} : HpglPoint{pos.x + s.x, pos.y + s.y};
        moveTo(p, !s.penUp);
      }
      if (c.selectedPen >= 0) state.pen = c.selectedPen;
    } else if (m == "BZ" || m == "BR") {
      // A curve adds its three points (the control points and the end).
      for (size_t i = 0; i + 5 < n.size(); i += 6) {
        // All three points of a BR curve count from the curve's start, so `base` must stay fixed
        // until the curve is complete; only then does the pen position move.
        const HpglPoint base = m == "BR" ? pos : HpglPoint{};
        for (int k = 0; k < 3; ++k) current().points.push_back(HpglPoint{base.x + n[i + 2 * k], base.y + n[i + 2 * k + 1]});
        pos = current().points.back();
      }
    } else if (m == "PM") {
      const int mode = n.empty() ? 0 : static_cast<int>(n[0]);
      if (mode == 0) {
        flushStroke();
        polygon = true;
        buffer.clear();
        buffer.push_back(HpglFigure{{pos}, false});
      } else if (polygon) {
        // PM1 and PM2 both finish the open subpath: one with only a start is removed, otherwise it
        // is marked closed without repeating the first point.
        if (!buffer.empty()) {
          if (buffer.back().points.size() <= 1) buffer.pop_back();
          else buffer.back().closed = true;
        }
        // PM1 opens the next subpath at the pen position. Leaving polygon mode keeps the buffer,
        // so FP and EP can paint it afterwards.
        if (mode == 1) buffer.push_back(HpglFigure{{pos}, false});
        else polygon = false;
      }
    } else if (m == "FP" || m == "EP") {
      HpglPaint p = stamp(m == "FP" ? HpglPaint::Kind::kFill : HpglPaint::Kind::kEdge);
      // A copy, so the same polygon can be filled and then edged.
      p.figures = buffer;
      for (auto& f : p.figures) f.closed = true;
      p.rule = n.empty() ? 0 : static_cast<int>(n[0]);
      out.push_back(std::move(p));
    } else if (m == "RR" || m == "RA" || m == "ER" || m == "EA") {
      if (n.size() >= 2) {
        HpglPaint p = stamp(m[0] == 'R' ? HpglPaint::Kind::kRect : HpglPaint::Kind::kEdge);
        // The second letter chooses the corner: from (100,50), RR 30,20 ends at (130,70), while RA
        // 30,20 ends at (30,20). The pen position stays as it was.
        const bool rel = m[1] == 'R';
        p.corner1 = pos;
        p.corner2 = rel ? HpglPoint{pos.x + n[0], pos.y + n[1]} : HpglPoint{n[0], n[1]};
        if (p.kind == HpglPaint::Kind::kEdge)
          p.figures.push_back(HpglFigure{{p.corner1, {p.corner2.x, p.corner1.y}, p.corner2, {p.corner1.x, p.corner2.y}}, true});
        out.push_back(std::move(p));
      }
    } else if (m == "CI") {
      if (!n.empty()) {
        HpglPaint p = stamp(HpglPaint::Kind::kCircle);
        p.corner1 = pos;
        p.corner2 = HpglPoint{n[0], 0};
        out.push_back(std::move(p));
        if (polygon) buffer.push_back(HpglFigure{{pos}, true});
      }
    } else if (m == "PC") {
      // With fewer than four numbers the pen's earlier colour stays.
      if (n.size() >= 4) colors[static_cast<int>(n[0])] = {n[1], n[2], n[3]};
    } else if (m == "NP") {
      colors.clear();
    } else if (m == "SP") {
      state.pen = n.empty() ? 0 : static_cast<int>(n[0]);
    } else if (m == "FT") {
      state.fillType = n;
    } else if (m == "LT") {
      state.lineType = n;
    } else if (m == "PW") {
      state.penWidth = n.empty() ? 0.35 : n[0];
    } else if (m == "MC") {
      state.mergeControl = n.size() >= 2 && n[0] != 0 ? static_cast<int>(n[1]) : 252;
    } else if (m == "TR") {
      state.transparent = n.empty() || n[0] != 0;
    } else if (m == "IW") {
      state.inputWindow = n;
    }
  }
  // A stroke is otherwise put out only by a later command, so one still open at the end would be
  // lost.
  flushStroke();
  return out;
}

}  // namespace testing_support
