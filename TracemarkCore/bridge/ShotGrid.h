// Kept with the bridge rather than the document: its nearest shot is the one
// the agent marks number by, measured by their own squared-distance rule.
// A canvas's shots prepared for many "which shot is this point on?"
// questions: the marks an agent reads give every item the number of the shot
// under its point, and a document may hold thousands of items over thousands
// of shots. A grid of cells over the shots lists the shots each cell meets;
// the cell boundaries follow the shots' own edges (quantiles), so a crowd of
// shots beside one far-off shot still spreads over many cells. A question
// looks at the shots of its point's cell (the border cell nearest a point
// outside the grid) and, when that does not settle it, widens the block of
// cells searched one row or column at a time, on the side where a shot could
// still be nearer, until none outside could beat or tie the best. The answers
// are those of the plain scans described below. Where shots overlap so much
// that the lists would grow past a few entries per shot, the cells grow
// coarser until they fit, and a list ends at a shot covering its whole cell,
// since no later shot can answer there: a pile of shots over one place costs
// little, but shots whose edges all cross the same cells (long crossing
// strips) are each tried. Edges that are not finite take part like any
// other.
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
  // Takes time S log S for S shots.
  explicit ShotGrid(const Markup& markup);

  // The array position of the topmost shot in drawing order whose rect holds
  // `point` (half-open, as Rect::contains): the shot MarkupQueries::shotAt
  // gives. Absent when none does (always for a point that is not a number).
  [[nodiscard]] std::optional<size_t> topShotAt(Point point) const;

  // The array position of the shot whose rect lies nearest `point` by the
  // squared distance dx * dx + dy * dy to it (0 inside and on its edges), the
  // earlier on a tie; a coordinate that is not a number adds no distance, so
  // when both are not numbers the first shot answers. Absent without shots.
  // Time grows with the cells between the point and the nearest shots, not
  // with the shots elsewhere.
  [[nodiscard]] std::optional<size_t> nearestShot(Point point) const;

  // MarkupQueries::visibleRect of `item`, to the last bit: the union, taken
  // in the array order of the shots, of the non-empty intersections of its
  // rect with the shots' rects; null when there are none. Each step of the
  // union rounds, so the result depends on every part and on their order:
  // time grows with the number of shots the rect covers (sorting them by
  // position when they are few, a pass over all shots when they are many).
  // A rect that covers the box of all the shots takes constant time when
  // every edge is finite: its answer is worked out once, with the grid. On a
  // grid made coarse by heavy overlap every shot is tried.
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

  // The first and last column and row a shot is listed in.
  struct Span {
    uint32_t c0, c1, r0, r1;
  };

  // The search state of nearestShot: the best (distance, position) so far.
  struct Best {
    double distance;
    size_t position;
  };

  size_t columns() const { return xs_.size() - 1; }
  size_t rows() const { return ys_.size() - 1; }
  static size_t cellOf(double v, const std::vector<double>& bounds);
  static std::vector<double> boundaries(const std::vector<double>& values, size_t cells);
  Span spanOf(double minX, double minY, double maxX, double maxY) const;
  std::optional<size_t> scanTop(Point point) const;
  size_t scanNearest(Point point) const;
  size_t gridNearest(Point point) const;
  void visitBlock(Point p, size_t c0, size_t c1, size_t r0, size_t r1, Best& best) const;
  Rect scanVisible(const Rect& rect) const;
  void build();
  bool covers(const Extent& e, size_t column, size_t row) const;
  void fill(const std::vector<Extent>& extents, bool onlyFilled, std::vector<uint32_t>& start,
            std::vector<uint32_t>& list) const;

  const Markup& markup_;
  std::vector<Extent> topDown_;     // drawing order, topmost first
  std::vector<Extent> byPosition_;  // the order of `shots`
  bool gridded_ = false;
  bool coarse_ = false;          // cells made coarser for heavy overlap; lists cut at covers
  std::vector<double> xs_, ys_;  // cell boundaries, columns + 1 and rows + 1 of them
  std::vector<Span> spans_;      // by position
  // Per cell, a range of `holdList_` (indices into topDown_, filled rects
  // only) and of `nearList_` (indices into byPosition_).
  std::vector<uint32_t> holdStart_, holdList_;
  std::vector<uint32_t> nearStart_, nearList_;
  // The smallest position among the shots wholly left of column c (listed
  // only in earlier columns), right of column c, above row r and below row r:
  // a side of the searched block whose shots are no nearer than the best
  // cannot take a tie from an earlier best.
  std::vector<size_t> leftOf_, rightOf_, aboveOf_, belowOf_;
  // The shots' outermost edges (NaN edges counted as infinite), the floor of
  // every shot's distance along each axis.
  double lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
  // The visible rect of any item covering all shots, when every edge is
  // finite (otherwise a part may take an item's own edge).
  std::optional<Rect> wholeVisible_;
};

}  // namespace tracemark::Bridge
