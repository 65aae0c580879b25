#include "TracemarkCore/document/RectOverlaps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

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
//
// Keys are unsigned integers in that order: 0 for a lower edge at -infinity,
// 1 for an upper one, then every other double by its bits (sign flipped, -0
// as +0), which start far above 1.
uint64_t orderedBits(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
  return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

uint64_t lowerKey(double v) {
  if (std::isnan(v) || v == -kInfinity) return 0;
  return orderedBits(v);
}

uint64_t upperKey(double v) {
  if (std::isnan(v)) return orderedBits(kInfinity);
  if (v == -kInfinity) return 1;
  return orderedBits(v);
}

// Positions among edges, counts and places in lists. 32 bits unless the
// call is too large for them, to halve the memory the sweeps walk through.
template <class Index>
struct Sweep {
  // One axis of every rectangle and probe: keys at 2i (lower) and 2i + 1
  // (upper), then their positions among the distinct keys.
  struct Axis {
    std::vector<uint64_t> keys;
    std::vector<Index> ranks;
    Index distinct = 0;

    void rank() {
      std::vector<uint64_t> sorted = keys;
      std::vector<Index> order(keys.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Index>(i);
      sortByKey(sorted, order);
      ranks.assign(keys.size(), 0);
      distinct = 0;
      for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && sorted[i] != sorted[i - 1]) ++distinct;
        ranks[order[i]] = distinct;
      }
      if (!order.empty()) ++distinct;
    }

    // A radix sort, a byte at a time from the lowest, skipping the bytes all
    // keys share: the sorting is most of the work, and this is linear.
    static void sortByKey(std::vector<uint64_t>& sorted, std::vector<Index>& order) {
      std::array<std::array<Index, 256>, 8> counts{};
      for (const uint64_t k : sorted) {
        for (size_t b = 0; b < 8; ++b) ++counts[b][(k >> (8 * b)) & 255];
      }
      std::vector<uint64_t> sortedBuffer(sorted.size());
      std::vector<Index> orderBuffer(sorted.size());
      for (size_t b = 0; b < 8; ++b) {
        std::array<Index, 256>& at = counts[b];
        if (std::find(at.begin(), at.end(), sorted.size()) != at.end()) continue;
        Index sum = 0;
        for (Index& c : at) sum += std::exchange(c, sum);
        for (size_t i = 0; i < sorted.size(); ++i) {
          const Index to = at[(sorted[i] >> (8 * b)) & 255]++;
          sortedBuffer[to] = sorted[i];
          orderBuffer[to] = order[i];
        }
        sorted.swap(sortedBuffer);
        order.swap(orderBuffer);
      }
    }
  };

  struct Box {
    Index x0, x1, y0, y1;
  };

  struct Corner {
    Index x, y;
  };

  // Positions in `corners` grouped by x (a counting sort): those at x = v are
  // order[start[v]] .. order[start[v + 1]] - 1.
  struct Buckets {
    std::vector<Index> start;
    std::vector<Index> order;

    Buckets(const std::vector<Corner>& corners, Index size) : start(size_t{size} + 1, 0) {
      for (const Corner& c : corners) ++start[c.x + 1];
      for (size_t v = 0; v < size; ++v) start[v + 1] += start[v];
      order.resize(corners.size());
      std::vector<Index> next(start.begin(), start.end() - 1);
      for (size_t i = 0; i < corners.size(); ++i) {
        order[next[corners[i].x]++] = static_cast<Index>(i);
      }
    }
  };

  // For each query, how many points lie at or below it on both axes: one
  // sweep along x with a Fenwick tree over the points' distinct y values
  // (few, so that it stays in cache): O(p + q + xSize + ySize + (p + q) log p).
  static std::vector<Index> countAtOrBelow(const std::vector<Corner>& points,
                                           const std::vector<Corner>& queries, Index xSize,
                                           Index ySize) {
    // upTo[v]: how many distinct point ys are at most v; a point's place in
    // the tree is upTo of its own y.
    std::vector<Index> upTo(ySize, 0);
    for (const Corner& p : points) upTo[p.y] = 1;
    for (size_t v = 1; v < ySize; ++v) upTo[v] += upTo[v - 1];
    const size_t treeSize = ySize == 0 ? 0 : upTo[ySize - 1];
    const Buckets pointsByX(points, xSize);
    const Buckets queriesByX(queries, xSize);
    std::vector<Index> tree(treeSize + 1, 0);
    std::vector<Index> counts(queries.size(), 0);
    for (size_t x = 0; x < xSize; ++x) {
      for (size_t k = pointsByX.start[x]; k < pointsByX.start[x + 1]; ++k) {
        for (size_t i = upTo[points[pointsByX.order[k]].y]; i <= treeSize; i += i & (~i + 1)) {
          ++tree[i];
        }
      }
      for (size_t k = queriesByX.start[x]; k < queriesByX.start[x + 1]; ++k) {
        const Index q = queriesByX.order[k];
        Index sum = 0;
        for (size_t i = upTo[queries[q].y]; i > 0; i -= i & (~i + 1)) sum += tree[i];
        counts[q] = sum;
      }
    }
    return counts;
  }

  // For each v below `size`, how many values are at most v (`atMost`) or at
  // least v (otherwise).
  static std::vector<Index> cumulative(const std::vector<Index>& values, Index size, bool atMost) {
    std::vector<Index> counts(size, 0);
    for (const Index v : values) ++counts[v];
    if (atMost) {
      for (size_t v = 1; v < size; ++v) counts[v] += counts[v - 1];
    } else {
      for (size_t v = size - 1; v > 0; --v) counts[v - 1] += counts[v];
    }
    return counts;
  }

  static std::vector<bool> run(std::span<const Rect> rects, std::span<const Rect> probes) {
    std::vector<bool> hits(probes.size(), false);

    // Rectangles first, then probes. A null one gets equal lower and upper
    // keys, so that like an empty one it meets nothing.
    const size_t total = rects.size() + probes.size();
    Axis x, y;
    x.keys.resize(2 * total);
    y.keys.resize(2 * total);
    for (size_t i = 0; i < total; ++i) {
      const Rect& r = i < rects.size() ? rects[i] : probes[i - rects.size()];
      if (r.isNull()) {
        x.keys[2 * i] = x.keys[2 * i + 1] = y.keys[2 * i] = y.keys[2 * i + 1] = 0;
        continue;
      }
      // The edges Rect::intersection compares.
      const Rect s = r.standardized();
      x.keys[2 * i] = lowerKey(s.origin.x);
      x.keys[2 * i + 1] = upperKey(s.origin.x + s.size.width);
      y.keys[2 * i] = lowerKey(s.origin.y);
      y.keys[2 * i + 1] = upperKey(s.origin.y + s.size.height);
    }
    x.rank();
    y.rank();
    const auto boxAt = [&](size_t i) {
      return Box{.x0 = x.ranks[2 * i],
                 .x1 = x.ranks[2 * i + 1],
                 .y0 = y.ranks[2 * i],
                 .y1 = y.ranks[2 * i + 1]};
    };
    const auto hasArea = [](const Box& b) { return b.x0 < b.x1 && b.y0 < b.y1; };

    std::vector<Box> boxes;
    boxes.reserve(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      if (const Box b = boxAt(i); hasArea(b)) boxes.push_back(b);
    }
    if (boxes.empty()) return hits;
    std::vector<size_t> asked;
    std::vector<Box> probeBoxes;
    for (size_t k = 0; k < probes.size(); ++k) {
      if (const Box b = boxAt(rects.size() + k); hasArea(b)) {
        asked.push_back(k);
        probeBoxes.push_back(b);
      }
    }

    // Two open intervals of positive length are apart when one ends where or
    // before the other starts, and never both ways. So the boxes meeting a
    // probe are all of them, less those apart along x, less those apart
    // along y, plus those apart along both (four corner quadrants).
    std::vector<Index> startsX, endsX, startsY, endsY;
    for (const Box& b : boxes) {
      startsX.push_back(b.x0);
      endsX.push_back(b.x1);
      startsY.push_back(b.y0);
      endsY.push_back(b.y1);
    }
    const std::vector<Index> endingByX = cumulative(endsX, x.distinct, true);
    const std::vector<Index> startingFromX = cumulative(startsX, x.distinct, false);
    const std::vector<Index> endingByY = cumulative(endsY, y.distinct, true);
    const std::vector<Index> startingFromY = cumulative(startsY, y.distinct, false);
    // "Starts at or after" is "at or below" with the axis reversed.
    const Index xLast = x.distinct - 1;
    const Index yLast = y.distinct - 1;
    const auto quadrant = [&](bool afterX, bool afterY) {
      std::vector<Corner> points;
      points.reserve(boxes.size());
      for (const Box& b : boxes) {
        points.push_back(
            {.x = afterX ? Index(xLast - b.x0) : b.x1, .y = afterY ? Index(yLast - b.y0) : b.y1});
      }
      std::vector<Corner> queries;
      queries.reserve(probeBoxes.size());
      for (const Box& p : probeBoxes) {
        queries.push_back(
            {.x = afterX ? Index(xLast - p.x1) : p.x0, .y = afterY ? Index(yLast - p.y1) : p.y0});
      }
      return countAtOrBelow(points, queries, x.distinct, y.distinct);
    };
    const std::vector<Index> beforeBefore = quadrant(false, false);
    const std::vector<Index> beforeAfter = quadrant(false, true);
    const std::vector<Index> afterBefore = quadrant(true, false);
    const std::vector<Index> afterAfter = quadrant(true, true);

    for (size_t k = 0; k < probeBoxes.size(); ++k) {
      const Box& p = probeBoxes[k];
      const int64_t apartX =
          static_cast<int64_t>(endingByX[p.x0]) + static_cast<int64_t>(startingFromX[p.x1]);
      const int64_t apartY =
          static_cast<int64_t>(endingByY[p.y0]) + static_cast<int64_t>(startingFromY[p.y1]);
      const int64_t apartBoth =
          static_cast<int64_t>(beforeBefore[k]) + static_cast<int64_t>(beforeAfter[k]) +
          static_cast<int64_t>(afterBefore[k]) + static_cast<int64_t>(afterAfter[k]);
      const int64_t meeting = static_cast<int64_t>(boxes.size()) - apartX - apartY + apartBoth;
      hits[asked[k]] = meeting > 0;
    }
    return hits;
  }
};

}  // namespace

std::vector<bool> anyIntersecting(std::span<const Rect> rects, std::span<const Rect> probes) {
  if (rects.empty() || probes.empty()) return std::vector<bool>(probes.size(), false);
  if (2 * (rects.size() + probes.size()) < std::numeric_limits<uint32_t>::max()) {
    return Sweep<uint32_t>::run(rects, probes);
  }
  return Sweep<uint64_t>::run(rects, probes);
}

}  // namespace tracemark::RectOverlaps
