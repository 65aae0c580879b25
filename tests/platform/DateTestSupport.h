// Dates for tests, written as the UTC wall-clock times they stand for.
#pragma once

#include <chrono>

#include "TracemarkCore/platform/Date.h"

namespace tracemark::testing {

// The instant of a UTC wall-clock time.
inline Date utc(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / month / day};
  const auto seconds = days.time_since_epoch() / 1s + hour * 3600 + minute * 60 + second;
  return Date::fromUnixSeconds(static_cast<double>(seconds));
}

}  // namespace tracemark::testing
