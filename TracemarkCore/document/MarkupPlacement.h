// Where a new shot goes on a canvas that already holds some: beside the last
// one in a row, or at the place that keeps the canvas best fitted to the view.
// Both read only the shots' rects, in array order, and return the exact
// (unrounded) place for the top-left corner of the new visible rect.
#pragma once

#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::MarkupPlacement {

// Right of the last shot while the row stays within about two widths of the
// first shot and the place is clear by half a gap; otherwise a new row one
// gap below the lowest shot. (0, 0) without shots.
Point nextShotOrigin(const std::vector<Shot>& shots, double width, double height, double gap);

// The place right of or below some shot (or right of or below everything)
// that keeps the canvas best fitted to the view, clear of the shots and of
// `obstacles`; earlier places win unless a later one fits clearly better.
// Right of everything when no place is clear; (0, 0) without shots. Time
// O(m log m) and memory O(m) for m shots and obstacles, whatever their shapes.
Point bestShotOrigin(const std::vector<Rect>& obstacles, const std::vector<Shot>& shots,
                     double width, double height, double gap, double viewWidth, double viewHeight);

}  // namespace tracemark::MarkupPlacement
