#include "TracemarkCore/bridge/Marks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/document/MarkupQueries.h"
#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

namespace {

// Numbers canvas points by shot for one document, and clips rects to the
// shots. The shots are put in drawing order and measured once, and a grid of
// cells over them lists the shots each cell meets, so a point looks at the
// shots of its own cell and, when it lies in a gap, of the rings of cells
// around it until no farther shot could be nearer. Without the grid (shots
// with edges that are not finite, or so many overlapping that the cells'
// lists would grow past a few entries per shot) every lookup scans all shots,
// with the same answers.
class ShotLocator {
 public:
  explicit ShotLocator(const Markup& markup) : markup_(markup) {
    std::unordered_map<Uuid, int64_t> firstNumber;
    const std::vector<Shot>& shots = markup.shots;
    byPosition_.reserve(shots.size());
    for (size_t k = 0; k < shots.size(); ++k) {
      firstNumber.emplace(shots[k].id, static_cast<int64_t>(k) + 1);
      byPosition_.push_back(Extent::of(shots[k].rect, static_cast<int64_t>(k) + 1));
    }
    const std::vector<Shot> ordered = MarkupQueries::shotsInDrawingOrder(markup);
    topDown_.reserve(ordered.size());
    for (size_t k = ordered.size(); k > 0; --k) {
      const Shot& shot = ordered[k - 1];
      topDown_.push_back(Extent::of(shot.rect, firstNumber.at(shot.id)));
    }
    buildGrid();
  }

  // The number of the first shot sharing the id of the topmost shot that
  // holds `point`, else of the nearest shot (the earlier on a tie); absent
  // without shots.
  std::optional<int64_t> number(Point point) const {
    if (byPosition_.empty()) return std::nullopt;
    if (!gridded_ || !insideGrid(point)) return scanNumber(point);
    const size_t column = cellOf(point.x, xs_);
    const size_t row = cellOf(point.y, ys_);
    const size_t cell = row * columns() + column;
    // Each list is in drawing order, topmost first, and names every shot
    // that could hold a point of its cell.
    for (uint32_t k = holdStart_[cell]; k < holdStart_[cell + 1]; ++k) {
      const Extent& shot = topDown_[holdList_[k]];
      if (shot.holds(point)) return shot.number;
    }
    return byPosition_[nearest(point, column, row)].number;
  }

  // Markup::visibleRect of `item`: the same union, in list order, of the
  // item's parts on the shots, taken over the shots whose cells its rect
  // reaches (a shot that shares no cell with it shares no area either).
  Rect visibleRect(const Item& item) const {
    const Rect& rect = item.rect;
    if (!gridded_ || rect.isNull() || !finite(rect.minX()) || !finite(rect.maxX()) ||
        !finite(rect.minY()) || !finite(rect.maxY())) {
      return MarkupQueries::visibleRect(markup_, item);
    }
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

 private:
  // A shot's rect as its edges, with the number it is reported by.
  struct Extent {
    double minX, minY, maxX, maxY;
    bool empty;
    int64_t number;

    static Extent of(const Rect& rect, int64_t number) {
      return Extent{rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), rect.isEmpty(), number};
    }

    // The rect's own test: minimum edges inside, maximum edges outside.
    bool holds(Point p) const {
      return !empty && p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY;
    }

    // Zero inside and on the edges.
    double squaredDistance(Point p) const {
      const double dx = std::max({0.0, minX - p.x, p.x - maxX});
      const double dy = std::max({0.0, minY - p.y, p.y - maxY});
      return dx * dx + dy * dy;
    }
  };

  static bool finite(double v) { return std::isfinite(v); }

  size_t columns() const { return xs_.size() - 1; }
  size_t rows() const { return ys_.size() - 1; }

  std::optional<int64_t> scanNumber(Point point) const {
    for (const Extent& shot : topDown_) {
      if (shot.holds(point)) return shot.number;
    }
    const Extent* nearest = &byPosition_.front();
    double nearestDistance = nearest->squaredDistance(point);
    for (const Extent& shot : byPosition_) {
      const double d = shot.squaredDistance(point);
      if (d < nearestDistance) {
        nearest = &shot;
        nearestDistance = d;
      }
    }
    return nearest->number;
  }

  // The last cell whose lower boundary is at most `v`, else the first. Exact
  // against the stored boundaries, which only ever grow, so a larger value
  // never falls in an earlier cell.
  static size_t cellOf(double v, const std::vector<double>& bounds) {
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

  bool insideGrid(Point p) const {
    return p.x >= xs_.front() && p.x <= xs_.back() && p.y >= ys_.front() && p.y <= ys_.back();
  }

  // The position of the nearest shot to `p`, the earlier on a tie, searched
  // in rings of cells around p's cell. A shot listed in no cell of the block
  // searched so far lies past one of its boundaries, so its distance (as
  // computed, each step rounding monotonically) is at least the square of
  // p's distance to that boundary; once the best is below that bound no
  // shot outside can beat or tie it.
  size_t nearest(Point p, size_t column, size_t row) const {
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

  // Boundaries from `low` to `high` in `cells` equal steps, kept from
  // shrinking where rounding would.
  static std::vector<double> boundaries(double low, double high, size_t cells) {
    std::vector<double> bounds(cells + 1);
    bounds[0] = low;
    for (size_t k = 1; k < cells; ++k) {
      const double at = low + (high - low) * static_cast<double>(k) / static_cast<double>(cells);
      bounds[k] = std::min(std::max(at, bounds[k - 1]), high);
    }
    bounds[cells] = high;
    return bounds;
  }

  void buildGrid() {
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
  void fill(const std::vector<Extent>& extents, bool onlyFilled, std::vector<uint32_t>& start,
            std::vector<uint32_t>& list) const {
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

// How far ahead of the item at hand the marks pass fetches, and what.
constexpr size_t kItemsAhead = 4;

void prefetch(const Item& item) {
  __builtin_prefetch(&item.kind);
  __builtin_prefetch(&item.head);
  __builtin_prefetch(&item.string);
  __builtin_prefetch(&item.anchor);
  __builtin_prefetch(&item.arrowID);
  __builtin_prefetch(&item.rect);
}

// The mark kind of an item that is drawn over a rectangle.
const char* rectKindName(const Item& item) {
  switch (item.kind) {
    case ItemKind::box:
      return item.isFilledBox() ? "hidden" : "box";
    case ItemKind::redaction:
      return "hidden";
    case ItemKind::spotlight:
      return "spotlight";
    case ItemKind::magnifier:
      return "magnifier";
    case ItemKind::highlight:
      return "highlight";
    case ItemKind::pencil:
      return "pencil";
    case ItemKind::arrow:
    case ItemKind::text:
      break;
  }
  return "";
}

}  // namespace

std::optional<int64_t> shotNumber(bool numbered, const Markup& markup, Point point) {
  if (!numbered) return std::nullopt;
  return ShotLocator(markup).number(point);
}

std::vector<Mark> marks(const Markup& markup, const Placement& placement) {
  const std::vector<Item>& items = markup.items;
  // A light first pass learns the arrows, so that a label standing before its
  // arrow is known as one; each arrow id gets a slot in `labels`, and the
  // arrows' notes are filled in at the end, once every label has been met.
  IdTable<ListIndex> labelSlot(items.size() / 4);
  std::vector<std::string> labels;
  for (const Item& item : items) {
    if (item.kind != ItemKind::arrow) continue;
    ListIndex& slot = labelSlot[item.id];
    if (!slot) {
      slot.at = static_cast<ListPosition>(labels.size());
      labels.emplace_back();
    }
  }
  std::vector<std::pair<size_t, size_t>> arrowMarks;  // position in the result, label slot

  const bool numbered = markup.shots.size() > 1;
  std::optional<ShotLocator> locator;
  if (numbered) locator.emplace(markup);
  const auto shotOf = [&](Point point) { return locator ? locator->number(point) : std::nullopt; };
  std::vector<Mark> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are large and a long list outgrows the cache, and the work per
    // item hides little of a miss; fetching a few items ahead keeps the
    // time per item flat as the list grows.
    if (i + kItemsAhead < items.size()) prefetch(items[i + kItemsAhead]);
    const Item& item = items[i];
    Mark mark(static_cast<int64_t>(out.size()) + 1, "");
    switch (item.kind) {
      case ItemKind::arrow:
        mark.kind = "arrow";
        mark.shot = shotOf(item.head);
        mark.tip = placement.pixel(item.head);
        mark.tail = placement.pixel(item.tail);
        arrowMarks.emplace_back(out.size(), labelSlot.find(item.id)->at);
        break;
      case ItemKind::text: {
        std::string trimmed = Text::trimBlanksAndLineBreaks(item.string);
        if (trimmed.empty()) continue;
        if (item.arrowID) {
          if (const ListIndex* slot = labelSlot.find(*item.arrowID)) {
            std::string& label = labels[slot->at];
            if (!label.empty()) label += '\n';
            label += trimmed;
            continue;
          }
        }
        mark.kind = "note";
        mark.shot = shotOf(item.anchor);
        mark.at = placement.pixel(item.anchor);
        mark.note = std::move(trimmed);
        break;
      }
      default: {
        // Only redactions are clipped to the shots; a filled box keeps its
        // whole rect.
        const Rect rect = item.kind != ItemKind::redaction ? item.rect
                          : locator                        ? locator->visibleRect(item)
                                    : MarkupQueries::visibleRect(markup, item);
        if (item.kind == ItemKind::redaction && rect.isEmpty()) continue;
        mark.kind = rectKindName(item);
        mark.shot = shotOf(rect.center());
        mark.rect = placement.pixelRect(rect);
        break;
      }
    }
    out.push_back(std::move(mark));
  }
  for (const auto& [position, slot] : arrowMarks) {
    if (!labels[slot].empty()) out[position].note = labels[slot];
  }
  return out;
}

std::optional<ShotFacts::Source> factsSource(const std::optional<ShotSource>& source) {
  if (!source || source->isPrivate.value_or(false) || source->isEmpty()) return std::nullopt;
  return ShotFacts::Source(source->app, source->window, source->url, source->displayTitle(),
                           source->about);
}

bool noPrivateSource(const std::vector<std::optional<ShotSource>>& sources) {
  return std::none_of(sources.begin(), sources.end(), [](const std::optional<ShotSource>& source) {
    return source && source->isPrivate.value_or(false);
  });
}

bool nothingHidden(const Markup& markup) {
  return std::none_of(markup.items.begin(), markup.items.end(), [](const Item& item) {
    return item.isFilledBox() || item.kind == ItemKind::redaction;
  });
}

}  // namespace tracemark::Bridge
