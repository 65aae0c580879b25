#include "TracemarkCore/document/MarkupMerge.h"

#include <algorithm>

#include "TracemarkCore/document/MarkupInternal.h"
#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Immortal.h"

namespace tracemark::MarkupMerge {
namespace {

// The element kept for an id that the remote side holds (t): m local, b base.
template <class T>
const T* decideRemote(const T* b, const T* m, const T& t, bool keep) {
  if (m) {
    if (keep || !b || *m == *b) return keep ? m : &t;
    return t == *b ? m : &t;
  }
  if (!b) return &t;
  return t == *b ? nullptr : &t;
}

// The element kept for an id only the local side holds.
template <class T>
const T* decideLocal(const T* b, const T& m, bool keep) {
  if (keep || !b) return &m;
  return m == *b ? nullptr : &m;
}

// Where an id stands: its first element in each list, and the result node
// that first holds it (none while the id is not placed).
struct Entry {
  ListPosition base = kNoPosition;
  ListPosition local = kNoPosition;
  ListPosition remote = kNoPosition;
  ListPosition node = kNoPosition;
};

template <class T>
void recordFirst(IdTable<Entry>& table, const std::vector<T>& list, ListPosition Entry::*field) {
  for (size_t i = 0; i < list.size(); ++i) {
    ListPosition& at = table[list[i].id].*field;
    if (at == kNoPosition) at = static_cast<ListPosition>(i);
  }
}

template <class T>
const T* elementAt(const std::vector<T>& list, ListPosition at) {
  return at == kNoPosition ? nullptr : &list[at];
}

// One table holds every id of the three lists, so deciding an id costs one
// probe. The result is a singly linked list so that a local element goes in
// right after its anchor in constant time; node 0 is the head.
template <class T>
std::vector<T> mergeLists(const std::vector<T>* base, const std::vector<T>& local,
                          const std::vector<T>& remote, const std::unordered_set<Uuid>& keepLocal) {
  static const Immortal<std::vector<T>> none;
  const std::vector<T>& baseList = base ? *base : *none;
  // The three lists mostly share their ids; the table grows if they do not.
  // Sizing it for more would only add slots to clear on every call.
  const size_t longest = std::max({baseList.size(), local.size(), remote.size()});
  IdTable<Entry> table(longest);
  recordFirst(table, baseList, &Entry::base);
  recordFirst(table, local, &Entry::local);
  recordFirst(table, remote, &Entry::remote);

  std::vector<const T*> element{nullptr};
  std::vector<ListPosition> next{kNoPosition};
  element.reserve(local.size() + remote.size() + 1);
  next.reserve(local.size() + remote.size() + 1);
  const auto insertAfter = [&](ListPosition at, const T* e) {
    const auto node = static_cast<ListPosition>(element.size());
    element.push_back(e);
    next.push_back(next[at]);
    next[at] = node;
    return node;
  };
  const auto keeps = [&](const Uuid& id) { return !keepLocal.empty() && keepLocal.count(id); };

  ListPosition last = 0;
  for (const T& r : remote) {
    Entry& entry = *table.find(r.id);
    const T* chosen = decideRemote(elementAt(baseList, entry.base), elementAt(local, entry.local),
                                   remote[entry.remote], keeps(r.id));
    if (!chosen) continue;
    last = insertAfter(last, chosen);
    if (entry.node == kNoPosition) entry.node = last;
  }

  // The anchor of a local element is the nearest earlier local element whose
  // id is placed. An id's fate is the same at each of its positions, so the
  // anchor can be carried forward instead of searched for.
  ListPosition anchor = 0;
  for (const T& m : local) {
    Entry& entry = *table.find(m.id);
    if (entry.node != kNoPosition) {
      anchor = entry.node;
      continue;
    }
    const T* chosen = decideLocal(elementAt(baseList, entry.base), local[entry.local], keeps(m.id));
    if (!chosen) continue;
    anchor = insertAfter(anchor, chosen);
    entry.node = anchor;
  }

  std::vector<T> merged;
  merged.reserve(element.size() - 1);
  for (ListPosition at = next[0]; at != kNoPosition; at = next[at]) merged.push_back(*element[at]);
  return merged;
}

}  // namespace

std::vector<Item> mergeItems(const std::optional<std::vector<Item>>& base,
                             const std::vector<Item>& local, const std::vector<Item>& remote,
                             const std::unordered_set<Uuid>& keepLocal) {
  return mergeLists(base ? &*base : nullptr, local, remote, keepLocal);
}

std::vector<Shot> mergeShots(const std::optional<std::vector<Shot>>& base,
                             const std::vector<Shot>& local, const std::vector<Shot>& remote,
                             const std::unordered_set<Uuid>& keepLocal) {
  return mergeLists(base ? &*base : nullptr, local, remote, keepLocal);
}

Markup merge(const std::optional<Markup>& base, const Markup& local, const Markup& remote,
             const std::unordered_set<Uuid>& keepLocal) {
  Markup merged;
  merged.items = mergeLists(base ? &base->items : nullptr, local.items, remote.items, keepLocal);
  merged.shots = mergeLists(base ? &base->shots : nullptr, local.shots, remote.shots, keepLocal);
  if (merged.shots.empty()) merged.shots = remote.shots.empty() ? local.shots : remote.shots;
  merged.unit = remote.unit;
  merged.unknown = remote.unknown;
  return merged;
}

bool changesLocal(const std::optional<Markup>& base, const Markup& local, const Markup& remote,
                  const std::unordered_set<Uuid>& keepLocal) {
  return !Markup::equals(merge(base, local, remote, keepLocal), local);
}

}  // namespace tracemark::MarkupMerge
