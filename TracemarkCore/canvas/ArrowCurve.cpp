/*
 * Turns bends into canvas points and back, walks the resulting quadratic Bezier, and searches for
 * a bend of low cost. Because a bend is stored as fractions of the chord, it keeps its shape when
 * the arrow is moved, turned or scaled. Data runs from bend to handle to control point to curve
 * point, and the polyline, the cost means and the automatic bend all build on that path. The Item
 * methods at the end apply the same functions to a stored arrow.
 */
#include "TracemarkCore/canvas/ArrowCurve.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::ArrowCurve {

namespace {

// Chords this short have no direction: the handle stays at the midpoint.
constexpr double kDegenerateChord = 1e-4;

// The middle stretch of the curve that autoBend and meanCost sample; the ends
// lie on whatever the arrow points at and would drown the signal.
constexpr double kSampleStart = 0.18;
constexpr double kSampleEnd = 0.82;
constexpr double kSampleStep = 0.04;

// Arrows this short never bend by themselves.
constexpr double kMinAutoLength = 0.5;

struct Chord {
  Point mid;
  Point u;        // unit direction, (1, 0) when degenerate
  Point n;        // left normal of u
  double length;  // 0 when degenerate
};

// A length of 0 marks the degenerate case, so callers test it before dividing by it. For tail (0,
// 0) and head (10, 0), u is (1, 0) and n is (0, 1): a positive across then means a larger y.
Chord chordOf(Point tail, Point head) {
  Chord c;
  c.mid = {(tail.x + head.x) / 2, (tail.y + head.y) / 2};
  const double dx = head.x - tail.x;
  const double dy = head.y - tail.y;
  const double length = std::hypot(dx, dy);
  if (length > kDegenerateChord) {
    c.u = {dx / length, dy / length};
    c.length = length;
  } else {
    c.u = {1, 0};
    c.length = 0;
  }
  c.n = {-c.u.y, c.u.x};
  return c;
}

// At t = 0.5 the curve lies at (tail + 2 * control + head) / 4, halfway between the chord's
// midpoint and the control point. Doubling the handle's offset from the midpoint therefore makes
// the curve pass through the handle.
Point controlOfHandle(Point handle, Point mid) {
  return {2 * handle.x - mid.x, 2 * handle.y - mid.y};
}

}  // namespace

bool isStraight(const std::optional<Point>& bend) {
  return !bend || std::hypot(bend->x, bend->y) < straightBelow;
}

Point clamp(Point bend) {
  return {std::clamp(bend.x, -maxAlong, maxAlong), std::clamp(bend.y, -maxAcross, maxAcross)};
}

// Projects the point's offset from the midpoint onto the chord's axes. With tail (0, 0), head
// (100, 0) and point (60, 20), the offset (10, 20) gives (0.1, 0.2). A point at (50, 90) is
// clamped from 0.9 to 0.7, so the handle then stops short of it.
Point bendThrough(Point tail, Point head, Point point) {
  const Chord c = chordOf(tail, head);
  if (c.length == 0) return {0, 0};
  const double px = point.x - c.mid.x;
  const double py = point.y - c.mid.y;
  const double along = (px * c.u.x + py * c.u.y) / c.length;
  const double across = (px * c.n.x + py * c.n.y) / c.length;
  return clamp({along, across});
}

// Undoes bendThrough for bends within the limits: (0.1, 0.2) on the chord from (0, 0) to (100, 0)
// gives (60, 20) again.
Point handle(const std::optional<Point>& bend, Point tail, Point head) {
  const Chord c = chordOf(tail, head);
  if (!bend || c.length == 0) return c.mid;
  const double along = bend->x * c.length;
  const double across = bend->y * c.length;
  return {c.mid.x + along * c.u.x + across * c.n.x, c.mid.y + along * c.u.y + across * c.n.y};
}

Point control(const std::optional<Point>& bend, Point tail, Point head) {
  const Point mid{(tail.x + head.x) / 2, (tail.y + head.y) / 2};
  return controlOfHandle(handle(bend, tail, head), mid);
}

// The three weights add up to 1; at t = 0 and t = 1 only one of them is left, so the ends of the
// curve are the given points.
Point point(Point start, Point control, Point end, double t) {
  const double s = 1 - t;
  const double a = s * s;
  const double b = 2 * t * s;
  const double c = t * t;
  return {a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y};
}

std::vector<Point> points(const std::optional<Point>& bend, Point tail, Point head, int count) {
  // m is the number of steps, one less than the points. Small and negative counts become 1, which
  // keeps the division by m and the reserve valid; a count of 5 gives t = 0, 0.25, 0.5, 0.75, 1.
  const int m = count < 3 ? 1 : count - 1;
  const Point ctrl = control(bend, tail, head);
  std::vector<Point> out;
  out.reserve(static_cast<size_t>(m) + 1);
  for (int j = 0; j <= m; ++j) out.push_back(point(tail, ctrl, head, double(j) / m));
  return out;
}

double parameterAtDistance(Point head, double distance, Point tail, Point control) {
  if (distance >= tracemark::distance(tail, head)) return 0;
  double lo = 0;
  double hi = 1;
  // Throughout, lo is farther from the head than distance and hi is not; the early return above
  // makes this true at t = 0. Thirty halvings leave an interval of about 1e-9.
  for (int i = 0; i < 30; ++i) {
    const double mid = (lo + hi) / 2;
    if (distance < tracemark::distance(point(tail, control, head, mid), head)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

double sampleCosts(Point tail, Point control, Point head, Cost cost, double start, double end,
                   double step) {
  // The values of the stride are exactly fma(k, step, start) for k below its
  // count, so walking k avoids building the list.
  const size_t count = Numbers::strideCount(start, end, step);
  double sum = 0;
  for (size_t k = 0; k < count; ++k) {
    const double t = std::fma(static_cast<double>(k), step, start);
    sum += cost(point(tail, control, head, t));
  }
  return count == 0 ? 0 : sum / static_cast<double>(count);
}

double meanCost(const std::optional<Point>& bend, Cost cost, Point tail, Point head) {
  return sampleCosts(tail, control(bend, tail, head), head, cost, kSampleStart, kSampleEnd,
                     kSampleStep);
}

// The normal flips with the arrow's direction, so flipping the sign too makes flat arrows bow
// toward larger y whether they run left or right. A vertical arrow gets +1.
double naturalSide(Point tail, Point head) {
  const double length = tracemark::distance(tail, head);
  return length > kDegenerateChord && (head.x - tail.x) / length < 0 ? -1 : 1;
}

double side(std::optional<double> current, Point tail, Point head, double keepBelow) {
  const double natural = naturalSide(tail, head);
  if (!current || *current == 0) return natural;
  const double s = *current < 0 ? -1 : 1;
  if (s == natural) return s;
  const double length = tracemark::distance(tail, head);
  if (length > kDegenerateChord) {
    // A horizontal share below 0.5 means the arrow is steeper than 60 degrees. Keeping the side
    // there stops the bow from jumping across when the head passes over the vertical.
    const bool keeps = length < keepBelow || std::fabs(head.x - tail.x) / length < 0.5;
    return keeps ? s : natural;
  }
  return keepBelow > 0 ? s : 1;
}

std::optional<Point> autoBend(std::optional<double> side, Cost cost, Point tail, Point head,
                              double minChord, double ratio, double threshold) {
  const double length = tracemark::distance(tail, head);
  // The negated comparison also turns away a NaN length.
  if (!(length > kMinAutoLength)) return std::nullopt;
  const double s = !side ? naturalSide(tail, head) : (*side < 0 ? -1 : 1);
  const Point fallback{0, defaultBend * s};
  if (minChord > length) return fallback;

  const auto costOf = [&](const std::optional<Point>& bend) {
    return meanCost(bend, cost, tail, head);
  };
  const double base = costOf(std::nullopt);
  if (base <= threshold) return fallback;

  std::array<double, candidates.size()> costs{};
  std::optional<size_t> best;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Skipped candidates keep a cost of 0 in the array, so the second loop must repeat this sign
    // test or they would look like the cheapest. Each sign has three candidates, so best is set
    // once the loop ends.
    if (!(candidates[i] * s > 0)) continue;
    costs[i] = costOf(Point{0, candidates[i]});
    if (!best || costs[i] < costs[*best]) best = i;
  }
  const double bestCost = costs[*best];
  // Both tests must pass. With ratio 0.6 and threshold 0.03, a base of 0.2 needs a best cost of at
  // most 0.12, while a base of 0.05 needs at most 0.02.
  if (!(bestCost <= ratio * base && base - bestCost >= threshold)) return fallback;
  const double defaultCost = costOf(fallback);
  if (!(bestCost < defaultCost - threshold / 3)) return fallback;

  // The gentlest bend nearly as good as the best; the best itself when a
  // negative threshold leaves no candidate within reach.
  size_t gentlest = *best;
  // With threshold 0.03, a best cost of 0.05 at 0.2 and a cost of 0.055 at 0.14 give 0.14, since
  // anything up to 0.06 is near enough.
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!(candidates[i] * s > 0) || !(costs[i] <= bestCost + threshold / 3)) continue;
    if (std::fabs(candidates[i]) < std::fabs(candidates[gentlest])) gentlest = i;
  }
  return Point{0, candidates[gentlest]};
}

}  // namespace tracemark::ArrowCurve

namespace tracemark {

bool Item::isCurvedArrow() const {
  return kind == ItemKind::arrow && bend &&
         std::hypot(bend->x, bend->y) >= ArrowCurve::straightBelow;
}

// A bend too small to draw is dropped first, so the handle sits on the straight line that is
// drawn.
Point Item::bendHandle() const {
  return ArrowCurve::handle(isCurvedArrow() ? bend : std::nullopt, tail, head);
}

std::vector<Point> Item::curvePoints(int count) const {
  return ArrowCurve::points(isCurvedArrow() ? bend : std::nullopt, tail, head, count);
}

}  // namespace tracemark
