/*
 * Checks the conversions between Date and ISO 8601 text in both directions, with expected values
 * given as seconds since 1970. Writing floors to whole seconds and gives no text outside the years
 * 0001 to 9999; clamping moves a date into that span, so that writing it then succeeds; reading
 * takes only a strict date, time and zone. The round-trip test joins writer and reader over the
 * whole span. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/DateFormat.h"

namespace tracemark {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The limits apply to the floored second: 253402300799.9 still writes as the last second of 9999,
// while 253402300800 would need a fifth year digit and gives nothing. At the other end,
// -62135596801 falls in year 0, which is refused too.
TEST(DateTest, WritesUtcTextWithWholeSecondsFloored) {
  struct Case {
    double unixSeconds;
    std::optional<std::string> text;
  } cases[] = {
      {978307200, "2001-01-01T00:00:00Z"},
      {978307200.999, "2001-01-01T00:00:00Z"},
      {978307199.5, "2000-12-31T23:59:59Z"},  // floor, not toward zero
      {0, "1970-01-01T00:00:00Z"},
      {-0.5, "1969-12-31T23:59:59Z"},
      {951825600, "2000-02-29T12:00:00Z"},
      {951868800, "2000-03-01T00:00:00Z"},
      {-62135596800, "0001-01-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300799.9, "9999-12-31T23:59:59Z"},
      {-62135596801, std::nullopt},
      {253402300800, std::nullopt},
      {1e300, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::iso8601(Date::fromUnixSeconds(c.unixSeconds)), c.text)
        << std::to_string(c.unixSeconds);
  }
  // NaN compares false with both limits, so a range check that only asks "below or above?" would
  // let it through to the calendar arithmetic.
  EXPECT_EQ(DateFormat::iso8601(Date{kNaN}), std::nullopt);
  EXPECT_EQ(DateFormat::iso8601(Date{kInf}), std::nullopt);
  EXPECT_EQ(DateFormat::iso8601(Date{-kInf}), std::nullopt);
}

TEST(DateTest, ClampsIntoTheWritableSpan) {
  struct Case {
    const char* name;
    Date date;
    // A date inside the span keeps its fraction, but one past the end lands on the whole second
    // 253402300799, so 253402300799.5 comes out later than 253402300800 does. NaN has no nearest
    // end and becomes the reference date.
    double clampedUnixSeconds;
  } cases[] = {
      {"inside, fraction kept", Date::fromUnixSeconds(978307200.25), 978307200.25},
      {"the first writable second", Date::fromUnixSeconds(-62135596800), -62135596800},
      // Written floored, so the whole last second still writes as itself.
      {"within the last second", Date::fromUnixSeconds(253402300799.5), 253402300799.5},
      {"one second early", Date::fromUnixSeconds(-62135596801), -62135596800},
      {"one second late", Date::fromUnixSeconds(253402300800), 253402300799},
      {"far ahead", Date{1e300}, 253402300799},
      {"infinity", Date{kInf}, 253402300799},
      {"minus infinity", Date{-kInf}, -62135596800},
      {"not a number", Date{kNaN}, Date::referenceFrom1970},
  };
  for (const Case& c : cases) {
    const Date clamped = DateFormat::clampedForIso8601(c.date);
    EXPECT_EQ(clamped.unixSeconds(), c.clampedUnixSeconds) << c.name;
    EXPECT_TRUE(DateFormat::iso8601(clamped).has_value()) << c.name;
  }
}

TEST(DateTest, ReadsOnlyStrictInternetDateTime) {
  struct Case {
    const char* text;
    // The zone offset is taken off the wall-clock time to reach UTC: 22:30 at -01:30 is 22:30 +
    // 1:30 = 24:00, the first instant of 2001.
    std::optional<double> unixSeconds;
  } cases[] = {
      {"2001-01-01T00:00:00Z", 978307200},         {"2001-01-01T01:00:00+01:00", 978307200},
      {"2001-01-01T01:00:00+0100", 978307200},     {"2000-12-31T22:30:00-01:30", 978307200},
      {"2000-02-29T12:00:00Z", 951825600},         {"2400-02-29T00:00:00Z", 13574563200},
      {"0001-01-01T00:00:00Z", -62135596800},      {"9999-12-31T23:59:59Z", 253402300799},
      {"1900-02-29T00:00:00Z", std::nullopt},  // not a leap year
      {"2001-02-29T00:00:00Z", std::nullopt},      {"2001-04-31T00:00:00Z", std::nullopt},
      {"2001-13-01T00:00:00Z", std::nullopt},      {"2001-00-10T00:00:00Z", std::nullopt},
      {"2001-01-00T00:00:00Z", std::nullopt},      {"0000-01-01T00:00:00Z", std::nullopt},
      {"2001-01-01T24:00:00Z", std::nullopt},      {"2001-01-01T23:60:00Z", std::nullopt},
      {"2001-01-01T23:59:60Z", std::nullopt},      {"2001-01-01T00:00:00", std::nullopt},
      {"2001-01-01T00:00:00.5Z", std::nullopt},    {"2001-01-01t00:00:00Z", std::nullopt},
      {"2001-01-01T00:00:00z", std::nullopt},      {"2001-01-01 00:00:00Z", std::nullopt},
      {" 2001-01-01T00:00:00Z", std::nullopt},     {"2001-01-01T00:00:00Z ", std::nullopt},
      {"2001-01-01T00:00:00+01", std::nullopt},    {"2001-01-01T00:00:00+01:0", std::nullopt},
      {"2001-01-01T00:00:00+01-00", std::nullopt}, {"2001-01-01T00:00:00+01:60", std::nullopt},
      {"2001-01-01T00:00:00+24:00", std::nullopt}, {"2001-01-01T00:00:00Z+0100", std::nullopt},
      {"2001-1-01T00:00:00Z", std::nullopt},       {"2001-01-01T0a:00:00Z", std::nullopt},
      {"+001-01-01T00:00:00Z", std::nullopt},      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Date> date = DateFormat::parseIso8601(c.text);
    ASSERT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.text;
    if (date) {
      EXPECT_EQ(date->unixSeconds(), *c.unixSeconds) << c.text;
    }
  }
}

TEST(DateTest, TextRoundTripsAcrossTheWholeCalendar) {
  // A stride that is no whole number of days visits every time of day and
  // every month over the four-digit years.
  const double step = 86400.0 * 37 + 3661;
  int checked = 0;
  // Each t is a whole number far below 2^53, so the repeated additions are exact and flooring
  // loses nothing; the trip back can therefore be compared without a tolerance.
  for (double t = -62135596800; t <= 253402300799; t += step) {
    const std::optional<std::string> text = DateFormat::iso8601(Date::fromUnixSeconds(t));
    ASSERT_TRUE(text.has_value()) << t;
    const std::optional<Date> back = DateFormat::parseIso8601(*text);
    ASSERT_TRUE(back.has_value()) << *text;
    ASSERT_EQ(back->unixSeconds(), t) << *text;
    ++checked;
  }
  // Steps of 3200461 seconds visit 98592 instants in the span, so this bound fails if the loop
  // ends early.
  EXPECT_GT(checked, 90000);
}

TEST(DateTest, ComparesExactlyAndNaNIsUnordered) {
  EXPECT_EQ(Date{1.5}, Date{1.5});
  EXPECT_LT(Date{1.5}, Date{1.5000000001});
  EXPECT_NE(Date{kNaN}, Date{kNaN});
  EXPECT_FALSE(Date{kNaN} < Date{0} || Date{0} < Date{kNaN});
}

}  // namespace
}  // namespace tracemark
