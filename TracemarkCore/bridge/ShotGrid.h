// Kept with the bridge rather than the document: its nearest shot is the one
// the agent marks number by, measured by their own squared-distance rule.
// A canvas's shots prepared for many "which shot is this point on?"
// questions: the marks an agent reads give every item the number of the shot
// under its point, and a document may hold thousands of items over thousands
// of shots. The shots are packed into a tree of boxes, sixteen to a box,
// neighbours together (sorted into vertical slices by their centres, then
// down each slice), so that a question opens only the boxes that could hold
// its answer, depth first and the most promising box first: the topmost shot
// under a point skips boxes that miss the point or hold nothing above the
// best holder found; the nearest shot skips boxes whose least possible
// distance (then earliest shot) cannot beat the best shot found. A crowd
// beside one far-off shot, far-off points, piles and crossing strips need no
// scan; a point far from a long diagonal of shots still meets boxes in
// proportion to the square root of their number. The answers are those of
// the plain scans described below, whatever the edges (infinite and NaN
// ones included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::Bridge {

class ShotGrid {
 public:
  // The document's shots packed for questions; `markup` must outlive it
  // unchanged. Takes time S log S for S shots.
  explicit ShotGrid(const Markup& markup);

  // The array position of the topmost shot in drawing order whose rect holds
  // `point` (half-open, as Rect::contains): the shot MarkupQueries::shotAt
  // gives. Absent when none does (always for a point that is not a number).
  // Time grows with the boxes holding the point above the answer.
  [[nodiscard]] std::optional<size_t> topShotAt(Point point) const;

  // The array position of the shot whose rect lies nearest `point` by the
  // squared distance dx * dx + dy * dy to it (0 inside and on its edges), the
  // earlier on a tie; a coordinate that is not a number adds no distance, so
  // when both are not numbers the first shot answers. Absent without shots.
  // Time grows with the boxes that could be as near as the answer, not with
  // the shots elsewhere.
  [[nodiscard]] std::optional<size_t> nearestShot(Point point) const;

  // MarkupQueries::visibleRect of `item`, to the last bit: the union, taken
  // in the array order of the shots, of the non-empty intersections of its
  // rect with the shots' rects; null when there are none. Each step of the
  // union rounds, so the result depends on every part and on their order:
  // time grows with the number of shots the rect meets (sorting them by
  // position when they are few, a pass over all shots when they are many).
  // A rect that covers the box of all the shots takes constant time when
  // every edge is finite: its answer is worked out once, beforehand.
  Rect visibleRect(const Item& item) const;

 private:
  // A shot's rect as its edges, with its array position.
  struct Extent {
    double minX, minY, maxX, maxY;
    bool empty;
    size_t position;

    static Extent of(const Rect& rect, size_t position);
    bool holds(Point p) const;
    double squaredDistance(Point p) const;
  };

  // A box of the tree: at the bottom level one shot (`first` its position),
  // above it the box round `count` boxes of the level below from `first` on.
  // Its edges take a NaN edge as infinite, as an intersection or a distance
  // does.
  struct Box {
    double minX, minY, maxX, maxY;
    uint32_t first, count;
    uint32_t earliest;  // the smallest position of a shot inside
    uint32_t highest;   // the highest place in drawing order of a shot inside
  };

  static std::vector<Box> pack(std::vector<Box>& boxes);
  Rect scanVisible(const Rect& rect) const;
  std::optional<size_t> scanTop(Point point) const;
  size_t scanNearest(Point point) const;

  const Markup& markup_;
  std::vector<Extent> byPosition_;  // the order of `shots`
  std::vector<Extent> topDown_;     // drawing order, topmost first (without a tree)
  // levels_[0] holds the shots, each level above the boxes round the one
  // below, the last one box round all. Empty when there are too many shots
  // for 32-bit positions; then every question scans.
  std::vector<std::vector<Box>> levels_;
  // The shots' outermost edges (NaN edges counted as infinite).
  double lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
  // The visible rect of any item covering all shots, when every edge is
  // finite (otherwise a part may take an item's own edge).
  std::optional<Rect> wholeVisible_;
};

}  // namespace tracemark::Bridge
