// A time zone chosen by the caller: an ICU identifier whose wall clock the
// dates written and read in DateFormat.h follow.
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

}  // namespace tracemark
