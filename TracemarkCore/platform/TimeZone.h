// A time zone chosen by the caller, and dates written in it through ICU with
// the fixed "en_US_POSIX" locale: texts that programs read (such as the shot
// text given to agents) must not follow the user's language or the process
// locale, while the wall-clock time is the caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct TimeZone {
  // An ICU (IANA) identifier such as "Europe/Berlin", "UTC" or "GMT+05:30".
  std::string identifier;

  static TimeZone utc() { return TimeZone{"UTC"}; }

  // True when ICU knows the identifier.
  bool isKnown() const;

  friend bool operator==(const TimeZone&, const TimeZone&) = default;
};

namespace DateFormat {

// `date` written with the ICU date pattern `pattern` (such as "d MMM HH:mm")
// in the "en_US_POSIX" locale, on the Gregorian calendar, as the wall clock of
// `zone` shows it. Absent when the date is not finite or lies beyond ICU's
// calendar range, when the zone is unknown, or when the pattern is malformed.
[[nodiscard]] std::optional<std::string> posixText(Date date, std::string_view pattern,
                                                   const TimeZone& zone);

}  // namespace DateFormat
}  // namespace tracemark
