/*
 * Checks the geometry that turns an arrow's optional bend into a quadratic curve, and the search
 * that picks a bend by sampling a cost along that curve. A bend is measured in chord lengths from
 * the chord's midpoint, x along the chord and y along its left normal. The handle is the point the
 * bend names, the control point lies twice as far from the midpoint, and points, distances and
 * costs follow from tail, control and head. The cost callbacks also count or record their calls,
 * so how often and in what order the curve is sampled is pinned too. The last test repeats the
 * basic rules through Item, where the kind matters as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/ArrowCurve.h"
#include "TracemarkCore/document/Markup.h"

namespace tracemark {
namespace {

using Bend = std::optional<Point>;

// The tolerance holds for x and y separately, not for the distance between the points, and both
// are reported when both are off.
void expectNear(Point got, Point want, double tolerance, const char* name) {
  EXPECT_NEAR(got.x, want.x, tolerance) << name;
  EXPECT_NEAR(got.y, want.y, tolerance) << name;
}

// The length of the bend decides, not its components: (0.009, 0.009) has both below 0.012 but a
// length of about 0.0127, so it counts as curved.
TEST(ArrowCurveTest, StraightBelowTheThresholdAndClampedToTheLimits) {
  struct Case {
    const char* name;
    Bend bend;
    bool straight;
  } cases[] = {
      {"absent", std::nullopt, true},
      {"zero", Point{0, 0}, true},
      {"just below", Point{0.0119, 0}, true},
      {"exactly at the threshold", Point{0.012, 0}, false},
      {"hypotenuse above", Point{0.009, 0.009}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ArrowCurve::isStraight(c.bend), c.straight) << c.name;

  // Each component is cut to its own limit with its sign kept, 0.35 along the chord and 0.7 across
  // it. The vector is not scaled as a whole, so a clamped bend may change direction.
  EXPECT_EQ(ArrowCurve::clamp({1, -2}), (Point{0.35, -0.7}));
  EXPECT_EQ(ArrowCurve::clamp({-0.5, 0.5}), (Point{-0.35, 0.5}));
}

// For the rightward case the midpoint is (50, 0) and the chord 100 long, so the bend (0.1, 0.2)
// puts the handle at (50 + 10, 20) and the control at (50 + 20, 40). The degenerate chord is
// 0.00001 long and must ignore its bend: applying it would move the handle by about 0.000003, well
// above the tolerance.
TEST(ArrowCurveTest, HandleAndControlFollowTheChord) {
  // Canvas y grows downward; the left normal of a rightward chord is (0, 1).
  struct Case {
    const char* name;
    Bend bend;
    Point tail, head;
    Point handle, control;
  } cases[] = {
      {"rightward", Point{0.1, 0.2}, {0, 0}, {100, 0}, {60, 20}, {70, 40}},
      {"downward", Point{0, 0.1}, {0, 0}, {0, 100}, {-10, 50}, {-20, 50}},
      {"absent bend", std::nullopt, {0, 0}, {100, 40}, {50, 20}, {50, 20}},
      {"degenerate chord", Point{0.3, 0.3}, {5, 5}, {5, 5.00001}, {5, 5.000005}, {5, 5.000005}},
  };
  for (const Case& c : cases) {
    expectNear(ArrowCurve::handle(c.bend, c.tail, c.head), c.handle, 1e-9, c.name);
    expectNear(ArrowCurve::control(c.bend, c.tail, c.head), c.control, 1e-9, c.name);
    // The curve passes its handle at its middle.
    const Point ctrl = ArrowCurve::control(c.bend, c.tail, c.head);
    expectNear(ArrowCurve::point(c.tail, ctrl, c.head, 0.5), c.handle, 1e-9, c.name);
  }
}

// This is the inverse of the handle, with clamping: (60, 20) is 10 along and 20 across from the
// midpoint of a chord of 100, which gives (0.1, 0.2). The far point would give (9.5, -10) and
// stops at both limits. Equal ends leave no length to divide by and give a zero bend.
TEST(ArrowCurveTest, BendThroughAPointSaturatesAtTheLimits) {
  struct Case {
    const char* name;
    Point tail, head, point;
    Point bend;
  } cases[] = {
      {"inside the limits", {0, 0}, {100, 0}, {60, 20}, {0.1, 0.2}},
      {"far off the chord", {0, 0}, {100, 0}, {1000, -1000}, {0.35, -0.7}},
      {"far behind", {0, 0}, {100, 0}, {-1000, 1000}, {-0.35, 0.7}},
      {"tail equals head", {7, 7}, {7, 7}, {50, 50}, {0, 0}},
  };
  for (const Case& c : cases) {
    expectNear(ArrowCurve::bendThrough(c.tail, c.head, c.point), c.bend, 1e-12, c.name);
  }
}

TEST(ArrowCurveTest, PointsGiveTailAndHeadForFewerThanThree) {
  const Point tail{0, 0};
  const Point head{100, 0};
  struct Case {
    int count;
    std::vector<Point> points;
  } cases[] = {
      {-1, {tail, head}}, {0, {tail, head}},          {1, {tail, head}},
      {2, {tail, head}},  {3, {tail, {50, 0}, head}}, {5, {tail, {25, 0}, {50, 0}, {75, 0}, head}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ArrowCurve::points(std::nullopt, tail, head, c.count), c.points) << c.count;

  // A bent curve still starts and ends exactly on its ends.
  const std::vector<Point> bent = ArrowCurve::points(Point{0.1, 0.3}, {3, 4}, {90, -20}, 7);
  // Stops the test here on a wrong size, since front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(bent.size(), 7u);
  // The ends are compared exactly, without a tolerance, so a rounding error in evaluating the
  // curve at its ends would fail.
  EXPECT_EQ(bent.front(), (Point{3, 4}));
  EXPECT_EQ(bent.back(), (Point{90, -20}));
}

TEST(ArrowCurveTest, ParameterAtDistanceBisectsFromTheHead) {
  // With the control at the midpoint the curve is the straight line 100t.
  const Point tail{0, 0};
  const Point head{100, 0};
  const Point mid{50, 0};
  // A distance equal to the chord or beyond it gives exactly 0, the tail, while the searched
  // results below are only near their value. The parameter runs from tail to head, so 25 from the
  // head is 0.75.
  EXPECT_EQ(ArrowCurve::parameterAtDistance(head, 100, tail, mid), 0);
  EXPECT_EQ(ArrowCurve::parameterAtDistance(head, 250, tail, mid), 0);
  EXPECT_NEAR(ArrowCurve::parameterAtDistance(head, 25, tail, mid), 0.75, 1e-8);
  EXPECT_NEAR(ArrowCurve::parameterAtDistance(head, 0, tail, mid), 1, 1e-8);
}

// The samples run from t = 0.18 to 0.78 in steps of 0.04, leaving out both ends of the arrow. With
// x as the cost the mean is 18 + 4 * 7.5 = 48.
TEST(ArrowCurveTest, MeanCostSamplesSixteenPointsInOrder) {
  std::vector<Point> calls;
  const double mean = ArrowCurve::meanCost(std::nullopt,
                                           [&](Point p) {
                                             calls.push_back(p);
                                             return p.x;
                                           },
                                           {0, 0}, {100, 0});
  ASSERT_EQ(calls.size(), 16u);
  for (size_t k = 0; k < calls.size(); ++k) {
    EXPECT_NEAR(calls[k].x, 18 + 4.0 * static_cast<double>(k), 1e-9) << k;
  }
  EXPECT_NEAR(mean, 48, 1e-9);

  // The counter is shared by both calls below: the first must return 1, and a stray sample in the
  // second would return at least 2 instead of 0. An empty range must give 0, not a division by no
  // samples.
  int none = 0;
  EXPECT_EQ(ArrowCurve::sampleCosts(
                {0, 0}, {0, 0}, {1, 1}, [&](Point) { return double(++none); }, 0.5, 0.5, 0.1),
            1);  // the end itself, hit exactly, is sampled once
  EXPECT_EQ(ArrowCurve::sampleCosts(
                {0, 0}, {0, 0}, {1, 1}, [&](Point) { return double(++none); }, 0.6, 0.5, 0.1),
            0);
}

// An absent or zero bend takes the natural side, -1 for a leftward chord and 1 otherwise. An
// existing bend on the other side is kept only if the chord is shorter than keepBelow or steep,
// meaning |dx| / L is below 0.5: (40, 100) gives about 0.37 and keeps. Both comparisons are
// strict, so a chord of length 0 with keepBelow 0 turns to the natural side.
TEST(ArrowCurveTest, SideKeepsAShortOrSteepArrowsBend) {
  struct Case {
    const char* name;
    std::optional<double> current;
    Point tail, head;
    double keepBelow;
    double side;
  } cases[] = {
      {"new rightward", std::nullopt, {0, 0}, {100, 0}, 50, 1},
      {"new leftward", std::nullopt, {0, 0}, {-100, 0}, 50, -1},
      {"new vertical", std::nullopt, {0, 0}, {0, -100}, 50, 1},
      {"new degenerate", std::nullopt, {3, 3}, {3, 3}, 50, 1},
      {"zero counts as new", 0.0, {0, 0}, {-100, 0}, 50, -1},
      {"agrees with natural", 0.2, {0, 0}, {100, 0}, 50, 1},
      {"long flat turns", -0.1, {0, 0}, {100, 0}, 50, 1},
      {"steep keeps", -0.1, {0, 0}, {40, 100}, 50, -1},
      {"short keeps", -0.1, {0, 0}, {30, 0}, 50, -1},
      // fl(sqrt 3) makes the chord exactly 2, so |dx| / L is exactly 0.5.
      {"exactly half is not steep", -0.1, {0, 0}, {1, 1.7320508075688772}, 1, 1},
      {"leftward long flat turns", 0.1, {0, 0}, {-100, 0}, 50, -1},
      {"degenerate keeps", -0.1, {3, 3}, {3, 3}, 50, -1},
      {"degenerate without keep", -0.1, {3, 3}, {3, 3}, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArrowCurve::side(c.current, c.tail, c.head, c.keepBelow), c.side) << c.name;
  }
}

// Cost 1 near the straight chord of a rightward arrow from (0, 0) to
// (100, 0), 0 once the curve is 5 points below it. A bend (0, c) puts the
// curve at y = 400 c t (1 - t).
double offChord(Point p) { return p.y < 5 ? 1 : 0; }

// The call count shows which stages ran, at 16 samples each: 0 when the length alone decides, 64
// for the chord and three candidates, 80 when the default bend is sampled as well. The default is
// thus sampled only after a candidate has beaten the chord; otherwise it is returned without being
// priced.
TEST(ArrowCurveTest, AutoBendPrefersTheGentlestNearlyBestCandidate) {
  struct Case {
    const char* name;
    std::optional<double> side;
    Point head;
    double minChord, threshold;
    Bend bend;
    size_t calls;
  } cases[] = {
      {"too short to bend", std::nullopt, {0.5, 0}, 0, 0.03, std::nullopt, 0},
      {"shorter than minChord", std::nullopt, {0.6, 0}, 10, 0.03, Point{0, 0.07}, 0},
      {"leftward shorter than minChord", std::nullopt, {-0.6, 0}, 10, 0.03, Point{0, -0.07}, 0},
      // c = 0.08 costs 1/16 (only t = 0.18 stays within 5), 0.14 and 0.2 cost
      // 0, the default bend 3/16; the chord costs 1.
      {"clear winner", std::nullopt, {100, 0}, 10, 0.03, Point{0, 0.14}, 80},
      // A threshold of 0.2 lets 1/16 count as nearly as good as 0.
      {"gentler within reach", std::nullopt, {100, 0}, 10, 0.2, Point{0, 0.08}, 80},
      // Bending upward never leaves the costly band: no candidate is better.
      {"forced side gains nothing", -1.0, {100, 0}, 10, 0.03, Point{0, -0.07}, 64},
  };
  for (const Case& c : cases) {
    size_t calls = 0;
    const Bend got = ArrowCurve::autoBend(
        c.side,
        [&](Point p) {
          ++calls;
          return offChord(p);
        },
        {0, 0}, c.head, c.minChord, 0.6, c.threshold);
    EXPECT_EQ(got, c.bend) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

// Pins the order of the groups, which the counts above can't show. Samples come in blocks of 16,
// so calls[16 * g] opens group g; for 0.14 its y is 400 * 0.14 * 0.1476, about 8.27.
TEST(ArrowCurveTest, AutoBendCallsCostForChordCandidatesThenDefault) {
  std::vector<Point> calls;
  const Bend got = ArrowCurve::autoBend(
      std::nullopt,
      [&](Point p) {
        calls.push_back(p);
        return offChord(p);
      },
      {0, 0}, {100, 0}, 10, 0.6, 0.03);
  EXPECT_EQ(got, (Point{0, 0.14}));
  ASSERT_EQ(calls.size(), 80u);
  // First sample (t = 0.18, so t (1 - t) = 0.1476) of each group in turn: the
  // chord, 0.08, 0.14, 0.2, then the default 0.07.
  const double across[] = {0, 0.08, 0.14, 0.2, 0.07};
  for (size_t g = 0; g < 5; ++g) {
    EXPECT_NEAR(calls[16 * g].x, 18, 1e-9) << g;
    EXPECT_NEAR(calls[16 * g].y, 400 * across[g] * 0.1476, 1e-9) << g;
  }
}

// With the same cost everywhere no candidate can gain on the chord, so the default of 0.07 is
// returned. Its sign is taken from naturalSide itself, so this checks that the two agree, not
// which sign is right.
TEST(ArrowCurveTest, ConstantCostGivesTheDefaultBend) {
  for (const Point head : {Point{100, 0}, Point{-100, 30}, Point{0, 100}}) {
    const Bend got = ArrowCurve::autoBend(
        std::nullopt, [](Point) { return 0.5; }, {0, 0}, head, 10, 0.6, 0.03);
    EXPECT_EQ(got, (Point{0, 0.07 * ArrowCurve::naturalSide({0, 0}, head)}));
  }
}

// A bend below the threshold is dropped, not drawn slightly curved: (0.01, 0) would put the handle
// at (51, 0), but (50, 0) is expected. An item of another kind ignores its bend altogether.
TEST(ArrowCurveTest, ItemBendsOnlyWhenCurved) {
  Item arrow{};
  arrow.tail = {0, 0};
  arrow.head = {100, 0};
  struct Case {
    const char* name;
    ItemKind kind;
    Bend bend;
    bool curved;
    Point handle;
  } cases[] = {
      {"absent", ItemKind::arrow, std::nullopt, false, {50, 0}},
      {"too small", ItemKind::arrow, Point{0.01, 0}, false, {50, 0}},
      {"exactly at the threshold", ItemKind::arrow, Point{0, 0.012}, true, {50, 1.2}},
      {"curved", ItemKind::arrow, Point{0.1, 0.2}, true, {60, 20}},
      {"not an arrow", ItemKind::text, Point{0.1, 0.2}, false, {50, 0}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's kind and bend out of the next.
    Item item = arrow;
    item.kind = c.kind;
    item.bend = c.bend;
    EXPECT_EQ(item.isCurvedArrow(), c.curved) << c.name;
    expectNear(item.bendHandle(), c.handle, 1e-9, c.name);
    const std::vector<Point> points = item.curvePoints(3);
    ASSERT_EQ(points.size(), 3u) << c.name;
    // Three points put the second at t = 0.5, where the curve passes its handle, so curvePoints
    // and bendHandle must treat the bend alike.
    expectNear(points[1], c.handle, 1e-9, c.name);
  }
}

}  // namespace
}  // namespace tracemark
