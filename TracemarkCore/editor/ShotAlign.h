// Where a shot being dragged across a canvas of other shots comes to rest:
// its edges and centre catch on those of the other rectangles, and its
// distance to a neighbour catches on a gap that already separates two others
// (or on the middle of the free space between two). The result also carries
// the guide lines and equal-gap marks to draw at the resting place.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::ShotAlign {

// A guide line where coordinates of two rectangles coincide.
struct Line {
  bool vertical = false;  // true when two x coordinates coincide
  double at = 0;          // the other rectangle's x (vertical) or y coordinate
  double from = 0;        // extent along the other axis; from <= to
  double to = 0;

  friend bool operator==(const Line&, const Line&) = default;
};

// A mark on the gap between two neighbouring rectangles.
struct Gap {
  bool vertical = false;  // true for a gap between an upper and a lower rectangle
  double from = 0;        // the upper (left) rectangle's maximum y (x)
  double to = 0;          // the lower (right) rectangle's minimum y (x)
  double at = 0;          // middle of the two rectangles' overlap along the other axis

  friend bool operator==(const Gap&, const Gap&) = default;
};

struct Result {
  Point offset;             // the move to apply; 0 on an axis where nothing caught
  std::optional<double> x;  // the x caught on: the other's edge or centre, or the new minimum x
  std::optional<double> y;  // likewise for y
  std::vector<Line> lines;  // guide lines at the resting place
  std::vector<Gap> gaps;    // equal-gap marks at the resting place

  friend bool operator==(const Result&, const Result&) = default;
};

// How close two coordinates, or two gaps, must be for a line or a mark.
inline constexpr double guideTolerance = 0.75;

// Where `dragged` should rest among `others`: x first (edges and centres, then
// gaps; a gap wins only when closer by more than 0.01), then y on the
// rectangle moved along x. A candidate catches when its distance is at most
// `threshold` (a NaN threshold catches nothing). No others: zero offset, no
// catches, lines or marks.
Result snap(const Rect& dragged, std::span<const Rect> others, double threshold);

// The guide lines of `rect` against each of `others` in order: for the
// min/min, min/max, max/min, max/max and mid/mid pairs, first along x
// (vertical lines) then along y, a line wherever the two coordinates are
// within guideTolerance (inclusive). Lines are not merged.
std::vector<Line> guideLines(std::span<const Rect> others, const Rect& rect);

// The gap marks of `rect` among `others`: the vertical ones (gaps along y)
// first, then the horizontal ones, whose `from` and `to` are x values and
// `at` a y value. A gap of `rect` is marked, together with every other gap
// within guideTolerance of it, only when at least one other gap matches.
std::vector<Gap> allGapMarks(std::span<const Rect> others, const Rect& rect);

// ---- The steps of snap, written for the y axis ------------------------------
// snap runs them for x on transposed rectangles (x and y, width and height
// swapped), so that "above" reads "left of".

// A catch on one axis: the move and the coordinate caught on.
struct Catch {
  double offset = 0;
  double at = 0;

  friend bool operator==(const Catch&, const Catch&) = default;
};

// The edge or centre catch of `dragged` along y: of the five pairs per other
// rectangle (min/min, min/max, max/min, max/max, mid/mid), those whose offset
// is at most `threshold`; a later one replaces the first only when closer by
// more than 0.01. `at` is the other rectangle's coordinate. Absent when none.
[[nodiscard]] std::optional<Catch> edgeSnap(const Rect& dragged, std::span<const Rect> others,
                                            double threshold);

// A rectangle's nearest neighbour below and the gap between them.
struct Neighbour {
  size_t upper = 0;  // index of the rectangle
  size_t lower = 0;  // index of its neighbour below
  double gap = 0;

  friend bool operator==(const Neighbour&, const Neighbour&) = default;
};

// For each rectangle in order, its nearest neighbour below: one that overlaps
// it along x by more than 0.5 and lies more than 0.5 below it (the smallest
// gap, the first on ties). Rectangles without one yield nothing.
std::vector<Neighbour> neighbourGaps(std::span<const Rect> rects);

// The gap catch of `dragged` along y: targets repeating each gap between
// neighbours among `others` below the nearest rectangle above and above the
// nearest below (of those overlapping it along x by more than 0.5), then the
// middle of the free space between the two when it exceeds 1. The closest
// target within `threshold` wins, the first on ties; `at` is the new minimum
// y. Absent when none.
[[nodiscard]] std::optional<Catch> gapSnap(std::span<const Rect> others, const Rect& dragged,
                                           double threshold);

// The gap marks along y of `rect` among `others`, each with `vertical` set to
// `vertical` (see allGapMarks).
std::vector<Gap> gapMarks(std::span<const Rect> others, bool vertical, const Rect& rect);

}  // namespace tracemark::ShotAlign
