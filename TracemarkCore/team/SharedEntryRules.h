// The order of a shared project's shot list and the text that stands in the
// list when it shows nothing: what the user archived, what the filter hides,
// or an empty project. Part of the SharedEntryRules namespace, whose merge
// rules decide what the list holds: SharedEntryRules in team/, needing only
// dates; the merges and edit rights are in sync/SharedEntryRules.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Date.h"

namespace tracemark::SharedEntryRules {

// The sort predicate of the list: true when a shot dated `a` goes before one
// dated `b`, that is when `a` is later, or present while `b` is absent. Shots
// without a date sort last and are equivalent among themselves, and so are
// two equal dates. A NaN date counts as absent, so that the predicate stays a
// strict weak order whatever the dates.
bool newestFirst(std::optional<Date> a, std::optional<Date> b);

// What the list of `project` shows when it is empty, by the first of:
// `archived` shots in the user's Archive (1, or 2 and more), `hidden` shots
// hidden by the filter (1, or 2 and more), else one of the two empty-project
// texts chosen by `suggestCapture` ("Take a screenshot while it’s open ..."
// when true). Counts of 0 or less count as none.
std::string emptyText(std::string_view project, bool suggestCapture, int64_t archived,
                      int64_t hidden);

}  // namespace tracemark::SharedEntryRules
