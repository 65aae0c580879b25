#include <algorithm>
#include <numeric>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupInternal.h"

namespace tracemark {
namespace markup_internal {

std::vector<size_t> drawingOrder(const std::vector<Shot>& shots) {
  std::vector<size_t> order(shots.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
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
    if (!top || drawsBelow(topKey, *top, key, i)) {
      top = i;
      topKey = key;
    }
  }
  return top;
}

}  // namespace markup_internal

using markup_internal::drawingKey;

bool Markup::drawingOrderPrecedes(size_t positionA, const Shot& a, size_t positionB,
                                  const Shot& b) {
  return markup_internal::drawsBelow(drawingKey(a, positionA), positionA, drawingKey(b, positionB),
                                     positionB);
}

std::vector<Shot> Markup::shotsInDrawingOrder() const {
  std::vector<Shot> ordered;
  ordered.reserve(shots.size());
  for (size_t i : markup_internal::drawingOrder(shots)) ordered.push_back(shots[i]);
  return ordered;
}

int64_t Markup::highestZ() const { return markup_internal::highestKey(shots, shots.size()); }

std::optional<Shot> Markup::shotAt(Point point) const {
  const std::optional<size_t> index = markup_internal::topShotAt(shots, point);
  if (!index) return std::nullopt;
  return shots[*index];
}

std::optional<size_t> Markup::shotIndex(const Uuid& id) const {
  return markup_internal::firstIndexOf(shots, id);
}

std::optional<Shot> Markup::shotWithID(const Uuid& id) const {
  const std::optional<size_t> index = shotIndex(id);
  if (!index) return std::nullopt;
  return shots[*index];
}

std::vector<std::pair<Shot, Rect>> Markup::itemPartsOnShots(const Item& item) const {
  std::vector<std::pair<Shot, Rect>> parts;
  for (size_t i : markup_internal::drawingOrder(shots)) {
    const Rect part = item.rect.intersection(shots[i].rect);
    if (!part.isEmpty()) parts.emplace_back(shots[i], part);
  }
  return parts;
}

Rect Markup::visibleRect(const Item& item) const {
  // A union does not depend on the order of its terms, so the drawing order
  // need not be computed here.
  Rect visible = Rect::null();
  for (const Shot& shot : shots) {
    const Rect part = item.rect.intersection(shot.rect);
    if (!part.isEmpty()) visible = visible.unionWith(part);
  }
  return visible;
}

std::vector<Rect> Markup::shotRects() const {
  std::vector<Rect> rects;
  rects.reserve(shots.size());
  for (const Shot& shot : shots) rects.push_back(shot.rect);
  return rects;
}

Rect Markup::bounds() const {
  Rect all = Rect::null();
  for (const Shot& shot : shots) all = all.unionWith(shot.rect);
  return all;
}

Rect Markup::firstShotRect() const { return shots.empty() ? Rect() : shots.front().rect; }

void Markup::setFirstShotRect(const Rect& rect) {
  if (!shots.empty()) shots.front().rect = rect;
}

Size Markup::firstShotImageSize() const { return shots.empty() ? Size() : shots.front().imageSize; }

}  // namespace tracemark
