#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/TimeZone.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using testing::utc;

TEST(TimeZoneDateTest, ReadsDatesStrictlyAndWhole) {
  struct Case {
    const char* name;
    const char* text;
    const char* pattern;
    const char* zone;
    std::optional<Date> date;
  } cases[] = {
      {"a day at midnight UTC", "2025-03-07", "yyyy-MM-dd", "UTC", utc(2025, 3, 7, 0, 0)},
      {"a day in Tokyo", "2025-03-07", "yyyy-MM-dd", "Asia/Tokyo", utc(2025, 3, 6, 15, 0)},
      {"the text's offset wins", "2024-03-05 14:07:09 +0100", "yyyy-MM-dd HH:mm:ss Z", "Asia/Tokyo",
       utc(2024, 3, 5, 13, 7, 9)},
      // ICU alone would read the prefix and stop.
      {"text left over", "2025-03-07x", "yyyy-MM-dd", "UTC", std::nullopt},
      {"a time after the day", "2025-03-07T10:00:00Z", "yyyy-MM-dd", "UTC", std::nullopt},
      {"an impossible day", "2025-02-30", "yyyy-MM-dd", "UTC", std::nullopt},
      {"month thirteen", "2025-13-01", "yyyy-MM-dd", "UTC", std::nullopt},
      {"other separators", "2025/03/07", "yyyy-MM-dd", "UTC", std::nullopt},
      {"empty", "", "yyyy-MM-dd", "UTC", std::nullopt},
      {"unknown zone", "2025-03-07", "yyyy-MM-dd", "Mars/Olympus", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::posixDate(c.text, c.pattern, TimeZone{c.zone}), c.date) << c.name;
  }
}

TEST(TimeZoneDateTest, WritesLongDatesInTheLocale) {
  const Date day = utc(2025, 3, 7, 0, 0);
  struct Case {
    const char* name;
    Date date;
    const char* locale;
    const char* zone;
    std::optional<std::string> text;
  } cases[] = {
      {"en_US", day, "en_US", "UTC", "March 7, 2025"},
      {"en_GB", day, "en_GB", "UTC", "7 March 2025"},
      {"de_DE", day, "de_DE", "UTC", "7. M\u00E4rz 2025"},
      {"a region without data of its own", day, "de_XX", "UTC", "7. M\u00E4rz 2025"},
      {"the zone's wall clock", day, "en_US", "America/Los_Angeles", "March 6, 2025"},
      {"an unknown language", day, "xx", "UTC", "March 7, 2025"},
      {"no locale", day, "", "UTC", "March 7, 2025"},
      {"unknown zone", day, "en_US", "Mars/Olympus", std::nullopt},
      {"not a number", Date{std::nan("")}, "en_US", "UTC", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::longDate(c.date, c.locale, TimeZone{c.zone}), c.text) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
