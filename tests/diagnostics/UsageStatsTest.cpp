/*
 * Covers a usage ping from its contents to the decision to send it. Payload::make normalises the
 * values, encode turns them into one line of JSON, and decoding accepts only a body with each
 * member present and of the right type. Two separate checks decide on sending: shouldSend looks at
 * time and build, allowed at the region.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/diagnostics/UsageStats.h"

namespace tracemark {
namespace {

using UsageStats::Payload;

TEST(UsageStatsTest, MakeLowerCasesTheIdAndKeepsCapturesAtZeroOrMore) {
  // The id is lower-cased and -3 captures become 0, while the other values pass through as given.
  const Payload p = Payload::make("ABC-DEF", "1.2", 7, "14.5", -3);
  EXPECT_EQ(p.id, "abc-def");
  EXPECT_EQ(p.captures, 0);
  EXPECT_EQ(p.v, "1.2");
  EXPECT_EQ(p.build, 7);
  EXPECT_EQ(p.os, "14.5");
  // Full Unicode lower-casing, not the Turkish one.
  EXPECT_EQ(Payload::make("\u00C9I", "", 0, "", 5).id, "\u00E9i");
  EXPECT_EQ(Payload::make("x", "", 0, "", 5).captures, 5);
}

TEST(UsageStatsTest, EncodesOneCompactLineWithSortedKeys) {
  // Keys come out sorted whatever order make takes them in, and a slash is escaped, so "1/2" is
  // written as 1\/2.
  EXPECT_EQ(UsageStats::encode(Payload::make("abc", "1.2", 7, "14.5", 0)),
            R"({"build":7,"captures":0,"id":"abc","os":"14.5","v":"1.2"})");
  EXPECT_EQ(UsageStats::encode(Payload::make("a", "1/2", -1, "", 3)),
            R"({"build":-1,"captures":3,"id":"a","os":"","v":"1\/2"})");
  // Text that is not UTF-8 cannot be encoded: empty bytes, never an error.
  EXPECT_EQ(UsageStats::encode(Payload{.id = "\xFF"}), "");
}

TEST(UsageStatsTest, ReadsOnlyCompleteBodies) {
  // Members are found by name, so their order does not matter and the extra one is ignored.
  const Outcome<Payload> read = Json::decode<Payload>(
      R"({"v":"1.2","os":"14.5","id":"abc","captures":0,"build":7,"extra":1})", {});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, Payload::make("abc", "1.2", 7, "14.5", 0));
  struct Case {
    const char* name;
    const char* json;
  } failures[] = {
      {"no captures", R"({"build":7,"id":"abc","os":"14.5","v":"1.2"})"},
      {"build as text", R"({"build":"7","captures":0,"id":"abc","os":"14.5","v":"1.2"})"},
      {"id as a number", R"({"build":7,"captures":0,"id":5,"os":"14.5","v":"1.2"})"},
      {"not an object", "[]"},
  };
  for (const Case& c : failures) EXPECT_FALSE(Json::decode<Payload>(c.json, {}).ok()) << c.name;
}

TEST(UsageStatsTest, OsVersionIsMajorDotMinor) {
  EXPECT_EQ(UsageStats::osVersion(14, 5), "14.5");
  EXPECT_EQ(UsageStats::osVersion(15, 0), "15.0");
}

TEST(UsageStatsTest, ShouldSendOncePerDayOrAfterANewBuild) {
  const Date now{800000000};
  // Counts back from now, so a negative argument gives a date ahead of it: ago(-60) is a minute in
  // the future.
  const auto ago = [&](double seconds) { return std::optional<Date>(Date{800000000 - seconds}); };
  struct Case {
    const char* name;
    std::optional<Date> last;
    int64_t lastBuild;
    bool due;
  } cases[] = {
      {"never sent", std::nullopt, 7, true},
      {"last one minute in the future", ago(-60), 7, true},
      {"a second short of a day", ago(86399), 7, false},
      {"exactly a day", ago(86400), 7, true},
      {"six hours after a new build", ago(21600), 6, true},
      {"six hours, same build", ago(21600), 7, false},
      {"a second short of six hours, new build", ago(21599), 6, false},
      {"just now", ago(0), 6, false},
  };
  // The current build is 7 in each call, so a lastBuild of 6 means a new build. That shortens the
  // wait from 86400 to 21600 seconds but does not remove it: at 21599 nothing is due yet. A last
  // send in the future counts as due.
  for (const Case& c : cases) {
    EXPECT_EQ(UsageStats::shouldSend(now, c.last, 7, c.lastBuild), c.due) << c.name;
  }
}

// The whole code is compared without regard to letter case: "De" is refused, but "DEU", "de-DE"
// and " DE" are allowed because nothing is trimmed or cut. An absent or empty region is allowed
// too.
TEST(UsageStatsTest, NoPingsFromEuropeanRegions) {
  struct Case {
    std::optional<std::string_view> region;
    bool allowed;
  } cases[] = {
      {std::nullopt, true},
      {"", true},
      {"de", false},
      {"De", false},
      {"DE", false},
      {"uk", false},
      {"GB", false},
      {"ch", false},
      {"NO", false},
      {"gr", false},
      {"US", true},
      {"DEU", true},
      {"de-DE", true},
      {" DE", true},
      {"EL", true},
      {"JP", true},
      // The Kelvin sign reads as K.
      {"S\u212A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsageStats::allowed(c.region), c.allowed) << c.region.value_or("(absent)");
  }
  // Adding or removing a region fails here until this count is changed as well.
  EXPECT_EQ(UsageStats::excludedRegions.size(), 33u);
}

}  // namespace
}  // namespace tracemark
