#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/ArrowShape.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An independent description of an arrow: two wing triangles of the head and
// a shaft polyline with its pen width.
struct Oracle {
  Point head, wingA, notch, wingB;
  std::vector<Point> shaft;  // empty: no shaft
  double pen = 0;

  bool inside(Point p) const {
    if (inTriangle(p, head, wingA, notch) || inTriangle(p, head, notch, wingB)) return true;
    for (size_t i = 1; i < shaft.size(); ++i) {
      if (segmentDistance(p, shaft[i - 1], shaft[i]) <= pen / 2) return true;
    }
    return false;
  }

  static double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  }
  static bool inTriangle(Point p, Point a, Point b, Point c) {
    const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  }
  static double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
  }
};

// Probes a grid over the oracle's surroundings; points within `band` of the
// oracle's outline (where a neighbour disagrees) are not judged.
void expectMatches(const Path& path, const Oracle& oracle, Rect area, double band, double step) {
  int judged = 0;
  int wrong = 0;
  for (double y = area.minY(); y <= area.maxY(); y += step) {
    for (double x = area.minX(); x <= area.maxX(); x += step) {
      const bool want = oracle.inside({x, y});
      bool clear = true;
      for (const Point d :
           {Point{band, 0}, Point{-band, 0}, Point{0, band}, Point{0, -band}, Point{band, band},
            Point{-band, -band}, Point{band, -band}, Point{-band, band}}) {
        if (oracle.inside({x + d.x, y + d.y}) != want) clear = false;
      }
      if (!clear) continue;
      ++judged;
      if (path.contains({x, y}) != want) ++wrong;
    }
  }
  EXPECT_GT(judged, 1000);
  EXPECT_EQ(wrong, 0);
}

void expectHeadPolygon(const Path& path, const std::array<Point, 4>& points, double tolerance) {
  using V = Path::Verb;
  const auto& e = path.elements();
  ASSERT_EQ(e.size(), 5u);
  const V verbs[] = {V::move, V::line, V::line, V::line, V::close};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(e[i].verb, verbs[i]) << i;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(e[i].to.x, points[i].x, tolerance) << i;
    EXPECT_NEAR(e[i].to.y, points[i].y, tolerance) << i;
  }
}

TEST(ArrowShapeTest, StraightArrowShrinksItsHeadOnShortArrows) {
  // Length 10 with a head of 20 x 16: H = 6.2, W = 4.96, the notch 4.836
  // back from the tip; the shaft is min(0.6 W, 2) = 2 wide.
  const ArrowStyle style{2, 20, 16};
  const Path path = ArrowShape::path(std::nullopt, {0, 0}, {10, 0}, style);
  Oracle oracle{{10, 0}, {3.8, 2.48}, {5.164, 0}, {3.8, -2.48}, {{0, 0}, {5.164, 0}}, 2};
  expectMatches(path, oracle, Rect(-3, -4, 16, 8), 0.05, 0.137);
  const Rect b = path.bounds();
  EXPECT_NEAR(b.minX(), -1, ArrowShape::tolerance + 1e-3);
  EXPECT_NEAR(b.maxX(), 10, ArrowShape::tolerance + 1e-3);
  EXPECT_NEAR(b.minY(), -2.48, ArrowShape::tolerance + 1e-3);
  EXPECT_NEAR(b.maxY(), 2.48, ArrowShape::tolerance + 1e-3);

  // A wide pen is capped at 0.6 W = 2.976.
  const Path capped = ArrowShape::path(std::nullopt, {0, 0}, {10, 0}, {9, 20, 16});
  oracle.pen = 2.976;
  expectMatches(capped, oracle, Rect(-3, -4, 16, 8), 0.05, 0.137);
}

TEST(ArrowShapeTest, WithoutAShaftTheResultIsTheHeadPolygon) {
  struct Case {
    const char* name;
    Point tail, head;
    ArrowStyle style;
    std::array<Point, 4> polygon;  // tip, wing, notch, wing
    bool curvedHasNoShaft;         // the same arrow bent has no shaft either
  } cases[] = {
      // Length 0.9: H = 0.558, W = 0.4464, and 0.9 - 0.78 H = 0.46524 <= 0.5.
      {"barely longer than the head",
       {0, 0},
       {0.9, 0},
       {2, 20, 16},
       {{{0.9, 0}, {0.342, 0.2232}, {0.46476, 0}, {0.342, -0.2232}}},
       false},
      // Tail on head: no direction, the head collapses onto its tip.
      {"tail on head", {4, 4}, {4, 4}, {2, 20, 16}, {{{4, 4}, {4, 4}, {4, 4}, {4, 4}}}, true},
      {"pen of zero width",
       {0, 0},
       {100, 0},
       {0, 20, 16},
       {{{100, 0}, {80, 8}, {84.4, 0}, {80, -8}}},
       true},
      // A head length of 0 (a document whose unit is 0) would give W = 0/0.
      {"head length zero",
       {0, 0},
       {100, 0},
       {2, 0, 16},
       {{{100, 0}, {100, 0}, {100, 0}, {100, 0}}},
       true},
      {"head width not a number",
       {0, 0},
       {100, 0},
       {2, 20, kNaN},
       {{{100, 0}, {80, 0}, {84.4, 0}, {80, 0}}},
       true},
      // A shaft too long for the stroker is left out rather than drawn wrong.
      {"tail beyond the stroker's range",
       {-1e300, 0},
       {100, 0},
       {2, 20, 16},
       {{{100, 0}, {80, 8}, {84.4, 0}, {80, -8}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectHeadPolygon(ArrowShape::path(std::nullopt, c.tail, c.head, c.style), c.polygon, 1e-9);
    if (!c.curvedHasNoShaft) continue;
    const Path curved = ArrowShape::path(Point{0, 0.3}, c.tail, c.head, c.style);
    ASSERT_EQ(curved.elements().size(), 5u);
    EXPECT_EQ(curved.elements().front().to, c.head);
    for (const Path::Element& e : curved.elements()) {
      EXPECT_TRUE(std::isfinite(e.to.x) && std::isfinite(e.to.y));
    }
  }
}

// The quadratic Bezier written out, independently of the library.
Point bezier(Point a, Point c, Point b, double t) {
  const double s = 1 - t;
  return {s * s * a.x + 2 * s * t * c.x + t * t * b.x, s * s * a.y + 2 * s * t * c.y + t * t * b.y};
}

TEST(ArrowShapeTest, CurvedArrowFollowsItsCurve) {
  // Bend (0, 0.2) on a chord from (0, 0) to (100, 0): handle (50, 20),
  // control (50, 40). H = 20, W = 16, notch 15.6 from the tip.
  const Point tail{0, 0};
  const Point head{100, 0};
  const Point control{50, 40};
  const ArrowStyle style{3, 20, 16};
  const Path path = ArrowShape::path(Point{0, 0.2}, tail, head, style);

  // The notch parameter: the last sample of a fine scan still farther from the
  // head than 15.6 (the distance falls steadily towards the head).
  double w = 0;
  for (int i = 0; i <= 1000000; ++i) {
    const double t = i / 1e6;
    const Point p = bezier(tail, control, head, t);
    if (std::hypot(p.x - head.x, p.y - head.y) > 15.6) w = t;
  }
  const Point notch = bezier(tail, control, head, w);
  const double v = std::hypot(head.x - notch.x, head.y - notch.y);
  const Point u{(head.x - notch.x) / v, (head.y - notch.y) / v};
  const Point n{-u.y, u.x};
  const Point base{head.x - 20 * u.x, head.y - 20 * u.y};
  Oracle oracle{head,  {base.x + 8 * n.x, base.y + 8 * n.y},
                notch, {base.x - 8 * n.x, base.y - 8 * n.y},
                {},    3};
  for (int i = 0; i <= 200; ++i) oracle.shaft.push_back(bezier(tail, control, head, w * i / 200));

  expectMatches(path, oracle, Rect(-4, -12, 108, 44), 0.05, 0.41);
  // The shaft's lowest point is the curve's (20 at t = 0.5) plus half the pen.
  EXPECT_NEAR(path.bounds().maxY(), 21.5, ArrowShape::tolerance + 1e-3);
  EXPECT_NEAR(path.bounds().minX(), -1.5, ArrowShape::tolerance + 1e-3);
}

}  // namespace
}  // namespace tracemark
