#include "TracemarkCore/bridge/ShotGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

#include "TracemarkCore/document/MarkupQueries.h"

namespace tracemark::Bridge {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Boxes per box: wide enough for a shallow tree, narrow enough that opening
// one costs little.
constexpr size_t kFan = 16;

bool finite(double v) { return std::isfinite(v); }

// A NaN edge takes no part in a distance (the max passes over it) and lets
// an intersection run on to the other rect's edge (fmax and fmin pass over
// it): it stands as far out as an edge can go.
double low(double v) { return std::isnan(v) ? -kInf : v; }
double high(double v) { return std::isnan(v) ? kInf : v; }

// The distance along one axis from `v` to the interval [lo, hi], as
// Extent::squaredDistance takes it. Each step rounds monotonically, so it is
// never above that of an interval inside [lo, hi].
double gapTo(double v, double lo, double hi) { return std::max({0.0, lo - v, v - hi}); }

// The middle of [lo, hi] for sorting; 0 when there is none (-inf to +inf).
double middle(double lo, double hi) {
  const double m = lo / 2 + hi / 2;
  return std::isnan(m) ? 0 : m;
}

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
  const size_t count = shots.size();
  byPosition_.reserve(count);
  for (size_t k = 0; k < count; ++k) byPosition_.push_back(Extent::of(shots[k].rect, k));
  if (count == 0) return;
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return MarkupQueries::drawingOrderPrecedes(a, shots[a], b, shots[b]);
  });

  lowX_ = lowY_ = kInf;
  highX_ = highY_ = -kInf;
  bool plain = true;
  for (const Extent& e : byPosition_) {
    lowX_ = std::min(lowX_, low(e.minX));
    highX_ = std::max(highX_, high(e.maxX));
    lowY_ = std::min(lowY_, low(e.minY));
    highY_ = std::max(highY_, high(e.maxY));
    plain = plain && finite(e.minX) && finite(e.maxX) && finite(e.minY) && finite(e.maxY);
  }
  if (plain) {
    // An item over every shot meets each in the shot's own rect.
    Rect visible = Rect::null();
    for (const Shot& shot : shots) {
      const Rect part = shot.rect.intersection(shot.rect);
      if (!part.isEmpty()) visible = visible.unionWith(part);
    }
    wholeVisible_ = visible;
  }

  if (count > UINT32_MAX) {
    topDown_.reserve(count);
    for (size_t k = count; k > 0; --k) topDown_.push_back(byPosition_[order[k - 1]]);
    return;
  }
  std::vector<Box> bottom(count);
  for (size_t k = 0; k < count; ++k) {
    const Extent& e = byPosition_[k];
    const auto position = static_cast<uint32_t>(k);
    bottom[k] = Box{.minX = low(e.minX),
                    .minY = low(e.minY),
                    .maxX = high(e.maxX),
                    .maxY = high(e.maxY),
                    .first = position,
                    .count = 0,
                    .earliest = position,
                    .highest = 0};
  }
  for (size_t place = 0; place < count; ++place) {
    bottom[order[place]].highest = static_cast<uint32_t>(place);
  }
  levels_.push_back(std::move(bottom));
  while (levels_.back().size() > 1) {
    std::vector<Box> above = pack(levels_.back());
    levels_.push_back(std::move(above));
  }
}

// Orders `boxes` into runs of neighbours and returns the box round each run:
// sorted by their middles across into about sqrt(runs) slices, each slice
// sorted down, and cut into runs of kFan.
std::vector<ShotGrid::Box> ShotGrid::pack(std::vector<Box>& boxes) {
  const size_t n = boxes.size();
  const size_t runs = (n + kFan - 1) / kFan;
  const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(runs))));
  const size_t perSlice = slices * kFan;
  const auto across = [](const Box& a, const Box& b) {
    return middle(a.minX, a.maxX) < middle(b.minX, b.maxX);
  };
  const auto down = [](const Box& a, const Box& b) {
    return middle(a.minY, a.maxY) < middle(b.minY, b.maxY);
  };
  std::sort(boxes.begin(), boxes.end(), across);
  std::vector<Box> above;
  above.reserve(runs);
  for (size_t start = 0; start < n; start += perSlice) {
    const size_t end = std::min(n, start + perSlice);
    std::sort(boxes.begin() + static_cast<ptrdiff_t>(start),
              boxes.begin() + static_cast<ptrdiff_t>(end), down);
    for (size_t first = start; first < end; first += kFan) {
      const size_t last = std::min(end, first + kFan);
      Box box{.minX = kInf,
              .minY = kInf,
              .maxX = -kInf,
              .maxY = -kInf,
              .first = static_cast<uint32_t>(first),
              .count = static_cast<uint32_t>(last - first),
              .earliest = UINT32_MAX,
              .highest = 0};
      for (size_t k = first; k < last; ++k) {
        const Box& b = boxes[k];
        box.minX = std::min(box.minX, b.minX);
        box.minY = std::min(box.minY, b.minY);
        box.maxX = std::max(box.maxX, b.maxX);
        box.maxY = std::max(box.maxY, b.maxY);
        box.earliest = std::min(box.earliest, b.earliest);
        box.highest = std::max(box.highest, b.highest);
      }
      above.push_back(box);
    }
  }
  return above;
}

// The boxes still to open in a depth-first search, the next one last: at
// most kFan from each level on the way down. A level holds about a
// sixteenth as many boxes as the one below, so 32-bit positions take about
// nine levels: room for sixteen is ample, and the list lives on the stack.
template <class Key>
class OpenBoxes {
 public:
  struct Entry {
    Key key;
    size_t level, index;
  };

  bool empty() const { return size_ == 0; }
  Entry pop() { return entries_[--size_]; }

  // Adds the children just offered so that the one with the least key opens
  // first.
  void push(Entry entry) {
    size_t k = size_++;
    entries_[k] = entry;
    for (; k > mark_ && entries_[k - 1].key < entries_[k].key; --k) {
      std::swap(entries_[k - 1], entries_[k]);
    }
  }
  // Starts the children of one box.
  void open() { mark_ = size_; }

 private:
  std::array<Entry, 16 * kFan> entries_;
  size_t size_ = 0, mark_ = 0;
};

// Searches the boxes holding the point depth first, the one with the highest
// shot first, and skips a box with no shot above the best holder found.
std::optional<size_t> ShotGrid::topShotAt(Point point) const {
  if (levels_.empty()) return scanTop(point);
  if (std::isnan(point.x) || std::isnan(point.y)) return std::nullopt;
  const auto around = [&](const Box& b) {
    return b.minX <= point.x && point.x <= b.maxX && b.minY <= point.y && point.y <= b.maxY;
  };
  // Keys are negated places, so that the least key is the highest shot.
  OpenBoxes<int64_t> boxes;
  std::optional<uint32_t> best;  // the place of the best holder
  size_t bestPosition = 0;
  const auto higher = [&](const Box& b) { return !best || b.highest > *best; };
  const size_t top = levels_.size() - 1;
  if (around(levels_[top][0])) boxes.push({-int64_t{levels_[top][0].highest}, top, 0});
  while (!boxes.empty()) {
    const auto entry = boxes.pop();
    const Box& b = levels_[entry.level][entry.index];
    if (!higher(b)) continue;
    if (entry.level == 0) {
      if (byPosition_[b.first].holds(point)) {
        best = b.highest;
        bestPosition = b.first;
      }
      continue;
    }
    boxes.open();
    for (size_t k = b.first; k < b.first + b.count; ++k) {
      const Box& child = levels_[entry.level - 1][k];
      if (higher(child) && around(child)) boxes.push({-int64_t{child.highest}, entry.level - 1, k});
    }
  }
  if (!best) return std::nullopt;
  return bestPosition;
}

// Searches the boxes depth first, the nearest first, and skips a box whose
// least possible distance and earliest shot cannot beat the best shot found:
// every shot in a box is at least that far (each step of the distance rounds
// monotonically) and no earlier.
std::optional<size_t> ShotGrid::nearestShot(Point point) const {
  if (byPosition_.empty()) return std::nullopt;
  if (levels_.empty()) return scanNearest(point);
  struct Key {
    double distance;
    uint32_t earliest;
    bool operator<(const Key& other) const {
      return distance < other.distance || (distance == other.distance && earliest < other.earliest);
    }
  };
  Key best{kInf, UINT32_MAX};
  // At the bottom a shot's own box gives its exact distance: there a NaN
  // edge stands as an infinite one, and both drop out of the max.
  const auto keyOf = [&](const Box& b) -> Key {
    const double dx = gapTo(point.x, b.minX, b.maxX), dy = gapTo(point.y, b.minY, b.maxY);
    return {dx * dx + dy * dy, b.earliest};
  };
  OpenBoxes<Key> boxes;
  const size_t top = levels_.size() - 1;
  boxes.push({keyOf(levels_[top][0]), top, 0});
  while (!boxes.empty()) {
    const auto entry = boxes.pop();
    if (!(entry.key < best)) continue;
    if (entry.level == 0) {
      best = entry.key;
      continue;
    }
    const Box& b = levels_[entry.level][entry.index];
    boxes.open();
    for (size_t k = b.first; k < b.first + b.count; ++k) {
      const Key key = keyOf(levels_[entry.level - 1][k]);
      if (key < best) boxes.push({key, entry.level - 1, k});
    }
  }
  return best.earliest;
}

Rect ShotGrid::visibleRect(const Item& item) const {
  const Rect& rect = item.rect;
  if (rect.isNull()) return Rect::null();
  const double minX = rect.minX(), minY = rect.minY(), maxX = rect.maxX(), maxY = rect.maxY();
  // Over every shot, each part is the shot's own rect whatever the item.
  if (wholeVisible_ && minX <= lowX_ && maxX >= highX_ && minY <= lowY_ && maxY >= highY_) {
    return *wholeVisible_;
  }
  if (levels_.empty()) return scanVisible(rect);
  // A shot whose part is not empty overlaps the rect along both axes, NaN
  // edges counted as infinite on both sides.
  const double lx = low(minX), ly = low(minY), hx = high(maxX), hy = high(maxY);
  const auto meets = [&](const Box& b) {
    return b.minX <= hx && lx <= b.maxX && b.minY <= hy && ly <= b.maxY;
  };
  const size_t many = byPosition_.size() / 16;
  std::vector<uint32_t> positions;
  std::vector<std::pair<size_t, size_t>> stack{{levels_.size() - 1, 0}};
  while (!stack.empty()) {
    const auto [level, index] = stack.back();
    stack.pop_back();
    const Box& b = levels_[level][index];
    if (!meets(b)) continue;
    if (level == 0) {
      positions.push_back(b.first);
      // Sorting that many would cost more than a pass over all.
      if (positions.size() > many) return scanVisible(rect);
      continue;
    }
    for (size_t k = b.first; k < b.first + b.count; ++k) stack.emplace_back(level - 1, k);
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

}  // namespace tracemark::Bridge
