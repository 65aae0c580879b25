/*
 * Checks where a new shot is placed on a canvas that already holds shots and obstacles. Two tests
 * run fixed cases whose expected points can be worked out by hand. A third draws 10000 random
 * canvases from one seeded generator and asks both bestShotOrigin and a brute-force model for an
 * answer. The two answers must agree bit for bit, so the model's order of candidates and its exact
 * arithmetic are part of what is pinned, not just its general preference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupPlacement.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::shot;

constexpr double kGap = 20;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The placement as it was first written: every candidate tried against every
// shot and every obstacle. Kept as the model the indexed version must match.
Point referenceBestShotOrigin(const std::vector<Rect>& obstacles, const std::vector<Shot>& shots,
                              double width, double height, double gap, double viewWidth,
                              double viewHeight) {
  // A negative inset moves each edge outwards by `by`. When `by` is itself negative, as with gap -
  // 1 for a gap of 0, the rectangle shrinks instead.
  const auto grownBy = [](const Rect& r, double by) { return r.insetBy(-by, -by); };
  if (shots.empty()) return {0, 0};
  Rect all = Rect::null();
  for (const Shot& s : shots) all = all.unionWith(s.rect);
  for (const Rect& o : obstacles) all = all.unionWith(o);
  // Only shots set the top and left lines, while `all` also covers obstacles. In the obstacle case
  // below, `all` starts at y = -50 but the chosen point has y = 0. Starting from the first shot
  // matters for NaN too: std::min(top, NaN) keeps top, so a NaN edge sticks only if the first shot
  // has it.
  double top = shots.front().rect.minY();
  double left = shots.front().rect.minX();
  for (const Shot& s : shots) {
    top = std::min(top, s.rect.minY());
    left = std::min(left, s.rect.minX());
  }
  // The order is part of the result, because a later candidate must be clearly better to replace
  // an earlier one. Each shot offers its right side, then the place below it, and the two places
  // beyond everything come last.
  std::vector<Point> candidates;
  for (const Shot& s : shots) {
    candidates.push_back({s.rect.maxX() + gap, s.rect.minY()});
    candidates.push_back({s.rect.minX(), s.rect.maxY() + gap});
  }
  candidates.push_back({all.maxX() + gap, top});
  candidates.push_back({left, all.maxY() + gap});

  std::optional<Point> best;
  double bestFit = 0;
  double bestArea = 0;
  for (const Point& p : candidates) {
    const Rect r(p.x, p.y, width, height);
    // A candidate sits exactly one gap from the shot it came from, so growing by the full gap
    // would make the two touch. Growing by gap - 1 leaves one unit of slack: with a gap of 20 the
    // margin is 19.
    const Rect margin = grownBy(r, gap - 1);
    if (std::any_of(shots.begin(), shots.end(),
                    [&](const Shot& s) { return margin.intersects(s.rect); })) {
      continue;
    }
    // Obstacles may be closer than shots: with a gap of 20 only 5 units around the new shot must
    // be clear of them.
    const Rect clearance = grownBy(r, gap / 4);
    if (std::any_of(obstacles.begin(), obstacles.end(),
                    [&](const Rect& o) { return clearance.intersects(o); })) {
      continue;
    }
    const Rect canvas = all.unionWith(r);
    const double w = canvas.width();
    const double h = canvas.height();
    // The fit is the scale at which the whole canvas fills the view. Sides of 1 or less count as
    // 1, which avoids dividing by zero, and a NaN side also becomes 1 because the comparison is
    // false.
    const double fit = std::min(viewWidth / (w > 1 ? w : 1), viewHeight / (h > 1 ? h : 1));
    const double area = w * h;
    // A fit more than 2% better wins outright; a fit no more than 2% worse wins only with an area
    // more than 2% smaller. In the tall case both fits are 10, and 42000 is below 0.98 * 66000 =
    // 64680, so the later place wins. Each comparison is with the current best, so reordering
    // candidates can change the answer.
    if (!best || fit > 1.02 * bestFit || (fit >= 0.98 * bestFit && area < 0.98 * bestArea)) {
      best = p;
      bestFit = fit;
      bestArea = area;
    }
  }
  // Reached only when every candidate was rejected. It is the same point as the candidate right of
  // everything, returned here although it failed a clearance check.
  if (!best) return {all.maxX() + gap, top};
  return *best;
}

// The full row continues at 820 + 20 = 840 and would end at 1240, past the limit of 820.5, so the
// shot goes to y = 300 + 20. In the half-gap case the new row starts below the lowest bottom edge,
// 420 + 20 = 440, not below the neighbour that blocked the place.
TEST(MarkupPlacementTest, NextShotOriginFillsRowsOfAboutTwoFirstShots) {
  struct Case {
    const char* name;
    std::vector<Shot> shots;
    double width;
    double height;
    Point expected;
  } cases[] = {
      {"no shots", {}, 400, 300, {0, 0}},
      // Row 420 + 400 = 820 is within 2 * 400 + 20 + 0.5.
      {"right of the only shot", {shot(1, Rect(0, 0, 400, 300))}, 400, 300, {420, 0}},
      {"row full: below the lowest shot",
       {shot(1, Rect(0, 0, 400, 300)), shot(2, Rect(420, 0, 400, 300))},
       400,
       300,
       {0, 320}},
      // Limit max(1000, 20 + 200) = 1000, row 120 + 1000 = 1120.
      {"a wide new shot starts a row", {shot(1, Rect(0, 0, 100, 50))}, 1000, 300, {0, 70}},
      // The place right of the last shot is (120, 320); the third shot lies
      // 5 points right of it, inside the half-gap margin.
      {"a shot within half a gap sends it to the next row",
       {shot(1, Rect(0, 0, 400, 300)), shot(2, Rect(225, 320, 50, 50)),
        shot(3, Rect(0, 320, 100, 100))},
       100,
       100,
       {0, 440}},
      {"the same without the neighbour stays in the row",
       {shot(1, Rect(0, 0, 400, 300)), shot(3, Rect(0, 320, 100, 100))},
       100,
       100,
       {120, 320}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupPlacement::nextShotOrigin(c.shots, c.width, c.height, kGap), c.expected)
        << c.name;
  }
}

// In the last case everything spans -50 to 1950, which gives x = 1950 + 20 = 1970. Placing right
// fits at min(2000 / 2420, 800 / 2000) = 0.4, and placing below at 800 / 2320, about 0.345, so the
// right stays.
TEST(MarkupPlacementTest, BestShotOriginKeepsTheCanvasFittedToTheView) {
  const std::vector<Shot> one = {shot(1, Rect(0, 0, 400, 300))};
  const std::vector<Shot> tall = {shot(1, Rect(0, 0, 100, 300))};
  const std::vector<Shot> square = {shot(1, Rect(0, 0, 100, 100))};
  struct Case {
    const char* name;
    std::vector<Rect> obstacles;
    std::vector<Shot> shots;
    double width;
    double height;
    double viewWidth;
    double viewHeight;
    Point expected;
  } cases[] = {
      {"no shots", {}, {}, 400, 300, 1000, 1000, {0, 0}},
      // Fits 1000 / 820 against 1000 / 620: below fits clearly better.
      {"square view: below", {}, one, 400, 300, 1000, 1000, {0, 320}},
      // Fits about 2.439 against 1.290: right stays.
      {"wide view: right", {}, one, 400, 300, 2000, 800, {420, 0}},
      // Both fit 10; below makes a canvas of 42000 against 66000.
      {"same fit, clearly smaller canvas: replaced", {}, tall, 100, 100, 2200, 4200, {0, 320}},
      {"same fit and area: the earlier stays", {}, square, 100, 100, 1000, 1000, {120, 0}},
      // The obstacle is part of the canvas: only the places right of and
      // below everything are clear, and the wide view prefers the right.
      {"obstacle over the near places",
       {Rect(-50, -50, 2000, 2000)},
       one,
       400,
       300,
       2000,
       800,
       {1970, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupPlacement::bestShotOrigin(c.obstacles, c.shots, c.width, c.height, kGap,
                                              c.viewWidth, c.viewHeight),
              c.expected)
        << c.name;
  }
}

// The same bits, so that a NaN answer matches a NaN and -0 only -0.
bool sameBits(Point a, Point b) {
  // Two NaNs with different sign or payload bits also count as different.
  return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
         std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
}

// std::to_string prints six decimals, so 5e-324 shows as 0.000000 and two points that fail
// sameBits can look identical in a message.
std::string describe(Point p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string describe(const Rect& r) {
  return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
         std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

// One random canvas of a few shots and obstacles in one of several shapes.
struct Canvas {
  std::vector<Rect> obstacles;
  std::vector<Shot> shots;
  double width = 0;
  double height = 0;
  double gap = 0;
  double viewWidth = 0;
  double viewHeight = 0;

  std::string text() const {
    std::string t = "shots";
    for (const Shot& s : shots) t += " " + describe(s.rect);
    t += "\nobstacles";
    for (const Rect& o : obstacles) t += " " + describe(o);
    t += "\nnew " + std::to_string(width) + " x " + std::to_string(height) + ", gap " +
         std::to_string(gap) + ", view " + std::to_string(viewWidth) + " x " +
         std::to_string(viewHeight);
    return t;
  }
};

enum class Shape { row, pile, scattered, lattice, hostile };

// All draws share one generator, so adding, removing or reordering a draw changes every canvas
// after it. The standard leaves the distributions' algorithms to the library, so the same seed can
// give other canvases on another platform.
class CanvasMaker {
 public:
  explicit CanvasMaker(uint64_t seed) : rng_(seed) {}

  Canvas make(Shape shape) {
    Canvas c;
    // Lattices of whole, half and quarter points make edges meet exactly; the
    // gaps make the grown candidates touch shots (gap 1 grows by 0) and the
    // obstacle margins (gap / 4) land on the lattice.
    static const double steps[] = {1, 5, 10, 0.5, 0.25};
    static const double gaps[] = {20, 1, 2, 4, 0, 0.5, 10, 21, 40};
    // Must be set before any call to size, lattice or odd, which all scale by it.
    step_ = steps[integer(0, std::size(steps) - 1)];
    c.gap = gaps[integer(0, std::size(gaps) - 1)];
    c.width = size(shape);
    c.height = size(shape);
    c.viewWidth = std::uniform_real_distribution<double>(50, 3000)(rng_);
    c.viewHeight = integer(0, 3) == 0 ? c.viewWidth : integer(1, 300) * 10.0;
    const size_t n = integer(1, 10);
    double x = 0;
    for (size_t i = 0; i < n; ++i) {
      Rect r;
      switch (shape) {
        case Shape::row:
          // Side by side, some touching, some overlapping, some a gap apart.
          r = Rect(x, lattice(-2, 2), size(shape), size(shape));
          x = r.maxX() + c.gap * integer(-1, 1) + lattice(0, 1);
          break;
        case Shape::pile:
          r = Rect(lattice(0, 2), lattice(0, 2), size(shape), size(shape));
          break;
        case Shape::scattered:
          r = Rect(std::uniform_real_distribution<double>(-500, 500)(rng_),
                   std::uniform_real_distribution<double>(-500, 500)(rng_),
                   std::uniform_real_distribution<double>(1, 300)(rng_),
                   std::uniform_real_distribution<double>(1, 300)(rng_));
          break;
        case Shape::lattice:
          r = Rect(lattice(-20, 40), lattice(-20, 40), size(shape), size(shape));
          break;
        case Shape::hostile:
          r = Rect(odd(), odd(), odd(), odd());
          break;
      }
      // The check on i comes first because there is no earlier shot to copy at 0, and i - 1 would
      // wrap around.
      if (i > 0 && integer(0, 6) == 0) r = c.shots[integer(0, i - 1)].rect;  // a duplicate
      if (integer(0, 8) == 0) r.size.width = -r.size.width;
      if (integer(0, 30) == 0) r = Rect::null();
      c.shots.push_back(shot(static_cast<uint8_t>(i + 1), r));
    }
    const size_t obstacles = integer(0, 2) == 0 ? 0 : integer(1, 6);
    for (size_t i = 0; i < obstacles; ++i) {
      if (shape == Shape::hostile) {
        c.obstacles.push_back(Rect(odd(), odd(), odd(), odd()));
      } else if (integer(0, 1) == 0) {
        // Next to a shot, where its candidates are.
        const Rect& s = c.shots[integer(0, c.shots.size() - 1)].rect;
        // With a factor of 1 the obstacle starts at or near the candidate right of that shot, so
        // it can cover the place or just graze its clearance.
        c.obstacles.push_back(Rect(s.maxX() + c.gap * integer(0, 2) + lattice(-1, 1), s.minY(),
                                   size(shape), size(shape)));
      } else {
        c.obstacles.push_back(Rect(lattice(-20, 60), lattice(-20, 60), size(shape), size(shape)));
      }
    }
    // Replaced last, so the shots and obstacles above were built with the ordinary gap and sizes.
    // The new shot's height and the view height keep their ordinary values.
    if (shape == Shape::hostile) {
      if (integer(0, 3) == 0) c.gap = odd();
      if (integer(0, 3) == 0) c.width = odd();
      if (integer(0, 3) == 0) c.viewWidth = odd();
    }
    return c;
  }

 private:
  size_t integer(size_t from, size_t to) {
    return std::uniform_int_distribution<size_t>(from, to)(rng_);
  }
  // The bounds are multiplied by 4 before the step is applied: lattice(-1, 1) gives -4 to 4 steps,
  // which is -1 to 1 at a step of 0.25 and -40 to 40 at a step of 10.
  double lattice(int from, int to) {
    return step_ * std::uniform_int_distribution<int>(from * 4, to * 4)(rng_);
  }
  // Zero is a possible size. One time in ten 0.3 is added, which puts the far edge off the
  // lattice.
  double size(Shape shape) {
    if (shape == Shape::scattered) return std::uniform_real_distribution<double>(1, 300)(rng_);
    return step_ * static_cast<double>(integer(0, 40)) + (integer(0, 9) == 0 ? 0.3 : 0);
  }
  // Mostly lattice values, sometimes the values where floating point is odd.
  double odd() {
    static const double values[] = {kNaN,   kInf, -kInf, 1e308, -1e308, DBL_MAX, -0.0,
                                    5e-324, 0.1,  1e16,  -1e16, -5,     0};
    if (integer(0, 2) == 0) return values[integer(0, std::size(values) - 1)];
    return lattice(-10, 20);
  }

  std::mt19937_64 rng_;
  double step_ = 1;
};

TEST(MarkupPlacementTest, BestShotOriginMatchesTryingEveryShot) {
  CanvasMaker maker(7);
  const Shape shapes[] = {Shape::row, Shape::pile, Shape::scattered, Shape::lattice,
                          Shape::hostile};
  // Each shape gets 2000 rounds. The generator's state carries over between rounds, so a failing
  // round can be repeated only by running the ones before it, or by rebuilding the canvas from the
  // printed text.
  for (int round = 0; round < 10000; ++round) {
    const Canvas c = maker.make(shapes[round % std::size(shapes)]);
    const Point expected = referenceBestShotOrigin(c.obstacles, c.shots, c.width, c.height, c.gap,
                                                   c.viewWidth, c.viewHeight);
    const Point got = MarkupPlacement::bestShotOrigin(c.obstacles, c.shots, c.width, c.height,
                                                      c.gap, c.viewWidth, c.viewHeight);
    ASSERT_TRUE(sameBits(got, expected)) << "round " << round << ": got " << describe(got)
                                         << ", expected " << describe(expected) << "\n"
                                         << c.text();
  }
}

}  // namespace
}  // namespace tracemark
