/*
 * Thins a freehand stroke in two stages: smooth() averages each inner point with its neighbours,
 * then hands the result to simplify(), which can also be called alone. simplify() splits index
 * ranges on an explicit stack instead of recursing, so a long stroke cannot exhaust the call
 * stack. Both return new points and leave the input as it was.
 */
#include "TracemarkCore/editor/PencilStroke.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace tracemark::PencilStroke {
namespace {

// Distance from `q` to the segment a-b; a degenerate segment measures to `a`.
double segmentDistance(Point q, Point a, Point b) {
  const double vx = b.x - a.x;
  const double vy = b.y - a.y;
  const double length2 = vx * vx + vy * vy;
  // Written as a negation so that a NaN length also takes this branch; a zero length would
  // otherwise be divided by below.
  if (!(length2 > 0)) return distance(q, a);
  double t = ((q.x - a.x) * vx + (q.y - a.y) * vy) / length2;
  // Clamping keeps the nearest point on the segment; without it, distances would be to the endless
  // line through a and b.
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return distance(q, Point{a.x + t * vx, a.y + t * vy});
}

}  // namespace

std::vector<Point> smooth(std::span<const Point> points, double scale) {
  std::vector<Point> current(points.begin(), points.end());
  if (current.size() < 3) return current;
  // Starting as a copy gives both buffers the end points, which the loop never writes, so they
  // survive each swap.
  std::vector<Point> next = current;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 1; i + 1 < current.size(); ++i) {
      const Point& a = current[i - 1];
      const Point& p = current[i];
      const Point& b = current[i + 1];
      next[i] = Point{(a.x + 2 * p.x + b.x) / 4, (a.y + 2 * p.y + b.y) / 4};
    }
    std::swap(current, next);
  }
  // At scale 2 the tolerance is 0.3. fmax returns its other argument for NaN, which is how a NaN
  // scale becomes 0.01.
  return simplify(current, tolerance / std::fmax(scale, 0.01));
}

std::vector<Point> simplify(std::span<const Point> points, double tolerance) {
  if (points.size() < 3) return std::vector<Point>(points.begin(), points.end());
  std::vector<bool> kept(points.size(), false);
  kept.front() = true;
  kept.back() = true;
  std::vector<std::pair<size_t, size_t>> stack{{0, points.size() - 1}};
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    stack.pop_back();
    if (e - s < 2) continue;
    size_t farthest = s + 1;
    double farthestDistance = segmentDistance(points[farthest], points[s], points[e]);
    for (size_t i = s + 2; i < e; ++i) {
      const double d = segmentDistance(points[i], points[s], points[e]);
      // No comparison with NaN is true, so a NaN first distance would block every later point
      // without the second test.
      if (d > farthestDistance || std::isnan(farthestDistance)) {
        farthest = i;
        farthestDistance = d;
      }
    }
    if (farthestDistance > tolerance) {
      kept[farthest] = true;
      stack.emplace_back(s, farthest);
      stack.emplace_back(farthest, e);
    }
  }
  std::vector<Point> result;
  for (size_t i = 0; i < points.size(); ++i) {
    if (kept[i]) result.push_back(points[i]);
  }
  return result;
}

}  // namespace tracemark::PencilStroke
