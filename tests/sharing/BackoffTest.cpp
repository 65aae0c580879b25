/*
 * Checks the waits between retries: the doubling base delay, the jittered delay that a Retry-After
 * value can raise, the reading of that value from text, the statuses worth retrying and two waits
 * scaled by a factor. The random draw u is passed in as an argument, which makes each delay exact
 * and repeatable here. The optional seconds that retryAfter yields have the type that delay
 * accepts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "TracemarkCore/sharing/Backoff.h"

namespace tracemark {
namespace {

// NaN fails every ordered comparison, so a plain clamp can let it through; the tables below pin
// down what it counts as.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Attempt numbers are 64-bit: a count past 2^31 still counts as late, never
// wraps to an early attempt (2^63 - 1 would be -1 in 32 bits, 2^32 + 1 =
// 4294967297 would be 1).
TEST(BackoffTest, ScheduleDoublesUpToTheCap) {
  // The wait is 20 × 2^(attempt - 1) seconds, with attempts below 1 treated as 1. Attempt 5 gives
  // 320; attempt 6 would give 640 and is cut to 600.
  struct Case {
    int64_t attempt;
    double seconds;
  } cases[] = {{0, 20},          {1, 20},           {-3, 20},          {INT32_MIN, 20},
               {INT64_MIN, 20},  {2, 40},           {3, 80},           {4, 160},
               {5, 320},         {6, 600},          {10, 600},         {1000, 600},
               {INT32_MAX, 600}, {2147483648, 600}, {4294967297, 600}, {INT64_MAX, 600}};
  for (const Case& c : cases) EXPECT_EQ(Backoff::baseDelay(c.attempt), c.seconds) << c.attempt;
}

// Worked values of 20 × (0.8 + 0.4 × u) and its cap. Computed in doubles,
// 0.8 + 0.4 is 1.2000000000000002, so u = 1 gives 24.000000000000004: the
// comparisons allow a few units in the last place.
TEST(BackoffTest, DelayIsJitteredRaisedToRetryAfterAndCapped) {
  // The order of steps matters. The base is capped before the jitter, so attempt 6 at u = 0 waits
  // 600 × 0.8 = 480, not 640 × 0.8 = 512. Then a larger Retry-After replaces the result, and the
  // cap applies once more: 600 × 1.2 = 720 and a Retry-After of 1000 both end at 600.
  struct Case {
    const char* name;
    int64_t attempt;
    std::optional<double> retryAfter;
    // Limited to the range 0 to 1, so -2 acts as 0 and 7 as 1.
    double u;
    double seconds;
  } cases[] = {
      {"u 0", 1, std::nullopt, 0, 16},
      {"u 1", 1, std::nullopt, 1, 24},
      {"u 0.5", 1, std::nullopt, 0.5, 20},
      {"u below 0", 1, std::nullopt, -2, 16},
      {"u above 1", 1, std::nullopt, 7, 24},
      {"u NaN counts as 0", 1, std::nullopt, kNaN, 16},
      {"attempt 5 low", 5, std::nullopt, 0, 256},
      {"attempt 5 high", 5, std::nullopt, 1, 384},
      {"attempt 6 low", 6, std::nullopt, 0, 480},
      {"720 capped", 10, std::nullopt, 1, 600},
      {"the largest attempt waits the most", INT64_MAX, std::nullopt, 1, 600},
      {"the largest attempt's least wait", INT64_MAX, std::nullopt, 0, 480},
      {"retry-after raises", 1, 90, 0.5, 90},
      {"smaller retry-after", 1, 10, 0.5, 20},
      {"retry-after 0 ignored", 1, 0, 0.5, 20},
      {"negative retry-after ignored", 1, -50, 0.5, 20},
      {"NaN retry-after ignored", 1, kNaN, 0.5, 20},
      {"retry-after capped", 1, 1000, 0.5, 600},
      {"infinite retry-after capped", 1, kInf, 0.5, 600},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Backoff::delay(c.attempt, c.retryAfter, c.u), c.seconds) << c.name;
  }
}

TEST(BackoffTest, RetryAfterText) {
  // The number must fill the text, apart from spaces, tabs and no-break spaces around it; line
  // breaks are not skipped. A written "0" is a valid zero, but "1e-400", too small for a double,
  // is refused and not rounded to zero. The NUL row gives its length of 5 so that the string keeps
  // what follows the NUL; a reader that stopped there would see a valid "90".
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<double> seconds;
  } cases[] = {
      {"digits", "120", 120},
      {"spaces and tabs around", " \t 90\t ", 90},
      {"no-break space is a blank", "\u00a090", 90},
      {"fraction", "1.5", 1.5},
      {"exponent", "2e1", 20},
      {"hexadecimal, as strtod reads it", "0x10", 16},
      {"zero", "0", 0},
      {"absent", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", "  \t ", std::nullopt},
      {"negative", "-5", std::nullopt},
      {"infinity", "inf", std::nullopt},
      {"NaN", "nan", std::nullopt},
      {"overflow", "1e999", std::nullopt},
      {"underflow", "1e-400", std::nullopt},
      {"line break before", "\n90", std::nullopt},
      {"line break after", "90\r\n", std::nullopt},
      {"unit after", "90s", std::nullopt},
      {"decimal comma", "1,5", std::nullopt},
      {"HTTP date", "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"NUL inside", std::string("90\0 1", 5), std::nullopt},
  };
  for (const Case& c : cases) {
    // The view borrows the characters of the table's string, which outlives the call. An absent
    // text stays absent and does not turn into an empty view.
    const std::optional<std::string_view> text =
        c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(Backoff::retryAfter(text), c.seconds) << c.name;
  }
}

TEST(BackoffTest, RetryableStatuses) {
  // Statuses are 64-bit too: 4294967725 = 2^32 + 429 is no 429, nor
  // 4294967796 = 2^32 + 500 a 500.
  struct Case {
    // Retryable are 429 and the range 500 to 599, both ends included; 499, 600 and 408 are not.
    int64_t status;
    bool retryable;
  } cases[] = {{429, true},         {500, true},         {503, true},        {599, true},
               {428, false},        {499, false},        {600, false},       {408, false},
               {400, false},        {404, false},        {200, false},       {-500, false},
               {4294967725, false}, {4294967796, false}, {INT64_MAX, false}, {INT64_MIN, false}};
  for (const Case& c : cases) EXPECT_EQ(Backoff::isRetryable(c.status), c.retryable) << c.status;
}

TEST(BackoffTest, ScaledWaits) {
  struct Case {
    // The factor is limited to 0 to 1, with NaN as 0. The short wait is 30 × f and the long one
    // 1800 + 1800 × f, so 0.5 gives 15 and 2700 seconds. Even at 0 the long wait keeps its 1800.
    double f;
    double shortWait, longWait;
  } cases[] = {
      {0.5, 15, 2700}, {2, 30, 3600},   {1, 30, 3600},    {0, 0, 1800},
      {-1, 0, 1800},   {kNaN, 0, 1800}, {kInf, 30, 3600}, {0.1, 3, 1980},
  };
  for (const Case& c : cases) {
    // A factor such as 0.1 has no exact double, so the products are compared with a small
    // tolerance.
    EXPECT_DOUBLE_EQ(Backoff::shortWait(c.f), c.shortWait) << c.f;
    EXPECT_DOUBLE_EQ(Backoff::longWait(c.f), c.longWait) << c.f;
  }
}

}  // namespace
}  // namespace tracemark
