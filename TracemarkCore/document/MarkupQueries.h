// Read-only questions about a markup document's canvas: the order in which
// its shots draw, which shot lies under a point, where an item shows on the
// shots, and the first shot's rectangle and image size. A shot's drawing key
// is its `z`, else its array position; shots draw by ascending key, ties by
// position, so the last one drawn is on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::MarkupQueries {

// True when shot `a` at array position `positionA` draws below shot `b` at
// `positionB`.
bool drawingOrderPrecedes(size_t positionA, const Shot& a, size_t positionB, const Shot& b);

// The shots from bottom to top.
std::vector<Shot> shotsInDrawingOrder(const Markup& markup);

// The largest drawing key; -1 without shots.
int64_t highestZ(const Markup& markup);

// The topmost shot whose rect holds `point` (half-open: not on a maximum
// edge); absent when none does.
[[nodiscard]] std::optional<Shot> shotAt(const Markup& markup, Point point);

// Array position of the first shot with `id`; absent when none.
[[nodiscard]] std::optional<size_t> shotIndex(const Markup& markup, const Uuid& id);

// The first shot with `id`; absent when none.
[[nodiscard]] std::optional<Shot> shotWithID(const Markup& markup, const Uuid& id);

// For each shot bottom to top, the part of `item.rect` on it; shots the item
// misses or only touches (empty intersection) are left out.
std::vector<std::pair<Shot, Rect>> itemPartsOnShots(const Markup& markup, const Item& item);

// The union of itemPartsOnShots (gaps between shots included); the null
// rectangle when the item lies on no shot.
Rect visibleRect(const Markup& markup, const Item& item);

// Every shot's rect, in array order.
std::vector<Rect> shotRects(const Markup& markup);

// The union of all shot rects; null without shots.
Rect bounds(const Markup& markup);

// The first shot's rect, or the zero rectangle without shots.
Rect firstShotRect(const Markup& markup);

// Replaces the first shot's rect; does nothing without shots.
void setFirstShotRect(Markup& markup, const Rect& rect);

// The first shot's image size, or zero without shots.
Size firstShotImageSize(const Markup& markup);

}  // namespace tracemark::MarkupQueries
