#include "TracemarkCore/platform/RectSet.h"

#include <algorithm>
#include <cmath>

namespace tracemark {

RectSet::RectSet(std::span<const Rect> rects) : rects_(rects) {
  edges_.reserve(rects.size());
  for (const Rect& r : rects) {
    const Edges e = edgesOf(r);
    if (!isFinite(e)) scanning_ = true;
    widest_ = std::max(widest_, e.maxX - e.minX);
    edges_.push_back(e);
  }
  if (scanning_) return;  // NaN edges cannot be sorted
  std::sort(edges_.begin(), edges_.end(),
            [](const Edges& a, const Edges& b) { return a.minX < b.minX; });
}

bool RectSet::intersects(const Rect& probe) const {
  const Edges e = edgesOf(probe);
  if (scanning_ || !isFinite(e)) return anyIntersects(rects_, probe);
  // A rectangle reaching past e.minX starts less than the widest width before
  // it; the slack covers rounding in that bound.
  const double from = e.minX - widest_ - (1 + (std::fabs(e.minX) + widest_) * 1e-12);
  auto it = std::lower_bound(edges_.begin(), edges_.end(), from,
                             [](const Edges& o, double x) { return o.minX < x; });
  for (; it != edges_.end() && it->minX < e.maxX; ++it) {
    if (std::max(it->minX, e.minX) < std::min(it->maxX, e.maxX) &&
        std::max(it->minY, e.minY) < std::min(it->maxY, e.maxY)) {
      return true;
    }
  }
  return false;
}

bool RectSet::anyIntersects(std::span<const Rect> rects, const Rect& probe) {
  for (const Rect& r : rects) {
    if (r.intersects(probe)) return true;
  }
  return false;
}

RectSet::Edges RectSet::edgesOf(const Rect& r) { return {r.minX(), r.minY(), r.maxX(), r.maxY()}; }

bool RectSet::isFinite(const Edges& e) {
  return std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) &&
         std::isfinite(e.maxY);
}

}  // namespace tracemark
