#include "TracemarkCore/editor/CropStop.h"

#include <cmath>

namespace tracemark {
namespace {

// Points closer than this on an axis arm it.
constexpr double nearDistance = 4;
// Pulls and releases count only beyond this slack.
constexpr double slack = 1;
// A limited step smaller than this is no step.
constexpr double smallestStep = 0.5;

double pullAxis(double want, double got, double step, double lo, double hi) {
  double limit;
  if (step > 0 && want < got - slack) {
    limit = (lo + CropStop::edgeMargin) - got;
  } else if (step < 0 && want > got + slack) {
    limit = got - (hi - CropStop::edgeMargin);
  } else {
    return step;
  }
  const double m = limit < std::fabs(step) ? limit : std::fabs(step);
  if (m < smallestStep) return 0;
  return step < 0 ? -m : m;
}

enum class Outcome { none, near, down, up, blocked };

Outcome fireAxis(double want, double got, double lo, double hi) {
  const double d = std::fabs(want - got);
  if (d < nearDistance) return Outcome::near;
  if (!(d > CropStop::releaseDistance)) return Outcome::none;
  if (want < got) return got < lo + CropStop::edgeMargin - slack ? Outcome::blocked : Outcome::down;
  return got <= hi - CropStop::edgeMargin + slack ? Outcome::up : Outcome::blocked;
}

}  // namespace

Point CropStop::pull(Point step, const Rect& rect) const {
  return Point{movesX ? pullAxis(want.x, got.x, step.x, rect.minX(), rect.maxX()) : 0,
               movesY ? pullAxis(want.y, got.y, step.y, rect.minY(), rect.maxY()) : 0};
}

Point CropStop::fire(bool muted, Armed& armed, const Rect& rect) const {
  const Outcome x = movesX ? fireAxis(want.x, got.x, rect.minX(), rect.maxX()) : Outcome::none;
  const Outcome y = movesY ? fireAxis(want.y, got.y, rect.minY(), rect.maxY()) : Outcome::none;
  if (x == Outcome::near) armed.x = true;
  if (y == Outcome::near) armed.y = true;
  if (muted || x == Outcome::blocked || y == Outcome::blocked) return Point{0, 0};
  const auto release = [](Outcome outcome, bool& flag) -> double {
    if (!flag || (outcome != Outcome::down && outcome != Outcome::up)) return 0;
    flag = false;
    return outcome == Outcome::down ? -1 : 1;
  };
  const double dx = release(x, armed.x);
  const double dy = release(y, armed.y);
  return Point{dx, dy};
}

}  // namespace tracemark
