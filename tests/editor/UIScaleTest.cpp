/*
 * Checks a scale factor that is clamped to 0.67 to 1.25, stepped along a ladder of rungs and shown
 * as a percent label. The expected steps and labels agree with clamping first: stepping up from 4
 * stays at 1.25, and NaN counts as 1.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TracemarkCore/editor/UIScale.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Infinity is invalid and gives 1, not the upper limit. A positive finite factor, however tiny, is
// clamped instead.
TEST(UIScaleTest, ClampSendsInvalidFactorsToOne) {
  struct Case {
    double factor;
    double expected;
  } cases[] = {
      {0.5, 0.67}, {2, 1.25},   {0.9, 0.9},   {0, 1.0},       {-1, 1.0},
      {kNaN, 1.0}, {kInf, 1.0}, {-kInf, 1.0}, {1e-310, 0.67},  // subnormal is valid
  };
  for (const Case& c : cases) EXPECT_EQ(UIScale::clamp(c.factor), c.expected) << c.factor;
}

// A factor very near a rung is treated as that rung. Otherwise 0.9995 would only step up to 1.0, a
// move too small to see.
TEST(UIScaleTest, StepMovesToTheNextRung) {
  struct Case {
    const char* name;
    bool up;
    double factor;
    double expected;
  } cases[] = {
      {"up from a rung", true, 1.0, 1.1},
      {"down from a rung", false, 1.0, 0.9},
      {"up from just below a rung counts as the rung", true, 0.9995, 1.1},
      {"down from just above a rung counts as the rung", false, 1.0005, 0.9},
      {"up from between rungs", true, 0.95, 1.0},
      {"down from between rungs", false, 0.95, 0.9},
      {"down from the top", false, 1.25, 1.1},
      {"up at the top stays", true, 1.25, 1.25},
      {"down at the bottom stays", false, 0.67, 0.67},
      {"up from far above clamps first", true, 4, 1.25},
      {"up from an invalid factor steps from 1", true, kNaN, 1.1},
      {"down from zero steps from 1", false, 0, 0.9},
  };
  for (const Case& c : cases) EXPECT_EQ(UIScale::step(c.up, c.factor), c.expected) << c.name;
}

// 0.875 is exact in binary, so 87.5 is a true half and tests the rounding itself.
TEST(UIScaleTest, LabelIsAWholePercent) {
  struct Case {
    double factor;
    const char* expected;
  } cases[] = {
      {1.0, "100%"}, {0.85, "85%"}, {1.1, "110%"}, {0.875, "88%"},  // half rounds up
      {3, "125%"},   {0.1, "67%"},  {0.67, "67%"}, {kNaN, "100%"}, {-2, "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(UIScale::label(c.factor), c.expected) << c.factor;
}

}  // namespace
}  // namespace tracemark
