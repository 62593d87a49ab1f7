// The HP-GL/2 path writers (see path_writers.h).
#include "vector/path_writers.h"

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/page_scaling.h"
#include "record/render_device.h"

namespace {

// The ternary raster operation of each two-operand mix code, by the code's low four bits.
constexpr DWORD kMixRops[16] = {255, 0, 5, 10, 15, 80, 85, 90, 95, 160, 165, 170, 175, 240, 245, 250};
// The code a ternary operation is found under when it is turned back into a mix code: the table
// above with code 16 (R2_WHITE) for 255, first match counting.
constexpr DWORD kMixCodeCount = 17;
constexpr DWORD kMixCodeDefault = 13;  // R2_COPYPEN

constexpr LONG kLongMax = 2147483647;
constexpr LONG kLongMin = -2147483647 - 1;

// 28.4 fixed point to device pixels: rounded up (line points) or truncated towards minus
// infinity (curves, folded and clip paths, ellipses).
inline LONG FixUp(FIX v) { return static_cast<LONG>((static_cast<LONGLONG>(v) + 15) >> 4); }
inline LONG FixDown(FIX v) { return static_cast<LONG>(v >> 4); }

CommandState& State(RenderDevice* device) { return device->commandState; }

void OpenPolygon(RenderDevice* device, BOOL* polygonOpened) {
  if ((State(device).pathFlags & kPathPolygonMode) != 0 && !*polygonOpened) {
    EnterPolygonMode(device);
    *polygonOpened = TRUE;
  }
}

// A writer that opened the polygon buffer closes it before it gives up.
int FailPolygon(RenderDevice* device, BOOL polygonOpened) {
  if (polygonOpened) {
    State(device).pathFlags &= ~kPathPolygonMode;
    ExitPolygonMode(device);
  }
  return 0;
}

// Opens an encoded polyline when one is due before the next relative point.
void OpenPeIfDue(RenderDevice* device) {
  CommandState& s = State(device);
  if ((s.pathFlags & kPathOpenPe) != 0) {
    HpglPrintf(device, "PE");  // polyline encoded: relative points follow
    s.pathFlags = (s.pathFlags & ~kPathOpenPe) | kPathPeIsOpen;
  }
}

void OpenPe(RenderDevice* device) {
  HpglPrintf(device, "PE");  // polyline encoded: relative points follow
  CommandState& s = State(device);
  s.pathFlags = (s.pathFlags & ~kPathOpenPe) | kPathPeIsOpen;
}

void OpenBezierRun(RenderDevice* device, LPCSTR command) {
  HpglPrintf(device, command);  // pen down, Bezier curves follow
  CommandState& s = State(device);
  s.pathFlags = (s.pathFlags & ~kPathPeIsOpen) | kPathFirstBezier | kPathOpenPe;
}

// Closes the open encoded polyline of a subpath.
void ClosePe(RenderDevice* device) {
  CommandState& s = State(device);
  if ((s.pathFlags & kPathPeIsOpen) != 0) {
    HpglPrintf(device, ";");  // end of the encoded polyline
    s.pathFlags &= ~kPathPeIsOpen;
  }
}

// The next subpath of the polygon buffer.
void NextSubpolygon(RenderDevice* device, BOOL more, const PATHDATA& data) {
  if (more && (data.flags & PD_ENDSUBPATH) != 0 && (State(device).pathFlags & kPathPolygonMode) != 0)
    HpglPrintf(device, "PM1;");  // close this subpolygon, start the next
}

// The rectangle shortcut: four points that close an axis-parallel rectangle.
bool IsAxisRectangle(const POINTL p[4]) {
  if (static_cast<LONGLONG>(p[0].x) + p[2].x != static_cast<LONGLONG>(p[1].x) + p[3].x) return false;
  if (static_cast<LONGLONG>(p[0].y) + p[2].y != static_cast<LONGLONG>(p[1].y) + p[3].y) return false;
  return (p[3].x == p[0].x && p[1].y == p[0].y) || (p[3].y == p[0].y && p[1].x == p[0].x);
}

bool RectangleShortcutAllowed(RenderDevice* device, const PATHDATA& data, BOOL more) {
  const CommandState& s = State(device);
  if (more || (device->devmode.Private.DetailFlags & kDetailPenAdjust) != 0) return false;
  if (static_cast<LONG>(s.penWidth) >= 2) return false;
  if (s.lineType != 0 || s.lineTypeLength != 0 || s.lineTypeMode != 0) return false;
  return data.count == 4 && (data.flags & PD_BEGINSUBPATH) != 0 && (data.flags & PD_CLOSEFIGURE) != 0 &&
         (data.flags & PD_BEZIERS) == 0 && data.pptfx != NULL;
}

void DrawRectangleEdges(RenderDevice* device, const POINTL p[4]) {
  CommandState& s = State(device);
  const LONG savedType = s.fillType, savedP1 = s.fillParam1, savedP2 = s.fillParam2;
  if (savedType != 0) SetFillType(device, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    const POINTL& a = p[i];
    const POINTL& b = p[(i + 1) % 4];
    RECTL edge;
    edge.left = a.x < b.x ? a.x : b.x;
    edge.top = a.y < b.y ? a.y : b.y;
    edge.right = (a.x > b.x ? a.x : b.x) + 1;
    edge.bottom = (a.y > b.y ? a.y : b.y) + 1;
    FillDeviceRect(device, &edge);
  }
  if (savedType != 0) SetFillType(device, savedType, savedP1, savedP2);
}

// Grows a point buffer of the folded writer to hold `need` points; FALSE when memory runs out.
BOOL GrowPoints(POINTL** points, DWORD* capacity, DWORD need) {
  if (need <= *capacity) return TRUE;
  DWORD grown = *capacity < 16 ? 16 : *capacity;
  while (grown < need) {
    if (grown > 0x08000000) return FALSE;
    grown *= 2;
  }
  POINTL* bigger = static_cast<POINTL*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(grown) * sizeof(POINTL)));
  if (bigger == NULL) return FALSE;
  for (DWORD i = 0; i < *capacity && *points != NULL; ++i) bigger[i] = (*points)[i];
  if (*points != NULL) GlobalFree(*points);
  *points = bigger;
  *capacity = grown;
  return TRUE;
}

void ReleasePoints(POINTL** points, DWORD* capacity) {
  if (*points != NULL) GlobalFree(*points);
  *points = NULL;
  *capacity = 0;
}

// Whether the segment p to c can affect the inside of the rectangle [l, rt] x [t, b].
bool SegmentMatters(const POINTL& p, const POINTL& c, LONG l, LONG t, LONG rt, LONG b) {
  if (c.x >= l && c.x <= rt && c.y >= t && c.y <= b) return true;
  return (c.x < l && l <= p.x) || (p.x < l && l <= c.x) || (p.x <= rt && rt <= c.x) || (c.x <= rt && rt < p.x) ||
         (p.y < b && b <= c.y) || (c.y <= t && t < p.y);
}

}  // namespace

DWORD MixForegroundRop(MIX mix) { return kMixRops[mix & 0x0F]; }
DWORD MixBackgroundRop(MIX mix) { return kMixRops[(mix >> 8) & 0x0F]; }

DWORD RopToMixCode(DWORD rop) {
  for (DWORD code = 0; code < kMixCodeCount; ++code) {
    const DWORD value = code == 16 ? 255 : kMixRops[code];
    if (value == rop) return code == 0 ? 16 : code;
  }
  return kMixCodeDefault;
}

int WritePathOutline(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints, XFORMOBJ*, CLIPOBJ*, BOOL tryRectangle) {
  if (anyPoints != NULL) *anyPoints = FALSE;
  if (device == NULL || path == NULL) return 0;
  CommandState& s = State(device);
  BOOL polygonOpened = FALSE;
  POINTL subpathStart = s.penPosition;
  PATHDATA data;
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    data.flags = 0;
    data.count = 0;
    data.pptfx = NULL;
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || data.pptfx == NULL) continue;
    const bool curve = (data.flags & PD_BEZIERS) != 0;
    if (tryRectangle && RectangleShortcutAllowed(device, data, more)) {
      POINTL corners[4];
      for (int i = 0; i < 4; ++i) corners[i] = POINTL{FixDown(data.pptfx[i].x), FixDown(data.pptfx[i].y)};
      if (IsAxisRectangle(corners)) {
        DrawRectangleEdges(device, corners);
        return 1;
      }
    }
    ULONG next = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0) {
      const POINTFIX& first = data.pptfx[0];
      subpathStart = curve ? POINTL{FixDown(first.x), FixDown(first.y)} : POINTL{FixUp(first.x), FixUp(first.y)};
      PenUpTo(device, subpathStart.x, subpathStart.y);
      OpenPolygon(device, &polygonOpened);
      if (curve)
        OpenBezierRun(device, "PDBZ");
      else
        OpenPe(device);
      next = 1;
    }
    const ULONG remaining = data.count - next;
    if (curve && remaining % 3 != 0) return FailPolygon(device, polygonOpened);
    if (curve) {
      for (ULONG i = next; i + 2 < data.count; i += 3) {
        if ((s.pathFlags & kPathPeIsOpen) != 0) {
          HpglPrintf(device, ";BZ");  // end the polyline, Bezier curves follow
          s.pathFlags = (s.pathFlags & ~kPathPeIsOpen) | kPathFirstBezier | kPathOpenPe;
        }
        POINTL three[3];
        for (int k = 0; k < 3; ++k) three[k] = POINTL{FixDown(data.pptfx[i + k].x), FixDown(data.pptfx[i + k].y)};
        WriteBezierPoints(device, three);
        if (anyPoints != NULL) *anyPoints = TRUE;
      }
    } else {
      for (ULONG i = next; i < data.count; ++i) {
        OpenPeIfDue(device);
        WriteEncodedPoint(device, FixUp(data.pptfx[i].x), FixUp(data.pptfx[i].y));
        if (anyPoints != NULL) *anyPoints = TRUE;
      }
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) {
      OpenPeIfDue(device);
      WriteEncodedPoint(device, subpathStart.x, subpathStart.y);
    }
    if ((data.flags & (PD_CLOSEFIGURE | PD_ENDSUBPATH)) != 0) {
      ClosePe(device);
      NextSubpolygon(device, more, data);
    }
  }
  return 1;
}

int WriteFoldedPath(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints) {
  if (anyPoints != NULL) *anyPoints = FALSE;
  if (device == NULL || path == NULL) return 0;
  // The points of the subpath being written, to run back along it. The buffer starts at the
  // path's own count of curves plus one, but grows when a subpath holds more points than that
  // count promises: the count is only a hint of the path object.
  POINTL* points = NULL;
  DWORD capacity = 0, kept = 0;
  BOOL polygonOpened = FALSE;
  PATHDATA data;
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    data.flags = 0;
    data.count = 0;
    data.pptfx = NULL;
    more = PATHOBJ_bEnum(path, &data);
    if ((data.flags & PD_BEZIERS) != 0) {
      ReleasePoints(&points, &capacity);
      return FailPolygon(device, polygonOpened);
    }
    if (data.count == 0 || data.pptfx == NULL) continue;
    ULONG next = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0) {
      ReleasePoints(&points, &capacity);
      kept = 0;
      const DWORD hint = path->cCurves < 0x00FFFFFF ? path->cCurves + 1 : 0x00FFFFFF;
      if (!GrowPoints(&points, &capacity, hint > data.count ? hint : data.count))
        return FailPolygon(device, polygonOpened);
      const POINTL first{FixDown(data.pptfx[0].x), FixDown(data.pptfx[0].y)};
      points[kept++] = first;
      PenUpTo(device, first.x, first.y);
      OpenPolygon(device, &polygonOpened);
      OpenPe(device);
      next = 1;
    } else if (points == NULL) {
      // A continuation without a subpath start: begin where the pen is.
      if (!GrowPoints(&points, &capacity, data.count + 1)) return FailPolygon(device, polygonOpened);
      points[kept++] = State(device).penPosition;
      OpenPolygon(device, &polygonOpened);
      OpenPe(device);
    }
    if (!GrowPoints(&points, &capacity, kept + (data.count - next))) {
      ReleasePoints(&points, &capacity);
      return FailPolygon(device, polygonOpened);
    }
    for (ULONG i = next; i < data.count; ++i) {
      const POINTL p{FixDown(data.pptfx[i].x), FixDown(data.pptfx[i].y)};
      points[kept++] = p;
      WriteEncodedPoint(device, p.x, p.y);
      if (anyPoints != NULL) *anyPoints = TRUE;
    }
    if ((data.flags & (PD_CLOSEFIGURE | PD_ENDSUBPATH)) != 0) {
      for (DWORD i = kept >= 2 ? kept - 1 : 0; i-- > 0;) WriteEncodedPoint(device, points[i].x, points[i].y);
      ClosePe(device);
      NextSubpolygon(device, more, data);
    }
  }
  ReleasePoints(&points, &capacity);
  return 1;
}

int WriteEllipse(RenderDevice* device, PATHOBJ* path) {
  if (device == NULL || path == NULL) return 0;
  // The box of every point; the maxima start at the smallest value, so that a box left of or
  // above the page's origin keeps its own edges.
  LONG minX = kLongMax, minY = kLongMax, maxX = kLongMin, maxY = kLongMin;
  PATHDATA data;
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    data.count = 0;
    data.pptfx = NULL;
    more = PATHOBJ_bEnum(path, &data);
    for (ULONG i = 0; data.pptfx != NULL && i < data.count; ++i) {
      const LONG x = FixDown(data.pptfx[i].x), y = FixDown(data.pptfx[i].y);
      if (x < minX) minX = x;
      if (y < minY) minY = y;
      if (x > maxX) maxX = x;
      if (y > maxY) maxY = y;
    }
  }
  const LONGLONG r = device->devmode.Public.dmYResolution;
  if (minX > maxX || minY > maxY || r <= 0) return 0;
  // The corners go through the point conversion of the HP-GL/2 primitives.
  const LONG sx = device->shiftOffsets[kHpglShiftX], sy = device->shiftOffsets[kHpglShiftY];
  LONG x1 = static_cast<LONG>(static_cast<LONGLONG>(minX) + sx), y1 = static_cast<LONG>(static_cast<LONGLONG>(maxY) + sy);
  LONG x2 = static_cast<LONG>(static_cast<LONGLONG>(maxX) + sx), y2 = static_cast<LONG>(static_cast<LONGLONG>(minY) + sy);
  ScalePagePoint(device, &x1, &y1);
  ScalePagePoint(device, &x2, &y2);
  const LONGLONG edge = (device->jobFlags & kJobSheetRotation) != 0 ? device->pageRect.right : device->pageRect.bottom;
  const LONGLONG X1 = static_cast<LONGLONG>(x1) + device->pageShiftX + device->sideOffsetX;
  const LONGLONG X2 = static_cast<LONGLONG>(x2) + device->pageShiftX + device->sideOffsetX;
  const LONGLONG Y1 = static_cast<LONGLONG>(device->sideOffsetY) - device->pageShiftY + edge - y1;
  const LONGLONG Y2 = static_cast<LONGLONG>(device->sideOffsetY) - device->pageShiftY + edge - y2;
  SetScalingPoints(device, static_cast<LONG>(X1 * 1016 / r), static_cast<LONG>(Y1 * 1016 / r),
                   static_cast<LONG>(X2 * 1016 / r), static_cast<LONG>(Y2 * 1016 / r));
  SetScale(device, 2, 2);
  State(device).penPosition = POINTL{1, 1};
  HpglPrintf(device, "PU%d,%d", 1, 1);  // pen up to the centre of the unit frame
  if ((State(device).pathFlags & kPathPolygonMode) != 0) EnterPolygonMode(device);
  HpglPrintf(device, "CI%d", 1);  // circle of radius 1, stretched over the box
  return 1;
}

int WriteClipPathInRect(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints, const RECTL* rect) {
  if (anyPoints != NULL) *anyPoints = FALSE;
  if (device == NULL || path == NULL || rect == NULL) return 0;
  CommandState& s = State(device);
  const LONG l = rect->left, t = rect->top;
  const LONG rt = static_cast<LONG>(static_cast<LONGLONG>(l) + (rect->right >= rect->left ? static_cast<LONGLONG>(rect->right) - rect->left : static_cast<LONGLONG>(rect->left) - rect->right));
  const LONG b = static_cast<LONG>(static_cast<LONGLONG>(t) + (rect->bottom >= rect->top ? static_cast<LONGLONG>(rect->bottom) - rect->top : static_cast<LONGLONG>(rect->top) - rect->bottom));
  BOOL polygonOpened = FALSE;
  bool drawing = false;
  POINTL previous{0, 0}, subpathStart{0, 0}, drawStart{0, 0};
  bool previousWritten = false;
  PATHDATA data;
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    data.flags = 0;
    data.count = 0;
    data.pptfx = NULL;
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || data.pptfx == NULL) continue;
    const bool curve = (data.flags & PD_BEZIERS) != 0;
    ULONG next = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0) {
      drawing = false;
      previousWritten = false;
      subpathStart = previous = POINTL{FixDown(data.pptfx[0].x), FixDown(data.pptfx[0].y)};
      next = 1;
      if (curve) {
        PenUpTo(device, previous.x, previous.y);
        OpenPolygon(device, &polygonOpened);
        OpenBezierRun(device, "PDBZ");
        drawing = true;
        drawStart = previous;
        previousWritten = true;
      }
    }
    if (curve) {
      if ((data.count - next) % 3 != 0) return FailPolygon(device, polygonOpened);
      if (!drawing) {
        PenUpTo(device, previous.x, previous.y);
        OpenPolygon(device, &polygonOpened);
        OpenBezierRun(device, "PDBZ");
        drawing = true;
        drawStart = previous;
      }
      for (ULONG i = next; i + 2 < data.count; i += 3) {
        if ((s.pathFlags & kPathPeIsOpen) != 0) {
          HpglPrintf(device, ";BZ");  // end the polyline, Bezier curves follow
          s.pathFlags = (s.pathFlags & ~kPathPeIsOpen) | kPathFirstBezier | kPathOpenPe;
        }
        POINTL three[3];
        for (int k = 0; k < 3; ++k) three[k] = POINTL{FixDown(data.pptfx[i + k].x), FixDown(data.pptfx[i + k].y)};
        WriteBezierPoints(device, three);
        previous = three[2];
        previousWritten = true;
        if (anyPoints != NULL) *anyPoints = TRUE;
      }
    } else {
      for (ULONG i = next; i < data.count; ++i) {
        const POINTL c{FixDown(data.pptfx[i].x), FixDown(data.pptfx[i].y)};
        if (!SegmentMatters(previous, c, l, t, rt, b)) {
          previous = c;
          previousWritten = false;
          continue;
        }
        if (!drawing) {
          PenUpTo(device, previous.x, previous.y);
          OpenPolygon(device, &polygonOpened);
          OpenPe(device);
          drawing = true;
          drawStart = previous;
          previousWritten = true;
        }
        OpenPeIfDue(device);
        if (!previousWritten) WriteEncodedPoint(device, previous.x, previous.y);
        WriteEncodedPoint(device, c.x, c.y);
        previous = c;
        previousWritten = true;
        if (anyPoints != NULL) *anyPoints = TRUE;
      }
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0 && drawing) {
      OpenPeIfDue(device);
      WriteEncodedPoint(device, previous.x, previous.y);
      WriteEncodedPoint(device, subpathStart.x, subpathStart.y);
      WriteEncodedPoint(device, drawStart.x, drawStart.y);
    }
    if ((data.flags & (PD_CLOSEFIGURE | PD_ENDSUBPATH)) != 0) {
      ClosePe(device);
      if (drawing) NextSubpolygon(device, more, data);
      drawing = false;
    }
  }
  return 1;
}
