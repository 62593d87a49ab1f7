// Internal to the platform: the engine's paths and transforms behind the PATHOBJ and XFORMOBJ
// records a driver sees. GDI builds a Path in 28.4 device units for one drawing call, hands its
// PATHOBJ to the driver (DrvStrokePath, DrvFillPath, ...) or to the engine's own path drawing, and
// frees it afterwards. The driver reads it back record by record with PATHOBJ_bEnum, split the way
// Windows splits a path: one record per run of lines or of curves inside a subpath, the first record
// of a subpath carrying its start point, and runs longer than kMaxRecordPoints cut into several
// records (curve records always in whole curves).
#pragma once

#include <memory>
#include <vector>

#include "winddi.h"

namespace platform::engine {

class Path final {
 public:
  // Points of a record at most; a curve record holds at most 3 * (kMaxRecordPoints / 3) points
  // after its start point.
  static constexpr size_t kMaxRecordPoints = 512;

  struct Figure {
    std::vector<POINTFIX> points;  // points[0] is the start point
    std::vector<bool> curve;       // per point after the first: part of a Bézier (three a curve)
    bool closed = false;
  };

  Path();
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  PATHOBJ* Object() { return &object_; }

  void MoveTo(POINTFIX p);
  void LineTo(POINTFIX p);
  void BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  // Closes the current figure; the next point starts a new one.
  void CloseFigure();
  void MarkEllipse() { object_.fl |= PO_ELLIPSE; }
  void Append(const Path& other);

  const std::vector<Figure>& Figures() const { return figures_; }
  // Whether the last figure takes more points (not closed, not ended by a move).
  bool Open() const { return open_ && !figures_.empty(); }
  bool Empty() const;
  RECTFX Bounds() const;
  bool HasCurves() const { return (object_.fl & PO_BEZIERS) != 0; }

  // A copy whose curves are replaced by lines (what GDI gives a driver without GCAPS_BEZIERS).
  std::unique_ptr<Path> Flattened() const;
  // The outline of the path stroked `width` device units wide (28.4) with the caps and joins of a
  // geometric line, as closed polygons all turning the same way, to be filled with the winding rule.
  std::unique_ptr<Path> Widened(double width, ULONG endCap, ULONG join, double miterLimit) const;
  // Moves every point.
  void Offset(FIX dx, FIX dy);

  // PATHOBJ_vEnumStart / PATHOBJ_bEnum.
  void StartEnum();
  BOOL Enum(PATHDATA* data);

 private:
  void Refresh();  // PATHOBJ fl and cCurves after a change
  Figure& Current();

  PATHOBJ object_{};
  std::vector<Figure> figures_;
  bool open_ = false;  // the last figure takes more points
  // Enumeration state: the figure, the next point and the record handed out last.
  size_t enumFigure_ = 0, enumPoint_ = 0;
  bool enumStarted_ = false;
  std::vector<POINTFIX> record_;
};

// The engine path whose PATHOBJ this is, or null.
Path* PathFromObject(const PATHOBJ* ppo);

// A transform from world (or logical) space to device space, as the XFORMOBJ of a geometric line.
class Xform final {
 public:
  explicit Xform(const XFORML& matrix);
  ~Xform();
  Xform(const Xform&) = delete;
  Xform& operator=(const Xform&) = delete;

  XFORMOBJ* Object() { return &object_; }
  const XFORML& Matrix() const { return matrix_; }
  ULONG Kind() const;
  // How long a length of one world unit becomes on the device (the square root of the determinant).
  double Scale() const;

 private:
  XFORMOBJ object_{};
  XFORML matrix_;
};

// The engine transform whose XFORMOBJ this is, or null.
Xform* XformFromObject(const XFORMOBJ* pxo);

// One style unit of cosmetic lines on the device, in device pixels: GDI gives it for each device
// (a twenty-fifth of an inch, as printers count style steps); 1 when never given.
void SetCosmeticStyleUnit(HDEV hdev, double pixels);
double CosmeticStyleUnit(HDEV hdev);

}  // namespace platform::engine
