// Sheet placement (see sheet_placement.h).
//
// Divisions by a count or an extent taken from the device mode (grid columns and rows, poster
// tiles, the resolution) give the neutral result when the divisor is 0: cells of size 0 at the
// origin, tile 0 of a one-tile poster, no frame size. A device mode can carry such values, and a
// placement that traps would lose the whole job.
#include "job/sheet_placement.h"

#include "device/render_layout.h"
#include "model/model_info.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "record/render_device.h"

namespace {

// PCL prefixes and HP-GL/2 texts of the sheet end.
const CHAR kPrefixPictureFrame[] = "\x1B*c";  // picture frame size and anchor
const CHAR kPrefixFormFeed[] = "\x0C";
const CHAR kPictureFrameScaling[] = "IP0,0,1016,1016";  // scaling points over the picture frame
const CHAR kMarkLineAttributes[] = "LA1,4,2,4,3,32767PW0.08";  // butt ends, mitre joins, thin pen

constexpr DWORD kPosterTurned = 0x1;        // posterFlags bit 0
constexpr SHORT kGeometryEnvelope = 0x2;    // paper row flag: an envelope (fed rotated)
constexpr DWORD kMergeSource = 240;         // merge control: source copy

// The three forms of the side offsets by binding state (1..4): the gutter G and centring offset c
// placed as (x, y).
enum class OffsetForm { kN, kR, kM };

LONG Wrap(LONGLONG v) { return static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(v))); }

bool IsSideways(LONG rotation) { return rotation == 90 || rotation == 270; }

// The booklet positions run along x on a turned page (unless a sheet rotation turns it back) and
// on an upright page turned by a sheet rotation.
bool BookletAlongX(const RenderDevice* device) {
  return device->pageRotated ? !IsSideways(device->sheetRotation) : IsSideways(device->sheetRotation);
}

// The back-side turn: the first cell of a sheet whose order runs across the sheet's direction.
bool BackSideTurn(const RenderDevice* device) {
  if ((device->nupFlags & kNupFirstPageLandscape) != 0) {
    return device->sheetOrientation == DMORIENT_PORTRAIT && (device->nupOrderCode == 1 || device->nupOrderCode == 4);
  }
  return device->sheetOrientation == DMORIENT_LANDSCAPE && (device->nupOrderCode == 2 || device->nupOrderCode == 8);
}

BYTE Reversed(BYTE code) { return static_cast<BYTE>(code ^ 2); }

POINTL OffsetFor(OffsetForm form, LONG state, LONG g, LONG c) {
  // form N puts the gutter on the binding edge's own side, R on the opposite side, M on the top and
  // left edges only.
  switch (state) {
    case kBindLeft:
      return form == OffsetForm::kN ? POINTL{g, c} : POINTL{0, c};
    case kBindTop:
      return form == OffsetForm::kR ? POINTL{c, 0} : POINTL{c, g};
    case kBindRight:
      return form == OffsetForm::kN ? POINTL{0, c} : POINTL{g, c};
    case kBindBottom:
      return form == OffsetForm::kR ? POINTL{c, g} : POINTL{c, 0};
    default:
      return POINTL{0, 0};
  }
}

// The form of a manual-duplex pass, or false for a combination of duplex mode and paper source
// that the passes do not cover.
bool ManualDuplexForm(const RenderDevice* device, DWORD side, OffsetForm* form) {
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  const DWORD d = static_cast<DWORD>(priv.ManualDuplexState);
  const bool secondHalf = side > d / 2;
  const bool turned = device->pageRotated != 0;
  const bool odd = (side & 1) != 0;
  const DWORD source = static_cast<DWORD>(static_cast<WORD>(pub.dmDefaultSource));
  const bool upperTray = source == DMBIN_UPPER || source == SOURCE_ID_TRAY3;
  if (pub.dmDuplex == DMDUP_VERTICAL && upperTray) {
    const bool q = turned || priv.PortDirect == 0;
    *form = secondHalf ? (q ? OffsetForm::kN : OffsetForm::kR) : (q ? OffsetForm::kR : OffsetForm::kN);
    return true;
  }
  if (pub.dmDuplex == DMDUP_VERTICAL && source == DMBIN_MANUAL) {
    if (turned) {
      *form = (odd && side != d) ? OffsetForm::kR : OffsetForm::kN;
    } else {
      const bool n = (!odd && priv.PortDirect == 0) || (odd && (priv.PortDirect != 0 || side == d));
      *form = n ? OffsetForm::kN : OffsetForm::kM;
    }
    return true;
  }
  if (pub.dmDuplex == DMDUP_HORIZONTAL && upperTray) {
    if (turned) {
      *form = secondHalf ? OffsetForm::kN : OffsetForm::kR;
    } else {
      const bool r = (secondHalf && priv.PortDirect != 0) || (!secondHalf && priv.PortDirect == 0);
      *form = r ? OffsetForm::kR : OffsetForm::kN;
    }
    return true;
  }
  if (pub.dmDuplex == DMDUP_HORIZONTAL && source == DMBIN_MANUAL) {
    if (!turned && priv.PortDirect != 0) {
      *form = odd ? OffsetForm::kN : OffsetForm::kR;
    } else {
      *form = (odd && side != d) ? OffsetForm::kR : OffsetForm::kN;
    }
    return true;
  }
  return false;
}

// The grid of the sheet as the side is oriented, and its cell size (0 without columns or rows).
struct SheetGrid {
  LONG columns, rows;
  LONG cellWidth, cellHeight;
};

SheetGrid GridOf(const RenderDevice* device) {
  const PrivateDevmode& priv = device->devmode.Private;
  SheetGrid g;
  const bool even = (device->commandState.pclOrientation & 1) == 0;
  g.columns = even ? priv.NupColumns : priv.NupRows;
  g.rows = even ? priv.NupRows : priv.NupColumns;
  g.cellWidth = g.columns == 0 ? 0 : Wrap(static_cast<DWORD>(device->sheetWidth) / static_cast<DWORD>(g.columns));
  g.cellHeight = g.rows == 0 ? 0 : Wrap(static_cast<DWORD>(device->sheetHeight) / static_cast<DWORD>(g.rows));
  return g;
}

// How far an extent from lo to hi leaves the range 0..limit, measured from the low end first or
// from the high end first.
LONG LowCrossing(LONG lo, LONG hi, LONG limit) {
  if (lo < 0) return lo;
  if (hi > limit) return Wrap(static_cast<LONGLONG>(hi) - limit);
  return 0;
}

LONG HighCrossing(LONG lo, LONG hi, LONG limit) {
  if (hi > limit) return Wrap(static_cast<LONGLONG>(hi) - limit);
  if (lo < 0) return lo;
  return 0;
}

LONG Add(LONG a, LONG b) { return Wrap(static_cast<LONGLONG>(a) + b); }

// Pens for a solid fill of `color`: pen 0 white and pen 1 the colour.
void SelectSolidPens(RenderDevice* device, DWORD color) {
  SetPenColor(device, kColorWhite, 0);
  SetPenColor(device, color, 1);
}

// Marks line attributes as not sent after the sheet marks wrote their own.
void ForgetLineAttributes(RenderDevice* device) {
  CommandState& s = device->commandState;
  s.lineJoin = kLineJoinNone;
  s.lineCap = kLineCapNone;
  s.penWidth = 0;
  s.miterLimit = 0;
  s.penWidthKind = kPenWidthNone;
}

// One straight line of the sheet marks, in device coordinates of the sheet.
void WriteLine(RenderDevice* device, LONG x0, LONG y0, LONG x1, LONG y1) {
  PenUpTo(device, x0, y0);
  HpglPrintf(device, "PE");  // encoded polyline
  WriteEncodedPoint(device, x1, y1);
  HpglPrintf(device, ";");
}

// The picture frame anchored at the cursor, and the HP-GL/2 scale of one unit a dot.
void AnchorPictureFrame(RenderDevice* device) {
  WritePclCommand(device, kPrefixPictureFrame, 't', "0", TRUE);  // anchor the picture frame at the cursor
  SetHpglMode(device, kHpglContext);
  HpglPrintf(device, kPictureFrameScaling);  // scaling points P1 and P2
  const LONG res = device->devmode.Public.dmYResolution;
  SetScale(device, res, res);
}

// Frames of every cell of an N-up sheet.
void WriteNupFrames(RenderDevice* device) {
  DEVMODEW& pub = device->devmode.Public;
  PrivateDevmode& priv = device->devmode.Private;
  SetMergeControl(device, kMergeSource);
  const DWORD rotation = device->jobFlags & kJobSheetRotation;
  device->jobFlags &= ~kJobSheetRotation;
  const LONG keptWidth = device->logicalPageWidth;
  const LONG keptHeight = device->logicalPageHeight;
  SetHpglMode(device, kPclContext);

  device->logicalPageWidth = device->pageRect.right = device->sheetWidth;
  device->logicalPageHeight = device->pageRect.bottom = device->sheetHeight;
  const SheetGrid grid = GridOf(device);

  // Picture frame of the whole sheet in decipoints with one decimal.
  const DWORD res = static_cast<DWORD>(pub.dmYResolution);
  CHAR width[kSignedTenthsSize], height[kSignedTenthsSize];
  FormatSignedTenths(res == 0 ? 0 : static_cast<LONG>(static_cast<DWORD>(device->sheetWidth) * 7200u / res), width);
  FormatSignedTenths(res == 0 ? 0 : static_cast<LONG>(static_cast<DWORD>(device->sheetHeight) * 7200u / res), height);
  WritePclCommand(device, kPrefixPictureFrame, 'x', width, FALSE);  // picture frame width
  WritePclCommand(device, kPrefixPictureFrame, 'y', height, TRUE);  // picture frame height

  ComputePrintShiftOffsets(device, 1);
  SetCursorPosition(device, 0, 0);
  AnchorPictureFrame(device);

  SelectPalette(device, 5);
  if (pub.dmDuplex == DMDUP_SIMPLEX) SetInputWindowFromClip(device, NULL);
  HpglPrintf(device, kMarkLineAttributes);  // line attributes and pen width of the frames
  ForgetLineAttributes(device);
  SelectSolidPens(device, kColorBlack);
  SetScreenedVectors(device, 0, 0);

  switch (priv.PageBorder) {
    case 2: SetLineType(device, 2, 1280, 1); break;  // dashes
    case 3: SetLineType(device, 2, 512, 1); break;   // short dashes
    case 4: SetLineType(device, 5, 2048, 1); break;  // dash and dot
    case 5: SetLineType(device, 6, 2560, 1); break;  // dash and two dots
    default: SetLineType(device, 0, 0, 0); break;    // solid
  }

  const LONG w = device->sheetWidth;
  const LONG h = device->sheetHeight;
  WriteLine(device, 1, h - 1, 1, 0);
  for (LONG k = 1; k < grid.columns; ++k) WriteLine(device, k * grid.cellWidth, h - 1, k * grid.cellWidth, 0);
  WriteLine(device, grid.columns * grid.cellWidth - 2, h - 1, grid.columns * grid.cellWidth - 2, 0);
  WriteLine(device, w - 1, h - 2, 0, h - 2);
  for (LONG k = 1; k < grid.rows; ++k) {
    const LONG y = h - k * grid.cellHeight - 1;
    WriteLine(device, w - 1, y, 0, y);
  }
  WriteLine(device, w - 1, 1, 0, 1);

  device->jobFlags |= rotation;
  device->logicalPageWidth = device->pageRect.right = keptWidth;
  device->logicalPageHeight = device->pageRect.bottom = keptHeight;
}

}  // namespace

void GetPosterGrid(const RenderDevice* device, LONG* rows, LONG* columns) {
  const PrivateDevmode& priv = device->devmode.Private;
  LONG r = 1, c = 1;
  switch (priv.PosterSheets) {
    case 2:
      if (device->pageRotated) c = 2;
      else r = 2;
      break;
    case 4: r = c = 2; break;
    case 9: r = c = 3; break;
    case -1:
      r = priv.PosterRows;
      c = priv.PosterColumns;
      break;
    default: break;
  }
  // A custom poster without rows or columns is one tile.
  *rows = r < 1 ? 1 : r;
  *columns = c < 1 ? 1 : c;
}

namespace {

// Registration marks at the inner corners of a poster tile.
void WritePosterMarks(RenderDevice* device) {
  PrivateDevmode& priv = device->devmode.Private;
  const LONG keptShiftX = device->pageShiftX;
  const LONG keptShiftY = device->pageShiftY;
  SetMergeControl(device, kMergeSource);
  SelectPalette(device, 5);
  device->pageShiftX = device->pageShiftY = 0;
  SetInputWindowFromClip(device, NULL);
  HpglPrintf(device, kMarkLineAttributes);  // line attributes and pen width of the marks
  ForgetLineAttributes(device);
  SelectSolidPens(device, priv.RegistMarkColor);
  SetScreenedVectors(device, 0, 0);

  LONG rows = 1, columns = 1;
  GetPosterGrid(device, &rows, &columns);
  const DWORD tiles = static_cast<DWORD>(rows) * static_cast<DWORD>(columns);
  const LONG tile = static_cast<LONG>(device->sheetCount % tiles);
  const LONG column = tile % columns;
  const LONG row = tile / columns;
  const LONG arm = device->resolution * 30 / 254;
  const LONG o = static_cast<LONG>(static_cast<DWORD>(device->posterGeometry[2]) / 2);

  const RECTL& r = device->pageRect;
  const LONG xL = Add(r.left, o), xR = Add(r.right, -o), yT = Add(r.top, o), yB = Add(r.bottom, -o);
  const bool firstColumn = column == 0, lastColumn = column == columns - 1;
  const bool firstRow = row == 0, lastRow = row == rows - 1;
  if (!(firstColumn && firstRow)) {
    WriteLine(device, xL, yT - arm, xL, yT + arm);
    WriteLine(device, xL - arm, yT, xL + arm, yT);
  }
  if (!(firstColumn && lastRow)) {
    WriteLine(device, xL, yB + arm, xL, yB - arm);
    WriteLine(device, xL - arm, yB, xL + arm, yB);
  }
  if (!(lastColumn && firstRow)) {
    WriteLine(device, xR, yT - arm, xR, yT + arm);
    WriteLine(device, xR + arm, yT, xR - arm, yT);
  }
  if (!(lastColumn && lastRow)) {
    WriteLine(device, xR, yB + arm, xR, yB - arm);
    WriteLine(device, xR + arm, yB, xR - arm, yB);
  }
  device->pageShiftX = keptShiftX;
  device->pageShiftY = keptShiftY;
}

}  // namespace

void GetNupCell(DWORD code, LONG index, LONG columns, LONG rows, LONG* column, LONG* row) {
  if (column == nullptr || row == nullptr) return;
  *column = 0;
  *row = 0;
  if (columns == 0 || rows == 0) return;
  if ((code & 0xFFFF) == 0 && code != 0) code >>= 16;
  const LONG i = index;
  switch (code) {
    case 2: *column = i / rows; *row = i % rows; break;
    case 4: *column = columns - 1 - i % columns; *row = i / columns; break;
    case 8: *column = columns - 1 - i / rows; *row = i % rows; break;
    case 16: *column = i % columns; *row = rows - 1 - i / columns; break;
    case 32: *column = i / rows; *row = rows - 1 - i % rows; break;
    case 48: *column = columns - 1 - i % columns; *row = rows - 1 - i / columns; break;
    case 64: *column = columns - 1 - i / rows; *row = rows - 1 - i % rows; break;
    default: *column = i % columns; *row = i / columns; break;  // 1 and every other value
  }
}

BOOL ComputeBindingOffset(RenderDevice* device, DWORD side) {
  if (device == nullptr) return FALSE;
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  if (device->nupFlags != 0) {
    if (device->nupCellIndex == 0) device->savedBindingState = device->bindingState;
    else device->bindingState = device->savedBindingState;
  }
  if (BackSideTurn(device)) {
    static const LONG kTurned[5] = {kBindNone, kBindRight, kBindBottom, kBindLeft, kBindTop};
    if (device->bindingState >= kBindLeft && device->bindingState <= kBindBottom)
      device->bindingState = kTurned[device->bindingState];
  }
  const LONG g = device->gutter;
  const LONG c = device->centringOffset;
  const LONG state = device->bindingState;

  if (IsBookletLayout(device)) {
    const bool alongX = BookletAlongX(device);
    device->bindingOffsetX = alongX ? g : c;
    device->bindingOffsetY = alongX ? c : g;
    return TRUE;
  }

  OffsetForm form = OffsetForm::kN;
  bool settled = ManualDuplexInProgress(priv) && ManualDuplexForm(device, side, &form);
  // Not settled: a simplex side or a side of a duplex unit. A manual pass of a duplex mode and
  // paper source the passes do not cover is placed as the duplex unit would place it, rather than
  // on the previous side's offsets, to which the paper offset would be added once more.
  if (!settled) form = (pub.dmDuplex == DMDUP_SIMPLEX || (side & 1) != 0) ? OffsetForm::kN : OffsetForm::kR;
  POINTL offset = OffsetFor(form, state, g, c);

  const bool turnedVector = device->pageRotated != 0 && IsVectorMode(device);
  offset.x = Add(offset.x, turnedVector ? device->printOffsetY : device->printOffsetX);
  if (device->nupFlags != 0) {
    const LONG margin = device->resolution / 75;
    offset.x = Add(offset.x, margin);
    offset.y = Add(offset.y, margin);
  }
  device->bindingOffsetX = offset.x;
  device->bindingOffsetY = offset.y;
  return TRUE;
}

BYTE GetPageOrientationCode(RenderDevice* device, DWORD side) {
  if (device == nullptr) return 0;
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  const bool turned = device->pageRotated != 0;
  const DWORD source = static_cast<DWORD>(static_cast<WORD>(pub.dmDefaultSource));
  const SHORT paper = pub.dmPaperSize;

  if (ManualDuplexInProgress(priv)) {
    const DWORD d = static_cast<DWORD>(priv.ManualDuplexState);
    bool pick = false;
    bool known = false;
    if ((source == DMBIN_UPPER || source == SOURCE_ID_TRAY3) && pub.dmDuplex == DMDUP_HORIZONTAL) {
      pick = side > d / 2;
      known = true;
    } else if (source == DMBIN_MANUAL && pub.dmDuplex == DMDUP_VERTICAL) {
      pick = (side & 1) == 0 || side == d;
      known = true;
    }
    if (known) {
      if (turned) return priv.LandDirect != 0 ? (pick ? 1 : 3) : (pick ? 3 : 1);
      return priv.PortDirect != 0 ? (pick ? 2 : 0) : (pick ? 0 : 2);
    }
  }

  if (IsBookletLayout(device)) {
    const bool t = (((priv.PageSetupWord & kPageSetupSideByte) + side) & 1) != 0;
    if ((priv.BookletFlags & kBookletRightToLeft) != 0) return t ? (turned ? 3 : 2) : (turned ? 1 : 0);
    if ((device->nupFlags & kNupFirstPageLandscape) != 0) return t ? (turned ? 3 : 0) : (turned ? 1 : 2);
    return t ? (turned ? 1 : 2) : (turned ? 3 : 0);
  }

  if (IsPosterLayout(device)) {
    const bool tilesTurned = (device->posterFlags & kPosterTurned) != 0;
    BYTE code = (turned == tilesTurned) ? (priv.PortDirect != 0 ? 2 : 0) : (priv.LandDirect != 0 ? 1 : 3);
    if (paper == PAPER_ID_ENVELOPE5) code = Reversed(code);
    return code;
  }

  BYTE code = turned ? (priv.LandDirect != 0 ? 1 : 3) : (priv.PortDirect != 0 ? 2 : 0);
  if (BackSideTurn(device)) code = Reversed(code);
  const DWORD modelFlags = device->modelInfo != nullptr ? device->modelInfo->Flags : 0;
  if ((modelFlags & MODEL_FLAG_A3_PRINTER) != 0) {
    if (paper == PAPER_ID_ENVELOPE5 || paper == PAPER_ID_ENVELOPE6) code = Reversed(code);
  } else if ((device->paperGeometry.flags & kGeometryEnvelope) != 0 && (modelFlags & MODEL_FLAG_ENV_ROTATE) != 0) {
    const bool rotatedEnvelope = paper == DMPAPER_JENV_CHOU3 || paper == DMPAPER_JENV_CHOU4 || paper == DMPAPER_JENV_YOU4 || (paper >= PAPER_ID_ENVELOPE4 && paper <= PAPER_ID_ENVELOPE7);
    code = rotatedEnvelope ? Reversed(code) : (turned ? 3 : 2);
  }
  return code;
}

void ComputePrintShiftOffsets(RenderDevice* device, LONG unrotated) {
  if (device == nullptr) return;
  LONG* out = device->shiftOffsets;
  const LONG sx = device->printShift[0];
  const LONG sy = device->printShift[1];
  if (sx == 0 && sy == 0) {
    for (int i = 0; i < 6; ++i) out[i] = 0;
    return;
  }
  const LONG angle = unrotated ? 0 : device->pageRotation;

  // The shift turned by the quarter turns of this side against the job's first sheet.
  LONG x = sx, y = sy;
  const LONG k = static_cast<LONG>(device->commandState.pclOrientation) -
                 static_cast<LONG>(device->firstSheetOrientation);
  if (k == 1 || k == -3) {
    x = -sy;
    y = sx;
  } else if (k == 2 || k == -2) {
    x = -sx;
    y = -sy;
  } else if (k == 3 || k == -1) {
    x = sy;
    y = -sx;
  }
  LONG pclX = x, pclY = y;
  switch (angle) {
    case 90: pclX = -y; pclY = x; break;
    case 180: pclX = -x; pclY = -y; break;
    case 270: pclX = y; pclY = -x; break;
    default: break;
  }
  // A back side of a booklet moves the other way.
  if (IsBookletLayout(device) && (device->pageCount & 1) != 0) {
    pclX = -pclX;
    pclY = -pclY;
    x = -x;
    y = -y;
  }
  out[kPclShiftX] = pclX;
  out[kPclShiftY] = pclY;

  const LONG b = device->unrotatedPageSize[0];
  const LONG c = device->unrotatedPageSize[1];
  const LONG w = device->pageWidth;
  const LONG h = device->pageHeight;
  const LONG ox = device->pageOriginX;
  const LONG oy = device->pageOriginY;
  const bool rotatedFrame =
      (device->jobFlags & kJobSheetRotation) != 0 && (angle == 90 || angle == 180 || angle == 270);
  if (!rotatedFrame) {
    const LONG left = Add(ox, pclX);
    const LONG top = Add(oy, pclY);
    out[kShiftOriginX] = LowCrossing(left, Add(left, w), b);
    out[kShiftOriginY] = LowCrossing(top, Add(top, h), c);
    out[kHpglShiftX] = LowCrossing(left, left, b);
    out[kHpglShiftY] = LowCrossing(top, top, c);
    return;
  }
  const LONG px = Add(ox, x);
  const LONG py = Add(oy, y);
  switch (angle) {
    case 90:
      out[kHpglShiftX] = -LowCrossing(py, py, c);
      out[kHpglShiftY] = LowCrossing(px, px, b);
      out[kShiftOriginX] = -HighCrossing(py, Add(py, w), c);
      out[kShiftOriginY] = LowCrossing(px, Add(px, h), b);
      break;
    case 180:
      out[kHpglShiftX] = -LowCrossing(px, px, b);
      out[kHpglShiftY] = -LowCrossing(py, py, c);
      out[kShiftOriginX] = -HighCrossing(px, Add(px, w), b);
      out[kShiftOriginY] = -HighCrossing(py, Add(py, h), c);
      break;
    default:  // 270
      out[kHpglShiftX] = LowCrossing(py, py, c);
      out[kHpglShiftY] = -LowCrossing(px, px, b);
      out[kShiftOriginX] = LowCrossing(py, Add(py, w), c);
      out[kShiftOriginY] = -HighCrossing(px, Add(px, h), b);
      break;
  }
}

LONG SetNupPageOrigin(RenderDevice* device, LONG originOnly) {
  if (device == nullptr) return 0;
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  LONG x = device->bindingOffsetX;
  LONG y = device->bindingOffsetY;
  LONG shared = 0;
  const bool nup = device->nupFlags != 0;

  if (nup) {
    const SheetGrid grid = GridOf(device);
    const LONG i = device->nupCellIndex;
    const bool firstLandscape = (device->nupFlags & kNupFirstPageLandscape) != 0;
    if (IsBookletLayout(device)) {
      const bool twoPerHalf = (priv.BookletFlags & kBookletTwoPerHalf) != 0;
      const bool rightToLeft = (priv.BookletFlags & kBookletRightToLeft) != 0;
      DWORD code;
      if (twoPerHalf) code = firstLandscape ? (rightToLeft ? 0x20010 : 0x20004) : (rightToLeft ? 0x200030 : 0x200001);
      else code = rightToLeft ? 0x200001 : 0x20001;
      code = device->sheetOrientation == DMORIENT_PORTRAIT ? (code & 0xFF) : ((code >> 16) & 0xFF);
      LONG column, row;
      GetNupCell(code, i, grid.columns, grid.rows, &column, &row);
      const bool f = column == 0;
      const bool l = row == 0;
      const LONG a = device->bookletOffsetA;
      const LONG b = device->bookletOffsetB;
      const LONG bx = device->bindingOffsetX;
      const LONG by = device->bindingOffsetY;
      const LONG p = device->pageRotated ? device->logicalPageHeight : device->logicalPageWidth;
      const LONG cw = grid.cellWidth;
      const LONG ch = grid.cellHeight;
      if (BookletAlongX(device)) {
        x = f ? a : b;
        if (twoPerHalf) y = l ? (ch - p) / 2 + by / 2 : ch + (ch - p) / 2 + (3 * by) / 2;
        else y = (ch - p) / 2 + by;
      } else {
        if (twoPerHalf) x = f ? (cw - p) / 2 + bx / 2 : cw + (cw - p) / 2 + (3 * bx) / 2;
        else x = (cw - p) / 2 + bx;
        y = l ? a : b;
      }
    } else {
      DWORD code = firstLandscape ? (priv.NupOrder & kNupOrderLandscapeBits) : (priv.NupOrder & kNupOrderPortraitBits);
      // A sheet turned against the job's first page takes the order that reads the same way.
      if (firstLandscape && device->sheetOrientation == DMORIENT_PORTRAIT) {
        switch (code) {
          case 0x10000: code = 32; break;
          case 0x20000: code = 16; break;
          case 0x40000: code = 64; break;
          case 0x80000: code = 48; break;
          default: break;
        }
      } else if (!firstLandscape && device->sheetOrientation == DMORIENT_LANDSCAPE) {
        switch (code) {
          case 1: code = 8; break;
          case 2: code = 4; break;
          case 4: code = 2; break;
          case 8: code = 1; break;
          default: break;
        }
      }
      LONG column, row;
      GetNupCell(code, i, grid.columns, grid.rows, &column, &row);
      x = Wrap(static_cast<LONGLONG>(column) * grid.cellWidth + device->bindingOffsetX);
      y = Wrap(static_cast<LONGLONG>(row) * grid.cellHeight + device->bindingOffsetY);
    }
    shared = 1;
  } else if (device->longPaperStacking) {
    const LONGLONG n = device->stackedPageCount;
    x = y = 0;
    if (n != 0) {
      const LONGLONG margin = static_cast<LONGLONG>(priv.EffSLPMargin) * pub.dmYResolution / 600;
      if (pub.dmOrientation == DMORIENT_LANDSCAPE) x = Wrap(n * (device->sheetWidth + margin));
      else y = Wrap(n * (device->sheetHeight + margin));
    }
    shared = 1;
  }

  device->pageOriginX = x;
  device->pageOriginY = y;
  ComputePrintShiftOffsets(device, 0);

  if (nup && originOnly == 0) {
    SetCursorPositionOriented(device, 0, 0);
    AnchorPictureFrame(device);
  }
  return shared;
}

BOOL EjectSheet(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  PrivateDevmode& priv = device->devmode.Private;
  const WORD detail = priv.DetailFlags;
  priv.DetailFlags = static_cast<WORD>(detail & ~kDetailPageZoom);
  if (device->nupFlags != 0 && priv.PageBorder != 0) {
    WriteNupFrames(device);
  } else if (IsPosterLayout(device) && (priv.PosterFlags & kPosterMarks) != 0) {
    WritePosterMarks(device);
  }
  priv.DetailFlags = detail;
  SetHpglMode(device, kPclContext);
  WritePclCommand(device, kPrefixFormFeed, 0, NULL, TRUE);  // form feed: end of the sheet
  return TRUE;
}
