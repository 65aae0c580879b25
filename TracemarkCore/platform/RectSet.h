// Kept with the platform rather than the canvas: any folder's geometry may use it.
// A fixed set of rectangles prepared for many "does anything here intersect
// this?" questions: the note layout tests hundreds of arrow curves of hundreds
// of squares each against the same obstacles. Its answers are exactly those
// of Rect::intersects tried against every rectangle in turn; only the work
// differs.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

class RectSet {
 public:
  // A set over `rects`, which must outlive it unchanged. Reads every edge
  // once and sorts the rectangles by their left edges, so that a question
  // only visits those that can reach the probe horizontally. When an edge is
  // not finite (a null rectangle, NaN) every question scans the whole list.
  explicit RectSet(std::span<const Rect> rects);

  // True when some rectangle of the set intersects `probe` (touching is not
  // enough; null and empty rectangles intersect nothing). False for an empty
  // set. Inline: the bend search asks it for every square of every curve.
  bool intersects(const Rect& probe) const {
    const Edges e = edgesOf(probe);
    if (scanning_ || !isFinite(e)) return anyIntersects(rects_, probe);
    // A rectangle reaching past e.minX starts less than the widest width
    // before it; the slack covers rounding in that bound.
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

  // The same answer without preparing a set: one Rect::intersects per
  // rectangle, for callers that ask only a few questions.
  static bool anyIntersects(std::span<const Rect> rects, const Rect& probe) {
    for (const Rect& r : rects) {
      if (r.intersects(probe)) return true;
    }
    return false;
  }

 private:
  struct Edges {
    double minX, minY, maxX, maxY;
  };
  static Edges edgesOf(const Rect& r) { return {r.minX(), r.minY(), r.maxX(), r.maxY()}; }
  static bool isFinite(const Edges& e) {
    return std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) &&
           std::isfinite(e.maxY);
  }

  std::span<const Rect> rects_;
  std::vector<Edges> edges_;  // sorted by minX unless scanning
  double widest_ = 0;
  bool scanning_ = false;
};

}  // namespace tracemark
