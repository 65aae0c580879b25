#include "TracemarkCore/bridge/ShotGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "TracemarkCore/document/MarkupQueries.h"

namespace tracemark::Bridge {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kNone = std::numeric_limits<size_t>::max();

bool finite(double v) { return std::isfinite(v); }

// A NaN edge takes no part in a distance (the max passes over it) and lets
// an intersection run on to the other rect's edge (fmax and fmin pass over
// it): it stands as far out as an edge can go.
double low(double v) { return std::isnan(v) ? -kInf : v; }
double high(double v) { return std::isnan(v) ? kInf : v; }

// The distance along one axis from `v` to the interval [lo, hi], as
// Extent::squaredDistance takes it: never below that of any interval inside.
double gapTo(double v, double lo, double hi) { return std::max({0.0, lo - v, v - hi}); }

}  // namespace

ShotGrid::Extent ShotGrid::Extent::of(const Rect& rect, size_t position) {
  return Extent{rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), rect.isEmpty(), position};
}

// The rect's own test: minimum edges inside, maximum edges outside.
bool ShotGrid::Extent::holds(Point p) const {
  return !empty && p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY;
}

double ShotGrid::Extent::squaredDistance(Point p) const {
  const double dx = std::max({0.0, minX - p.x, p.x - maxX});
  const double dy = std::max({0.0, minY - p.y, p.y - maxY});
  return dx * dx + dy * dy;
}

ShotGrid::ShotGrid(const Markup& markup) : markup_(markup) {
  const std::vector<Shot>& shots = markup.shots;
  byPosition_.reserve(shots.size());
  for (size_t k = 0; k < shots.size(); ++k) byPosition_.push_back(Extent::of(shots[k].rect, k));
  std::vector<size_t> order(shots.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return MarkupQueries::drawingOrderPrecedes(a, shots[a], b, shots[b]);
  });
  topDown_.reserve(order.size());
  for (size_t k = order.size(); k > 0; --k) topDown_.push_back(byPosition_[order[k - 1]]);
  build();
}

std::optional<size_t> ShotGrid::topShotAt(Point point) const {
  if (!gridded_) return scanTop(point);
  if (std::isnan(point.x) || std::isnan(point.y)) return std::nullopt;
  // A shot that holds the point is listed in the point's cell, or for a
  // point outside the grid in the border cell it falls to: only a shot
  // reaching out to infinity holds such a point.
  const size_t cell = cellOf(point.y, ys_) * columns() + cellOf(point.x, xs_);
  // Each list is in drawing order, topmost first.
  for (uint32_t k = holdStart_[cell]; k < holdStart_[cell + 1]; ++k) {
    const Extent& shot = topDown_[holdList_[k]];
    if (shot.holds(point)) return shot.position;
  }
  return std::nullopt;
}

std::optional<size_t> ShotGrid::nearestShot(Point point) const {
  if (byPosition_.empty()) return std::nullopt;
  if (!gridded_) return scanNearest(point);
  return gridNearest(point);
}

Rect ShotGrid::visibleRect(const Item& item) const {
  const Rect& rect = item.rect;
  if (rect.isNull()) return Rect::null();
  const double minX = rect.minX(), minY = rect.minY(), maxX = rect.maxX(), maxY = rect.maxY();
  // Over every shot, each part is the shot's own rect whatever the item.
  if (wholeVisible_ && minX <= lowX_ && maxX >= highX_ && minY <= lowY_ && maxY >= highY_) {
    return *wholeVisible_;
  }
  // A coarse grid's lists leave out shots under a covering one.
  if (!gridded_ || coarse_) return scanVisible(rect);
  // A shot that shares no cell with the rect shares no area with it either.
  const Span block = spanOf(minX, minY, maxX, maxY);
  const size_t count = byPosition_.size();
  const size_t cells = size_t{block.c1 - block.c0 + 1} * (block.r1 - block.r0 + 1);
  if (cells >= count / 4) return scanVisible(rect);
  // Each shot once, from the first cell of the block it is listed in.
  std::vector<uint32_t> positions;
  for (size_t row = block.r0; row <= block.r1; ++row) {
    for (size_t column = block.c0; column <= block.c1; ++column) {
      const size_t cell = row * columns() + column;
      for (uint32_t k = nearStart_[cell]; k < nearStart_[cell + 1]; ++k) {
        const Span& span = spans_[nearList_[k]];
        if (std::max(span.c0, block.c0) == column && std::max(span.r0, block.r0) == row) {
          positions.push_back(nearList_[k]);
        }
      }
    }
    if (positions.size() >= count / 8) return scanVisible(rect);
  }
  std::sort(positions.begin(), positions.end());
  Rect visible = Rect::null();
  for (uint32_t position : positions) {
    const Rect part = rect.intersection(markup_.shots[position].rect);
    if (!part.isEmpty()) visible = visible.unionWith(part);
  }
  return visible;
}

// MarkupQueries::visibleRect, step for step.
Rect ShotGrid::scanVisible(const Rect& rect) const {
  Rect visible = Rect::null();
  for (const Shot& shot : markup_.shots) {
    const Rect part = rect.intersection(shot.rect);
    if (!part.isEmpty()) visible = visible.unionWith(part);
  }
  return visible;
}

std::optional<size_t> ShotGrid::scanTop(Point point) const {
  for (const Extent& shot : topDown_) {
    if (shot.holds(point)) return shot.position;
  }
  return std::nullopt;
}

size_t ShotGrid::scanNearest(Point point) const {
  const Extent* nearest = &byPosition_.front();
  double nearestDistance = nearest->squaredDistance(point);
  for (const Extent& shot : byPosition_) {
    const double d = shot.squaredDistance(point);
    if (d < nearestDistance) {
      nearest = &shot;
      nearestDistance = d;
    }
  }
  return nearest->position;
}

// The last cell whose lower boundary is at most `v`, else the first; the
// last for +infinity. `v` is never NaN here.
size_t ShotGrid::cellOf(double v, const std::vector<double>& bounds) {
  const size_t cells = bounds.size() - 1;
  const auto after =
      std::upper_bound(bounds.begin() + 1, bounds.begin() + static_cast<ptrdiff_t>(cells), v);
  return static_cast<size_t>(after - bounds.begin()) - 1;
}

ShotGrid::Span ShotGrid::spanOf(double minX, double minY, double maxX, double maxY) const {
  return Span{static_cast<uint32_t>(cellOf(low(minX), xs_)),
              static_cast<uint32_t>(cellOf(high(maxX), xs_)),
              static_cast<uint32_t>(cellOf(low(minY), ys_)),
              static_cast<uint32_t>(cellOf(high(maxY), ys_))};
}

// Lowers `best` to any shot of the block's cells nearer `p`, or as near and
// earlier.
void ShotGrid::visitBlock(Point p, size_t c0, size_t c1, size_t r0, size_t r1, Best& best) const {
  for (size_t row = r0; row <= r1; ++row) {
    for (size_t column = c0; column <= c1; ++column) {
      const size_t cell = row * columns() + column;
      for (uint32_t k = nearStart_[cell]; k < nearStart_[cell + 1]; ++k) {
        const size_t position = nearList_[k];
        const double d = byPosition_[position].squaredDistance(p);
        if (d < best.distance || (d == best.distance && position < best.position)) {
          best = Best{d, position};
        }
      }
    }
  }
}

// The position of the nearest shot to `p`, the earlier on a tie, searched
// from p's cell (or the border cell nearest it) outward. A shot listed in no
// cell of the block searched so far lies wholly past one of its sides, so
// along that axis it is at least as far as that side's boundary, and along
// the other at least as far as the outermost edges of all shots; each step
// of the distance rounds monotonically, so its computed distance is at
// least the same sum computed from those two. A side whose sum is above the
// best, or equal to it with only later shots past it, is settled; the
// nearest unsettled side grows by one column or row until none is left.
size_t ShotGrid::gridNearest(Point p) const {
  const double gx = gapTo(p.x, lowX_, highX_), gy = gapTo(p.y, lowY_, highY_);
  // Every shot infinitely far: all tie, and the first wins.
  if (gx * gx + gy * gy == kInf) return 0;
  const size_t cols = columns(), rowCount = rows();
  // Along an axis where p is not a number every shot is at distance 0: all
  // its cells are searched at once.
  size_t c0 = 0, c1 = cols - 1, r0 = 0, r1 = rowCount - 1;
  if (!std::isnan(p.x)) c0 = c1 = cellOf(p.x, xs_);
  if (!std::isnan(p.y)) r0 = r1 = cellOf(p.y, ys_);
  Best best{kInf, kNone};
  visitBlock(p, c0, c1, r0, r1, best);
  enum class Side { none, left, right, above, below };
  for (;;) {
    Side grow = Side::none;
    double nearest = kInf;
    const auto consider = [&](Side side, double reach, double across, size_t earliest) {
      if (earliest == kNone) return;
      const double bound = reach * reach + across * across;
      const bool open =
          bound < best.distance || (bound == best.distance && earliest < best.position);
      if (open && (grow == Side::none || bound < nearest)) {
        grow = side;
        nearest = bound;
      }
    };
    if (c0 > 0) consider(Side::left, p.x - xs_[c0], gy, leftOf_[c0]);
    if (c1 + 1 < cols) consider(Side::right, xs_[c1 + 1] - p.x, gy, rightOf_[c1]);
    if (r0 > 0) consider(Side::above, p.y - ys_[r0], gx, aboveOf_[r0]);
    if (r1 + 1 < rowCount) consider(Side::below, ys_[r1 + 1] - p.y, gx, belowOf_[r1]);
    switch (grow) {
      case Side::none:
        return best.position;
      case Side::left:
        --c0;
        visitBlock(p, c0, c0, r0, r1, best);
        break;
      case Side::right:
        ++c1;
        visitBlock(p, c1, c1, r0, r1, best);
        break;
      case Side::above:
        --r0;
        visitBlock(p, c0, c1, r0, r0, best);
        break;
      case Side::below:
        ++r1;
        visitBlock(p, c0, c1, r1, r1, best);
        break;
    }
  }
}

// Boundaries at the quantiles of the ascending `values`, so that each of
// about `cells` cells holds as many edges; repeated boundaries merge. Two
// equal boundaries (one cell) when the values are all one or none.
std::vector<double> ShotGrid::boundaries(const std::vector<double>& values, size_t cells) {
  if (values.empty()) return {0, 0};
  std::vector<double> bounds;
  bounds.reserve(cells + 1);
  const size_t last = values.size() - 1;
  for (size_t k = 0; k <= cells; ++k) {
    const double v = values[k * last / cells];
    if (bounds.empty() || bounds.back() < v) bounds.push_back(v);
  }
  if (bounds.size() == 1) bounds.push_back(bounds.front());
  return bounds;
}

void ShotGrid::build() {
  const size_t count = byPosition_.size();
  if (count == 0) return;
  lowX_ = lowY_ = kInf;
  highX_ = highY_ = -kInf;
  bool plain = true;
  std::vector<double> xValues, yValues;
  xValues.reserve(2 * count);
  yValues.reserve(2 * count);
  for (const Extent& e : byPosition_) {
    lowX_ = std::min(lowX_, low(e.minX));
    highX_ = std::max(highX_, high(e.maxX));
    lowY_ = std::min(lowY_, low(e.minY));
    highY_ = std::max(highY_, high(e.maxY));
    for (const double v : {e.minX, e.maxX}) {
      if (finite(v)) xValues.push_back(v);
    }
    for (const double v : {e.minY, e.maxY}) {
      if (finite(v)) yValues.push_back(v);
    }
    plain = plain && finite(e.minX) && finite(e.maxX) && finite(e.minY) && finite(e.maxY);
  }
  if (plain) {
    // An item over every shot meets each in the shot's own rect.
    Rect visible = Rect::null();
    for (const Shot& shot : markup_.shots) {
      const Rect part = shot.rect.intersection(shot.rect);
      if (!part.isEmpty()) visible = visible.unionWith(part);
    }
    wholeVisible_ = visible;
  }

  // Positions and list lengths (at most the budget below) must fit the
  // 32-bit lists.
  if (count > UINT32_MAX / 32) return;
  // About one cell per shot, in proportion to the distinct edges along each
  // axis: a single row of shots gets one row of cells.
  std::sort(xValues.begin(), xValues.end());
  std::sort(yValues.begin(), yValues.end());
  const auto distinct = [](const std::vector<double>& sorted) {
    size_t count = sorted.empty() ? 0 : 1;
    for (size_t k = 1; k < sorted.size(); ++k) count += sorted[k - 1] < sorted[k] ? 1 : 0;
    return static_cast<double>(count + 1);
  };
  const double n = static_cast<double>(count);
  const double across =
      std::clamp(std::round(std::sqrt(n * distinct(xValues) / distinct(yValues))), 1.0, n);
  size_t cols = static_cast<size_t>(across);
  size_t rowTarget = (count + cols - 1) / cols;

  // Shots that each cover many cells would make the lists quadratic: where
  // they overlap that much the cells grow coarser until the lists fit (one
  // cell always does), and then a list ends at a shot that covers its whole
  // cell, since no shot after it can answer there.
  const size_t budget = 16 * count + 256;
  spans_.reserve(count);
  for (;;) {
    xs_ = boundaries(xValues, cols);
    ys_ = boundaries(yValues, rowTarget);
    size_t entries = 0;
    spans_.clear();
    for (const Extent& e : byPosition_) {
      const Span span = spanOf(e.minX, e.minY, e.maxX, e.maxY);
      spans_.push_back(span);
      entries += size_t{span.c1 - span.c0 + 1} * (span.r1 - span.r0 + 1);
      if (entries > budget) break;
    }
    if (entries <= budget) break;
    coarse_ = true;
    cols = std::max<size_t>(columns() / 2, 1);
    rowTarget = std::max<size_t>(rows() / 2, 1);
  }
  fill(byPosition_, false, nearStart_, nearList_);
  fill(topDown_, true, holdStart_, holdList_);

  // The earliest shot wholly before or after each column and row.
  const size_t rowCount = rows();
  std::vector<size_t> endsAtColumn(columns(), kNone), startsAtColumn(columns(), kNone);
  std::vector<size_t> endsAtRow(rowCount, kNone), startsAtRow(rowCount, kNone);
  for (size_t k = count; k > 0; --k) {
    const Span& span = spans_[k - 1];
    endsAtColumn[span.c1] = startsAtColumn[span.c0] = k - 1;
    endsAtRow[span.r1] = startsAtRow[span.r0] = k - 1;
  }
  const auto before = [](const std::vector<size_t>& endsAt) {
    std::vector<size_t> earliest(endsAt.size(), kNone);
    for (size_t k = 1; k < endsAt.size(); ++k)
      earliest[k] = std::min(earliest[k - 1], endsAt[k - 1]);
    return earliest;
  };
  const auto after = [](const std::vector<size_t>& startsAt) {
    std::vector<size_t> earliest(startsAt.size(), kNone);
    for (size_t k = startsAt.size() - 1; k > 0; --k) {
      earliest[k - 1] = std::min(earliest[k], startsAt[k]);
    }
    return earliest;
  };
  leftOf_ = before(endsAtColumn);
  rightOf_ = after(startsAtColumn);
  aboveOf_ = before(endsAtRow);
  belowOf_ = after(startsAtRow);
  gridded_ = true;
}

// Lists, cell by cell, the index in `extents` of each extent meeting the
// cell, in the order of `extents`; `onlyFilled` leaves empty rects out. On a
// coarse grid a list ends at the first extent covering its cell.
void ShotGrid::fill(const std::vector<Extent>& extents, bool onlyFilled,
                    std::vector<uint32_t>& start, std::vector<uint32_t>& list) const {
  const size_t cells = columns() * rows();
  start.assign(cells + 1, 0);
  std::vector<bool> closed;
  const auto each = [&](auto visit) {
    closed.assign(coarse_ ? cells : 0, false);
    for (size_t k = 0; k < extents.size(); ++k) {
      const Extent& e = extents[k];
      if (onlyFilled && e.empty) continue;
      const Span& span = spans_[e.position];
      for (size_t row = span.r0; row <= span.r1; ++row) {
        for (size_t column = span.c0; column <= span.c1; ++column) {
          const size_t cell = row * columns() + column;
          if (coarse_ && closed[cell]) continue;
          visit(cell, k);
          if (coarse_ && covers(e, column, row)) closed[cell] = true;
        }
      }
    }
  };
  each([&](size_t cell, size_t) { ++start[cell + 1]; });
  for (size_t cell = 0; cell < cells; ++cell) start[cell + 1] += start[cell];
  list.resize(start[cells]);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  each([&](size_t cell, size_t k) { list[next[cell]++] = static_cast<uint32_t>(k); });
}

// True when `e` holds every point that falls in the cell, and is at distance
// 0 from it: a border cell also takes the points beyond the grid on its outer
// side, so there the edge must be infinite. A NaN edge covers nothing.
bool ShotGrid::covers(const Extent& e, size_t column, size_t row) const {
  const bool left = column == 0 ? e.minX == -kInf : e.minX <= xs_[column];
  const bool right = column + 1 == columns() ? e.maxX == kInf : e.maxX >= xs_[column + 1];
  const bool top = row == 0 ? e.minY == -kInf : e.minY <= ys_[row];
  const bool bottom = row + 1 == rows() ? e.maxY == kInf : e.maxY >= ys_[row + 1];
  return left && right && top && bottom;
}

}  // namespace tracemark::Bridge
