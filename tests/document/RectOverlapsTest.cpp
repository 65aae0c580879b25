#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TracemarkCore/document/RectOverlaps.h"

namespace tracemark {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The answer the index must give: every rectangle tried in turn.
std::vector<bool> scan(const std::vector<Rect>& rects, const std::vector<Rect>& probes) {
  std::vector<bool> hits;
  for (const Rect& p : probes) {
    hits.push_back(
        std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.intersects(p); }));
  }
  return hits;
}

std::string describe(const std::vector<Rect>& rects) {
  std::string text;
  for (const Rect& r : rects) {
    text += "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
            std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ") ";
  }
  return text;
}

TEST(RectOverlapsTest, AnswersEdgeCasesAsIntersects) {
  const Rect unit(0, 0, 10, 10);
  struct Case {
    const char* name;
    Rect rect;
    Rect probe;
    bool expected;
  } cases[] = {
      {"overlapping by a sliver", Rect(9.5, 9.5, 10, 10), unit, true},
      {"touching on a side", Rect(10, 0, 10, 10), unit, false},
      {"touching at a corner", Rect(10, 10, 10, 10), unit, false},
      {"apart", Rect(30, 30, 5, 5), unit, false},
      {"inside", Rect(2, 2, 1, 1), unit, true},
      {"covering", Rect(-100, -100, 500, 500), unit, true},
      {"zero width inside", Rect(5, 0, 0, 10), unit, false},
      {"null", Rect::null(), unit, false},
      {"null probe", unit, Rect::null(), false},
      // Standardised to (5, 5, 10, 10).
      {"negative size", Rect(15, 15, -10, -10), unit, true},
      {"negative size ending on the edge", Rect(20, 0, -10, 10), unit, false},
      // A NaN edge loses fmax and fmin, so the probe's own edges bound the
      // common part: 0..10 on x.
      {"NaN origin", Rect(kNaN, 0, 10, 10), unit, true},
      {"NaN width", Rect(20, 0, kNaN, 10), unit, false},
      {"NaN width, starting inside", Rect(5, 0, kNaN, 10), unit, true},
      {"infinite width", Rect(5, 5, kInf, kInf), unit, true},
      // Both start at -infinity and both end there: the common part runs from
      // -infinity to -infinity, a NaN width that is not zero.
      {"both from minus infinity", Rect(-kInf, 0, 10, 10), Rect(-kInf, 0, 5, 5), true},
      {"minus infinity against a number", Rect(-kInf, 0, 10, 10), unit, false},
      // 1.5e308 + 1 rounds back to 1.5e308: a probe of no width.
      {"width lost to rounding", Rect(1e308, 0, 1e308, 10), Rect(1.5e308, 0, 1, 10), false},
      {"width kept beside an overflowing edge", Rect(1e308, 0, 1e308, 10),
       Rect(1.5e308, 0, 1e300, 10), true},
      {"subnormal overlap", Rect(0, 0, 5e-324, 10), Rect(0, 0, 1e-323, 10), true},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> rects = {c.rect};
    const std::vector<Rect> probes = {c.probe};
    EXPECT_EQ(RectOverlaps::anyIntersecting(rects, probes), std::vector<bool>{c.expected})
        << c.name;
    // The cases are the scan's own rule too.
    EXPECT_EQ(scan(rects, probes), std::vector<bool>{c.expected}) << c.name;
  }
  EXPECT_TRUE(RectOverlaps::anyIntersecting({}, {}).empty());
  EXPECT_EQ(RectOverlaps::anyIntersecting({}, std::vector<Rect>{unit}), std::vector<bool>{false});
}

// A coordinate of a random set: mostly a small lattice so that edges meet
// exactly, sometimes a fraction, and in `hostile` sets the values where
// floating point behaves oddly.
double coordinate(std::mt19937_64& rng, double step, bool hostile) {
  static const double odd[] = {kNaN, kInf,   -kInf,  1e308, -1e308, DBL_MAX, -DBL_MAX,
                               -0.0, 5e-324, 1e-310, 0.1,   1e16,   -1e16};
  std::uniform_int_distribution<int> pick(0, 19);
  const int kind = pick(rng);
  if (hostile && kind < 4) {
    return odd[std::uniform_int_distribution<size_t>(0, std::size(odd) - 1)(rng)];
  }
  if (kind == 4) return std::uniform_real_distribution<double>(-50, 50)(rng);
  return step * std::uniform_int_distribution<int>(-8, 8)(rng);
}

Rect randomRect(std::mt19937_64& rng, double step, bool hostile) {
  if (std::uniform_int_distribution<int>(0, 40)(rng) == 0) return Rect::null();
  const double x = coordinate(rng, step, hostile);
  const double y = coordinate(rng, step, hostile);
  // Sizes lean positive but may be zero or negative.
  const double w = std::fabs(coordinate(rng, step, hostile)) *
                   (std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? -1 : 1);
  const double h = std::fabs(coordinate(rng, step, hostile)) *
                   (std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? -1 : 1);
  return Rect(x, y, w, h);
}

TEST(RectOverlapsTest, AgreesWithTryingEveryRectangle) {
  std::mt19937_64 rng(42);
  const double steps[] = {1, 2.5, 0.5, 4};
  for (int round = 0; round < 6000; ++round) {
    const bool hostile = round % 3 == 0;
    const double step = steps[round % std::size(steps)];
    std::vector<Rect> rects(std::uniform_int_distribution<size_t>(0, 12)(rng));
    for (Rect& r : rects) r = randomRect(rng, step, hostile);
    // Repeats, and rectangles piled on one spot.
    if (!rects.empty() && round % 5 == 1) {
      for (int i = 0; i < 4; ++i) rects.push_back(rects[i % rects.size()]);
    }
    std::vector<Rect> probes(std::uniform_int_distribution<size_t>(0, 12)(rng));
    for (Rect& p : probes) p = randomRect(rng, step, hostile);
    // Probes equal to a rectangle, and ones beside it.
    for (size_t i = 0; i < rects.size() && i < 3; ++i) {
      const Rect& r = rects[i];
      probes.push_back(r);
      probes.push_back(Rect(r.origin.x + r.size.width, r.origin.y, step, r.size.height));
    }
    ASSERT_EQ(RectOverlaps::anyIntersecting(rects, probes), scan(rects, probes))
        << "round " << round << "\nrects " << describe(rects) << "\nprobes " << describe(probes);
  }
}

// Sets large enough that the edge sort sees every byte of the keys vary and
// many rectangles share each position.
TEST(RectOverlapsTest, AgreesWithTryingEveryRectangleOnLargerSets) {
  std::mt19937_64 rng(9);
  for (int round = 0; round < 24; ++round) {
    const bool hostile = round % 4 == 0;
    const double step = round % 2 == 0 ? 1 : 0.125;
    std::vector<Rect> rects(std::uniform_int_distribution<size_t>(200, 1500)(rng));
    for (Rect& r : rects) r = randomRect(rng, step, hostile);
    std::vector<Rect> probes(std::uniform_int_distribution<size_t>(200, 1500)(rng));
    for (Rect& p : probes) p = randomRect(rng, step * 4, hostile);
    ASSERT_EQ(RectOverlaps::anyIntersecting(rects, probes), scan(rects, probes))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tracemark
