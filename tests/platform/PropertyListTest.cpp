/*
 * Pins how a property list value answers typed questions: integerValue() converts integers and
 * in-range reals and gives nullopt for the other values tried, boolean() and equality keep the
 * stored kinds apart, and find() gives null for a missing key or a value that is no dictionary.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "TracemarkCore/platform/PropertyList.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// One past the largest int64_t, yet exact as a double. Doubles just below it are 1024 apart, so
// the largest real that still converts is 2^63 - 1024.
constexpr double kTwo63 = 9223372036854775808.0;

TEST(PropertyListTest, IntegerValue) {
  struct Case {
    const char* name;
    PropertyList value;
    std::optional<int64_t> expected;
  } cases[] = {
      {"integer", PropertyList{int64_t{65535}}, 65535},
      {"integer minimum", PropertyList{std::numeric_limits<int64_t>::min()},
       std::numeric_limits<int64_t>::min()},
      {"real truncates", PropertyList{36.9}, 36},
      {"negative real truncates toward zero", PropertyList{-0.5}, 0},
      {"-2^63 is in range", PropertyList{-kTwo63}, std::numeric_limits<int64_t>::min()},
      {"largest real below 2^63", PropertyList{9223372036854774784.0}, 9223372036854774784},
      {"2^63 has no integer value", PropertyList{kTwo63}, std::nullopt},
      {"NaN", PropertyList{kNaN}, std::nullopt},
      {"infinity", PropertyList{kInf}, std::nullopt},
      {"-infinity", PropertyList{-kInf}, std::nullopt},
      {"boolean is no number", PropertyList{true}, std::nullopt},
      {"text", PropertyList{std::string("1")}, std::nullopt},
      {"array", PropertyList{PropertyList::Array{}}, std::nullopt},
      {"date", PropertyList{Date{5}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.integerValue(), c.expected) << c.name;
  }
}

TEST(PropertyListTest, BooleansStayApartFromNumbers) {
  EXPECT_EQ(PropertyList{false}.boolean(), false);
  EXPECT_EQ(PropertyList{int64_t{1}}.boolean(), std::nullopt);
  EXPECT_FALSE(PropertyList{true}.isNumber());
  EXPECT_TRUE(PropertyList{int64_t{0}}.isNumber());
  // NaN counts as a number by kind, though integerValue() gives nullopt for it.
  EXPECT_TRUE(PropertyList{kNaN}.isNumber());
  EXPECT_NE(PropertyList{true}, PropertyList{int64_t{1}});
  // Equality takes in the kind: these differ although integerValue() gives 1 for both.
  EXPECT_NE(PropertyList{int64_t{1}}, PropertyList{1.0});
  EXPECT_NE(PropertyList{kNaN}, PropertyList{kNaN});
}

TEST(PropertyListTest, Find) {
  const PropertyList d{PropertyList::Dictionary{{"a", PropertyList{int64_t{1}}}}};
  // Fatal on null, since the next line dereferences the result.
  ASSERT_NE(d.find("a"), nullptr);
  EXPECT_EQ(d.find("a")->integerValue(), 1);
  EXPECT_EQ(d.find("b"), nullptr);
  EXPECT_EQ(PropertyList{std::string("a")}.find("a"), nullptr);
}

}  // namespace
}  // namespace tracemark
