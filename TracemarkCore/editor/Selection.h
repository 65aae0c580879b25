// The rectangles the editor works with while the user selects: the rectangle
// dragged out with the mouse (optionally square or grown from its centre), a
// move kept inside bounds, a rectangle turned into one screen's local
// coordinates, and the rectangle under a point.
#pragma once

#include <optional>
#include <span>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::Selection {

// The rectangle spanned by `start` and `current`. `square` grows the shorter
// side to the longer one, keeping the drag's direction on each axis;
// `fromCentre` makes `start` the centre. A drag of zero length gives an empty
// rectangle at `start`.
Rect dragRect(Point start, Point current, bool square, bool fromCentre);

// `rect` moved by (dx, dy) and pushed back inside `bounds`, size unchanged.
// A rectangle wider (taller) than the bounds ends with its right (bottom) edge
// on the bounds' right (bottom) edge.
Rect clampedMove(const Rect& rect, double dx, double dy, const Rect& bounds);

// `rect`, measured from the top of a space of height `height` with y growing
// downward, in the coordinates of `screen` (measured in the same space with y
// growing upward) with their origin at the screen's top-left corner.
Rect screenLocal(const Rect& rect, const Rect& screen, double height);

// The first of `rects` containing `point` (a point on a maximum edge is
// outside); absent when none does.
[[nodiscard]] std::optional<Rect> rectContaining(std::span<const Rect> rects, Point point);

}  // namespace tracemark::Selection
