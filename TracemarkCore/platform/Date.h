// Points in time as the platform counts them: seconds since the reference
// date 2001-01-01T00:00:00Z. Their text forms, the ISO 8601 internet
// date-time the records write and read back among them, are in DateFormat.h.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tracemark {

struct Date {
  // Seconds since 2001-01-01T00:00:00Z; may be negative or fractional.
  double secondsSinceReference = 0;

  // Seconds from 1970-01-01T00:00:00Z to the reference date.
  static constexpr double referenceFrom1970 = 978307200.0;

  static Date fromUnixSeconds(double seconds) { return Date{seconds - referenceFrom1970}; }
  double unixSeconds() const { return secondsSinceReference + referenceFrom1970; }

  // Exact comparison of the second counts (NaN is unordered and unequal).
  friend bool operator==(const Date&, const Date&) = default;
  friend std::partial_ordering operator<=>(const Date& a, const Date& b) {
    return a.secondsSinceReference <=> b.secondsSinceReference;
  }
};

}  // namespace tracemark
