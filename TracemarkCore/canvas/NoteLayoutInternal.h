// Steps of the note layout that its tests reach but callers have no use for.
// Not part of the library's interface: names here may change with the code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/canvas/NoteLayout.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::NoteLayoutInternal {

// NoteLayout::bend with `budget` in place of maxListedSquares: the clear
// curves in candidate order, stopping before the one whose squares would
// take the listed total past `budget`.
std::vector<NoteLayout::ClearCurve> bendWithin(int64_t budget, const std::optional<Point>& bend,
                                               std::span<const Rect> obstacles, Point tail,
                                               Point head, double strokeWidth, double skipRadius);

}  // namespace tracemark::NoteLayoutInternal
