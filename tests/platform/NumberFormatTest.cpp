#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "TracemarkCore/platform/NumberFormat.h"

namespace tracemark {
namespace {

TEST(NumberFormatTest, GroupsThousandsWithCommas) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {5000, "5,000"},
      {1234567, "1,234,567"},
      {-5, "-5"},
      {-1234567, "-1,234,567"},
      {INT64_MAX, "9,223,372,036,854,775,807"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFormat::groupedEnUS(c.value), c.text) << c.value;
}

TEST(NumberFormatTest, FixedDecimalsAsPrintfWritesThem) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1.3, 1, "1.3"},
      {2, 1, "2.0"},
      {2, 0, "2"},
      {1.25, 1, "1.2"},    // exactly halfway in binary: ties to even, as printf
      {1.35, 1, "1.4"},    // the double just above 1.35
      {-0.05, 1, "-0.1"},  // the double just below -0.05
      {9223372036.9, 1, "9223372036.9"},
      {0.5, -3, "0"},  // decimals clamped to 0; 0.5 ties to even
      {inf, 1, "inf"},
      {-inf, 1, "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberFormat::fixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  }
}

}  // namespace
}  // namespace tracemark
