/*
 * Answers through early returns whose order sets the priority: silencing flags first, then the
 * minimum count, then the always-show counts, and only then the time since the last showing.
 */
#include "TracemarkCore/bridge/ConnectReminder.h"

#include <algorithm>

namespace tracemark::ConnectReminder {

bool shouldRemind(Date now, std::optional<Date> lastShown, int64_t count, Silencers silencers) {
  if (silencers.silenced || silencers.alsoSilenced) return false;
  if (count < minimumCount) return false;
  if (std::find(alwaysCounts.begin(), alwaysCounts.end(), count) != alwaysCounts.end()) {
    return true;
  }
  if (!lastShown) return true;
  const double since = now.secondsSinceReference - lastShown->secondsSinceReference;
  // Exactly 259200 seconds after the last showing reminds; exactly 259200 before it does not.
  return since >= interval || -since > interval;
}

}  // namespace tracemark::ConnectReminder
