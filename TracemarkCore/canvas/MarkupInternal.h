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

#include "TracemarkCore/canvas/Markup.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::markup_internal {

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

// A table from ids to small values, flat and open-addressed: bulk edits and
// merges build one per call and probe it once or twice per element, and a
// node-based map's allocations and scattered nodes would dominate them.
template <class Value>
class IdTable {
 public:
  explicit IdTable(size_t expected) { reset(expected); }

  // The value under `id`, default-constructed on first use.
  Value& operator[](const Uuid& id) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& slot = slots_[probe(id)];
    if (!slot.used) {
      slot.used = true;
      slot.id = id;
      ++used_;
    }
    return slot.value;
  }

  // The value under `id`; null when the id was never stored.
  const Value* find(const Uuid& id) const {
    const Slot& slot = slots_[probe(id)];
    return slot.used ? &slot.value : nullptr;
  }
  Value* find(const Uuid& id) {
    Slot& slot = slots_[probe(id)];
    return slot.used ? &slot.value : nullptr;
  }

 private:
  struct Slot {
    Uuid id;
    bool used = false;
    Value value{};
  };

  void reset(size_t expected) {
    size_t capacity = 16;
    while (capacity * 3 < expected * 4) capacity *= 2;
    slots_.assign(capacity, Slot{});
    used_ = 0;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    reset(old.size());
    for (Slot& slot : old) {
      if (slot.used) (*this)[slot.id] = std::move(slot.value);
    }
  }

  // The slot holding `id`, or the empty slot where it would go. The table is
  // never more than three quarters full, so an empty slot is always found.
  size_t probe(const Uuid& id) const {
    const size_t mask = slots_.size() - 1;
    size_t at = std::hash<Uuid>()(id) & mask;
    while (slots_[at].used && !(slots_[at].id == id)) at = (at + 1) & mask;
    return at;
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// A position in a list, kept in 32 bits so that table slots stay small (a
// list of 2^32 items would not fit in memory); kNoIndex marks none.
using Position = uint32_t;
inline constexpr Position kNoIndex = UINT32_MAX;

// A position in a list, absent until set.
struct Index {
  Position at = kNoIndex;
  explicit operator bool() const { return at != kNoIndex; }
};

// Id -> position of the first element with that id.
template <class T>
IdTable<Index> firstIndexByID(const std::vector<T>& elements) {
  IdTable<Index> table(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    Index& index = table[elements[i].id];
    if (!index) index.at = static_cast<Position>(i);
  }
  return table;
}

}  // namespace tracemark::markup_internal
