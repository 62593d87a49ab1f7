// The HP-GL/2 and PCL command primitives (see command_encoders.h).
#include "output/command_encoders.h"

#include "model/model_defaults.h"
#include "model/model_record.h"
#include "output/command_writers.h"
#include "output/decimal_text.h"
#include "output/format_string.h"
#include "output/page_scaling.h"
#include "output/pattern_halving.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "output/spool_room.h"
#include "record/render_device.h"

namespace {

// PCL escape prefixes (ESC followed by the group characters).
constexpr CHAR kPrefixLanguage[] = "\x1B%";    // ESC%: leave PCL for HP-GL/2 and back
constexpr CHAR kPrefixCursor[] = "\x1B*p";     // ESC*p: cursor position
constexpr CHAR kPrefixDirection[] = "\x1B&a";  // ESC&a: print direction
constexpr CHAR kPrefixRaster[] = "\x1B*r";     // ESC*r: raster graphics
constexpr CHAR kPrefixTransfer[] = "\x1B*b";   // ESC*b: raster compression and transfer
constexpr CHAR kPrefixPixelTransfer[] = "\x1B/b";  // ESC/b: compression of pixel rows
constexpr CHAR kPrefixDestination[] = "\x1B*t";    // ESC*t: destination size, render algorithm
constexpr CHAR kPrefixPatternSet[] = "\x1B*v";     // ESC*v: pattern, transparency, colours
constexpr CHAR kPrefixPatternId[] = "\x1B*c";      // ESC*c: pattern id, font id, pattern data
constexpr CHAR kPrefixPalette[] = "\x1B&p";        // ESC&p: palette control
constexpr CHAR kPrefixDriverConfig[] = "\x1B*o";   // ESC*o: driver configuration
constexpr CHAR kPrefixMedia[] = "\x1B&n";          // ESC&n: alphanumeric id (media type by name)

constexpr SHORT kColorModeGray = 8;
constexpr DWORD kDuplicateRowMethod = 5;   // method-5 record: repeat the previous row
constexpr DWORD kMaxDuplicateRun = 0xFFFF; // a record holds a 16-bit count
constexpr BYTE kPatternFormat = 21;
constexpr DWORD kPatternHeaderSize = 12;
constexpr SIZE_T kGrayRampBufferSize = 5000;
constexpr WORD kGrayRampPalette = 4;

CommandState& State(RenderDevice* device) { return device->commandState; }
BOOL Forced(const RenderDevice* device) { return device->forceResend != 0; }

LONG Wrap(LONGLONG v) { return static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(v))); }

// One PCL parameter with a signed or unsigned decimal value.
inline void PclNumber(RenderDevice* device, LPCSTR prefix, CHAR terminator, LONG value, BOOL closeGroup) {
  WritePclNumber(device, prefix, terminator, value, closeGroup);
}

inline void PclUnsigned(RenderDevice* device, LPCSTR prefix, CHAR terminator, DWORD value, BOOL closeGroup) {
  WritePclUnsigned(device, prefix, terminator, value, closeGroup);
}

// Enters a language unless the output is in it already (the common case, checked here so that
// the primitives pay for a switch only when one is due).
inline void EnterLanguage(RenderDevice* device, DWORD language) {
  if (device->commandState.outputLanguage != language) SetHpglMode(device, language);
}

// An HP-GL/2 command made of a head, signed numbers separated by commas and a tail: the bytes
// HpglPrintf gives for head "%d,%d..." tail, written without going through a format (the
// drawing calls send these by the thousand).
constexpr int kMaxHpglNumbers = 6;

void HpglNumbers(RenderDevice* device, LPCSTR head, const LONG* values, int count, LPCSTR tail) {
  EnterLanguage(device, kHpglContext);
  CHAR local[kHpglCommandSize];
  BYTE* room = SpoolBufferRoom(device, kHpglCommandSize);
  LPSTR start = room != nullptr ? reinterpret_cast<LPSTR>(room) : local;
  LPSTR p = start;
  while (*head != '\0') *p++ = *head++;  // heads and tails are short constants
  for (int i = 0; i < count && i < kMaxHpglNumbers; ++i) {
    if (i != 0) *p++ = ',';
    p = PutSignedDecimal(p, values[i]);
  }
  while (*tail != '\0') *p++ = *tail++;
  DWORD length = static_cast<DWORD>(p - start);
  if (room != nullptr) {
    CommitSpoolBytes(device, length);
  } else {
    DWORD written = 0;
    WriteSpoolData(device, local, length, &written);
  }
}

template <int N>
void HpglNumbers(RenderDevice* device, LPCSTR head, const LONG (&values)[N], LPCSTR tail = "") {
  static_assert(N <= kMaxHpglNumbers);
  HpglNumbers(device, head, values, N, tail);
}

void WriteRaw(RenderDevice* device, const void* bytes, DWORD length) {
  DWORD written = 0;
  WriteSpoolData(device, bytes, length, &written);
}

// The cache row of the current palette: row 0 while no palette (or none the cache keeps) is
// selected.
DWORD* PaletteRow(RenderDevice* device) {
  LONG palette = State(device).currentPalette;
  if (palette < 0 || palette >= kPaletteRows) palette = 0;
  return State(device).penColors[palette];
}

// ScalePagePoint, skipped when neither the page zoom nor a sheet rotation is in force (it would
// return the point unchanged).
inline void Scale(const RenderDevice* device, LONG* x, LONG* y) {
  if ((device->devmode.Private.DetailFlags & kDetailPageZoom) != 0 || (device->jobFlags & kJobSheetRotation) != 0) {
    ScalePagePoint(device, x, y);
  }
}

// Bottom edge of the logical page in HP-GL/2 coordinates: the right edge while the sheet is
// turned.
LONG PageEdge(const RenderDevice* device) {
  return (device->jobFlags & kJobSheetRotation) != 0 ? device->pageRect.right : device->pageRect.bottom;
}

// A device point of the logical page in HP-GL/2 coordinates.
POINTL HpglPoint(const RenderDevice* device, LONG x, LONG y) {
  LONG sx = Wrap(static_cast<LONGLONG>(x) + device->shiftOffsets[kHpglShiftX]);
  LONG sy = Wrap(static_cast<LONGLONG>(y) + device->shiftOffsets[kHpglShiftY]);
  Scale(device, &sx, &sy);
  POINTL p;
  p.x = Wrap(static_cast<LONGLONG>(sx) + device->pageShiftX + device->sideOffsetX);
  p.y = Wrap(static_cast<LONGLONG>(device->sideOffsetY) - device->pageShiftY + PageEdge(device) - sy);
  return p;
}

// The last four bytes of the buffer are the language switch the encoders wrote last, ending in
// `letter` (either case), and nothing was written behind it.
BOOL SwitchIsLast(const SpoolBuffer& buffer, CHAR letter) {
  if (buffer.count < 4 || buffer.switchEnd != buffer.count) return FALSE;
  const BYTE* tail = buffer.cur - 4;
  return tail[0] == 0x1B && tail[1] == '%' && tail[2] == '0' &&
         (tail[3] == static_cast<BYTE>(letter) || tail[3] == static_cast<BYTE>(letter + 32));
}

// Appends n bytes of row records to the raster block, making room first.
BOOL AppendRowRecord(RenderDevice* device, const BYTE* bytes, DWORD length) {
  if (!ReserveRasterRows(device, length)) return FALSE;
  RasterBlock& block = device->rasterBlock;
  CopyMemory(block.cur, bytes, length);
  block.cur += length;
  block.count += length;
  return TRUE;
}

// One ESC*o3W driver-configuration command: device 6, function, value.
void DriverConfig(RenderDevice* device, BYTE function, BYTE value) {
  const BYTE data[3] = {6, function, value};
  WritePclCommand(device, kPrefixDriverConfig, 'w', "3", TRUE);  // driver configuration: 3 bytes follow
  WriteRaw(device, data, sizeof(data));  // device 6, function, value
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output language
// ---------------------------------------------------------------------------------------------

int SetHpglMode(RenderDevice* device, DWORD language) {
  if (device == nullptr) return 1;
  language = language != 0 ? kHpglContext : kPclContext;
  CommandState& s = State(device);
  if (language == s.outputLanguage) return 1;
  SpoolBuffer& buffer = device->spoolBuffer;
  // A switch back that nothing followed yet is taken out again instead of adding another one.
  if (SwitchIsLast(buffer, language == kHpglContext ? 'A' : 'B')) {
    buffer.cur -= 4;
    buffer.count -= 4;
    buffer.switchEnd = 0;
  } else {
    DWORD before = buffer.count;
    if (language == kHpglContext) {
      WritePclCommand(device, kPrefixLanguage, 'b', "0", TRUE);  // enter HP-GL/2 (ESC%0B)
      device->lastPclPrefix[0] = '\0';
    } else {
      WritePclCommand(device, kPrefixLanguage, 'a', "0", TRUE);  // return to PCL (ESC%0A)
    }
    buffer.switchEnd = (buffer.count == before + 4) ? buffer.count : 0;
  }
  s.outputLanguage = language;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// HP-GL/2 primitives
// ---------------------------------------------------------------------------------------------

int InitHpgl(RenderDevice* device) {
  // initialise; pen 0 white and pen 1 black; select pen 1; pixel placement 1; bitmap fonts
  // allowed; label origin 21; pen widths in millimetres; 0.05 mm pen; transparency off
  HpglPrintf(device, "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0");
  SetLineType(device, 0, 0, 0);
  EnterLanguage(device, kPclContext);
  return 1;
}

int EnterPolygonMode(RenderDevice* device) {
  HpglPrintf(device, "PM0");  // start a polygon
  return 1;
}

int ExitPolygonMode(RenderDevice* device) {
  HpglPrintf(device, "PM2");  // close and end the polygon
  return 1;
}

int SetFillType(RenderDevice* device, LONG type, LONG param1, LONG param2) {
  CommandState& s = State(device);
  if (s.fillType == type && s.fillParam1 == param1 && s.fillParam2 == param2 && !Forced(device)) return 1;
  switch (type) {
    case 0:
      HpglPrintf(device, "FT;");  // fill type: solid (default)
      break;
    case 1:
      HpglNumbers(device, "FT", {type});  // fill type: solid
      break;
    case 3:
    case 4:
      HpglNumbers(device, "FT", {type, param1, param2});  // fill type: hatching with spacing and angle
      break;
    default:
      HpglNumbers(device, "FT", {type, param1});  // fill type with one parameter (shading, pattern)
      break;
  }
  s.fillType = type;
  s.fillParam1 = param1;
  s.fillParam2 = param2;
  return 1;
}

int FillPolygon(RenderDevice* device, DWORD rule) {
  HpglNumbers(device, "FP", {static_cast<LONG>(rule)});  // fill the polygon buffer
  return 1;
}

int SetScreenedVectors(RenderDevice* device, LONG type, LONG value) {
  CommandState& s = State(device);
  if (s.screenType == type && s.screenValue == value && !Forced(device)) return 1;
  if (type == 0) {
    HpglPrintf(device, "SV;");  // screened vectors off
  } else {
    HpglNumbers(device, "SV", {type, value});  // screened vectors: screen type and level
  }
  s.screenType = type;
  s.screenValue = value;
  return 1;
}

int SetLineType(RenderDevice* device, SHORT type, DWORD length, WORD mode) {
  EnterLanguage(device, kHpglContext);
  CommandState& s = State(device);
  if (s.lineType == type && s.lineTypeLength == length && s.lineTypeMode == mode && !Forced(device)) return 1;
  if (type == 0) {
    HpglPrintf(device, "LT;");  // line type: solid
  } else {
    HpglPrintf(device, "LT%d,%f,%d;", type, length, mode);  // line type: pattern, length, mode
  }
  s.lineType = type;
  s.lineTypeLength = length;
  s.lineTypeMode = mode;
  return 1;
}

int FillRectRelative(RenderDevice* device, LONG dx, LONG dy) {
  HpglNumbers(device, "RR", {dx, dy});  // fill a rectangle from the pen position
  return 1;
}

int FillDeviceRect(RenderDevice* device, const RECTL* rect) {
  if (rect == nullptr) return 1;
  PenUpTo(device, rect->left, rect->top);
  LONG lx = rect->left, ty = rect->top;
  LONG rx = rect->right, by = rect->bottom;
  Scale(device, &lx, &ty);
  Scale(device, &rx, &by);
  HpglNumbers(device, "RR", {Wrap(static_cast<LONGLONG>(rx) - lx),
                            Wrap(static_cast<LONGLONG>(ty) - by)});  // fill the rectangle  // fill the rectangle
  return 1;
}

int PenUpTo(RenderDevice* device, LONG x, LONG y) {
  POINTL p = HpglPoint(device, x, y);
  HpglNumbers(device, "PU", {p.x, p.y});  // move the pen up to the point
  State(device).penPosition = POINTL{x, y};
  return 1;
}

int SetAnchorCorner(RenderDevice* device, LONG y) {
  HpglNumbers(device, "AC", {0, y});  // anchor corner of fill patterns
  return 1;
}

int SetRotation(RenderDevice* device, DWORD angle) {
  if (angle >= 360) angle -= 360;
  CommandState& s = State(device);
  if (s.rotation == static_cast<LONG>(angle)) return 1;  // rotation is never re-sent
  HpglNumbers(device, "RO", {static_cast<LONG>(angle)});  // rotate the coordinate system
  s.rotation = static_cast<LONG>(angle);
  return 1;
}

int SetMergeControl(RenderDevice* device, DWORD rop) {
  // While a page watermark is merged into the page, it is drawn with a fixed merge.
  if ((device->jobFlags & kJobMergeDrawing) != 0) rop = device->mergeFrameDrawing != 0 ? 160 : 168;
  CommandState& s = State(device);
  if (s.mergeControl == rop) return 1;  // merge control is never re-sent
  HpglNumbers(device, "MC1,", {static_cast<LONG>(rop)});  // merge control: raster operation
  s.mergeControl = rop;
  return 1;
}

int WriteBezierPoints(RenderDevice* device, const POINTL points[3]) {
  if (points == nullptr) return 1;
  POINTL a = HpglPoint(device, points[0].x, points[0].y);
  POINTL b = HpglPoint(device, points[1].x, points[1].y);
  POINTL c = HpglPoint(device, points[2].x, points[2].y);
  CommandState& s = State(device);
  if ((s.pathFlags & kPathFirstBezier) != 0) {
    s.pathFlags &= ~kPathFirstBezier;
    HpglNumbers(device, "", {a.x, a.y, b.x, b.y, c.x, c.y});  // first curve of a BZ run
  } else {
    HpglNumbers(device, ",", {a.x, a.y, b.x, b.y, c.x, c.y});  // further curve of the run
  }
  s.penPosition = points[2];
  return 1;
}

int WriteEncodedPoint(RenderDevice* device, LONG x, LONG y) {
  CommandState& s = State(device);
  LONG ox = s.penPosition.x, oy = s.penPosition.y;
  LONG nx = x, ny = y;
  Scale(device, &ox, &oy);
  Scale(device, &nx, &ny);
  const LONGLONG moves[2] = {static_cast<LONGLONG>(nx) - ox, static_cast<LONGLONG>(oy) - ny};
  // PE numbers in base 64, eight-bit form: 2|n| (+1 when negative), low six bits first as bytes
  // 63..126, the last group as 191..254. Both numbers go out as one piece of the HP-GL/2 stream,
  // straight into the buffer when it has room.
  constexpr DWORD kMaxEncodedBytes = 12;  // two numbers of at most six groups
  EnterLanguage(device, kHpglContext);
  BYTE local[kMaxEncodedBytes];
  BYTE* room = SpoolBufferRoom(device, kMaxEncodedBytes);
  BYTE* out = room != nullptr ? room : local;
  DWORD length = 0;
  for (LONGLONG n : moves) {
    ULONGLONG v = n < 0 ? 2 * static_cast<ULONGLONG>(-n) + 1 : 2 * static_cast<ULONGLONG>(n);
    while (v > 63) {
      out[length++] = static_cast<BYTE>(63 + (v & 63));
      v >>= 6;
    }
    out[length++] = static_cast<BYTE>(191 + v);
  }
  if (room != nullptr) {
    CommitSpoolBytes(device, length);  // relative move of the encoded polyline
  } else {
    WriteRaw(device, local, length);  // relative move of the encoded polyline
  }
  s.penPosition = POINTL{x, y};
  return 1;
}

int SetInputWindow(RenderDevice* device, const RECTL* rect) {
  if (rect == nullptr) return 1;
  State(device).inputWindowSet = 1;
  POINTL topLeft = HpglPoint(device, rect->left, rect->top);
  POINTL bottomRight = HpglPoint(device, rect->right, rect->bottom);
  HpglNumbers(device, "IW", {topLeft.x, bottomRight.y, bottomRight.x, topLeft.y});  // input window (soft clip)
  return 1;
}

int SetInputWindowFromClip(RenderDevice* device, const CLIPOBJ* clip) {
  if (clip != nullptr && clip->iDComplexity == DC_RECT) {
    SetInputWindow(device, &clip->rclBounds);
    return 1;
  }
  CommandState& s = State(device);
  if (s.inputWindowSet != 1) return 1;
  if (device->devmode.Public.dmDuplex == 1) {
    // Simplex: the window is the logical page, unzoomed.
    const RECTL& page = device->pageRect;
    LONG lx = Wrap(static_cast<LONGLONG>(page.left) + device->shiftOffsets[kHpglShiftX]);
    LONG ty = Wrap(static_cast<LONGLONG>(page.top) + device->shiftOffsets[kHpglShiftY]);
    LONG rx = Wrap(static_cast<LONGLONG>(page.right) + device->shiftOffsets[kHpglShiftX]);
    LONG by = Wrap(static_cast<LONGLONG>(page.bottom) + device->shiftOffsets[kHpglShiftY]);
    WORD& detail = device->devmode.Private.DetailFlags;
    const WORD savedDetail = detail;
    detail = static_cast<WORD>(detail & ~kDetailPageZoom);
    ScalePagePoint(device, &lx, &ty);
    ScalePagePoint(device, &rx, &by);
    detail = savedDetail;
    LONG edge = PageEdge(device);
    HpglNumbers(device, "IW", {lx, Wrap(static_cast<LONGLONG>(edge) - by), rx,
                              Wrap(static_cast<LONGLONG>(edge) - ty)});  // input window: the whole page  // input window: the whole page
  } else {
    BOOL portrait = device->devmode.Public.dmOrientation == 1;
    LONG a = portrait ? device->printableWidthRaw : device->printableHeightRaw;
    LONG b = portrait ? device->printableHeightRaw : device->printableWidthRaw;
    HpglNumbers(device, "IW", {0, 0, a, b});  // input window: the whole printable area
  }
  s.inputWindowSet = 0;
  return 1;
}

int SetScalingPoints(RenderDevice* device, LONG x1, LONG y1, LONG x2, LONG y2) {
  HpglNumbers(device, "IP", {x1, y1, x2, y2}, ";");  // scaling points P1 and P2
  return 1;
}

int SetScale(RenderDevice* device, LONG x, LONG y) {
  CommandState& s = State(device);
  if (s.scaleX == x && s.scaleY == y && !Forced(device)) return 1;
  HpglPrintf(device, "SC0,%d,0,%d;", x, y);  // scale: user units between P1 and P2
  s.scaleX = x;
  s.scaleY = y;
  return 1;
}

int SetPenColor(RenderDevice* device, DWORD color, BYTE pen) {
  DWORD* row = PaletteRow(device);
  if (row[pen] == color && !Forced(device)) return 1;
  // A gray page whose indexed-image palette is loaded keeps pen 0 white as that palette has it.
  if (color == kColorWhite && pen == 0 && device->devmode.Private.ColorMode == kColorModeGray &&
      device->indexedPaletteLoaded != 0) {
    return 1;
  }
  HpglNumbers(device, "PC", {LONG{pen}, static_cast<LONG>(color & 0xFF), static_cast<LONG>((color >> 8) & 0xFF),
                            static_cast<LONG>((color >> 16) & 0xFF)});  // pen colour: red, green, blue  // pen colour: red, green, blue
  row[pen] = color;
  return 1;
}

int SetTransparencyMode(RenderDevice* device, BOOL on) {
  if (on) {
    HpglPrintf(device, "TR");  // transparency on: white is transparent
  } else {
    HpglPrintf(device, "TR0");  // transparency off: white is opaque
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// PCL primitives
// ---------------------------------------------------------------------------------------------

int SetCursorPosition(RenderDevice* device, LONG x, LONG y) {
  EnterLanguage(device, kPclContext);
  LONG px = Wrap(static_cast<LONGLONG>(x) + device->shiftOffsets[kPclShiftX]);
  LONG py = Wrap(static_cast<LONGLONG>(y) + device->shiftOffsets[kPclShiftY]);
  Scale(device, &px, &py);
  LONGLONG vx = static_cast<LONGLONG>(px) + device->pageOriginX + device->pageShiftX;
  LONGLONG vy = static_cast<LONGLONG>(py) + device->pageOriginY + device->pageShiftY;
  const LONG position[2] = {vx < 0 ? 0 : Wrap(vx), vy < 0 ? 0 : Wrap(vy)};
  WritePclNumbers(device, kPrefixCursor, "xy", position, 2);  // cursor x and y in dots
  State(device).penPosition = POINTL{x, y};
  return 1;
}

int SetCursorPositionOriented(RenderDevice* device, LONG x, LONG y) {
  EnterLanguage(device, kPclContext);
  LONG shiftX = device->shiftOffsets[kPclShiftX];
  LONG shiftY = device->shiftOffsets[kPclShiftY];
  LONGLONG dx = shiftX, dy = shiftY;
  if ((device->jobFlags & kJobSheetRotation) != 0) {
    switch (device->pageRotation) {
      case 90:
        dx = shiftY;
        dy = -static_cast<LONGLONG>(shiftX);
        break;
      case 180:
        dx = -static_cast<LONGLONG>(shiftX);
        dy = -static_cast<LONGLONG>(shiftY);
        break;
      case 270:
        dx = -static_cast<LONGLONG>(shiftY);
        dy = shiftX;
        break;
      default:
        break;
    }
  }
  LONGLONG vx = x + dx + device->pageOriginX;
  LONGLONG vy = y + dy + device->pageOriginY;
  const LONG position[2] = {vx < 0 ? 0 : Wrap(vx), vy < 0 ? 0 : Wrap(vy)};
  WritePclNumbers(device, kPrefixCursor, "xy", position, 2);  // cursor x and y in dots
  State(device).penPosition = POINTL{x, y};
  return 1;
}

int SetPrintDirection(RenderDevice* device, DWORD angle) {
  if (angle >= 360) angle -= 360;
  CommandState& s = State(device);
  if (s.printDirection == static_cast<LONG>(angle) && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  PclUnsigned(device, kPrefixDirection, 'p', angle, TRUE);  // print direction in degrees
  s.printDirection = static_cast<LONG>(angle);
  return 1;
}

int StartRasterImage(RenderDevice* device, LONG height, LONG width, LONG startMode, LONG bitsPerPixel) {
  // Callers position the cursor first, which leaves the output in PCL already.
  EnterLanguage(device, kPclContext);
  SetPrintDirection(device, static_cast<DWORD>(device->pageRotation));
  CommandState& s = State(device);
  // One combined ESC*r command: the height and width only when they changed, then the start.
  CHAR letters[4] = {};
  LONG values[3];
  int count = 0;
  if (height != s.rasterHeight) {
    letters[count] = 't';  // raster height in rows
    values[count++] = height;
    s.rasterHeight = height;
  }
  if (width != s.rasterWidth) {
    letters[count] = 's';  // raster width in pixels
    values[count++] = width;
    s.rasterWidth = width;
  }
  letters[count] = 'a';  // start raster graphics at the cursor or the left edge (start mode)
  values[count++] = startMode;
  WritePclNumbers(device, kPrefixRaster, letters, values, count);  // raster size and start
  if ((device->devmode.Private.DetailFlags & kDetailPixelRows) != 0 && bitsPerPixel >= 16 && bitsPerPixel <= 32) {
    PclNumber(device, kPrefixPixelTransfer, 'm', 5, TRUE);  // adaptive compression of pixel rows
  } else {
    PclNumber(device, kPrefixTransfer, 'm', 5, TRUE);  // adaptive compression
  }
  return 1;
}

int FlushDuplicateRows(RenderDevice* device) {
  DWORD pending = device->pendingDuplicateRows;
  if (pending == 0) return 0;
  device->pendingDuplicateRows = 0;
  int appended = 0;
  while (pending != 0) {
    DWORD run = pending > kMaxDuplicateRun ? kMaxDuplicateRun : pending;
    const BYTE record[3] = {kDuplicateRowMethod, static_cast<BYTE>(run >> 8), static_cast<BYTE>(run & 0xFF)};
    if (!AppendRowRecord(device, record, sizeof(record))) break;  // the failure is on record
    appended = 1;
    pending -= run;
  }
  return appended;
}

int FlushRasterBlock(RenderDevice* device) {
  EnterLanguage(device, kPclContext);
  RasterBlock& block = device->rasterBlock;
  PclUnsigned(device, kPrefixTransfer, 'w', block.count, TRUE);  // transfer raster data: n bytes follow
  if (block.count != 0) WriteRaw(device, block.base, block.count);  // the row records
  block.cur = block.base;
  block.count = 0;
  return 1;
}

int EndRasterImage(RenderDevice* device) {
  FlushDuplicateRows(device);
  FlushRasterBlock(device);
  EnterLanguage(device, kPclContext);
  WritePclCommand(device, kPrefixRaster, 'c', nullptr, TRUE);  // end raster graphics
  SetPrintDirection(device, static_cast<DWORD>(device->baseRotation));
  return 1;
}

int SetDestinationSize(RenderDevice* device, LONG height, LONG width) {
  CommandState& s = State(device);
  BOOL heightChanged = height != s.destinationHeight;
  BOOL widthChanged = width != s.destinationWidth;
  if (!heightChanged && !widthChanged) return 1;
  EnterLanguage(device, kPclContext);
  CHAR text[kSignedTenthsSize];
  if (heightChanged) {
    FormatSignedTenths(height, text);
    WritePclCommand(device, kPrefixDestination, 'v', text, !widthChanged);  // destination height in decipoints
    s.destinationHeight = height;
  }
  if (widthChanged) {
    FormatSignedTenths(width, text);
    WritePclCommand(device, kPrefixDestination, 'h', text, TRUE);  // destination width in decipoints
    s.destinationWidth = width;
  }
  return 1;
}

int SelectPattern(RenderDevice* device, LONG pattern) {
  CommandState& s = State(device);
  if (s.patternSelect == pattern && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  PclNumber(device, kPrefixPatternSet, 't', pattern, TRUE);  // select the current pattern
  s.patternSelect = pattern;
  return 1;
}

int SetSourceOpaque(RenderDevice* device) {
  CommandState& s = State(device);
  if (s.sourceTransparency == 0 && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  WritePclCommand(device, kPrefixPatternSet, 'n', "1", TRUE);  // source transparency mode: opaque
  s.sourceTransparency = 0;
  return 1;
}

int SetPatternOpaque(RenderDevice* device) {
  CommandState& s = State(device);
  if (s.patternTransparency == 0 && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  WritePclCommand(device, kPrefixPatternSet, 'o', "1", TRUE);  // pattern transparency mode: opaque
  s.patternTransparency = 0;
  return 1;
}

int SetPatternId(RenderDevice* device, DWORD id) {
  EnterLanguage(device, kPclContext);
  PclUnsigned(device, kPrefixPatternId, 'g', id, TRUE);  // pattern id for the next pattern
  State(device).patternId = id;
  return 1;
}

int DownloadPattern(RenderDevice* device, BOOL haveBrush, DWORD hatchStyle, BYTE* bits, LONG width, LONG height,
                    DWORD byteCount, BYTE continuation) {
  const LONG dpi = device->devmode.Public.dmYResolution;
  const BOOL hatch = haveBrush && hatchStyle < kHatchNone;
  if (dpi != 300 && hatch && bits != nullptr && (width > 8 || height > 8)) {
    // Hatches are designed for 300 dpi: halve them once above it, twice at 1200 dpi.
    int passes = dpi == 1200 ? 2 : 1;
    for (int pass = 0; pass < passes && (width > 8 || height > 8); ++pass) {
      LONG rowBytes = 0;
      height = HalvePatternBits(width, bits, height, &rowBytes);
      width /= 2;
      byteCount = static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height);
    }
  }
  EnterLanguage(device, kPclContext);
  State(device).fillType = 0;  // the next SetFillType is written again
  const WORD resolution = static_cast<WORD>(haveBrush ? 300 : dpi);
  const BYTE header[kPatternHeaderSize] = {
      kPatternFormat, continuation, 1, 0,
      static_cast<BYTE>(height >> 8), static_cast<BYTE>(height),
      static_cast<BYTE>(width >> 8), static_cast<BYTE>(width),
      static_cast<BYTE>(resolution >> 8), static_cast<BYTE>(resolution),
      static_cast<BYTE>(resolution >> 8), static_cast<BYTE>(resolution)};
  PclUnsigned(device, kPrefixPatternId, 'w', byteCount + kPatternHeaderSize, TRUE);  // user-defined pattern: n bytes follow
  WriteRaw(device, header, sizeof(header));                                  // pattern header
  if (bits != nullptr && byteCount != 0) WriteRaw(device, bits, byteCount);  // pattern rows
  return 1;
}

int SetFontId(RenderDevice* device, LONG id) {
  EnterLanguage(device, kPclContext);
  CommandState& s = State(device);
  if (s.fontId == id && !Forced(device)) return 0;
  PclNumber(device, kPrefixPatternId, 'd', id, TRUE);  // font id for the next font commands
  s.fontId = id;
  return 1;
}

int ConfigureImageData(RenderDevice* device, DWORD descriptor, LONG algorithm, BYTE encoding) {
  EnterLanguage(device, kPclContext);
  const DWORD space = (descriptor >> 16) & 0xFF;
  const BYTE bitsPerIndex = static_cast<BYTE>((descriptor >> 8) & 0xFF);
  const BYTE treatment = static_cast<BYTE>(descriptor & 0xFF);
  const BYTE perPrimary = space == 2 ? 1 : 8;
  const BYTE config[6] = {static_cast<BYTE>(space == 0 ? 2 : 0), encoding, space == 2 ? BYTE{1} : bitsPerIndex,
                          perPrimary, perPrimary, perPrimary};
  WritePclCommand(device, kPrefixPatternSet, 'w', "6", TRUE);  // configure image data (6 bytes)
  WriteRaw(device, config, sizeof(config));  // space, encoding, bits per index and per primary
  CommandState& s = State(device);
  s.imageConfig = descriptor;
  s.imageEncoding = encoding;
  if (treatment != 0xFF) DriverConfig(device, 4, treatment);  // colour treatment of the palette
  PclNumber(device, kPrefixDestination, 'j', algorithm, TRUE);  // render algorithm
  const PrivateDevmode& dm = device->devmode.Private;
  if (dm.ColorMode == kColorModeGray) {
    DriverConfig(device, 0, static_cast<BYTE>(dm.Darkness));  // lightness
    DriverConfig(device, 1, static_cast<BYTE>(dm.Contrast));  // contrast
  } else {
    BYTE lightness = (dm.ColorKind == 0 && dm.ColorDensity != 0) ? BYTE{20} : static_cast<BYTE>(dm.ColorDarkness);
    DriverConfig(device, 0, lightness);                            // lightness
    DriverConfig(device, 1, static_cast<BYTE>(dm.ColorContrast));  // contrast
  }
  return 1;
}

int CreatePalette(RenderDevice* device, LONG id) {
  EnterLanguage(device, kPclContext);
  PclNumber(device, kPrefixPalette, 'i', id, TRUE);  // palette control id
  WritePclCommand(device, kPrefixPalette, 'c', "6", TRUE);  // copy the active palette to that id
  SelectPalette(device, id);
  return 1;
}

int SelectPalette(RenderDevice* device, LONG id) {
  CommandState& s = State(device);
  if (s.currentPalette == id && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  PclNumber(device, kPrefixPalette, 's', id, TRUE);  // select palette
  s.currentPalette = id;
  AssignColorIndex(device, kColorWhite, 0, FALSE);
  AssignColorIndex(device, kColorBlack, 1, FALSE);
  return 1;
}

int AssignColorIndex(RenderDevice* device, DWORD color, BYTE index, BOOL useCache) {
  EnterLanguage(device, kPclContext);
  DWORD* row = PaletteRow(device);
  if (useCache && row[index] == color && !Forced(device)) return 1;
  const LONG components[4] = {static_cast<LONG>(color & 0xFF), static_cast<LONG>((color >> 8) & 0xFF),
                               static_cast<LONG>((color >> 16) & 0xFF), LONG{index}};
  WritePclNumbers(device, kPrefixPatternSet, "abci", components, 4);  // colour components, assigned to the index
  row[index] = color;
  return 1;
}

int SelectForegroundColor(RenderDevice* device) {
  CommandState& s = State(device);
  DWORD color = PaletteRow(device)[1];
  if (color == s.foregroundColor && !Forced(device)) return 1;
  EnterLanguage(device, kPclContext);
  WritePclCommand(device, kPrefixPatternSet, 's', "1", TRUE);  // foreground colour: index 1
  s.foregroundColor = color;
  return 1;
}

int LoadGrayRamp(RenderDevice* device) {
  CommandState& s = State(device);
  if (s.currentPalette != kGrayRampPalette || Forced(device)) {
    EnterLanguage(device, kPclContext);
    PclNumber(device, kPrefixPalette, 's', kGrayRampPalette, TRUE);  // select the 8-bit image palette
    s.currentPalette = kGrayRampPalette;
  }
  LPSTR ramp = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, kGrayRampBufferSize));
  if (ramp == nullptr) return 0;
  // One combined command gives every index i whose cached colour is not the gray i the gray
  // (i, i, i): ESC*v<i>a<i>b<i>c<i>i ... closed by I.
  DWORD* row = s.penColors[kGrayRampPalette];
  int length = 0;
  for (DWORD i = 0; i < kPaletteEntries; ++i) {
    const DWORD gray = i * 0x010101;
    if (row[i] == gray) continue;
    LPSTR at = ramp + length;
    SIZE_T room = kGrayRampBufferSize - static_cast<SIZE_T>(length);
    if (length == 0) {
      length += PrintToBuffer(at, room, "\x1B*v%ua%ub%uc%u", i, i, i, i);  // colour components and index
    } else {
      length += PrintToBuffer(at, room, "i%ua%ub%uc%u", i, i, i, i);  // next index of the ramp
    }
    row[i] = gray;
  }
  if (length != 0) {
    ramp[length++] = 'I';  // assign the last colour and end the command
    EnterLanguage(device, kPclContext);
    WriteRaw(device, ramp, static_cast<DWORD>(length));  // the gray ramp of the 8-bit palette
  }
  LocalFree(ramp);
  return 1;
}

int SelectMediaTypeByName(RenderDevice* device, LPCSTR name) {
  if (name == nullptr) name = "";
  DWORD length = 0;
  while (name[length] != '\0') ++length;
  EnterLanguage(device, kPclContext);
  PclUnsigned(device, kPrefixMedia, 'w', length + 1, TRUE);  // alphanumeric id: n bytes follow
  WriteRaw(device, "d", 1);  // operation: select media type by name
  if (length != 0) WriteRaw(device, name, length);  // the media name
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Object palettes
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kObjectPalettes = 7;

// Bits per index of object palettes 0 to 6.
constexpr BYTE kPaletteBitsPerIndex[kObjectPalettes] = {1, 8, 1, 4, 8, 1, 1};

// Render algorithm of each object palette when the model has no record: monochrome 5, else 3.
constexpr SHORT kDefaultRenderAlgorithm[kObjectPalettes] = {5, 3, 3, 3, 3, 3, 3};

// Their keys in the model's default values, in palette order.
constexpr SHORT ModelDefaults::*kRenderAlgorithmKey[kObjectPalettes] = {
    &ModelDefaults::UDMonoRender,       &ModelDefaults::UDBitmapDRTRender, &ModelDefaults::UDBitmapIDX1Render,
    &ModelDefaults::UDBitmapIDX4Render, &ModelDefaults::UDBitmapIDX8Render, &ModelDefaults::UDGraphicsRender,
    &ModelDefaults::UDTextRender};

// ColorAdjustOpt 1..3 to colour treatment; any other value gives 8.
constexpr BYTE kAdjustTreatment[4] = {8, 6, 2, 7};

DWORD ModelFlags(const RenderDevice* device) {
  return device->modelInfo != nullptr ? device->modelInfo->Flags : 0;
}

}  // namespace

DWORD BuildObjectRenderDescriptor(const RenderDevice* device, int palette) {
  const PrivateDevmode& dm = device->devmode.Private;
  const BOOL shortMenu = (ModelFlags(device) & MODEL_FLAG_SHORT_MENU) != 0;
  DWORD treatment = palette <= 4 ? 6 : 5;
  DWORD space = 0;
  if (dm.ColorKind == 1) {
    if (dm.ColorAdjustMode == 2) {  // the platform's colour management
      space = 1;
      treatment = 255;
    } else if (shortMenu) {
      if (dm.ColorImageSmooth == 0) {
        space = 1;
        treatment = 255;
      } else {
        SHORT opt = dm.ColorAdjustOpt;
        treatment = (opt >= 1 && opt <= 3) ? kAdjustTreatment[opt] : kAdjustTreatment[0];
      }
    }
  } else if (dm.ColorKind == 0 && shortMenu && (palette == 5 || palette == 6)) {
    treatment = 6;
  }
  DWORD bits = (palette >= 0 && palette < kObjectPalettes) ? kPaletteBitsPerIndex[palette] : 1;
  return (space << 16) | (bits << 8) | treatment;
}

int SetupPalettes(RenderDevice* device) {
  SHORT algorithm[kObjectPalettes];
  const ModelRecord* record = LookupModelRecordOf(device->modelInfo);
  for (int n = 0; n < kObjectPalettes; ++n) {
    algorithm[n] = record != nullptr ? record->Defaults.*kRenderAlgorithmKey[n] : kDefaultRenderAlgorithm[n];
  }
  CreatePalette(device, 0);
  ConfigureImageData(device, kMonoPaletteDescriptor, algorithm[0], 1);
  for (int n = 1; n < kObjectPalettes; ++n) {
    if (n == 6) {
      HpglPrintf(device, "PW0.05");  // pen width 0.05 mm for text
      EnterLanguage(device, kPclContext);
    }
    CreatePalette(device, n);
    ConfigureImageData(device, BuildObjectRenderDescriptor(device, n), algorithm[n], n == 1 ? 3 : 1);
    AssignColorIndex(device, kColorWhite, 0, FALSE);
    AssignColorIndex(device, kColorBlack, 1, FALSE);
    SelectForegroundColor(device);
  }
  return 1;
}
