/*
 * Checks point-to-rectangle and point-to-point distances, the rectangle spanned by two corners,
 * and point arithmetic against hand-worked values.
 */
#include <gtest/gtest.h>

#include "TracemarkCore/platform/PointMath.h"

namespace tracemark {
namespace {

TEST(PointMathTest, DistancesToRectangles) {
  const Rect r(0, 0, 10, 10);
  struct Case {
    const char* name;
    Point p;
    double expected;
  } cases[] = {
      {"centre: nearest edge", {5, 5}, 5},
      {"inside near the top", {4, 1}, 1},
      {"outside a corner", {13, 14}, 5},
      {"on the maximum-x edge (outside, distance 0)", {10, 5}, 0},
      {"left of it", {-2, 5}, 2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rectDistance(c.p, r), c.expected) << c.name;
  // The corners come in mixed order: the smaller coordinates (2, 1) become the origin, and 5 - 2
  // and 4 - 1 the size.
  EXPECT_EQ(rectBetween({5, 1}, {2, 4}), Rect(2, 1, 3, 3));
  EXPECT_EQ((Point{1, 2} - Point{4, 6}), (Point{-3, -4}));
  EXPECT_EQ((Point{1, 2} + Point{4, 6}) * 2, (Point{10, 16}));
  EXPECT_DOUBLE_EQ(pointDistance({1, 2}, {4, 6}), 5);
}

}  // namespace
}  // namespace tracemark
