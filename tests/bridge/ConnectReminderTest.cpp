/*
 * Checks when a reminder is due, given the current time, the last showing, a count and two
 * silencing flags. One table drives ConnectReminder::shouldRemind, and the closing checks pin the
 * constants its cases are built around.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TracemarkCore/bridge/ConnectReminder.h"

namespace tracemark {
namespace {

TEST(ConnectReminderTest, Schedule) {
  const Date now{1000000};
  // A negative argument puts the last showing in the future, as after the clock was set back.
  const auto ago = [&](double seconds) {
    return std::optional<Date>(Date{now.secondsSinceReference - seconds});
  };
  constexpr double kThreeDays = 259200;
  // Counts of 2 and 3 remind even a second after the last showing; from 4 the wait applies. Going
  // forward, exactly 259200 seconds is enough, but for a date ahead of now it takes 259201. Either
  // flag overrides a count that would otherwise remind.
  struct Case {
    const char* name;
    std::optional<Date> last;
    int64_t count;
    ConnectReminder::Silencers silencers;
    bool expected;
  } cases[] = {
      {"count 1, never shown", std::nullopt, 1, {}, false},
      {"count 0", std::nullopt, 0, {}, false},
      {"negative count", std::nullopt, -5, {}, false},
      {"count 2 just shown", ago(1), 2, {}, true},
      {"count 3 just shown", ago(1), 3, {}, true},
      {"count 2, first flag", ago(1), 2, {.silenced = true}, false},
      {"count 2, second flag", std::nullopt, 2, {.alsoSilenced = true}, false},
      {"count 4, never shown", std::nullopt, 4, {}, true},
      {"count 4, a second short of three days", ago(kThreeDays - 1), 4, {}, false},
      {"count 4, exactly three days", ago(kThreeDays), 4, {}, true},
      {"count 4, clock exactly three days behind", ago(-kThreeDays), 4, {}, false},
      {"count 4, clock more than three days behind", ago(-kThreeDays - 1), 4, {}, true},
      {"count 4, last a few seconds ahead", ago(-5), 4, {}, false},
      {"count 1000, second flag", std::nullopt, 1000, {.alsoSilenced = true}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectReminder::shouldRemind(now, c.last, c.count, c.silencers), c.expected)
        << c.name;
  }
  EXPECT_EQ(ConnectReminder::interval, 259200.0);
  EXPECT_EQ(ConnectReminder::minimumCount, 2);
}

}  // namespace
}  // namespace tracemark
