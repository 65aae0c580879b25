// A flat, open-addressed table keyed by `Uuid`, and small list positions to
// keep in it. Bulk edits, merges and the bridge's per-item passes build one
// per call and probe it once or twice per element, where a node-based map's
// allocations and scattered nodes would dominate the work. Ids are placed by
// the keyed hash of all their bytes, so ids chosen by a document (shared
// documents come from teammates and the server) spread like random ones and
// every probe stays short. The table cannot be walked: nothing a caller
// computes can depend on where its ids landed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {

template <class Value>
class IdTable;

namespace detail {
// The longest run of consecutive occupied slots of `table` (wrapping round);
// no probe reads more slots than this plus one. For tests.
template <class Value>
size_t longestRun(const IdTable<Value>& table);

// The same for any open-addressed table of `size` slots, at least one of them
// free, where used(i) tells whether slot i is taken.
template <class Used>
size_t longestOccupiedRun(size_t size, Used used);
}  // namespace detail

// A table from ids to small values; sized up front for `expected` ids, it
// grows when more arrive.
template <class Value>
class IdTable {
 public:
  explicit IdTable(size_t expected) : key_(KeyedHash::processKey()) { reset(expected); }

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
  template <class V>
  friend size_t detail::longestRun(const IdTable<V>& table);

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
    size_t at = static_cast<size_t>(KeyedHash::of(id, key_)) & mask;
    while (slots_[at].used && !(slots_[at].id == id)) at = (at + 1) & mask;
    return at;
  }

  KeyedHash::Key key_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

namespace detail {
template <class Used>
size_t longestOccupiedRun(size_t size, Used used) {
  // Start just after a free slot, which always exists, so that a run that
  // wraps round the end is counted whole.
  size_t start = 0;
  while (used(start)) ++start;
  size_t longest = 0;
  size_t run = 0;
  for (size_t k = 1; k <= size; ++k) {
    if (used((start + k) % size)) {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  }
  return longest;
}

template <class Value>
size_t longestRun(const IdTable<Value>& table) {
  const auto& slots = table.slots_;
  return longestOccupiedRun(slots.size(), [&](size_t i) { return slots[i].used; });
}
}  // namespace detail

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
