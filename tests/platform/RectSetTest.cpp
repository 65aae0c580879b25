#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "TracemarkCore/platform/RectSet.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 10 x 10 square at (0, 0), a wide bar starting far to the left that
// reaches into x = 90 ... 100, and a square drawn with a negative size that
// covers (200, 0) ... (210, 10).
const std::vector<Rect> kShapes = {Rect(0, 0, 10, 10), Rect(-1000, 50, 1100, 10),
                                   Rect(210, 10, -10, -10)};

TEST(RectSetTest, AnswersAsRectIntersects) {
  const RectSet set(kShapes);
  struct Case {
    const char* name;
    Rect probe;
    bool expected;
  } cases[] = {
      {"overlapping a corner", Rect(5, 5, 10, 10), true},
      {"inside", Rect(2, 2, 1, 1), true},
      {"holding a whole square", Rect(-5, -5, 20, 20), true},
      {"touching an edge", Rect(10, 0, 5, 10), false},
      {"touching a corner", Rect(10, 10, 5, 5), false},
      {"apart", Rect(20, 20, 5, 5), false},
      // The bar starts 1090 left of this probe: found all the same.
      {"the far end of a wide bar", Rect(95, 55, 10, 1), true},
      {"just past the wide bar", Rect(100, 55, 10, 1), false},
      {"a square given with a negative size", Rect(205, 5, 1, 1), true},
      {"a zero-width probe", Rect(5, 0, 0, 10), false},
      {"the null rectangle", Rect::null(), false},
      // Rect::intersects takes edges with fmin and fmax, which drop a NaN: the
      // probe spans every x and meets the square at y 0 ... 10.
      {"a probe with a NaN edge", Rect(kNaN, 0, 10, 10), true},
      {"a probe with a NaN edge, above everything", Rect(kNaN, -50, 10, 10), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.intersects(c.probe), c.expected) << c.name;
    EXPECT_EQ(RectSet::anyIntersects(kShapes, c.probe), c.expected) << c.name;
  }
  EXPECT_FALSE(RectSet(std::vector<Rect>{}).intersects(Rect(0, 0, 10, 10)));
}

TEST(RectSetTest, EmptyAndNullMembersIntersectNothing) {
  // A null member puts the set in scanning mode; the answers stay the same.
  const std::vector<Rect> rects = {Rect(0, 0, 0, 10), Rect::null(), Rect(20, 0, 10, 10)};
  const RectSet set(rects);
  EXPECT_FALSE(set.intersects(Rect(-5, 0, 10, 10)));  // over the zero-width member only
  EXPECT_FALSE(set.intersects(Rect(1e300, 1e300, 1, 1)));
  EXPECT_TRUE(set.intersects(Rect(25, 5, 10, 10)));
  // A member with a NaN edge spans every x, as in Rect::intersects.
  const std::vector<Rect> withNaN = {Rect(kNaN, 0, 10, 10), Rect(20, 0, 10, 10)};
  EXPECT_TRUE(RectSet(withNaN).intersects(Rect(25, 5, 10, 10)));
  EXPECT_TRUE(RectSet(withNaN).intersects(Rect(-500, 5, 10, 10)));
  EXPECT_FALSE(RectSet(withNaN).intersects(Rect(-500, 50, 10, 10)));
}

TEST(RectSetTest, AgreesWithTheScanOnAScatteredCanvas) {
  // 400 rectangles of widths from 1 to about 300 scattered over 2000 x 2000,
  // from a fixed linear congruential sequence, and 2000 probes among them.
  uint64_t state = 12345;
  const auto next = [&](double range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 53) * range;
  };
  std::vector<Rect> rects;
  for (int i = 0; i < 400; ++i) {
    rects.emplace_back(next(2000), next(2000), 1 + next(i % 10 == 0 ? 300 : 30), 1 + next(30));
  }
  const RectSet set(rects);
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    const Rect probe(next(2000), next(2000), next(40), next(40));
    const bool expected = RectSet::anyIntersects(rects, probe);
    ASSERT_EQ(set.intersects(probe), expected) << i;
    hits += expected ? 1 : 0;
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(hits, 200);
  EXPECT_LT(hits, 1800);
}

}  // namespace
}  // namespace tracemark
