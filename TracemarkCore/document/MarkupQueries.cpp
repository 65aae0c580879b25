/*
 * Answers, from the shots' rects and drawing keys, which shot draws above which, which one lies
 * under a point and how much of an item shows. The MarkupInternal functions settle order and hit
 * testing and hand back array positions; the queries build on them and return copies of shots.
 * Nothing is cached, so every call reflects the markup as it stands. Only setFirstShotRect writes
 * to it.
 */
#include "TracemarkCore/document/MarkupQueries.h"

#include <algorithm>
#include <numeric>

#include "TracemarkCore/document/MarkupInternal.h"

namespace tracemark {
namespace MarkupInternal {

std::vector<size_t> drawingOrder(const std::vector<Shot>& shots) {
  std::vector<size_t> order(shots.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // Position decides between equal keys, so no two shots compare as equivalent and the unstable
    // std::sort still has one possible result. With z 5, none, 1 the keys are 5, 1, 1 and the
    // order is 1, 2, 0.
    return drawsBelow(drawingKey(shots[a], a), a, drawingKey(shots[b], b), b);
  });
  return order;
}

std::optional<size_t> topShotAt(const std::vector<Shot>& shots, Point point) {
  std::optional<size_t> top;
  int64_t topKey = 0;
  for (size_t i = 0; i < shots.size(); ++i) {
    if (!shots[i].rect.contains(point)) continue;
    const int64_t key = drawingKey(shots[i], i);
    // One pass keeps the best hit so far, which gives the last containing shot of drawingOrder
    // without sorting. topKey means nothing until top is set, so top is tested first.
    if (!top || drawsBelow(topKey, *top, key, i)) {
      top = i;
      topKey = key;
    }
  }
  return top;
}

}  // namespace MarkupInternal

namespace MarkupQueries {

using MarkupInternal::drawingKey;

bool drawingOrderPrecedes(size_t positionA, const Shot& a, size_t positionB, const Shot& b) {
  return MarkupInternal::drawsBelow(drawingKey(a, positionA), positionA, drawingKey(b, positionB),
                                    positionB);
}

std::vector<Shot> shotsInDrawingOrder(const Markup& markup) {
  const std::vector<Shot>& shots = markup.shots;
  std::vector<Shot> ordered;
  ordered.reserve(shots.size());
  for (size_t i : MarkupInternal::drawingOrder(shots)) ordered.push_back(shots[i]);
  return ordered;
}

int64_t highestZ(const Markup& markup) {
  return MarkupInternal::highestKey(markup.shots, markup.shots.size());
}

std::optional<Shot> shotAt(const Markup& markup, Point point) {
  const std::optional<size_t> index = MarkupInternal::topShotAt(markup.shots, point);
  if (!index) return std::nullopt;
  return markup.shots[*index];
}

std::optional<size_t> shotIndex(const Markup& markup, const Uuid& id) {
  return MarkupInternal::firstIndexOf(markup.shots, id);
}

std::optional<Shot> shotWithID(const Markup& markup, const Uuid& id) {
  const std::optional<size_t> index = shotIndex(markup, id);
  if (!index) return std::nullopt;
  return markup.shots[*index];
}

std::vector<std::pair<Shot, Rect>> itemPartsOnShots(const Markup& markup, const Item& item) {
  const std::vector<Shot>& shots = markup.shots;
  std::vector<std::pair<Shot, Rect>> parts;
  for (size_t i : MarkupInternal::drawingOrder(shots)) {
    const Rect part = item.rect.intersection(shots[i].rect);
    if (!part.isEmpty()) parts.emplace_back(shots[i], part);
  }
  return parts;
}

Rect visibleRect(const Markup& markup, const Item& item) {
  // A union does not depend on the order of its terms, so the drawing order
  // need not be computed here.
  Rect visible = Rect::null();
  // An item from x 0 to 30 over shots at 0 to 10 and 20 to 30 yields 0 to 30.
  for (const Shot& shot : markup.shots) {
    const Rect part = item.rect.intersection(shot.rect);
    if (!part.isEmpty()) visible = visible.unionWith(part);
  }
  return visible;
}

std::vector<Rect> shotRects(const Markup& markup) {
  std::vector<Rect> rects;
  rects.reserve(markup.shots.size());
  for (const Shot& shot : markup.shots) rects.push_back(shot.rect);
  return rects;
}

Rect bounds(const Markup& markup) {
  Rect all = Rect::null();
  for (const Shot& shot : markup.shots) all = all.unionWith(shot.rect);
  return all;
}

Rect firstShotRect(const Markup& markup) {
  return markup.shots.empty() ? Rect() : markup.shots.front().rect;
}

// Changes the rect alone: the shot's origin and image size stay, no item moves and labels are not
// reattached.
void setFirstShotRect(Markup& markup, const Rect& rect) {
  if (!markup.shots.empty()) markup.shots.front().rect = rect;
}

Size firstShotImageSize(const Markup& markup) {
  return markup.shots.empty() ? Size() : markup.shots.front().imageSize;
}

}  // namespace MarkupQueries
}  // namespace tracemark
