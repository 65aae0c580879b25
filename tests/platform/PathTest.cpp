/*
 * Checks path building, bounds, hit testing, round stroking and union on shapes small enough to
 * work out by hand. Paths come from the builder or the helpers below, and results are judged
 * mainly by their bounds and by probe points just inside and just outside an expected edge. This
 * leaves the number and placement of outline points free, so a change in how curves are
 * approximated passes as long as the shape stays within tolerance. Strokes and unions are also
 * expected to consist of straight, closed outlines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TracemarkCore/platform/Path.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest distance the tests allow between a curve and the straight lines that replace it.
// Probe points on strokes keep about 0.1 from the true edge, ten times this, so the approximation
// cannot flip their result.
constexpr double kTolerance = 0.01;

// Both variants start at (x, y) and cover the same area; only the turn differs, clockwise meaning
// as seen with y growing downwards. The turn decides whether nested squares add or cancel under
// the non-zero rule.
Path square(double x, double y, double side, bool clockwise = true) {
  Path::Builder b;
  b.moveTo({x, y});
  if (clockwise) {
    b.lineTo({x + side, y}).lineTo({x + side, y + side}).lineTo({x, y + side});
  } else {
    b.lineTo({x, y + side}).lineTo({x + side, y + side}).lineTo({x + side, y});
  }
  return b.close().build();
}

// Replays the elements of both paths into one builder without resolving overlaps, so the subpaths
// keep their turns. A union, in contrast, has to work out the combined outline.
Path concat(const Path& a, const Path& b) {
  Path::Builder builder;
  for (const Path* p : {&a, &b}) {
    for (const Path::Element& e : p->elements()) {
      if (e.verb == Path::Verb::move) builder.moveTo(e.to);
      if (e.verb == Path::Verb::line) builder.lineTo(e.to);
      if (e.verb == Path::Verb::quad) builder.quadTo(e.control, e.to);
      if (e.verb == Path::Verb::close) builder.close();
    }
  }
  return builder.build();
}

void expectBoundsNear(const Rect& got, const Rect& want, double tolerance) {
  EXPECT_NEAR(got.minX(), want.minX(), tolerance);
  EXPECT_NEAR(got.minY(), want.minY(), tolerance);
  EXPECT_NEAR(got.maxX(), want.maxX(), tolerance);
  EXPECT_NEAR(got.maxY(), want.maxY(), tolerance);
}

// An empty path passes, so callers that need an outline must check for one separately. Otherwise a
// single quadratic fails the path, and its last element has to be a close.
bool onlyStraightClosedSubpaths(const Path& path) {
  for (const Path::Element& e : path.elements()) {
    if (e.verb == Path::Verb::quad) return false;
  }
  return path.elements().empty() || path.elements().back().verb == Path::Verb::close;
}

TEST(PathTest, BuilderStartsSubpathsWhereDrawingWouldContinue) {
  using V = Path::Verb;
  // The first lineTo has no current point, so it opens a subpath at its own target and adds a line
  // of zero length. Closing returns the current point to the subpath's start, so the line to (5,
  // 5) begins with a move to (1, 1), not to (2, 1).
  const Path p = Path::Builder()
                     .close()  // nothing open: ignored
                     .lineTo({1, 1})
                     .lineTo({2, 1})
                     .close()
                     .lineTo({5, 5})
                     .build();
  const std::vector<Path::Element> want = {
      {V::move, {1, 1}, {}},  {V::line, {1, 1}, {}}, {V::line, {2, 1}, {}},
      {V::close, {1, 1}, {}}, {V::move, {1, 1}, {}}, {V::line, {5, 5}, {}},
  };
  EXPECT_EQ(p.elements(), want);
  EXPECT_TRUE(Path().isEmpty());
}

TEST(PathTest, BoundsFollowCurvesToTheirExtremes) {
  struct Case {
    const char* name;
    Path path;
    Rect bounds;
  } cases[] = {
      {"square", square(2, 3, 4), Rect(2, 3, 4, 4)},
      // The control point lies at y = 100; the curve only reaches 50.
      {"quadratic", Path::Builder().moveTo({0, 0}).quadTo({50, 100}, {100, 0}).build(),
       Rect(0, 0, 100, 50)},
      {"quadratic turning in x", Path::Builder().moveTo({0, 0}).quadTo({-20, 10}, {0, 20}).build(),
       Rect(-10, 0, 10, 20)},
      {"lone point", Path::Builder().moveTo({7, 8}).build(), Rect(7, 8, 0, 0)},
  };
  // Exact equality holds because the turning points fall at t = 1/2. For the curve turning in x, 2
  // * t * (1 - t) * -20 gives -10 there, half way to the control point.
  for (const Case& c : cases) EXPECT_EQ(c.path.bounds(), c.bounds) << c.name;
  // A path without elements has a null rectangle, unlike the lone point above, whose rectangle has
  // no size but does have a position.
  EXPECT_TRUE(Path().bounds().isNull());
}

TEST(PathTest, ContainsUnderTheNonZeroRule) {
  const Path clockwise = square(0, 0, 10);
  // At (5, 5) the outer square winds once and the reversed inner one once the other way, so the
  // sum is 0 and the point is outside. With the same turn the sum is 2, which still counts as
  // filled.
  const Path holeReversed = concat(clockwise, square(3, 3, 4, false));
  const Path sameTurn = concat(clockwise, square(3, 3, 4, true));
  // The region between the chord y = 0 and the curve y = 200 t (1 - t),
  // x = 100 t: at x = 50 the curve is at 50, at x = 10 at 18.
  const Path dome = Path::Builder().moveTo({0, 0}).quadTo({50, 100}, {100, 0}).close().build();
  // Left open on purpose: filling joins the last point back to the first along x = 0, and the
  // slanted edge is x + y = 10, so (2, 2) is inside and (6, 6) is not.
  const Path openTriangle = Path::Builder().moveTo({0, 0}).lineTo({10, 0}).lineTo({0, 10}).build();
  struct Case {
    const char* name;
    const Path& path;
    Point p;
    bool inside;
  } cases[] = {
      {"square interior", clockwise, {5, 5}, true},
      {"square exterior", clockwise, {11, 5}, false},
      {"nan", clockwise, {kNaN, 5}, false},
      {"reversed inner square is a hole", holeReversed, {5, 5}, false},
      {"ring of the hole", holeReversed, {1, 5}, true},
      {"same turn stays filled", sameTurn, {5, 5}, true},
      {"under the dome", dome, {50, 49}, true},
      {"over the dome", dome, {50, 51}, false},
      {"under the dome's flank", dome, {10, 17}, true},
      {"beyond the dome's flank", dome, {10, 19}, false},
      {"beside the dome", dome, {101, 1}, false},
      {"open subpath closes itself", openTriangle, {2, 2}, true},
      {"beyond the implied closing edge", openTriangle, {6, 6}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path.contains(c.p), c.inside) << c.name;
}

TEST(PathTest, StrokeHasRoundCapsAndJoins) {
  // A pen of width 10 along an L: (0, 0) -> (100, 0) -> (100, 50).
  const Path line = Path::Builder().moveTo({0, 0}).lineTo({100, 0}).lineTo({100, 50}).build();
  const Path stroke = line.strokedRound(10, kTolerance);
  ASSERT_TRUE(onlyStraightClosedSubpaths(stroke));
  // Half the pen, 5, is added around the L, which spans 0 to 100 by 0 to 50, giving -5 to 105 by
  // -5 to 55.
  expectBoundsNear(stroke.bounds(), Rect(-5, -5, 110, 60), kTolerance + 1e-4);
  struct Case {
    const char* name;
    Point p;
    bool inside;
  } cases[] = {
      {"along the shaft", {50, 4.9}, true},
      {"beside the shaft", {50, 5.1}, false},
      {"cap tip", {-4.9, 0}, true},
      {"beyond the cap tip", {-5.1, 0}, false},
      {"cap diagonal, 4.81 from the end", {-3.4, -3.4}, true},
      {"cap diagonal, 5.09 from the end", {-3.6, -3.6}, false},
      {"round join", {103.4, -3.4}, true},
      {"past the round join", {103.6, -3.6}, false},
      {"inside the bend", {90, 10}, false},
      {"end cap", {100, 54.9}, true},
  };
  // The join probes lie diagonally off the corner (100, 0): (103.4, -3.4) is 4.81 away and inside
  // the radius of 5, (103.6, -3.6) is 5.09 away. A mitred corner would wrongly contain the second.
  for (const Case& c : cases) EXPECT_EQ(stroke.contains(c.p), c.inside) << c.name;
}

TEST(PathTest, StrokeOfACurveStaysWithinTheTolerance) {
  // The dome curve, its top at (50, 50), stroked 4 wide.
  const Path curve = Path::Builder().moveTo({0, 0}).quadTo({50, 100}, {100, 0}).build();
  const Path stroke = curve.strokedRound(4, kTolerance);
  expectBoundsNear(stroke.bounds(), Rect(-2, -2, 104, 54), 2 * kTolerance + 1e-4);
  // The pen reaches 2 to either side of the top at y = 50, so the band there runs from 48 to 52.
  // The last probe, at 47.9, shows that the area under the curve is not filled.
  EXPECT_TRUE(stroke.contains({50, 51.9}));
  EXPECT_FALSE(stroke.contains({50, 52.1}));
  EXPECT_FALSE(stroke.contains({50, 47.9}));
}

TEST(PathTest, StrokeRefusesBadPensAndCoordinates) {
  const Path line = Path::Builder().moveTo({0, 0}).lineTo({10, 0}).build();
  struct Case {
    const char* name;
    Path path;
    double width;
    double tolerance;
  } cases[] = {
      {"zero width", line, 0, kTolerance},
      {"negative width", line, -2, kTolerance},
      {"nan width", line, kNaN, kTolerance},
      {"huge width", line, 1e300, kTolerance},
      {"zero tolerance", line, 2, 0},
      {"nan coordinate", Path::Builder().moveTo({0, 0}).lineTo({kNaN, 0}).build(), 2, kTolerance},
      {"coordinate out of range", Path::Builder().moveTo({0, 0}).lineTo({1e300, 0}).build(), 2,
       kTolerance},
      {"empty path", Path(), 2, kTolerance},
      {"lone move", Path::Builder().moveTo({3, 3}).build(), 2, kTolerance},
  };
  // Bad input is reported by an empty path, the same result as for a path with nothing to draw, so
  // a caller cannot tell the two apart.
  for (const Case& c : cases)
    EXPECT_TRUE(c.path.strokedRound(c.width, c.tolerance).isEmpty()) << c.name;

  // A segment of zero length still leaves a dot under a round pen.
  const Path dot =
      Path::Builder().moveTo({3, 3}).lineTo({3, 3}).build().strokedRound(2, kTolerance);
  // The dot is a disc of radius 1 around (3, 3), so its right edge is at x = 4.
  EXPECT_TRUE(dot.contains({3.9, 3}));
  EXPECT_FALSE(dot.contains({4.1, 3}));

  // A huge pen is drawn with a bounded number of points.
  const Path wide = line.strokedRound(1e9, kTolerance);
  // Keeping within 0.01 of a circle of radius 5e8 would take several hundred thousand chords, so
  // the bound on points has to win over the tolerance here.
  EXPECT_FALSE(wide.isEmpty());
  EXPECT_LT(wide.elements().size(), 2000u);
}

TEST(PathTest, UniteFillsEitherInputUnderTheNonZeroRule) {
  const Path a = square(0, 0, 10);
  const Path b = square(5, 5, 10, false);  // opposite turn: still filled on its own
  const Path both = Path::unite(a, b, kTolerance);
  ASSERT_TRUE(onlyStraightClosedSubpaths(both));
  // The squares span 0 to 10 and 5 to 15 on both axes. Merely joining them would cancel the
  // overlap, since their turns are opposite; the probe at (7, 7) catches that, and (13, 2) lies
  // within the bounds but in neither square.
  EXPECT_EQ(both.bounds(), Rect(0, 0, 15, 15));
  struct Case {
    const char* name;
    Point p;
    bool inside;
  } cases[] = {
      {"only a", {2, 2}, true},
      {"only b", {13, 13}, true},
      {"overlap", {7, 7}, true},
      {"neither", {13, 2}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(both.contains(c.p), c.inside) << c.name;

  // A far-away canvas position loses no precision.
  const Path far = Path::unite(square(1e6, 1e6, 10), square(1e6 + 5, 1e6, 10), kTolerance);
  // The bounds must match exactly even a million units from the origin, not just within the
  // tolerance.
  EXPECT_EQ(far.bounds(), Rect(1e6, 1e6, 15, 10));

  EXPECT_TRUE(Path::unite(Path(), Path(), kTolerance).isEmpty());
  EXPECT_EQ(Path::unite(Path(), a, kTolerance).bounds(), Rect(0, 0, 10, 10));
  // One NaN coordinate in either input empties the whole result; the valid square is not returned
  // on its own.
  EXPECT_TRUE(Path::unite(a,
                          Path::Builder().moveTo({0, 0}).lineTo({kNaN, 1}).lineTo({1, 1}).build(),
                          kTolerance)
                  .isEmpty());
}

}  // namespace
}  // namespace tracemark
