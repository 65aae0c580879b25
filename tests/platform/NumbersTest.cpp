/*
 * Pins down the edge cases of turning doubles into 64-bit integers, of adding such integers, of
 * evenly stepped ranges and of reading numbers from text. Inputs run mostly from tables and
 * results are compared exactly, with an empty optional standing for a refused input. The tests
 * share only the constants for infinity and NaN, so they do not depend on the order they run in.
 */
#include "TracemarkCore/platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tracemark {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so it serves as an input here and not as an expected value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumbersTest, RoundingTakesHalvesAwayFromZero) {
  struct Case {
    double in, out;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {0.5, 1}, {-0.5, -1}, {1.4999, 1}, {3.5, 4}};
  for (const Case& c : cases) EXPECT_EQ(Numbers::roundHalfAway(c.in), c.out) << c.in;
}

TEST(NumbersTest, ConversionsNeverReachAnUndefinedCast) {
  // The three results part ways on a fraction: 1.5 truncates to 1, has no exact integer and rounds
  // to 2. The double 2^63 is one past the largest int64_t and is refused by all three, while -2^63
  // is the smallest int64_t and converts.
  struct Case {
    double in;
    std::optional<int64_t> truncated, exact, rounded;
  } cases[] = {
      {1.5, 1, std::nullopt, 2},
      {-1.5, -1, std::nullopt, -2},
      {9223372036854775808.0, std::nullopt, std::nullopt, std::nullopt},
      {-9223372036854775808.0, INT64_MIN, INT64_MIN, INT64_MIN},
      {kNaN, std::nullopt, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt, std::nullopt},
      {42, 42, 42, 42},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Numbers::toInt64(c.in), c.truncated) << c.in;
    EXPECT_EQ(Numbers::exactInt64(c.in), c.exact) << c.in;
    EXPECT_EQ(Numbers::roundToInt64(c.in), c.rounded) << c.in;
  }
  // Clamping has a result even where the conversions above refuse: NaN takes the lower bound, and
  // 3.9 lies within the bounds and is truncated to 3.
  EXPECT_EQ(Numbers::clampToInt64(kNaN, -5, 5), -5);
  EXPECT_EQ(Numbers::clampToInt64(1e300, -5, 5), 5);
  EXPECT_EQ(Numbers::clampToInt64(-kInf, -5, 5), -5);
  EXPECT_EQ(Numbers::clampToInt64(3.9, -5, 5), 3);
}

TEST(NumbersTest, SaturatingAddHoldsAtTheEndsOfTheRange) {
  constexpr int64_t most = std::numeric_limits<int64_t>::max();
  constexpr int64_t least = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t a, b, sum;
  } cases[] = {
      {2, 3, 5},           {-2, -3, -5},           {most, 0, most},       {most, 1, most},
      {most, most, most},  {least, -1, least},     {least, least, least}, {most, least, -1},
      {most - 1, 1, most}, {least + 1, -1, least},
  };
  // Both orders are tried because the sum must not depend on which operand is at the limit.
  // Operands of opposite sign cannot overflow, so most + least is a plain -1.
  for (const Case& c : cases) {
    EXPECT_EQ(Numbers::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(Numbers::saturatingAdd(c.b, c.a), c.sum) << c.b << " + " << c.a;
  }
}

TEST(NumbersTest, StrideStopsBelowTheEndAndHitsItOnlyExactly) {
  EXPECT_EQ(Numbers::stride(0, 1, 0.25), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  // Three times 0.3 rounds to a double just below the literal 0.9, so the expected value is
  // computed with std::fma. The next step, 1.2, would pass the end.
  EXPECT_EQ(Numbers::stride(0, 1, 0.3), (std::vector<double>{0, 0.3, 0.6, std::fma(3, 0.3, 0)}));
  // 0.1 * 10 rounds to exactly 1 under fma, so the end is produced once.
  EXPECT_EQ(Numbers::strideCount(0, 1, 0.1), 11u);
  // A step that is zero, negative or NaN, or an end at infinity, gives an empty list instead of an
  // endless one.
  EXPECT_TRUE(Numbers::stride(0, 1, 0).empty());
  EXPECT_TRUE(Numbers::stride(0, 1, -1).empty());
  EXPECT_TRUE(Numbers::stride(0, kInf, 1).empty());
  EXPECT_TRUE(Numbers::stride(0, 1, kNaN).empty());
  EXPECT_EQ(Numbers::stride(5, 5, 1), (std::vector<double>{5}));
  // The last argument caps the count; without it this step would call for about 10^12 values.
  EXPECT_EQ(Numbers::strideCount(0, 1, 1e-12, 1000), 1000u);
}

TEST(NumbersTest, IntegerTextIsStrict) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE is no ASCII digit
  };
  for (const Case& c : cases) EXPECT_EQ(Numbers::parseInteger(c.text), c.value) << c.text;
}

TEST(NumbersTest, CDoubleReadsTheWholeTextInTheCLocale) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1.5", 1.5},           {"-2e3", -2000},         {"0x10", 16},
      {"inf", kInf},          {"1e999", kInf},         {"1,5", std::nullopt},
      {" 1", std::nullopt},   {"1 ", std::nullopt},    {"", std::nullopt},
      {"abc", std::nullopt},  {"\n2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Numbers::parseCDouble(c.text), c.value) << c.text;
  // NaN is checked outside the table, where comparing it for equality would fail even on a correct
  // parse.
  const auto nan = Numbers::parseCDouble("nan");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(NumbersTest, CDoubleInRangeRefusesWhatStrtodReportsOutOfRange) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1.5", 1.5},
      {"1e308", 1e308},
      {"inf", kInf},  // written as a word, not an overflow
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"1e-400", std::nullopt},                              // underflows to zero
      {"1e-310", std::nullopt},                              // underflows to a subnormal
      {"2.2250738585072014e-308", 2.2250738585072014e-308},  // the smallest normal
      {"0", 0},
      {" 1", std::nullopt},
      {"1x", std::nullopt},
  };
  // 1e999 separates the two parsers: the one above returns infinity for it, this one returns
  // nothing.
  for (const Case& c : cases) EXPECT_EQ(Numbers::parseCDoubleInRange(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace tracemark
