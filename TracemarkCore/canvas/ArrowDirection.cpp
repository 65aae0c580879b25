/*
 * Settles which end of a line carries the head through a series of tests, each reached only when
 * the earlier ones left the matter open. Distances to the rectangles come first, and the caller's
 * score is asked only when both ends lie on shots. Close results fall back to the present
 * direction, so small movements do not flip the arrow.
 */
#include "TracemarkCore/canvas/ArrowDirection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tracemark::ArrowDirection {

namespace {

// How much one score must beat the other before the head moves.
constexpr double kScoreMargin = 0.05;
// Both ends off the shots: one must be nearer by this many margins.
constexpr double kNearerMargins = 3;

// On each axis at most one difference is positive, and 0 wins between the edges, so a point inside
// gives 0.
double outsideDistance(const Rect& r, Point p) {
  const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
  const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

double edgeDistance(const Rect& r, Point p) {
  if (!r.contains(p)) return outsideDistance(r, p);
  return std::min({p.x - r.minX(), r.maxX() - p.x, p.y - r.minY(), r.maxY() - p.y});
}

bool anyContains(std::span<const Rect> rects, Point p) {
  return std::any_of(rects.begin(), rects.end(), [p](const Rect& r) { return r.contains(p); });
}

template <class Distance>
double nearest(std::span<const Rect> rects, Point p, Distance distance) {
  double best = std::numeric_limits<double>::infinity();
  for (const Rect& r : rects) best = std::min(best, distance(r, p));
  return best;
}

}  // namespace

bool choose(std::span<const Rect> rects, const Line& line, std::optional<Score> score) {
  const auto& [preference, first, second, margin] = line;
  const bool fallback = preference.value_or(true);
  // Leaving here also keeps the infinity that nearest gives for no rectangles out of the
  // subtraction below.
  if (rects.empty()) return fallback;
  if (preference && nearest(rects, second, edgeDistance) < margin) return *preference;

  const bool firstInside = anyContains(rects, first);
  const bool secondInside = anyContains(rects, second);
  if (!secondInside) {
    if (firstInside) return false;
    const double dA = nearest(rects, first, outsideDistance);
    const double dB = nearest(rects, second, outsideDistance);
    // With margin 4 the distances must differ by at least 12: 30 against 10 puts the head at
    // second.
    if (std::fabs(dA - dB) < kNearerMargins * margin) return fallback;
    return dB < dA;
  }
  if (!firstInside) return true;
  if (!score) return fallback;
  const double sA = (*score)(first);
  const double sB = (*score)(second);
  if (std::fabs(sB - sA) < kScoreMargin) return fallback;
  return sA < sB;
}

bool choose(const Rect& rect, const Line& line, std::optional<Score> score) {
  return choose(std::span<const Rect>(&rect, 1), line, score);
}

}  // namespace tracemark::ArrowDirection
