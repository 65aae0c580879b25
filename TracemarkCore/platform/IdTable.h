// A flat, open-addressed table keyed by `Uuid`, and small list positions to
// keep in it. Bulk edits, merges and the bridge's per-item passes build one
// per call and probe it once or twice per element, where a node-based map's
// allocations and scattered nodes would dominate the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {

// A table from ids to small values; sized up front for `expected` ids, it
// grows when more arrive.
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
// list of 2^32 items would not fit in memory); kNoPosition marks none.
using ListPosition = uint32_t;
inline constexpr ListPosition kNoPosition = UINT32_MAX;

// A position in a list, absent until set.
struct ListIndex {
  ListPosition at = kNoPosition;
  explicit operator bool() const { return at != kNoPosition; }
};

}  // namespace tracemark
