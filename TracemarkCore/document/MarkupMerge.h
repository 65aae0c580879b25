// Three-way merge of markup documents edited independently since a common
// version: shots and items merge element by element by id, a deletion wins
// only over an unchanged copy, the remote copy wins a conflict unless the
// caller asks to keep the local one, and elements only one side has keep
// their place next to their neighbours.
#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"

namespace tracemark::MarkupMerge {

// The merged document: items and shots merged against `base` (absent: no
// common version, so nothing counts as deleted and the remote copy wins every
// conflict); when no shot survives, the remote shots, or the local ones when
// the remote side has none. `unit` and `unknown` are the remote values. For an
// id in `keepLocal` the local element wins whenever the local side has one.
Markup merge(const std::optional<Markup>& base, const Markup& local, const Markup& remote,
             const std::unordered_set<Uuid>& keepLocal);

// True when merge() of the same arguments differs from `local`.
bool changesLocal(const std::optional<Markup>& base, const Markup& local, const Markup& remote,
                  const std::unordered_set<Uuid>& keepLocal);

// One list merged: the remote elements in remote order (each as decided for
// its id; one deleted locally and unchanged remotely is left out), then each
// element only the local side has, kept unless deleted remotely while
// unchanged, placed right after the nearest earlier local element already
// placed (at the front when there is none). Repeated ids use their first
// element in each list.
std::vector<Item> mergeItems(const std::optional<std::vector<Item>>& base,
                             const std::vector<Item>& local, const std::vector<Item>& remote,
                             const std::unordered_set<Uuid>& keepLocal);
std::vector<Shot> mergeShots(const std::optional<std::vector<Shot>>& base,
                             const std::vector<Shot>& local, const std::vector<Shot>& remote,
                             const std::unordered_set<Uuid>& keepLocal);

}  // namespace tracemark::MarkupMerge
