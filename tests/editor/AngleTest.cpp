/*
 * Checks that snapping turns a point about an origin to the nearest multiple of a step in degrees,
 * leaving its distance from that origin unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TracemarkCore/editor/Angle.h"

namespace tracemark {
namespace {

TEST(AngleTest, SnapKeepsTheDistance) {
  struct Case {
    const char* name;
    Point origin;
    Point point;
    double step;
    Point expected;
  } cases[] = {
      {"nearly flat to 0 degrees", {0, 0}, {10, 1}, 45, {std::hypot(10, 1), 0}},
      // 45 degrees lies half-way between 0 and 90: away from zero, to 90.
      {"half-way goes away from zero", {0, 0}, {1, 1}, 90, {0, std::hypot(1, 1)}},
      {"negative half-way goes to -90", {0, 0}, {1, -1}, 90, {0, -std::hypot(1, 1)}},
      {"about another origin", {10, 10}, {13, 14.5}, 90, {10, 10 + std::hypot(3, 4.5)}},
      {"point on the origin", {3, 4}, {3, 4}, 45, {3, 4}},
  };
  for (const Case& c : cases) {
    const Point got = Angle::snap(c.origin, c.point, c.step);
    // A tolerance is needed because the cosine of 90 degrees in floating point is a tiny number,
    // not exactly zero.
    EXPECT_NEAR(got.x, c.expected.x, 1e-12) << c.name;
    EXPECT_NEAR(got.y, c.expected.y, 1e-12) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
