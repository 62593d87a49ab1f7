// Engine paths (PATHOBJ), their enumeration in Windows' records, flattening and widening, the
// path of a clip region, and transforms (XFORMOBJ) (path.h).
#include "engine/path.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/objects.h"

namespace platform::engine {

namespace {

// Every live engine path and transform, so that a record the driver made itself is told apart.
struct Registry {
  std::mutex lock;
  std::map<const void*, void*> live;  // record -> its engine object
};
Registry& Paths() {
  static Registry r;
  return r;
}
Registry& Xforms() {
  static Registry r;
  return r;
}

struct P2 {
  double x, y;
};
P2 ToP2(POINTFIX p) { return P2{static_cast<double>(p.x), static_cast<double>(p.y)}; }
POINTFIX ToFix(P2 p) { return POINTFIX{static_cast<FIX>(std::lround(p.x)), static_cast<FIX>(std::lround(p.y))}; }

// Chords per curve: about one every three device pixels along the control polygon.
int ChordsFor(P2 a, P2 b, P2 c, P2 d) {
  auto len = [](P2 u, P2 v) { return std::hypot(v.x - u.x, v.y - u.y); };
  const double l = (len(a, b) + len(b, c) + len(c, d)) / 16.0;
  return std::clamp(static_cast<int>(l / 3.0) + 1, 2, 256);
}

// A convex polygon, turned to run the same way as every other polygon of a widened path.
void AddPolygon(Path* out, std::vector<P2> points) {
  if (points.size() < 3) return;
  double area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const P2& a = points[i];
    const P2& b = points[(i + 1) % points.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area == 0) return;
  if (area < 0) std::reverse(points.begin(), points.end());
  out->MoveTo(ToFix(points[0]));
  for (size_t i = 1; i < points.size(); ++i) out->LineTo(ToFix(points[i]));
  out->CloseFigure();
}

void AddDisc(Path* out, P2 c, double r) {
  const int n = std::clamp(static_cast<int>(r / 16.0) + 8, 8, 128);
  std::vector<P2> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    pts.push_back(P2{c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  AddPolygon(out, pts);
}

}  // namespace

Path::Path() {
  std::lock_guard<std::mutex> g(Paths().lock);
  Paths().live.emplace(&object_, this);
}

Path::~Path() {
  std::lock_guard<std::mutex> g(Paths().lock);
  Paths().live.erase(&object_);
}

Path* PathFromObject(const PATHOBJ* ppo) {
  if (!ppo) return nullptr;
  std::lock_guard<std::mutex> g(Paths().lock);
  auto found = Paths().live.find(ppo);
  return found == Paths().live.end() ? nullptr : static_cast<Path*>(found->second);
}

Path::Figure& Path::Current() {
  if (!open_ || figures_.empty()) {
    // A line or curve without a start point starts at (0, 0), as GDI's current position does.
    figures_.push_back(Figure{{POINTFIX{0, 0}}, {}, false});
    open_ = true;
  }
  return figures_.back();
}

void Path::MoveTo(POINTFIX p) {
  // A figure of a start point alone is dropped when the next one starts.
  if (open_ && !figures_.empty() && figures_.back().points.size() == 1) figures_.pop_back();
  figures_.push_back(Figure{{p}, {}, false});
  open_ = true;
  Refresh();
}

void Path::LineTo(POINTFIX p) {
  Figure& f = Current();
  f.points.push_back(p);
  f.curve.push_back(false);
  Refresh();
}

void Path::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  Figure& f = Current();
  for (POINTFIX p : {c1, c2, end}) {
    f.points.push_back(p);
    f.curve.push_back(true);
  }
  Refresh();
}

void Path::CloseFigure() {
  if (open_ && !figures_.empty() && figures_.back().points.size() > 1) figures_.back().closed = true;
  open_ = false;
}

void Path::Append(const Path& other) {
  // Only a path that is the ellipse alone stays marked as one.
  const bool ellipse = figures_.empty() && (other.object_.fl & PO_ELLIPSE);
  for (const Figure& f : other.figures_) figures_.push_back(f);
  open_ = other.open_ && !other.figures_.empty();
  object_.fl = ellipse ? (object_.fl | PO_ELLIPSE) : (object_.fl & ~PO_ELLIPSE);
  Refresh();
}

bool Path::Empty() const {
  for (const Figure& f : figures_)
    if (!f.points.empty()) return false;
  return true;
}

void Path::Refresh() {
  ULONG curves = 0;
  bool beziers = false, integers = true;
  for (const Figure& f : figures_) {
    for (size_t i = 0; i < f.curve.size(); ++i) {
      if (f.curve[i]) {
        beziers = true;
        if (i % 3 == 2) ++curves;
      } else {
        ++curves;
      }
    }
    for (POINTFIX p : f.points)
      if ((p.x & 15) || (p.y & 15)) integers = false;
  }
  object_.cCurves = curves;
  object_.fl = (object_.fl & PO_ELLIPSE) | (beziers ? PO_BEZIERS : 0) | (integers ? PO_ALL_INTEGERS : 0);
}

RECTFX Path::Bounds() const {
  RECTFX r{0, 0, 0, 0};
  bool first = true;
  for (const Figure& f : figures_)
    for (POINTFIX p : f.points) {
      if (first) {
        r = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
      }
      r.xLeft = std::min(r.xLeft, p.x), r.yTop = std::min(r.yTop, p.y);
      r.xRight = std::max(r.xRight, p.x), r.yBottom = std::max(r.yBottom, p.y);
    }
  return r;
}

void Path::Offset(FIX dx, FIX dy) {
  for (Figure& f : figures_)
    for (POINTFIX& p : f.points) p.x += dx, p.y += dy;
  Refresh();
}

std::unique_ptr<Path> Path::Flattened() const {
  auto out = std::make_unique<Path>();
  // An ellipse stays marked as one: a driver may draw it by its bounds.
  out->object_.fl |= object_.fl & PO_ELLIPSE;
  for (const Figure& f : figures_) {
    if (f.points.empty()) continue;
    out->MoveTo(f.points[0]);
    const size_t n = f.points.size();
    for (size_t i = 1; i < n;) {
      if (!f.curve[i - 1]) {
        out->LineTo(f.points[i]);
        ++i;
        continue;
      }
      if (i + 2 >= n) {
        // An incomplete curve (GDI never builds one): its points as lines.
        for (; i < n; ++i) out->LineTo(f.points[i]);
        break;
      }
      const P2 a = ToP2(f.points[i - 1]), b = ToP2(f.points[i]), c = ToP2(f.points[i + 1]), d = ToP2(f.points[i + 2]);
      const int n = ChordsFor(a, b, c, d);
      for (int k = 1; k <= n; ++k) {
        const double t = static_cast<double>(k) / n, u = 1 - t;
        const P2 p{u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                   u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
        out->LineTo(k == n ? f.points[i + 2] : ToFix(p));
      }
      i += 3;
    }
    if (f.closed) out->CloseFigure();
  }
  return out;
}

std::unique_ptr<Path> Path::Widened(double width, ULONG endCap, ULONG join, double miterLimit) const {
  auto flat = Flattened();
  auto out = std::make_unique<Path>();
  const double h = std::max(width, 16.0) / 2;  // never thinner than a pixel
  for (const Figure& f : flat->figures_) {
    // The figure's points without repeats.
    std::vector<P2> pts;
    for (POINTFIX p : f.points) {
      const P2 q = ToP2(p);
      if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y) pts.push_back(q);
    }
    if (f.closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    if (pts.empty()) continue;
    if (pts.size() == 1) {
      if (f.closed) continue;
      if (endCap == ENDCAP_ROUND) AddDisc(out.get(), pts[0], h);
      else if (endCap == ENDCAP_SQUARE)
        AddPolygon(out.get(), {{pts[0].x - h, pts[0].y - h}, {pts[0].x + h, pts[0].y - h}, {pts[0].x + h, pts[0].y + h}, {pts[0].x - h, pts[0].y + h}});
      continue;
    }
    const bool closed = f.closed && pts.size() > 2;
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    auto dir = [&](size_t s) {
      const P2 a = pts[s], b = pts[(s + 1) % pts.size()];
      const double l = std::hypot(b.x - a.x, b.y - a.y);
      return P2{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    for (size_t s = 0; s < segments; ++s) {
      P2 a = pts[s], b = pts[(s + 1) % pts.size()];
      const P2 d = dir(s);
      if (!closed && endCap == ENDCAP_SQUARE) {
        if (s == 0) a = P2{a.x - d.x * h, a.y - d.y * h};
        if (s + 1 == segments) b = P2{b.x + d.x * h, b.y + d.y * h};
      }
      const P2 n{-d.y * h, d.x * h};
      AddPolygon(out.get(), {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
    }
    // Joins at the inner points (every point of a closed figure).
    for (size_t v = closed ? 0 : 1; v < (closed ? pts.size() : pts.size() - 1); ++v) {
      const size_t before = (v + segments - 1) % segments;
      const P2 d0 = dir(closed ? (v + pts.size() - 1) % pts.size() : before), d1 = dir(v % segments);
      const P2 c = pts[v];
      if (join == JOIN_ROUND) {
        AddDisc(out.get(), c, h);
        continue;
      }
      const double cross = d0.x * d1.y - d0.y * d1.x;
      if (cross == 0) continue;
      // The outer side of the turn.
      const double side = cross > 0 ? -1 : 1;
      const P2 e0{c.x - d0.y * h * side, c.y + d0.x * h * side};
      const P2 e1{c.x - d1.y * h * side, c.y + d1.x * h * side};
      if (join == JOIN_MITER) {
        const double cosHalf = std::sqrt(std::max(0.0, (1 + d0.x * d1.x + d0.y * d1.y) / 2));
        const double ratio = cosHalf > 0 ? 1 / cosHalf : 1e9;  // miter length / line width
        if (ratio <= std::max(1.0, miterLimit)) {
          const P2 m{(d0.x - d1.x), (d0.y - d1.y)};
          const double ml = std::hypot(m.x, m.y);
          if (ml > 0) {
            const double reach = h * ratio;
            const P2 tip{c.x + m.x / ml * reach, c.y + m.y / ml * reach};
            AddPolygon(out.get(), {c, e0, tip, e1});
            continue;
          }
        }
      }
      AddPolygon(out.get(), {c, e0, e1});
    }
    if (!closed && endCap == ENDCAP_ROUND) {
      AddDisc(out.get(), pts.front(), h);
      AddDisc(out.get(), pts.back(), h);
    }
  }
  return out;
}

void Path::StartEnum() {
  enumFigure_ = 0;
  enumPoint_ = 0;
  enumStarted_ = true;
}

BOOL Path::Enum(PATHDATA* data) {
  if (!data) return FALSE;
  if (!enumStarted_) StartEnum();
  data->flags = 0;
  data->count = 0;
  data->pptfx = nullptr;
  // Figures without points are passed over.
  while (enumFigure_ < figures_.size() && figures_[enumFigure_].points.empty()) ++enumFigure_, enumPoint_ = 0;
  if (enumFigure_ >= figures_.size()) return FALSE;
  const Figure& f = figures_[enumFigure_];
  record_.clear();
  FLONG flags = 0;
  size_t i = enumPoint_;
  if (i == 0) {
    flags |= PD_BEGINSUBPATH;
    if (enumFigure_ == 0) flags |= PD_RESETSTYLE;
    record_.push_back(f.points[0]);
    i = 1;
  }
  // One run of the same kind after the record's start.
  if (i < f.points.size()) {
    const bool curve = f.curve[i - 1];
    if (curve) flags |= PD_BEZIERS;
    const size_t room = curve ? (kMaxRecordPoints / 3) * 3 : kMaxRecordPoints;
    const size_t n = f.points.size();
    size_t taken = 0;
    while (i < n && f.curve[i - 1] == curve && taken < room) {
      if (!curve) {
        record_.push_back(f.points[i]);
        ++i, ++taken;
      } else if (i + 2 >= n) {
        // An incomplete curve: its points go out as they are.
        for (; i < n; ++i) record_.push_back(f.points[i]);
      } else {
        record_.insert(record_.end(), f.points.begin() + static_cast<ptrdiff_t>(i), f.points.begin() + static_cast<ptrdiff_t>(i + 3));
        i += 3, taken += 3;
      }
    }
  }
  enumPoint_ = i;
  if (i >= f.points.size()) {
    flags |= PD_ENDSUBPATH;
    if (f.closed) flags |= PD_CLOSEFIGURE;
    ++enumFigure_;
    enumPoint_ = 0;
  }
  data->flags = flags;
  data->count = static_cast<ULONG>(record_.size());
  data->pptfx = record_.data();
  // More records follow while any later figure has points.
  for (size_t k = enumFigure_; k < figures_.size(); ++k)
    if (!figures_[k].points.empty()) return TRUE;
  return FALSE;
}

// ---- transforms ----

Xform::Xform(const XFORML& matrix) : matrix_(matrix) {
  std::lock_guard<std::mutex> g(Xforms().lock);
  Xforms().live.emplace(&object_, this);
}

Xform::~Xform() {
  std::lock_guard<std::mutex> g(Xforms().lock);
  Xforms().live.erase(&object_);
}

Xform* XformFromObject(const XFORMOBJ* pxo) {
  if (!pxo) return nullptr;
  std::lock_guard<std::mutex> g(Xforms().lock);
  auto found = Xforms().live.find(pxo);
  return found == Xforms().live.end() ? nullptr : static_cast<Xform*>(found->second);
}

ULONG Xform::Kind() const {
  const XFORML& m = matrix_;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

double Xform::Scale() const {
  const XFORML& m = matrix_;
  return std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
}

namespace {
std::mutex& StyleLock() {
  static std::mutex m;
  return m;
}
std::map<HDEV, double>& StyleUnits() {
  static std::map<HDEV, double> units;
  return units;
}
}  // namespace

void SetCosmeticStyleUnit(HDEV hdev, double pixels) {
  std::lock_guard<std::mutex> g(StyleLock());
  if (pixels > 0) StyleUnits()[hdev] = pixels;
  else StyleUnits().erase(hdev);
}

double CosmeticStyleUnit(HDEV hdev) {
  std::lock_guard<std::mutex> g(StyleLock());
  auto found = StyleUnits().find(hdev);
  return found == StyleUnits().end() ? 1.0 : found->second;
}

}  // namespace platform::engine

using platform::engine::Path;
using platform::engine::PathFromObject;
using platform::engine::XformFromObject;

extern "C" VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (Path* p = PathFromObject(ppo)) p->StartEnum();
}

extern "C" BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  Path* p = PathFromObject(ppo);
  if (!p) {
    if (ppd) *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  return p->Enum(ppd);
}

extern "C" VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  Path* p = PathFromObject(ppo);
  *prectfx = p ? p->Bounds() : RECTFX{0, 0, 0, 0};
}

extern "C" PATHOBJ* APIENTRY EngCreatePath(VOID) { return (new Path)->Object(); }

extern "C" VOID APIENTRY EngDeletePath(PATHOBJ* ppo) { delete PathFromObject(ppo); }

// Each clip rectangle becomes a closed figure running clockwise on the page from its top left.
extern "C" PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return nullptr;
  std::vector<RECTL> rects;
  if (auto* clip = platform::engine::ClipFromObject(pco); clip && pco->iDComplexity == DC_COMPLEX)
    rects = clip->Rects();
  else
    rects.push_back(pco->rclBounds);
  auto* path = new Path;
  for (const RECTL& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    path->MoveTo(POINTFIX{r.left * 16, r.top * 16});
    path->LineTo(POINTFIX{r.right * 16, r.top * 16});
    path->LineTo(POINTFIX{r.right * 16, r.bottom * 16});
    path->LineTo(POINTFIX{r.left * 16, r.bottom * 16});
    path->CloseFigure();
  }
  return path->Object();
}

extern "C" ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  auto* x = XformFromObject(pxo);
  if (!x) {
    // No transform is the identity.
    if (pxform) *pxform = XFORML{1, 0, 0, 1, 0, 0};
    return GX_IDENTITY;
  }
  if (pxform) *pxform = x->Matrix();
  return x->Kind();
}

extern "C" BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (cPoints > 0 && (!pvIn || !pvOut)) return FALSE;
  XFORML m{1, 0, 0, 1, 0, 0};
  if (auto* x = XformFromObject(pxo)) m = x->Matrix();
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (iMode > XF_INV_FXTOL) return FALSE;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  if (inverse) {
    const double det = a * d - b * c;
    if (det == 0) return FALSE;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  // Input points are POINTL except for XF_INV_FXTOL (POINTFIX); output POINTL except XF_LTOFX.
  const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  auto* in = static_cast<const LONG*>(pvIn);
  auto* out = static_cast<LONG*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    const double x = in[2 * i] * inScale, y = in[2 * i + 1] * inScale;
    const double tx = (x * a + y * c + dx) * outScale, ty = (x * b + y * d + dy) * outScale;
    out[2 * i] = static_cast<LONG>(std::lround(tx));
    out[2 * i + 1] = static_cast<LONG>(std::lround(ty));
  }
  return TRUE;
}
