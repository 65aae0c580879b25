#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <string>

#include "TracemarkCore/diagnostics/VersionLine.h"

namespace tracemark {
namespace {

TEST(VersionLineTest, BaseTextAndBuildDay) {
  struct Case {
    const char* name;
    std::optional<std::string_view> buildDate;
    bool release;
    const char* locale;
    const char* line;
  } cases[] = {
      {"release without a date", std::nullopt, true, "en_US", "Version 1.4.2"},
      {"development build without a date", std::nullopt, false, "en_US",
       "Development build (after 1.4.2)"},
      {"release, en_US", "2025-03-07", true, "en_US", "Version 1.4.2 \u00B7 March 7, 2025"},
      {"development build, en_US", "2025-03-07", false, "en_US",
       "Development build (after 1.4.2) \u00B7 built March 7, 2025"},
      {"de_DE", "2025-03-07", true, "de_DE", "Version 1.4.2 \u00B7 7. M\u00E4rz 2025"},
      {"fr_FR", "2025-03-07", false, "fr_FR",
       "Development build (after 1.4.2) \u00B7 built 7 mars 2025"},
      {"ja_JP", "2025-03-07", true, "ja_JP", "Version 1.4.2 \u00B7 2025\u5E743\u67087\u65E5"},
      {"a leap day", "2024-02-29", true, "en_US", "Version 1.4.2 \u00B7 February 29, 2024"},
      {"day.month.year", "07.03.2025", true, "en_US", "Version 1.4.2"},
      {"a date with a time", "2025-03-07T10:00:00Z", true, "en_US", "Version 1.4.2"},
      {"an impossible day", "2025-02-30", true, "en_US", "Version 1.4.2"},
      {"an empty date", "", false, "en_US", "Development build (after 1.4.2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionLine::make("1.4.2", c.buildDate, c.release, c.locale), c.line) << c.name;
  }
}

// Only the one layout with ASCII digits in fixed widths is a build date, and
// its day is shown as written, also in the ten days of October 1582 that
// ICU's own calendar skips and on the Julian leap day 1500-02-29 that the
// Gregorian calendar lacks.
TEST(VersionLineTest, ReadsOnlyTheFixedLayoutAndShowsTheDayWritten) {
  const std::string many(40, '1');
  struct Case {
    const char* name;
    std::string buildDate;
    const char* line;
  } cases[] = {
      {"the first skipped day", "1582-10-05", "Version 1.4.2 \u00B7 October 5, 1582"},
      {"the last skipped day", "1582-10-14", "Version 1.4.2 \u00B7 October 14, 1582"},
      {"the first Gregorian day", "1582-10-15", "Version 1.4.2 \u00B7 October 15, 1582"},
      {"a day of 1500", "1500-03-01", "Version 1.4.2 \u00B7 March 1, 1500"},
      {"a Julian leap day", "1500-02-29", "Version 1.4.2"},
      {"the first year", "0001-01-01", "Version 1.4.2 \u00B7 January 1, 1"},
      {"year zero", "0000-01-01", "Version 1.4.2"},
      {"a two-digit year", "25-03-07", "Version 1.4.2"},
      {"a three-digit day", "2025-03-007", "Version 1.4.2"},
      {"a five-digit year", "02025-03-07", "Version 1.4.2"},
      {"a one-digit month", "2025-3-07", "Version 1.4.2"},
      {"a space before the day", "2025-03- 7", "Version 1.4.2"},
      {"a sign", "+025-03-07", "Version 1.4.2"},
      // U+0662 U+0660 U+0662 U+0665 is 2025 in Arabic-Indic digits, U+FF10 a
      // fullwidth zero.
      {"Arabic-Indic digits", "\u0662\u0660\u0662\u0665-03-07", "Version 1.4.2"},
      {"a fullwidth digit", "2025-03-\uFF107", "Version 1.4.2"},
      {"a long year", many + "-03-07", "Version 1.4.2"},
      {"a long month", "2025-" + many + "-07", "Version 1.4.2"},
      {"a long day", "2025-03-" + many, "Version 1.4.2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionLine::make("1.4.2", c.buildDate, true, "en_US"), c.line) << c.name;
  }
}

// The day written is the day shown, whatever the process's zone and locale;
// a locale without data is written as en_US, never as the process's locale.
TEST(VersionLineTest, IgnoresTheProcessZoneAndLocale) {
  const icu::Locale locale = icu::Locale::getDefault();
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Pacific/Honolulu"));

  const std::string west = VersionLine::make("2.0", "2025-03-07", true, "en_US");
  const std::string unknown = VersionLine::make("2.0", "2025-03-07", true, "xx_YY");
  const std::string empty = VersionLine::make("2.0", "2025-03-07", true, "");
  const std::string malformed = VersionLine::make("2.0", "2025-03-07", true, "!!");

  icu::Locale::setDefault(locale, status);
  icu::TimeZone::adoptDefault(zone.release());
  EXPECT_EQ(west, "Version 2.0 \u00B7 March 7, 2025");
  EXPECT_EQ(unknown, "Version 2.0 \u00B7 March 7, 2025");
  EXPECT_EQ(empty, "Version 2.0 \u00B7 March 7, 2025");
  EXPECT_EQ(malformed, "Version 2.0 \u00B7 March 7, 2025");
}

}  // namespace
}  // namespace tracemark
