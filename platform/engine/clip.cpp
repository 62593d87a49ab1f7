// Clip objects: engine clip regions, their enumeration as rectangles (CLIPOBJ_cEnumStart,
// CLIPOBJ_bEnum), and the rectangles the engine's own drawing keeps to.
#include <string.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/objects.h"

namespace platform::engine {

namespace {

struct ClipRegistry {
  std::mutex lock;
  std::unordered_map<const CLIPOBJ*, Clip*> live;
};

ClipRegistry& Clips() {
  static ClipRegistry* registry = new ClipRegistry;
  return *registry;
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  return r;
}

// The union of the rectangles as bands: between every two neighbouring top or bottom edges, the
// merged spans of the rectangles that cover that band; equal neighbouring bands become one.
std::vector<RECTL> Banded(const RECTL* rects, size_t count) {
  std::vector<RECTL> input;
  for (size_t i = 0; i < count; ++i)
    if (!Empty(rects[i])) input.push_back(rects[i]);
  std::vector<LONG> edges;
  for (const RECTL& r : input) {
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<RECTL> out;
  size_t previousBand = 0, previousCount = 0;  // where the last band's rectangles start, how many
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const LONG top = edges[e], bottom = edges[e + 1];
    std::vector<std::pair<LONG, LONG>> spans;
    for (const RECTL& r : input)
      if (r.top <= top && r.bottom >= bottom) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& s : spans) {
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    if (merged.empty()) {
      previousCount = 0;
      continue;
    }
    // A band that continues the one above it with the same spans only lowers that band's bottom.
    bool same = previousCount == merged.size() && out[previousBand].bottom == top;
    for (size_t i = 0; same && i < merged.size(); ++i)
      same = out[previousBand + i].left == merged[i].first && out[previousBand + i].right == merged[i].second;
    if (same) {
      for (size_t i = 0; i < merged.size(); ++i) out[previousBand + i].bottom = bottom;
      continue;
    }
    previousBand = out.size();
    previousCount = merged.size();
    for (const auto& s : merged) out.push_back(RECTL{s.first, top, s.second, bottom});
  }
  return out;
}

// The enumeration state of clips the engine did not make (the driver's own DC_RECT blocks): one per
// thread, for the clip enumerated last.
struct ForeignEnum {
  const CLIPOBJ* clip = nullptr;
  bool pending = false;
};
thread_local ForeignEnum foreignEnum;

}  // namespace

Clip::Clip() {
  object_.iDComplexity = DC_TRIVIAL;
  object_.iFComplexity = 0;
  object_.iMode = TC_RECTANGLES;
  std::lock_guard<std::mutex> guard(Clips().lock);
  Clips().live[&object_] = this;
}

Clip::Clip(const RECTL* rects, size_t count) : rects_(Banded(rects, count)) {
  RECTL bounds{0, 0, 0, 0};
  if (!rects_.empty()) {
    bounds = rects_.front();
    for (const RECTL& r : rects_) {
      bounds.left = std::min(bounds.left, r.left);
      bounds.top = std::min(bounds.top, r.top);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
  }
  object_.rclBounds = bounds;
  object_.iDComplexity = rects_.size() > 1 ? DC_COMPLEX : DC_RECT;
  object_.iFComplexity = rects_.size() > 4 ? FC_COMPLEX : rects_.size() > 1 ? FC_RECT4 : FC_RECT;
  object_.iMode = TC_RECTANGLES;
  std::lock_guard<std::mutex> guard(Clips().lock);
  Clips().live[&object_] = this;
}

Clip::~Clip() {
  std::lock_guard<std::mutex> guard(Clips().lock);
  Clips().live.erase(&object_);
}

ULONG Clip::StartEnum(ULONG direction, ULONG limit) {
  order_.clear();
  next_ = 0;
  if (object_.iDComplexity == DC_RECT) {
    // The bounds are what a rectangle clip stands for, also after a driver rewrote them.
    if (!Empty(object_.rclBounds)) order_.push_back(object_.rclBounds);
  } else if (object_.iDComplexity == DC_COMPLEX) {
    order_ = rects_;
    const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    const bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    if (up || left) {
      // Bands keep their rectangles together; reverse the bands, the rectangles inside them, or both.
      std::vector<std::vector<RECTL>> bands;
      for (const RECTL& r : rects_) {
        if (bands.empty() || bands.back().front().top != r.top) bands.emplace_back();
        bands.back().push_back(r);
      }
      if (up) std::reverse(bands.begin(), bands.end());
      order_.clear();
      for (auto& band : bands) {
        if (left) std::reverse(band.begin(), band.end());
        order_.insert(order_.end(), band.begin(), band.end());
      }
    }
  }
  if (limit != 0 && order_.size() > limit) return 0xFFFFFFFF;
  return static_cast<ULONG>(order_.size());
}

BOOL Clip::Enum(ULONG cj, ULONG* pul) {
  ENUMRECTS* out = reinterpret_cast<ENUMRECTS*>(pul);
  const size_t room = cj >= offsetof(ENUMRECTS, arcl) ? (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL) : 0;
  const size_t n = std::min(room, order_.size() - next_);
  out->c = static_cast<ULONG>(n);
  if (n) memcpy(out->arcl, order_.data() + next_, n * sizeof(RECTL));
  next_ += n;
  return next_ < order_.size() ? TRUE : FALSE;
}

Clip* ClipFromObject(const CLIPOBJ* pco) {
  if (!pco) return nullptr;
  std::lock_guard<std::mutex> guard(Clips().lock);
  auto it = Clips().live.find(pco);
  return it == Clips().live.end() ? nullptr : it->second;
}

std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& area) {
  std::vector<RECTL> out;
  if (Empty(area)) return out;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    out.push_back(area);
    return out;
  }
  const RECTL bounded = Intersect(area, pco->rclBounds);
  if (Empty(bounded)) return out;
  Clip* clip = pco->iDComplexity == DC_COMPLEX ? ClipFromObject(pco) : nullptr;
  if (!clip) {
    // A rectangle clip, or a complex one the engine cannot look into: its bounds.
    out.push_back(bounded);
    return out;
  }
  for (const RECTL& r : clip->Rects()) {
    RECTL part = Intersect(r, bounded);
    if (!Empty(part)) out.push_back(part);
  }
  return out;
}

}  // namespace platform::engine

extern "C" ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                             ULONG cLimit) {
  (void)bAll;  // the whole region is always enumerated
  if (!pco || iType != CT_RECTANGLES) return 0;
  if (auto* clip = platform::engine::ClipFromObject(pco)) return clip->StartEnum(iDirection, cLimit);
  // A clip the driver made: its bounds when it is a rectangle clip.
  auto& state = platform::engine::foreignEnum;
  state.clip = pco;
  state.pending = pco->iDComplexity != DC_TRIVIAL && pco->rclBounds.left < pco->rclBounds.right &&
                  pco->rclBounds.top < pco->rclBounds.bottom;
  return state.pending ? 1 : 0;
}

extern "C" BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (!pco || !pul || cj < offsetof(ENUMRECTS, arcl)) return FALSE;
  if (auto* clip = platform::engine::ClipFromObject(pco)) return clip->Enum(cj, pul);
  ENUMRECTS* out = reinterpret_cast<ENUMRECTS*>(pul);
  auto& state = platform::engine::foreignEnum;
  out->c = 0;
  if (state.clip == pco && state.pending && cj >= sizeof(ENUMRECTS)) {
    out->c = 1;
    out->arcl[0] = pco->rclBounds;
    state.pending = false;
  }
  return FALSE;
}
