// Snapping a drag direction to whole multiples of a step angle, as the editor
// does while the user holds the constraint key; the distance is kept.
#pragma once

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::Angle {

// `point` turned about `origin` to the nearest multiple of `step` degrees
// (step > 0), at the same distance; a half-way direction goes away from
// zero. `point` unchanged when it equals `origin` (or its distance is NaN).
Point snap(Point origin, Point point, double step);

}  // namespace tracemark::Angle
