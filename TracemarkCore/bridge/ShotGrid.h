// Kept with the bridge rather than the document: its nearest shot is the one
// the agent marks number by, measured by their own squared-distance rule.
// A canvas's shots prepared for many "which shot is this point on?"
// questions: the marks an agent reads give every item the number of the shot
// under its point, and a document may hold thousands of items over hundreds
// of shots. A grid of cells over the shots lists the shots each cell meets, so
// a question looks at the shots of its point's cell and, for a point in a gap,
// at rings of cells round it until no farther shot could be nearer. The
// answers are those of the plain scans described below, which also answer
// whenever the grid would not pay: shots with edges that are not finite, or
// so many overlapping that the cells' lists would grow past a few entries per
// shot.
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
  // A grid over the document's shots; `markup` must outlive it unchanged.
  explicit ShotGrid(const Markup& markup);

  // The array position of the topmost shot in drawing order whose rect holds
  // `point` (half-open, as Rect::contains): the shot MarkupQueries::shotAt
  // gives. Absent when none does.
  [[nodiscard]] std::optional<size_t> topShotAt(Point point) const;

  // The array position of the shot whose rect lies nearest `point` by the
  // squared distance dx * dx + dy * dy to it (0 inside and on its edges), the
  // earlier on a tie; a coordinate that is not a number adds no distance.
  // Absent without shots.
  [[nodiscard]] std::optional<size_t> nearestShot(Point point) const;

  // MarkupQueries::visibleRect of `item`: the union of the non-empty
  // intersections of its rect with the shots' rects, null when there are
  // none.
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

  size_t columns() const { return xs_.size() - 1; }
  size_t rows() const { return ys_.size() - 1; }
  bool insideGrid(Point p) const;
  static size_t cellOf(double v, const std::vector<double>& bounds);
  static std::vector<double> boundaries(double low, double high, size_t cells);
  std::optional<size_t> scanTop(Point point) const;
  size_t scanNearest(Point point) const;
  size_t ringNearest(Point point, size_t column, size_t row) const;
  void build();
  void fill(const std::vector<Extent>& extents, bool onlyFilled, std::vector<uint32_t>& start,
            std::vector<uint32_t>& list) const;

  const Markup& markup_;
  std::vector<Extent> topDown_;     // drawing order, topmost first
  std::vector<Extent> byPosition_;  // the order of `shots`
  bool gridded_ = false;
  std::vector<double> xs_, ys_;  // cell boundaries, columns + 1 and rows + 1 of them
  // Per cell, a range of `holdList_` (indices into topDown_, filled rects
  // only) and of `nearList_` (indices into byPosition_).
  std::vector<uint32_t> holdStart_, holdList_;
  std::vector<uint32_t> nearStart_, nearList_;
};

}  // namespace tracemark::Bridge
