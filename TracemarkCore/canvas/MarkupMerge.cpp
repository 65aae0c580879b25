#include "TracemarkCore/canvas/MarkupMerge.h"

#include <limits>

#include "TracemarkCore/canvas/MarkupInternal.h"

namespace tracemark::MarkupMerge {
namespace {

using markup_internal::firstIndexByID;

template <class T>
const T* lookup(const std::unordered_map<Uuid, size_t>& table, const std::vector<T>& list,
                const Uuid& id) {
  const auto found = table.find(id);
  return found == table.end() ? nullptr : &list[found->second];
}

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

// The result is a singly linked list so that a local element goes in right
// after its anchor in constant time; node 0 is the head.
template <class T>
std::vector<T> mergeLists(const std::vector<T>* base, const std::vector<T>& local,
                          const std::vector<T>& remote, const std::unordered_set<Uuid>& keepLocal) {
  static const std::vector<T> none;
  const std::vector<T>& baseList = base ? *base : none;
  const auto baseTable = firstIndexByID(baseList);
  const auto localTable = firstIndexByID(local);
  const auto remoteTable = firstIndexByID(remote);

  constexpr size_t kEnd = std::numeric_limits<size_t>::max();
  std::vector<const T*> element{nullptr};
  std::vector<size_t> next{kEnd};
  const auto insertAfter = [&](size_t at, const T* e) {
    element.push_back(e);
    next.push_back(next[at]);
    next[at] = element.size() - 1;
    return element.size() - 1;
  };

  // The first node holding each id of the result: the set of placed ids.
  std::unordered_map<Uuid, size_t> placed;
  placed.reserve(local.size() + remote.size());
  size_t last = 0;
  for (const T& r : remote) {
    const T* t = lookup(remoteTable, remote, r.id);
    const T* chosen = decideRemote(lookup(baseTable, baseList, r.id),
                                   lookup(localTable, local, r.id), *t, keepLocal.count(r.id) != 0);
    if (!chosen) continue;
    last = insertAfter(last, chosen);
    placed.emplace(r.id, last);
  }

  // The anchor of a local element is the nearest earlier local element whose
  // id is placed. An id's fate is the same at each of its positions, so the
  // anchor can be carried forward instead of searched for.
  size_t anchor = 0;
  for (const T& m : local) {
    const auto found = placed.find(m.id);
    if (found != placed.end()) {
      anchor = found->second;
      continue;
    }
    const T* chosen = decideLocal(lookup(baseTable, baseList, m.id),
                                  *lookup(localTable, local, m.id), keepLocal.count(m.id) != 0);
    if (!chosen) continue;
    anchor = insertAfter(anchor, chosen);
    placed.emplace(m.id, anchor);
  }

  std::vector<T> merged;
  merged.reserve(element.size() - 1);
  for (size_t at = next[0]; at != kEnd; at = next[at]) merged.push_back(*element[at]);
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
