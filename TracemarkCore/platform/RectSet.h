// A fixed set of rectangles prepared for many "does anything here intersect
// this?" questions: the note layout tests hundreds of arrow curves of hundreds
// of squares each against the same obstacles. Its answers are exactly those
// of Rect::intersects tried against every rectangle in turn; only the work
// differs.
#pragma once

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
  // set.
  bool intersects(const Rect& probe) const;

  // The same answer without preparing a set: one Rect::intersects per
  // rectangle, for callers that ask only a few questions.
  static bool anyIntersects(std::span<const Rect> rects, const Rect& probe);

 private:
  struct Edges {
    double minX, minY, maxX, maxY;
  };
  static Edges edgesOf(const Rect& r);
  static bool isFinite(const Edges& e);

  std::span<const Rect> rects_;
  std::vector<Edges> edges_;  // sorted by minX unless scanning
  double widest_ = 0;
  bool scanning_ = false;
};

}  // namespace tracemark
