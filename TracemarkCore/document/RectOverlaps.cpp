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

// Positions among edges, counts and places in lists: 32 bits unless the
// call is too large for them, to halve the memory the sweeps walk through.
template <class Index>
struct Sweep {
  // The edges of one axis: slot 2i holds the lower edge of item i (the
  // rectangles, then the probes) and slot 2i + 1 its upper edge.
  struct Axis {
    std::vector<Index> order;  // slots by edge, lowest first
    std::vector<Index> ranks;  // each slot's position among the distinct edges
    Index distinct = 0;

    explicit Axis(std::vector<uint64_t> keys) : order(keys.size()), ranks(keys.size()) {
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Index>(i);
      sortByKey(keys, order);
      for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[i] != keys[i - 1]) ++distinct;
        ranks[order[i]] = distinct;
      }
      if (!order.empty()) ++distinct;
    }

    // A radix sort, 11 bits at a time from the lowest, skipping the digits
    // all keys share: the sorting is most of the work, and this is linear.
    static void sortByKey(std::vector<uint64_t>& keys, std::vector<Index>& order) {
      constexpr size_t kBits = 11;
      constexpr size_t kDigits = (64 + kBits - 1) / kBits;
      constexpr uint64_t kMask = (uint64_t{1} << kBits) - 1;
      // On the heap: 48 KB (96 KB with 64-bit counts) would crowd a small
      // thread stack.
      std::vector<std::array<Index, size_t{1} << kBits>> counts(kDigits);
      for (const uint64_t k : keys) {
        for (size_t d = 0; d < kDigits; ++d) ++counts[d][(k >> (kBits * d)) & kMask];
      }
      std::vector<uint64_t> keysBuffer(keys.size());
      std::vector<Index> orderBuffer(keys.size());
      for (size_t d = 0; d < kDigits; ++d) {
        auto& at = counts[d];
        if (std::find(at.begin(), at.end(), keys.size()) != at.end()) continue;
        Index sum = 0;
        for (Index& c : at) sum += std::exchange(c, sum);
        for (size_t i = 0; i < keys.size(); ++i) {
          const Index to = at[(keys[i] >> (kBits * d)) & kMask]++;
          keysBuffer[to] = keys[i];
          orderBuffer[to] = order[i];
        }
        keys.swap(keysBuffer);
        order.swap(orderBuffer);
      }
    }
  };

  // Counts of values inserted at or below a position, over a fixed set of
  // positions (compressed, so that the tree stays small and in cache).
  class Tally {
   public:
    // Over the positions in `values`, each below `size`.
    Tally(const std::vector<Index>& values, Index size) : upTo_(size, 0) {
      for (const Index v : values) upTo_[v] = 1;
      for (size_t v = 1; v < size; ++v) upTo_[v] += upTo_[v - 1];
      tree_.assign(size == 0 ? 1 : size_t{upTo_[size - 1]} + 1, 0);
    }

    void insert(Index v) {
      for (size_t i = upTo_[v]; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
      ++inserted_;
    }
    Index atOrBelow(Index v) const {
      Index sum = 0;
      for (size_t i = upTo_[v]; i > 0; i -= i & (~i + 1)) sum += tree_[i];
      return sum;
    }
    Index atOrAbove(Index v) const { return inserted_ - (v == 0 ? 0 : atOrBelow(v - 1)); }
    Index inserted() const { return inserted_; }

   private:
    std::vector<Index> upTo_;  // how many positions are at or below each value
    std::vector<Index> tree_;  // Fenwick tree, 1-based
    Index inserted_ = 0;
  };

  static std::vector<bool> run(std::span<const Rect> rects, std::span<const Rect> probes) {
    std::vector<bool> hits(probes.size(), false);
    const size_t count = rects.size();
    const size_t total = count + probes.size();
    const size_t slots = 2 * total;

    // A null rectangle gets equal lower and upper keys, so that like an
    // empty one it meets nothing.
    std::vector<uint64_t> xKeys(slots, 0);
    std::vector<uint64_t> yKeys(slots, 0);
    for (size_t i = 0; i < total; ++i) {
      const Rect& r = i < count ? rects[i] : probes[i - count];
      if (r.isNull()) continue;
      // The edges Rect::intersection compares.
      const Rect s = r.standardized();
      xKeys[2 * i] = lowerKey(s.origin.x);
      xKeys[2 * i + 1] = upperKey(s.origin.x + s.size.width);
      yKeys[2 * i] = lowerKey(s.origin.y);
      yKeys[2 * i + 1] = upperKey(s.origin.y + s.size.height);
    }
    const Axis x(std::move(xKeys));
    const Axis y(std::move(yKeys));
    const auto lowerY = [&](size_t item) { return y.ranks[2 * item]; };
    const auto upperY = [&](size_t item) { return y.ranks[2 * item + 1]; };
    // Only items with a positive extent on both axes can meet anything.
    std::vector<bool> counted(total);
    std::vector<Index> starts, ends;
    for (size_t i = 0; i < total; ++i) {
      counted[i] = x.ranks[2 * i] < x.ranks[2 * i + 1] && lowerY(i) < upperY(i);
      if (i < count && counted[i]) {
        starts.push_back(lowerY(i));
        ends.push_back(upperY(i));
      }
    }
    if (starts.empty()) return hits;

    // Two open intervals of positive length are apart when one ends where
    // or before the other starts, and never both ways. So the rectangles
    // meeting a probe are all of them, less those apart along x, less those
    // apart along y, plus those apart along both; `score` gathers the last
    // three. Along x, one sweep each way over the sorted edges: upward, a
    // rectangle's upper edge is counted before a probe's lower edge of the
    // same position asks; downward, a lower edge before an upper edge.
    std::vector<int64_t> score(probes.size(), 0);
    const auto sweep = [&](bool upward) {
      const Index rectSide = upward ? 1 : 0;
      Tally belowProbe(ends, y.distinct);    // rectangles ending at or below a y
      Tally aboveProbe(starts, y.distinct);  // rectangles starting at or above a y
      const auto slotAt = [&](size_t k) { return x.order[upward ? k : slots - 1 - k]; };
      size_t from = 0;
      while (from < slots) {
        size_t to = from;
        const Index rank = x.ranks[slotAt(from)];
        while (to < slots && x.ranks[slotAt(to)] == rank) ++to;
        for (size_t k = from; k < to; ++k) {
          const Index slot = slotAt(k);
          const size_t item = slot / 2;
          if (slot % 2 == rectSide && item < count && counted[item]) {
            belowProbe.insert(upperY(item));
            aboveProbe.insert(lowerY(item));
          }
        }
        for (size_t k = from; k < to; ++k) {
          const Index slot = slotAt(k);
          const size_t item = slot / 2;
          if (slot % 2 != rectSide && item >= count && counted[item]) {
            score[item - count] += static_cast<int64_t>(belowProbe.atOrBelow(lowerY(item))) +
                                   static_cast<int64_t>(aboveProbe.atOrAbove(upperY(item))) -
                                   static_cast<int64_t>(belowProbe.inserted());
          }
        }
        from = to;
      }
    };
    sweep(true);
    sweep(false);

    // Apart along y, from counts over the y positions.
    std::vector<Index> endingBy(y.distinct, 0);
    std::vector<Index> startingFrom(y.distinct, 0);
    for (const Index v : ends) ++endingBy[v];
    for (const Index v : starts) ++startingFrom[v];
    for (size_t v = 1; v < y.distinct; ++v) endingBy[v] += endingBy[v - 1];
    for (size_t v = y.distinct - 1; v > 0; --v) startingFrom[v - 1] += startingFrom[v];

    for (size_t k = 0; k < probes.size(); ++k) {
      const size_t item = count + k;
      if (!counted[item]) continue;
      const int64_t apartY = static_cast<int64_t>(endingBy[lowerY(item)]) +
                             static_cast<int64_t>(startingFrom[upperY(item)]);
      hits[k] = static_cast<int64_t>(starts.size()) + score[k] - apartY > 0;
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
