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
