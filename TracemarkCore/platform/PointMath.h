// Point arithmetic and point-to-rectangle distances, shared by the canvas
// rules that measure how far a mark lies from a shot or a note. Component-wise
// on the platform's points; rectangles are read standardised.
#pragma once

#include <algorithm>
#include <cmath>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point p, double k) { return {p.x * k, p.y * k}; }

// The length of b - a.
inline double pointDistance(Point a, Point b) { return distance(a, b); }

// Inside `rect` (half-open, as Rect::contains): the distance to the nearest
// edge; outside: the distance to the rectangle. Never negative, so it does
// not tell inside from outside; a point on the maximum edge is at 0.
inline double rectDistance(Point p, const Rect& rect) {
  if (rect.contains(p)) {
    return std::min({p.x - rect.minX(), rect.maxX() - p.x, p.y - rect.minY(), rect.maxY() - p.y});
  }
  const double dx = std::max({rect.minX() - p.x, p.x - rect.maxX(), 0.0});
  const double dy = std::max({rect.minY() - p.y, p.y - rect.maxY(), 0.0});
  return std::hypot(dx, dy);
}

// The rectangle spanned by two corners, with a non-negative size.
inline Rect rectBetween(Point a, Point b) {
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

}  // namespace tracemark
