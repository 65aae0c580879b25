/*
 * Prepares the sorted edges and the widest width that bound the search in intersects.
 */
#include "TracemarkCore/platform/RectSet.h"

#include <algorithm>

namespace tracemark {

RectSet::RectSet(std::span<const Rect> rects) : rects_(rects) {
  edges_.reserve(rects.size());
  for (const Rect& r : rects) {
    const Edges e = edgesOf(r);
    if (!isFinite(e)) scanning_ = true;
    // With a widest width of 10, a probe starting at 50 can skip rectangles starting well before
    // 40.
    widest_ = std::max(widest_, e.maxX - e.minX);
    edges_.push_back(e);
  }
  if (scanning_) return;  // NaN edges cannot be sorted
  std::sort(edges_.begin(), edges_.end(),
            [](const Edges& a, const Edges& b) { return a.minX < b.minX; });
}

}  // namespace tracemark
