// Helpers shared by the canvas operations on `Markup`: drawing keys, the
// topmost shot under a point without sorting, and first-match id tables built
// once per call so that bulk edits stay linear in the number of items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::MarkupInternal {

// `z` when present, else the array position.
inline int64_t drawingKey(const Shot& shot, size_t position) {
  return shot.z ? *shot.z : static_cast<int64_t>(position);
}

// True when (key a, position a) draws below (key b, position b).
inline bool drawsBelow(int64_t keyA, size_t positionA, int64_t keyB, size_t positionB) {
  return keyA < keyB || (keyA == keyB && positionA < positionB);
}

// The largest drawing key among the first `count` shots; -1 for none.
inline int64_t highestKey(const std::vector<Shot>& shots, size_t count) {
  int64_t highest = -1;
  for (size_t i = 0; i < count && i < shots.size(); ++i) {
    const int64_t key = drawingKey(shots[i], i);
    if (key > highest) highest = key;
  }
  return highest;
}

// Array positions of `shots` from bottom to top.
std::vector<size_t> drawingOrder(const std::vector<Shot>& shots);

// Array position of the topmost shot whose rect holds `point`: the one that
// comes last in drawing order, found in one pass.
std::optional<size_t> topShotAt(const std::vector<Shot>& shots, Point point);

// Position of the first element with `id`; absent when none.
template <class T>
std::optional<size_t> firstIndexOf(const std::vector<T>& elements, const Uuid& id) {
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].id == id) return i;
  }
  return std::nullopt;
}

// `r` grown by `by` on every side (null when a negative growth eats it up).
inline Rect grownBy(const Rect& r, double by) { return r.insetBy(-by, -by); }

// Id -> position of the first element with that id.
template <class T>
IdTable<ListIndex> firstIndexByID(const std::vector<T>& elements) {
  IdTable<ListIndex> table(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    ListIndex& index = table[elements[i].id];
    if (!index) index.at = static_cast<ListPosition>(i);
  }
  return table;
}

}  // namespace tracemark::MarkupInternal
