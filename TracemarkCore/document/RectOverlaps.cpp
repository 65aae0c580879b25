#include "TracemarkCore/document/RectOverlaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace tracemark::RectOverlaps {
namespace {

// Rect::intersects holds on an axis when, with lo = fmax of the lower edges
// and hi = fmin of the upper ones, hi < lo is false, lo is not +infinity and
// hi - lo is not zero. Without NaN that is lo < hi, or lo = hi = -infinity
// (whose difference is NaN). fmax ignores a NaN lower edge and fmin a NaN
// upper one, so those act as -infinity and +infinity. An upper edge of
// -infinity has a lower edge of -infinity (a standardised size is not
// negative), and it meets exactly the rectangles whose lower edge is
// -infinity too: sorted just above -infinity and below every number, it
// makes the whole rule a strict overlap of open intervals. (hi - lo is zero
// only when hi equals lo: the library is built without flush-to-zero.)
struct Key {
  double value;
  int aboveMinusInfinity;

  friend bool operator<(const Key& a, const Key& b) {
    return a.value < b.value || (a.value == b.value && a.aboveMinusInfinity < b.aboveMinusInfinity);
  }
  friend bool operator==(const Key& a, const Key& b) {
    return a.value == b.value && a.aboveMinusInfinity == b.aboveMinusInfinity;
  }
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

Key lowerKey(double v) { return {std::isnan(v) ? -kInfinity : v, 0}; }

Key upperKey(double v) {
  if (std::isnan(v)) return {kInfinity, 0};
  return {v, v == -kInfinity ? 1 : 0};
}

struct Edges {
  Key x0, x1, y0, y1;
};

// The edges Rect::intersection compares; none for the null rectangle.
std::optional<Edges> edgesOf(const Rect& r) {
  if (r.isNull()) return std::nullopt;
  const Rect s = r.standardized();
  return Edges{.x0 = lowerKey(s.origin.x),
               .x1 = upperKey(s.origin.x + s.size.width),
               .y0 = lowerKey(s.origin.y),
               .y1 = upperKey(s.origin.y + s.size.height)};
}

// Edges as positions among all the distinct keys of their axis.
struct Box {
  size_t x0, x1, y0, y1;
};

struct Corner {
  size_t x, y;
};

// For each query, how many points lie at or below it on both axes. One sweep
// along x with a Fenwick tree over y: O((p + q) log(p + q)).
std::vector<int64_t> countAtOrBelow(std::vector<Corner> points, const std::vector<Corner>& queries,
                                    size_t ySize) {
  std::sort(points.begin(), points.end(),
            [](const Corner& a, const Corner& b) { return a.x < b.x; });
  std::vector<size_t> order(queries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return queries[a].x < queries[b].x; });
  std::vector<int64_t> tree(ySize + 1, 0);
  std::vector<int64_t> counts(queries.size(), 0);
  size_t next = 0;
  for (const size_t q : order) {
    for (; next < points.size() && points[next].x <= queries[q].x; ++next) {
      for (size_t i = points[next].y + 1; i <= ySize; i += i & (~i + 1)) ++tree[i];
    }
    int64_t sum = 0;
    for (size_t i = queries[q].y + 1; i > 0; i -= i & (~i + 1)) sum += tree[i];
    counts[q] = sum;
  }
  return counts;
}

// How many of the sorted values are at least `v`, and at most `v`.
int64_t atLeast(const std::vector<size_t>& sorted, size_t v) {
  return sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), v);
}
int64_t atMost(const std::vector<size_t>& sorted, size_t v) {
  return std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin();
}

}  // namespace

std::vector<bool> anyIntersecting(std::span<const Rect> rects, std::span<const Rect> probes) {
  std::vector<bool> hits(probes.size(), false);
  if (rects.empty() || probes.empty()) return hits;

  std::vector<Edges> rectEdges;
  rectEdges.reserve(rects.size());
  for (const Rect& r : rects) {
    if (const std::optional<Edges> e = edgesOf(r)) rectEdges.push_back(*e);
  }
  std::vector<std::optional<Edges>> probeEdges;
  probeEdges.reserve(probes.size());
  for (const Rect& p : probes) probeEdges.push_back(edgesOf(p));

  std::vector<Key> xs;
  std::vector<Key> ys;
  xs.reserve(2 * (rectEdges.size() + probes.size()));
  ys.reserve(xs.capacity());
  const auto collect = [&](const Edges& e) {
    xs.push_back(e.x0);
    xs.push_back(e.x1);
    ys.push_back(e.y0);
    ys.push_back(e.y1);
  };
  for (const Edges& e : rectEdges) collect(e);
  for (const std::optional<Edges>& e : probeEdges) {
    if (e) collect(*e);
  }
  for (std::vector<Key>* keys : {&xs, &ys}) {
    std::sort(keys->begin(), keys->end());
    keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
  }
  const auto position = [](const std::vector<Key>& keys, const Key& k) {
    return static_cast<size_t>(std::lower_bound(keys.begin(), keys.end(), k) - keys.begin());
  };
  const auto boxOf = [&](const Edges& e) {
    return Box{.x0 = position(xs, e.x0),
               .x1 = position(xs, e.x1),
               .y0 = position(ys, e.y0),
               .y1 = position(ys, e.y1)};
  };

  // A rectangle whose keys do not rise along an axis meets nothing; only the
  // others are counted.
  std::vector<Box> boxes;
  boxes.reserve(rectEdges.size());
  for (const Edges& e : rectEdges) {
    const Box b = boxOf(e);
    if (b.x0 < b.x1 && b.y0 < b.y1) boxes.push_back(b);
  }
  if (boxes.empty()) return hits;
  std::vector<size_t> asked;
  std::vector<Box> probeBoxes;
  for (size_t i = 0; i < probeEdges.size(); ++i) {
    if (!probeEdges[i]) continue;
    const Box b = boxOf(*probeEdges[i]);
    if (b.x0 < b.x1 && b.y0 < b.y1) {
      asked.push_back(i);
      probeBoxes.push_back(b);
    }
  }

  // Two open intervals of positive length are apart when one ends where or
  // before the other starts, and never both ways. So the boxes meeting a
  // probe are all of them, less those apart along x, less those apart along
  // y, plus those apart along both (four corner quadrants).
  const size_t xLast = xs.size() - 1;
  const size_t yLast = ys.size() - 1;
  std::vector<size_t> startsX, endsX, startsY, endsY;
  for (const Box& b : boxes) {
    startsX.push_back(b.x0);
    endsX.push_back(b.x1);
    startsY.push_back(b.y0);
    endsY.push_back(b.y1);
  }
  for (std::vector<size_t>* v : {&startsX, &endsX, &startsY, &endsY}) {
    std::sort(v->begin(), v->end());
  }
  // A "starts at or after" test is an "at or below" test with the axis reversed.
  const auto quadrant = [&](bool afterX, bool afterY) {
    std::vector<Corner> points;
    points.reserve(boxes.size());
    for (const Box& b : boxes) {
      points.push_back({.x = afterX ? xLast - b.x0 : b.x1, .y = afterY ? yLast - b.y0 : b.y1});
    }
    std::vector<Corner> queries;
    queries.reserve(probeBoxes.size());
    for (const Box& p : probeBoxes) {
      queries.push_back({.x = afterX ? xLast - p.x1 : p.x0, .y = afterY ? yLast - p.y1 : p.y0});
    }
    return countAtOrBelow(std::move(points), queries, ys.size());
  };
  const std::vector<int64_t> beforeBefore = quadrant(false, false);
  const std::vector<int64_t> beforeAfter = quadrant(false, true);
  const std::vector<int64_t> afterBefore = quadrant(true, false);
  const std::vector<int64_t> afterAfter = quadrant(true, true);

  for (size_t k = 0; k < probeBoxes.size(); ++k) {
    const Box& p = probeBoxes[k];
    const int64_t apartX = atMost(endsX, p.x0) + atLeast(startsX, p.x1);
    const int64_t apartY = atMost(endsY, p.y0) + atLeast(startsY, p.y1);
    const int64_t apartBoth = beforeBefore[k] + beforeAfter[k] + afterBefore[k] + afterAfter[k];
    const int64_t meeting = static_cast<int64_t>(boxes.size()) - apartX - apartY + apartBoth;
    hits[asked[k]] = meeting > 0;
  }
  return hits;
}

}  // namespace tracemark::RectOverlaps
