#include "TracemarkCore/editor/ShotAlign.h"

#include <algorithm>
#include <cmath>

namespace tracemark::ShotAlign {
namespace {

// An edge candidate must beat the best so far by this much to replace it, so
// that the catch does not flicker between nearly equal candidates.
constexpr double kEdgeMargin = 0.01;
// Rectangles overlapping or lying apart by no more than this are no
// neighbours.
constexpr double kNeighbourSlack = 0.5;
// Free space up to this much between two rectangles gives no centring target.
constexpr double kCentringSpace = 1;

// A rectangle's standardised edges, read once.
struct Extent {
  double minX, maxX, minY, midY, maxY, height;

  explicit Extent(const Rect& r) {
    const Rect s = r.standardized();
    minX = s.minX();
    maxX = s.maxX();
    minY = s.minY();
    midY = s.midY();
    maxY = s.maxY();
    height = s.height();
  }
};

std::vector<Extent> extents(std::span<const Rect> rects) {
  std::vector<Extent> result;
  result.reserve(rects.size() + 1);
  for (const Rect& r : rects) result.emplace_back(r);
  return result;
}

// Rectangles overlapping along x by more than the slack.
bool overlapAlongX(const Extent& a, const Extent& b) {
  return a.maxX > b.minX + kNeighbourSlack && b.maxX > a.minX + kNeighbourSlack;
}

// Every rectangle's nearest neighbour below. Candidates are visited in order
// of their minimum y, from the first lying more than the slack below: gaps
// never shrink along that order, so the scan stops at the first gap larger
// than the best. Equal gaps still go to the lowest index, as in a plain
// scan of every pair. A NaN minimum y can be no one's neighbour.
std::vector<Neighbour> neighbours(const std::vector<Extent>& rects) {
  std::vector<size_t> byTop;
  byTop.reserve(rects.size());
  for (size_t j = 0; j < rects.size(); ++j) {
    if (!std::isnan(rects[j].minY)) byTop.push_back(j);
  }
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](size_t a, size_t b) { return rects[a].minY < rects[b].minY; });
  std::vector<Neighbour> result;
  for (size_t i = 0; i < rects.size(); ++i) {
    const Extent& upper = rects[i];
    const auto below = [&](size_t j) { return rects[j].minY - upper.maxY > kNeighbourSlack; };
    auto first =
        std::partition_point(byTop.begin(), byTop.end(), [&](size_t j) { return !below(j); });
    std::optional<Neighbour> nearest;
    for (auto it = first; it != byTop.end(); ++it) {
      const size_t j = *it;
      const double gap = rects[j].minY - upper.maxY;
      if (nearest && gap > nearest->gap) break;
      if (j == i || !overlapAlongX(upper, rects[j])) continue;
      if (!nearest || gap < nearest->gap || j < nearest->lower) nearest = Neighbour{i, j, gap};
    }
    if (nearest) result.push_back(*nearest);
  }
  return result;
}

// The rectangle with x and y, width and height swapped.
Rect transposed(const Rect& r) {
  const Rect s = r.standardized();
  return Rect(s.origin.y, s.origin.x, s.size.height, s.size.width);
}

std::vector<Rect> transposed(std::span<const Rect> rects) {
  std::vector<Rect> result;
  result.reserve(rects.size());
  for (const Rect& r : rects) result.push_back(transposed(r));
  return result;
}

// The edge catch unless the gap catch is closer by more than the margin.
std::optional<Catch> choose(const std::optional<Catch>& edge, const std::optional<Catch>& gap) {
  if (!edge) return gap;
  if (!gap) return edge;
  return std::fabs(gap->offset) < std::fabs(edge->offset) - kEdgeMargin ? gap : edge;
}

// Appends the lines of `rect` against `other` along y (horizontal lines) or,
// for transposed rectangles, along x.
void addLines(const Extent& r, const Extent& o, bool vertical, std::vector<Line>& lines) {
  const double pairs[5][2] = {
      {r.minY, o.minY}, {r.minY, o.maxY}, {r.maxY, o.minY}, {r.maxY, o.maxY}, {r.midY, o.midY}};
  for (const auto& [mine, theirs] : pairs) {
    if (std::fabs(mine - theirs) <= guideTolerance) {
      lines.push_back(Line{vertical, theirs, std::min(r.minX, o.minX), std::max(r.maxX, o.maxX)});
    }
  }
}

}  // namespace

std::optional<Catch> edgeSnap(const Rect& dragged, std::span<const Rect> others, double threshold) {
  const Extent d(dragged);
  std::optional<Catch> best;
  for (const Rect& rect : others) {
    const Extent o(rect);
    const double pairs[5][2] = {
        {d.minY, o.minY}, {d.minY, o.maxY}, {d.maxY, o.minY}, {d.maxY, o.maxY}, {d.midY, o.midY}};
    for (const auto& [mine, theirs] : pairs) {
      const double offset = theirs - mine;
      if (!(std::fabs(offset) <= threshold)) continue;
      if (!best || std::fabs(offset) < std::fabs(best->offset) - kEdgeMargin) {
        best = Catch{offset, theirs};
      }
    }
  }
  return best;
}

std::vector<Neighbour> neighbourGaps(std::span<const Rect> rects) {
  return neighbours(extents(rects));
}

std::optional<Catch> gapSnap(std::span<const Rect> others, const Rect& dragged, double threshold) {
  const std::vector<Extent> rects = extents(others);
  const std::vector<Neighbour> known = neighbours(rects);
  const Extent d(dragged);
  const Extent* above = nullptr;
  const Extent* below = nullptr;
  for (const Extent& o : rects) {
    if (!overlapAlongX(d, o)) continue;
    if (o.maxY <= d.minY + threshold && (!above || o.maxY > above->maxY)) above = &o;
    if (o.minY >= d.maxY - threshold && (!below || o.minY < below->minY)) below = &o;
  }
  const double height = d.height;
  std::optional<Catch> best;
  const auto consider = [&](double target) {
    const double offset = target - d.minY;
    if (!(std::fabs(offset) <= threshold)) return;
    if (!best || std::fabs(offset) < std::fabs(best->offset)) best = Catch{offset, target};
  };
  if (above) {
    for (const Neighbour& n : known) consider(above->maxY + n.gap);
  }
  if (below) {
    for (const Neighbour& n : known) consider(below->minY - n.gap - height);
  }
  if (above && below) {
    const double space = below->minY - above->maxY - height;
    if (space > kCentringSpace) consider(above->maxY + space / 2);
  }
  return best;
}

std::vector<Gap> gapMarks(std::span<const Rect> others, bool vertical, const Rect& rect) {
  std::vector<Extent> all = extents(others);
  all.emplace_back(rect);
  const size_t self = all.size() - 1;
  const std::vector<Neighbour> triples = neighbours(all);
  std::vector<Gap> marks;
  marks.reserve(triples.size());
  for (const Neighbour& n : triples) {
    const Extent& a = all[n.upper];
    const Extent& b = all[n.lower];
    marks.push_back(
        Gap{vertical, a.maxY, b.minY, (std::max(a.minX, b.minX) + std::min(a.maxX, b.maxX)) / 2});
  }
  std::vector<Gap> result;
  std::vector<const Gap*> matching;
  for (const Neighbour& own : triples) {
    if (own.upper != self && own.lower != self) continue;
    matching.clear();
    for (const Gap& mark : marks) {
      if (std::fabs((mark.to - mark.from) - own.gap) <= guideTolerance) matching.push_back(&mark);
    }
    if (matching.size() < 2) continue;
    for (const Gap* mark : matching) {
      if (std::find(result.begin(), result.end(), *mark) == result.end()) result.push_back(*mark);
    }
  }
  return result;
}

std::vector<Line> guideLines(std::span<const Rect> others, const Rect& rect) {
  const Extent r(rect);
  const Extent rt(transposed(rect));
  std::vector<Line> lines;
  for (const Rect& other : others) {
    addLines(rt, Extent(transposed(other)), true, lines);
    addLines(r, Extent(other), false, lines);
  }
  return lines;
}

std::vector<Gap> allGapMarks(std::span<const Rect> others, const Rect& rect) {
  std::vector<Gap> marks = gapMarks(others, true, rect);
  const std::vector<Gap> across = gapMarks(transposed(others), false, transposed(rect));
  marks.insert(marks.end(), across.begin(), across.end());
  return marks;
}

Result snap(const Rect& dragged, std::span<const Rect> others, double threshold) {
  Result result;
  const std::vector<Rect> across = transposed(others);
  const Rect draggedAcross = transposed(dragged);
  const std::optional<Catch> x =
      choose(edgeSnap(draggedAcross, across, threshold), gapSnap(across, draggedAcross, threshold));
  if (x) {
    result.offset.x = x->offset;
    result.x = x->at;
  }
  const Rect moved = dragged.offsetBy(result.offset.x, 0);
  const std::optional<Catch> y =
      choose(edgeSnap(moved, others, threshold), gapSnap(others, moved, threshold));
  if (y) {
    result.offset.y = y->offset;
    result.y = y->at;
  }
  const Rect rested = moved.offsetBy(0, result.offset.y);
  result.lines = guideLines(others, rested);
  result.gaps = allGapMarks(others, rested);
  return result;
}

}  // namespace tracemark::ShotAlign
