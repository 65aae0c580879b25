#include "TracemarkCore/bridge/ShotGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "TracemarkCore/document/MarkupQueries.h"

namespace tracemark::Bridge {

namespace {

bool finite(double v) { return std::isfinite(v); }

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
  if (!gridded_ || !insideGrid(point)) return scanTop(point);
  const size_t cell = cellOf(point.y, ys_) * columns() + cellOf(point.x, xs_);
  // Each list is in drawing order, topmost first, and names every shot that
  // could hold a point of its cell.
  for (uint32_t k = holdStart_[cell]; k < holdStart_[cell + 1]; ++k) {
    const Extent& shot = topDown_[holdList_[k]];
    if (shot.holds(point)) return shot.position;
  }
  return std::nullopt;
}

std::optional<size_t> ShotGrid::nearestShot(Point point) const {
  if (byPosition_.empty()) return std::nullopt;
  if (!gridded_ || !insideGrid(point)) return scanNearest(point);
  return ringNearest(point, cellOf(point.x, xs_), cellOf(point.y, ys_));
}

Rect ShotGrid::visibleRect(const Item& item) const {
  const Rect& rect = item.rect;
  if (!gridded_ || rect.isNull() || !finite(rect.minX()) || !finite(rect.maxX()) ||
      !finite(rect.minY()) || !finite(rect.maxY())) {
    return MarkupQueries::visibleRect(markup_, item);
  }
  // A shot that shares no cell with the rect shares no area with it either.
  const size_t c0 = cellOf(rect.minX(), xs_), c1 = cellOf(rect.maxX(), xs_);
  const size_t r0 = cellOf(rect.minY(), ys_), r1 = cellOf(rect.maxY(), ys_);
  std::vector<uint32_t> positions;
  for (size_t row = r0; row <= r1; ++row) {
    for (size_t column = c0; column <= c1; ++column) {
      const size_t cell = row * columns() + column;
      positions.insert(positions.end(), nearList_.begin() + nearStart_[cell],
                       nearList_.begin() + nearStart_[cell + 1]);
    }
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  Rect visible = Rect::null();
  for (uint32_t position : positions) {
    const Rect part = rect.intersection(markup_.shots[position].rect);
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

// The last cell whose lower boundary is at most `v`, else the first. Exact
// against the stored boundaries, which only ever grow, so a larger value
// never falls in an earlier cell.
size_t ShotGrid::cellOf(double v, const std::vector<double>& bounds) {
  const size_t cells = bounds.size() - 1;
  const double at = (v - bounds[0]) / (bounds[cells] - bounds[0]) * static_cast<double>(cells);
  size_t k = 0;
  if (at >= static_cast<double>(cells)) {
    k = cells - 1;
  } else if (at > 0) {
    k = static_cast<size_t>(at);
  }
  while (k > 0 && v < bounds[k]) --k;
  while (k + 1 < cells && bounds[k + 1] <= v) ++k;
  return k;
}

bool ShotGrid::insideGrid(Point p) const {
  return p.x >= xs_.front() && p.x <= xs_.back() && p.y >= ys_.front() && p.y <= ys_.back();
}

// The position of the nearest shot to `p`, the earlier on a tie, searched in
// rings of cells around p's cell. A shot listed in no cell of the block
// searched so far lies past one of its boundaries, so its distance (as
// computed, each step rounding monotonically) is at least the square of p's
// distance to that boundary; once the best is below that bound no shot
// outside can beat or tie it.
size_t ShotGrid::ringNearest(Point p, size_t column, size_t row) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const auto c = static_cast<ptrdiff_t>(column), r = static_cast<ptrdiff_t>(row);
  const auto cols = static_cast<ptrdiff_t>(columns()), rowCount = static_cast<ptrdiff_t>(rows());
  double best = inf;
  size_t bestPosition = byPosition_.size();
  const auto visit = [&](ptrdiff_t x, ptrdiff_t y) {
    if (x < 0 || y < 0 || x >= cols || y >= rowCount) return;
    const size_t cell = static_cast<size_t>(y * cols + x);
    for (uint32_t k = nearStart_[cell]; k < nearStart_[cell + 1]; ++k) {
      const size_t position = nearList_[k];
      const double d = byPosition_[position].squaredDistance(p);
      if (d < best || (d == best && position < bestPosition)) {
        best = d;
        bestPosition = position;
      }
    }
  };
  for (ptrdiff_t ring = 0;; ++ring) {
    for (ptrdiff_t y = r - ring; y <= r + ring; ++y) {
      if (y == r - ring || y == r + ring) {
        for (ptrdiff_t x = c - ring; x <= c + ring; ++x) visit(x, y);
      } else {
        visit(c - ring, y);
        visit(c + ring, y);
      }
    }
    const ptrdiff_t c0 = std::max<ptrdiff_t>(c - ring, 0), c1 = std::min(c + ring, cols - 1);
    const ptrdiff_t r0 = std::max<ptrdiff_t>(r - ring, 0), r1 = std::min(r + ring, rowCount - 1);
    if (c0 == 0 && r0 == 0 && c1 == cols - 1 && r1 == rowCount - 1) break;
    double reach = inf;
    if (c0 > 0) reach = std::min(reach, p.x - xs_[static_cast<size_t>(c0)]);
    if (c1 < cols - 1) reach = std::min(reach, xs_[static_cast<size_t>(c1 + 1)] - p.x);
    if (r0 > 0) reach = std::min(reach, p.y - ys_[static_cast<size_t>(r0)]);
    if (r1 < rowCount - 1) reach = std::min(reach, ys_[static_cast<size_t>(r1 + 1)] - p.y);
    if (best < reach * reach) break;
  }
  return bestPosition;
}

// Boundaries from `low` to `high` in `cells` equal steps, kept from shrinking
// where rounding would.
std::vector<double> ShotGrid::boundaries(double low, double high, size_t cells) {
  std::vector<double> bounds(cells + 1);
  bounds[0] = low;
  for (size_t k = 1; k < cells; ++k) {
    const double at = low + (high - low) * static_cast<double>(k) / static_cast<double>(cells);
    bounds[k] = std::min(std::max(at, bounds[k - 1]), high);
  }
  bounds[cells] = high;
  return bounds;
}

void ShotGrid::build() {
  const size_t count = byPosition_.size();
  // Positions and list lengths (at most the budget below) must fit the
  // 32-bit lists.
  if (count == 0 || count > UINT32_MAX / 32) return;
  double minX = byPosition_[0].minX, maxX = byPosition_[0].maxX;
  double minY = byPosition_[0].minY, maxY = byPosition_[0].maxY;
  for (const Extent& e : byPosition_) {
    if (!finite(e.minX) || !finite(e.maxX) || !finite(e.minY) || !finite(e.maxY)) return;
    minX = std::min(minX, e.minX);
    maxX = std::max(maxX, e.maxX);
    minY = std::min(minY, e.minY);
    maxY = std::max(maxY, e.maxY);
  }
  const double width = maxX - minX, height = maxY - minY;
  if (!finite(width) || !finite(height)) return;
  // About one cell per shot, shaped like the canvas.
  const double n = static_cast<double>(count);
  double across = width > 0 && height > 0 ? std::sqrt(n * width / height) : n;
  across = std::clamp(std::round(across), 1.0, n);
  const size_t cols = width > 0 ? static_cast<size_t>(across) : 1;
  const size_t rowCount = height > 0 ? (count + cols - 1) / cols : 1;
  xs_ = boundaries(minX, maxX, cols);
  ys_ = boundaries(minY, maxY, rowCount);

  // Shots that each cover many cells would make the lists quadratic.
  const size_t budget = 16 * count + 256;
  size_t entries = 0;
  for (const Extent& e : byPosition_) {
    entries += (cellOf(e.maxX, xs_) - cellOf(e.minX, xs_) + 1) *
               (cellOf(e.maxY, ys_) - cellOf(e.minY, ys_) + 1);
    if (entries > budget) return;
  }
  fill(byPosition_, false, nearStart_, nearList_);
  fill(topDown_, true, holdStart_, holdList_);
  gridded_ = true;
}

// Lists, cell by cell, the index in `extents` of each extent meeting the
// cell, in the order of `extents`; `onlyFilled` leaves empty rects out.
void ShotGrid::fill(const std::vector<Extent>& extents, bool onlyFilled,
                    std::vector<uint32_t>& start, std::vector<uint32_t>& list) const {
  const size_t cells = columns() * rows();
  start.assign(cells + 1, 0);
  const auto each = [&](auto visit) {
    for (size_t k = 0; k < extents.size(); ++k) {
      const Extent& e = extents[k];
      if (onlyFilled && e.empty) continue;
      const size_t c0 = cellOf(e.minX, xs_), c1 = cellOf(e.maxX, xs_);
      const size_t r0 = cellOf(e.minY, ys_), r1 = cellOf(e.maxY, ys_);
      for (size_t row = r0; row <= r1; ++row) {
        for (size_t column = c0; column <= c1; ++column) visit(row * columns() + column, k);
      }
    }
  };
  each([&](size_t cell, size_t) { ++start[cell + 1]; });
  for (size_t cell = 0; cell < cells; ++cell) start[cell + 1] += start[cell];
  list.resize(start[cells]);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  each([&](size_t cell, size_t k) { list[next[cell]++] = static_cast<uint32_t>(k); });
}

}  // namespace tracemark::Bridge
