/*
 * Compares the wanted point with the reached one, axis by axis, to shorten or nudge a dragged
 * edge. pull() keeps no state, while fire() updates the caller's armed flags, so equal points can
 * give different answers on successive calls.
 */
#include "TracemarkCore/editor/CropStop.h"

#include <cmath>

namespace tracemark {
namespace {

// Points closer than this on an axis arm it.
constexpr double kNearDistance = 4;
// Pulls and releases count only beyond this slack.
constexpr double kSlack = 1;
// A limited step smaller than this is no step.
constexpr double kSmallestStep = 0.5;

double pullAxis(double want, double got, double step, double lo, double hi) {
  double limit;
  if (step > 0 && want < got - kSlack) {
    limit = (lo + CropStop::edgeMargin) - got;
  } else if (step < 0 && want > got + kSlack) {
    limit = got - (hi - CropStop::edgeMargin);
  } else {
    return step;
  }
  const double m = limit < std::fabs(step) ? limit : std::fabs(step);
  // Also catches a negative limit, when the edge is already past the band, so a step never
  // reverses. With lo 0 and got 38, a step of 5 becomes 2; at got 39.7 it becomes 0.
  if (m < kSmallestStep) return 0;
  return step < 0 ? -m : m;
}

enum class AxisEvent { none, near, down, up, blocked };

AxisEvent fireAxis(double want, double got, double lo, double hi) {
  const double d = std::fabs(want - got);
  if (d < kNearDistance) return AxisEvent::near;
  // Distances from 4 to 12 neither arm nor fire, so an armed axis stays armed while the points
  // drift apart.
  if (!(d > CropStop::releaseDistance)) return AxisEvent::none;
  if (want < got)
    return got < lo + CropStop::edgeMargin - kSlack ? AxisEvent::blocked : AxisEvent::down;
  return got <= hi - CropStop::edgeMargin + kSlack ? AxisEvent::up : AxisEvent::blocked;
}

}  // namespace

Point CropStop::pull(Point step, const Rect& rect) const {
  return Point{movesX ? pullAxis(want.x, got.x, step.x, rect.minX(), rect.maxX()) : 0,
               movesY ? pullAxis(want.y, got.y, step.y, rect.minY(), rect.maxY()) : 0};
}

Point CropStop::fire(bool muted, Armed& armed, const Rect& rect) const {
  const AxisEvent x = movesX ? fireAxis(want.x, got.x, rect.minX(), rect.maxX()) : AxisEvent::none;
  const AxisEvent y = movesY ? fireAxis(want.y, got.y, rect.minY(), rect.maxY()) : AxisEvent::none;
  // Arming comes before the early return, so a muted or blocked call still arms a near axis.
  if (x == AxisEvent::near) armed.x = true;
  if (y == AxisEvent::near) armed.y = true;
  if (muted || x == AxisEvent::blocked || y == AxisEvent::blocked) return Point{0, 0};
  const auto release = [](AxisEvent event, bool& flag) -> double {
    if (!flag || (event != AxisEvent::down && event != AxisEvent::up)) return 0;
    // Clearing the flag makes the nudge single: the axis must come near again before it can fire.
    flag = false;
    return event == AxisEvent::down ? -1 : 1;
  };
  const double dx = release(x, armed.x);
  const double dy = release(y, armed.y);
  return Point{dx, dy};
}

}  // namespace tracemark
