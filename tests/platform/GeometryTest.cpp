/*
 * Pins down the rules of Rect: negative sizes are standardised before edges are read or rectangles
 * compared, and a null rectangle is a value apart from an empty one. Null is what an intersection
 * of separate rectangles or too deep an inset gives, and the other operations must then accept it.
 */
#include "TracemarkCore/platform/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RectTest, EdgesReadTheStandardisedRectangle) {
  // Negative sizes reach back from the origin: x runs from 10 - 4 = 6 to 10, and y from 20 - 6 =
  // 14 to 20.
  const Rect r(10, 20, -4, -6);
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.minY(), 14);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.height(), 6);
  EXPECT_EQ(r, Rect(6, 14, 4, 6));
}

TEST(RectTest, PointContainmentIsHalfOpen) {
  const Rect r(0, 0, 10, 10);
  struct Case {
    const char* name;
    Point p;
    bool inside;
  } cases[] = {
      {"min corner", {0, 0}, true},    {"max x edge", {10, 5}, false},
      {"max y edge", {5, 10}, false},  {"interior", {9.999, 9.999}, true},
      {"left of", {-0.001, 5}, false}, {"nan", {kNaN, 5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.name;
  EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
  // With no width, x = 0 meets the closed lower edge but not the open upper one, so even a point
  // on the edge is outside.
  EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point{0, 5}));
}

TEST(RectTest, IntersectionOfTouchingAndApartRectangles) {
  const Rect a(0, 0, 10, 10);
  struct Case {
    const char* name;
    Rect b;
    Rect expected;
    // Not the same as a non-null intersection: a shared edge at x = 10 gives a rectangle of width
    // 10 - 10 = 0, which is not null, yet the two do not count as intersecting.
    bool intersects;
  } cases[] = {
      {"overlap", Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true},
      {"touching edge", Rect(10, 0, 5, 5), Rect(10, 0, 0, 5), false},
      {"touching corner", Rect(10, 10, 5, 5), Rect(10, 10, 0, 0), false},
      {"apart", Rect(11, 0, 5, 5), Rect::null(), false},
      {"inside", Rect(2, 2, 2, 2), Rect(2, 2, 2, 2), true},
      {"null", Rect::null(), Rect::null(), false},
  };
  for (const Case& c : cases) {
    const Rect got = a.intersection(c.b);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.name;
    EXPECT_EQ(a.intersects(c.b), c.intersects) << c.name;
  }
}

TEST(RectTest, UnionTreatsNullAsIdentityButNotEmpty) {
  const Rect a(10, 10, 5, 5);
  EXPECT_EQ(Rect::null().unionWith(a), a);
  EXPECT_EQ(a.unionWith(Rect::null()), a);
  // Rect() is empty but still has a place, the origin, so the union stretches from 0 to 10 + 5 =
  // 15 on both axes.
  EXPECT_EQ(a.unionWith(Rect()), Rect(0, 0, 15, 15));
  EXPECT_TRUE(Rect::null().unionWith(Rect::null()).isNull());
}

TEST(RectTest, RectangleContainmentAllowsSharedEdges) {
  const Rect a(0, 0, 10, 10);
  EXPECT_TRUE(a.contains(Rect(0, 0, 10, 10)));
  EXPECT_TRUE(a.contains(Rect(5, 5, 5, 5)));
  EXPECT_FALSE(a.contains(Rect(5, 5, 6, 5)));
  EXPECT_TRUE(a.contains(Rect::null()));
  EXPECT_FALSE(Rect::null().contains(a));
}

TEST(RectTest, InsetPastZeroIsNull) {
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(5, 5), Rect(5, 5, 0, 0));
  // The width would be 10 - 2 * 5.5 = -1. It must become null here, since standardising it would
  // turn it into a rectangle of width 1.
  EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(5.5, 0).isNull());
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -1), Rect(-1, -1, 12, 12));
  EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());
  EXPECT_EQ(Rect(10, 10, -5, -5).offsetBy(1, 2), Rect(6, 7, 5, 5));
}

TEST(RectTest, EqualityComparesStandardisedAndNeverNaN) {
  EXPECT_EQ(Rect(0, 0, 10, 10), Rect(10, 10, -10, -10));
  EXPECT_EQ(Rect(-0.0, 0, 1, 1), Rect(0, 0, 1, 1));
  EXPECT_NE(Rect(kNaN, 0, 1, 1), Rect(kNaN, 0, 1, 1));
  EXPECT_EQ(Rect::null(), Rect::null());
  EXPECT_NE(Rect::null(), Rect());
}

}  // namespace
}  // namespace tracemark
