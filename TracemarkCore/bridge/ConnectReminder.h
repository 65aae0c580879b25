// Whether the app should remind the user, now, to connect an AI coding agent.
// A pure rule over the values the app keeps: the current time, when the
// reminder last showed, a count, and two flags that each silence it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "TracemarkCore/platform/Date.h"

namespace tracemark::ConnectReminder {

// Least time between two showings once the count is past alwaysCounts.
inline constexpr double interval = 259200.0;  // three days, in seconds

// Counts below this never show the reminder.
inline constexpr int64_t minimumCount = 2;

// Counts at which the reminder always shows, unless a flag silences it.
inline constexpr std::array<int64_t, 2> alwaysCounts = {2, 3};

// The app's two settings that each, when set, silence the reminder.
struct Silencers {
  bool silenced = false;
  bool alsoSilenced = false;
};

// True when the reminder should show: never when either setting silences it
// or the count is below minimumCount; always at the always-show counts;
// otherwise when it never showed, when at least `interval` passed since
// `lastShown`, or when the clock stands more than `interval` before
// `lastShown` (it moved back). NaN dates answer false.
bool shouldRemind(Date now, std::optional<Date> lastShown, int64_t count, Silencers silencers);

}  // namespace tracemark::ConnectReminder
