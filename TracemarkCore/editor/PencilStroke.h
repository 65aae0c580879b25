// Smoothing and thinning of a freehand stroke's points, run when the user
// lifts the pencil: a light smoothing takes out the jitter of the mouse, then
// a Douglas-Peucker pass drops the points the eye cannot tell apart at the
// current zoom, so stored strokes stay small.
#pragma once

#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::PencilStroke {

// Smoothing passes made by smooth().
inline constexpr int passes = 2;
// Simplification tolerance at scale 1, in canvas points.
inline constexpr double tolerance = 0.6;

// `points` smoothed and simplified. Each pass replaces every inner point by
// (previous + 2 * point + next) / 4 of the points before the pass; the ends
// never move. The result is simplify() with tolerance / scale, a scale of
// 0.01 or less (or NaN) counting as 0.01. Fewer than 3 points come back
// unchanged.
std::vector<Point> smooth(std::span<const Point> points, double scale);

// The Douglas-Peucker reduction: the ends are kept, and an inner point is kept
// when it lies strictly farther than `tolerance` from the segment between the
// kept points around it (a point exactly at the tolerance is dropped; of
// equally far points the first counts). Kept points stay in input order.
// Fewer than 3 points come back unchanged.
std::vector<Point> simplify(std::span<const Point> points, double tolerance);

}  // namespace tracemark::PencilStroke
