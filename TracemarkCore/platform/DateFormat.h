// Dates as text, one way and back: the ISO 8601 internet date-time the
// records write and read, texts in an ICU date pattern read and written in
// the fixed "en_US_POSIX" locale (texts that programs read, such as the shot
// text given to agents or crash-report timestamps, must not follow the user's
// language or the process locale), and the long date style of a locale the
// caller names, for people. Zoned texts use the wall clock of the caller's
// TimeZone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/TimeZone.h"

namespace tracemark::DateFormat {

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

// `date` written with the ICU date pattern `pattern` (such as "d MMM HH:mm")
// in the "en_US_POSIX" locale, on the Gregorian calendar, as the wall clock of
// `zone` shows it. Absent when the date is not finite or lies beyond ICU's
// calendar range, when the zone is unknown, or when the pattern is malformed
// (a quote left open too, which ICU would quietly close at the end).
[[nodiscard]] std::optional<std::string> posixText(Date date, std::string_view pattern,
                                                   const TimeZone& zone);

// The instant that `text` names in the ICU date pattern `pattern`, read in the
// "en_US_POSIX" locale on the Gregorian calendar, strictly (no out-of-range
// field values; ICU still skips white space before a number) and whole: text
// left over after the pattern fails, since ICU itself stops quietly after a
// matching prefix. A zone field in the text sets the offset; without one,
// times are the wall clock of `zone`. Fields the pattern lacks take ICU's
// defaults (1970-01-01, midnight). A decimal digit of any script counts as
// one character and as its value, in numbers, in names ("Q3") and in the
// pattern's literals alike: text reads as it would in ASCII digits. A number
// in the text is a run of digits and nothing else: a sign, an exponent
// ("1E1"), "NaN" or "INF", which ICU's number reader would take, fails, so
// negative extended years and Julian days do not read either. Absent for
// text that does not fit, an unknown zone or a malformed pattern (as for
// posixText), and for text holding more than nine digits in a row, which
// ICU's 32-bit fields would wrap, so fields that abut without a separator
// cannot total more than nine digits.
std::optional<Date> posixDate(std::string_view text, std::string_view pattern,
                              const TimeZone& zone);

// The locale whose long date style longDate() uses when ICU has no data for
// the one asked for, so that the text never follows the process locale.
inline constexpr std::string_view fallbackLocale = "en_US";

// `date` in the long date style of the ICU locale `locale` ("en_US",
// "de_DE", "ja_JP"), without a time, as the wall clock of `zone` shows it:
// "March 7, 2025" in en_US, "7. M\u00E4rz 2025" in de_DE. The locale's own
// calendar and digits apply; Gregorian ones count Gregorian days before 1582
// too, as the ISO form does, instead of switching to Julian days before
// 1582-10-15. A locale whose language ICU has no data for
// (an empty, malformed or unknown identifier) uses fallbackLocale. Absent
// when the date is not finite or lies beyond ICU's calendar, or when the zone
// is unknown.
std::optional<std::string> longDate(Date date, std::string_view locale, const TimeZone& zone);

}  // namespace tracemark::DateFormat
