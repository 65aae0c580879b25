// The filled outline of an arrow, head and shaft united into one path, from
// its tail, head, bend and style. The head shrinks in proportion on short
// arrows; a curved arrow's head follows the last stretch of its curve. Shafts
// come back flattened to straight segments within `tolerance` of the pen.
#pragma once

#include <optional>

#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Path.h"

namespace tracemark {

// Canvas lengths that size an arrow.
struct ArrowStyle {
  double shaft = 0;       // pen width of the shaft; never above 0.6 of the drawn head width
  double headLength = 0;  // from the tip to the line through the wing points
  double headWidth = 0;   // between the wing points
};

namespace ArrowShape {

// How far the flattened shaft may stray from the true round-capped stroke.
inline constexpr double tolerance = 0.025;

// The arrow's outline: curvedPath when the bend is present and not straight
// (ArrowCurve::isStraight), else the straight arrow. Without a shaft (the
// arrow barely longer than its head, a pen width of 0, or a head length of 0,
// which gives a head of no size) the result is the head polygon exactly:
// tip, wing, notch, wing, closed.
Path path(const std::optional<Point>& bend, Point tail, Point head, const ArrowStyle& style);

// The outline of the arrow along the bend's curve; its head points along the
// curve's last stretch, and the shaft is the curve from the tail to the notch.
Path curvedPath(const std::optional<Point>& bend, Point tail, Point head, const ArrowStyle& style);

}  // namespace ArrowShape
}  // namespace tracemark
