// Which end of a line drawn over the shots carries the arrow's head: an arrow
// should point into a shot at the thing it marks. The decision is true when
// the head belongs at the second point (the arrow runs from first to second).
#pragma once

#include <optional>
#include <vector>

#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::ArrowDirection {

// The caller's score of a place for the head; higher is better.
using Score = FunctionRef<double(Point)>;

// The end that gets the head, over the shots' rectangles. An end within
// `margin` of a shot's edge (inside or out) keeps a present preference; the
// head goes to the one end on a shot, else to the end clearly nearer a shot
// (by more than 3 * margin), else, with both ends on shots, to the end with a
// score higher by 0.05 or more (score(first) is called before score(second)).
// Every undecided case answers the preference, true when absent; no
// rectangles answers the preference as well.
bool choose(const std::vector<Rect>& rects, std::optional<bool> preference,
            std::optional<Score> score, Point first, Point second, double margin);

// The same decision over the single rectangle `rect`.
bool choose(std::optional<bool> preference, std::optional<Score> score, Point first, Point second,
            const Rect& rect, double margin);

}  // namespace tracemark::ArrowDirection
