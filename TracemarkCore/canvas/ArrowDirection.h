// Which end of a line drawn over the shots carries the arrow's head: an arrow
// should point into a shot at the thing it marks. The decision is true when
// the head belongs at the second point (the arrow runs from first to second).
#pragma once

#include <optional>
#include <span>

#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::ArrowDirection {

// The caller's score of a place for the head; higher is better.
using Score = FunctionRef<double(Point)>;

// A line drawn over the shots: the direction it has now (true: the head at
// `second`; absent counts as true), its two ends as drawn, and how close to a
// shot's edge an end keeps that direction.
struct Line {
  std::optional<bool> preference = std::nullopt;
  Point first = {};
  Point second = {};
  double margin = 0;
};

// The end that gets the head, over the shots' rectangles: true for `second`.
// An end within `margin` of a shot's edge (inside or out) keeps a present
// preference; the head goes to the one end on a shot, else to the end
// clearly nearer a shot (by more than 3 * margin), else, with both ends on
// shots, to the end with a score higher by 0.05 or more (score(first) is
// called before score(second)). Every undecided case answers the preference,
// true when absent; no rectangles answers the preference as well.
bool choose(std::span<const Rect> rects, const Line& line,
            std::optional<Score> score = std::nullopt);

// The same decision over the single rectangle `rect`.
bool choose(const Rect& rect, const Line& line, std::optional<Score> score = std::nullopt);

}  // namespace tracemark::ArrowDirection
