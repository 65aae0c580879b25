// The one-line description of the app's version shown in its About panel
// and reports: "Version 1.4.2", or "Development build (after 1.4.2)" for any
// other build, followed by the build day in the long date style of the
// user's locale when it is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tracemark::VersionLine {

// "Version " + version for a release, else "Development build (after " +
// version + ")"; when `buildDate` is "yyyy-MM-dd" (exactly four, two and
// two ASCII digits, a Gregorian day of years 1...9999), then " · ",
// "built " unless a release, and that day in the long date style of
// `locale` (an ICU identifier such as "en_US"), always the day written
// (1582-10-05 too, which ICU's own calendar skips), in
// UTC, wherever the user is: "Version 1.4.2 · March 7, 2025". A build date
// that is absent, empty, in another layout or impossible (2025-02-30) leaves
// the base text alone. A locale ICU has no data for writes the date as
// DateFormat::fallbackLocale does.
std::string make(std::string_view version, std::optional<std::string_view> buildDate,
                 bool isRelease, std::string_view locale);

}  // namespace tracemark::VersionLine
