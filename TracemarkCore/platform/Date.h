// Points in time as the platform counts them: seconds since the reference
// date 2001-01-01T00:00:00Z, with the ISO 8601 internet date-time form the
// records write and read back.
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

namespace DateFormat {

// "yyyy-MM-ddTHH:mm:ssZ" in UTC, fractional seconds dropped (floor). Absent
// when the date is not finite or its year lies outside 1...9999.
[[nodiscard]] std::optional<std::string> iso8601(Date date);

// `date` moved into the span iso8601() writes, 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59Z: earlier dates (-infinity too) become the first
// second, later ones the last; NaN becomes the reference date. A date inside
// the span comes back unchanged, fraction and all.
[[nodiscard]] Date clampedForIso8601(Date date);

// Strict internet date-time: "yyyy-MM-ddTHH:mm:ss" followed by a zone, "Z" or
// "+hh:mm" / "-hh:mm" (also without the colon). Fractional seconds, a missing
// zone, lower-case letters, white space or an impossible date fail.
[[nodiscard]] std::optional<Date> parseIso8601(std::string_view text);

}  // namespace DateFormat
}  // namespace tracemark
