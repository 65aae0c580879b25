/*
 * Stateless rectangle arithmetic for selecting: each function computes its answer from its
 * arguments alone.
 */
#include "TracemarkCore/editor/Selection.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/platform/PointMath.h"

namespace tracemark::Selection {

Rect dragRect(Point start, Point current, bool square, bool fromCentre) {
  double dx = current.x - start.x;
  double dy = current.y - start.y;
  if (square) {
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    // A zero component counts as positive: a square drag of (0, -30) becomes (30, -30).
    dx = dx < 0 ? -m : m;
    dy = dy < 0 ? -m : m;
  }
  if (fromCentre) {
    // The drag is half of each side here, so (-10, 20) gives a rectangle 20 wide and 40 high
    // around the start.
    return Rect(start.x - std::fabs(dx), start.y - std::fabs(dy), 2 * std::fabs(dx),
                2 * std::fabs(dy));
  }
  return rectBetween(start, Point{start.x + dx, start.y + dy});
}

Rect clampedMove(const Rect& rect, double dx, double dy, const Rect& bounds) {
  double x = std::max(rect.minX() + dx, bounds.minX());
  // This limit comes last so that it wins for an oversized rectangle: width 120 in bounds 0 to 100
  // gives x = -20.
  x = std::min(bounds.maxX() - rect.width(), x);
  double y = std::max(rect.minY() + dy, bounds.minY());
  y = std::min(bounds.maxY() - rect.height(), y);
  return Rect(x, y, rect.width(), rect.height());
}

Rect screenLocal(const Rect& rect, const Rect& screen, double height) {
  // The bracket is the screen top's distance from the top of the space: with height 1000 and maxY
  // 800 it is 200, so y = 250 becomes 50.
  return Rect(rect.minX() - screen.minX(), rect.minY() - (height - screen.maxY()), rect.width(),
              rect.height());
}

std::optional<Rect> rectContaining(std::span<const Rect> rects, Point point) {
  for (const Rect& r : rects) {
    if (r.contains(point)) return r;
  }
  return std::nullopt;
}

}  // namespace tracemark::Selection
