/*
 * Turns a point about an origin through polar form, so only the angle is rounded.
 */
#include "TracemarkCore/editor/Angle.h"

#include <cmath>
#include <numbers>

namespace tracemark::Angle {

Point snap(Point origin, Point point, double step) {
  const double d = distance(origin, point);
  if (!(d > 0)) return point;
  const double a = std::atan2(point.y - origin.y, point.x - origin.x);
  const double s = step * std::numbers::pi / 180;
  // With step 45, 50 degrees becomes 45 and 70 becomes 90.
  const double q = s * std::round(a / s);
  return {origin.x + d * std::cos(q), origin.y + d * std::sin(q)};
}

}  // namespace tracemark::Angle
