// Many "does anything here intersect this?" questions about one fixed set of
// rectangles, answered together. Shot placement asks it for every place beside
// every shot; trying each place against each shot would cost the product of
// the two counts, and an index that visits the rectangles near a place (a
// grid, an interval tree) still does when many of them pile on one spot or a
// few cover everything. Counting instead of visiting has no such shape.
#pragma once

#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::RectOverlaps {

// For each probe in order, whether some rectangle of `rects` intersects it:
// exactly the answer of Rect::intersects tried against every rectangle in
// turn. Touching is not enough; null and empty rectangles intersect nothing;
// negative sizes, NaN, infinite and overflowing edges answer as
// Rect::intersection treats them. Empty `probes` gives an empty list, empty
// `rects` all false. Time O(m log m) and memory O(m) for m rectangles and
// probes together, whatever their shapes and overlaps.
std::vector<bool> anyIntersecting(std::span<const Rect> rects, std::span<const Rect> probes);

}  // namespace tracemark::RectOverlaps
