/*
 * Checks that DateFormat::posixText writes an instant as the wall clock of the zone it is given,
 * with English month names whatever ICU's default locale is. One table runs zones and dates
 * through a single pattern, and an identifier that names no zone must give no text. The locale
 * test changes process-wide state and puts it back before comparing.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/TimeZone.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using testing::utc;

TEST(TimeZoneTest, WritesTheWallClockOfTheZone) {
  struct Case {
    const char* name;
    // An instant built from UTC fields, so the expected text is those fields moved by the zone's
    // offset: 20:00 on 30 September plus 5:30 gives 01:30 on 1 October.
    Date date;
    const char* zone;
    // Empty when the zone is unknown or the date is not finite or too far out.
    std::optional<std::string> text;
  } cases[] = {
      {"winter time in Berlin", utc(2024, 3, 5, 8, 7), "Europe/Berlin", "5 Mar 09:07"},
      {"summer time in Berlin", utc(2024, 7, 5, 8, 7), "Europe/Berlin", "5 Jul 10:07"},
      {"five past midnight, New York", utc(2024, 1, 1, 5, 5), "America/New_York", "1 Jan 00:05"},
      {"the next day in Tokyo", utc(2023, 12, 31, 23, 30), "Asia/Tokyo", "1 Jan 08:30"},
      {"fixed offset", utc(2024, 9, 30, 20, 0), "GMT+05:30", "1 Oct 01:30"},
      {"UTC", utc(2024, 9, 9, 23, 59), "UTC", "9 Sep 23:59"},
      {"unknown zone", utc(2024, 1, 1, 0, 0), "Mars/Olympus", std::nullopt},
      {"empty zone", utc(2024, 1, 1, 0, 0), "", std::nullopt},
      {"not a number", Date{std::nan("")}, "UTC", std::nullopt},
      {"infinity", Date{std::numeric_limits<double>::infinity()}, "UTC", std::nullopt},
      {"beyond the calendar", Date{1e18}, "UTC", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::posixText(c.date, "d MMM HH:mm", TimeZone{c.zone}), c.text) << c.name;
  }
  EXPECT_TRUE(TimeZone::utc().isKnown());
  EXPECT_FALSE(TimeZone{"Mars/Olympus"}.isKnown());
  // ICU reads the numbers of a custom offset itself: long runs in its hours
  // or minutes give no zone rather than a wrapped offset.
  const std::string many(40, '1');
  for (const std::string& id : {"GMT+" + many + ":00", "GMT+01:" + many, "GMT-" + many}) {
    EXPECT_FALSE(TimeZone{id}.isKnown()) << id;
    EXPECT_EQ(DateFormat::posixText(utc(2024, 1, 1, 0, 0), "d MMM HH:mm", TimeZone{id}),
              std::nullopt)
        << id;
  }
}

TEST(TimeZoneTest, IgnoresTheDefaultLocale) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  // German abbreviates March differently, so text that followed the default locale would not match
  // "Mar".
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  const std::optional<std::string> text =
      DateFormat::posixText(utc(2024, 3, 5, 8, 7), "d MMM HH:mm", TimeZone::utc());
  // Left in German, the default could change the outcome of later tests in the same process.
  icu::Locale::setDefault(before, status);
  EXPECT_EQ(text, "5 Mar 08:07");
}

}  // namespace
}  // namespace tracemark
