#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "TracemarkCore/editor/ShotAlign.h"

namespace tracemark {
namespace {

using ShotAlign::Catch;
using ShotAlign::Gap;
using ShotAlign::Line;
using ShotAlign::Neighbour;

TEST(ShotAlignTest, EdgeSnapThresholdIsInclusive) {
  // Only the dragged maximum (30) and the other's minimum (35) come close.
  const Rect dragged(0, 10, 50, 20);
  const std::vector<Rect> others = {Rect(100, 35, 50, 100)};
  struct Case {
    const char* name;
    double threshold;
    std::optional<Catch> expected;
  } cases[] = {
      {"exactly the threshold", 5, Catch{5, 35}},
      {"a hair beyond", std::nextafter(5.0, 0.0), std::nullopt},
      {"negative threshold", -5, std::nullopt},
      {"NaN threshold", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShotAlign::edgeSnap(dragged, others, c.threshold), c.expected) << c.name;
  }
  EXPECT_EQ(ShotAlign::edgeSnap(dragged, {}, 5), std::nullopt);
}

TEST(ShotAlignTest, LaterEdgeCandidateMustBeCloserByMoreThanAHundredth) {
  // The dragged minimum (100) is 3 below A's minimum; B's minimum lies just
  // below the dragged maximum (150).
  const Rect dragged(0, 100, 50, 50);
  const Rect a(200, 97, 50, 200);
  struct Case {
    const char* name;
    double bMinY;
    Catch expected;
  } cases[] = {
      {"2.995 does not beat 3", 152.995, Catch{-3, 97}},
      {"2.98 beats 3", 152.98, Catch{152.98 - 150, 152.98}},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> others = {a, Rect(0, c.bMinY, 50, 200)};
    EXPECT_EQ(ShotAlign::edgeSnap(dragged, others, 5), c.expected) << c.name;
  }
}

TEST(ShotAlignTest, NeighbourGapsAreStrictAboutHalfAPoint) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    std::vector<Neighbour> expected;
  } cases[] = {
      {"overlap along x of exactly 0.5", {Rect(0, 0, 10, 10), Rect(9.5, 20, 10, 10)}, {}},
      {"overlap along x of 0.6", {Rect(0, 0, 10, 10), Rect(9.4, 20, 10, 10)}, {{0, 1, 10}}},
      {"gap of exactly 0.5", {Rect(0, 0, 10, 10), Rect(0, 10.5, 10, 10)}, {}},
      {"gap of 0.75", {Rect(0, 0, 10, 10), Rect(0, 10.75, 10, 10)}, {{0, 1, 0.75}}},
      {"nearest below, first on ties",
       {Rect(0, 0, 10, 10), Rect(0, 30, 10, 10), Rect(0, 20, 10, 10), Rect(0, 20, 10, 5)},
       {{0, 2, 10}, {3, 1, 5}}},
      {"above is no neighbour", {Rect(0, 20, 10, 10), Rect(0, 0, 10, 10)}, {{1, 0, 10}}},
      // 2^54 - 2 and 2^54 - 4, both less -3, round to the same gap 2^54: the
      // first in order wins although the other lies higher.
      {"gaps equal after rounding go to the first",
       {Rect(0, -13, 10, 10), Rect(0, std::ldexp(1.0, 54) - 2, 10, 10),
        Rect(0, std::ldexp(1.0, 54) - 4, 10, 10)},
       {{0, 1, std::ldexp(1.0, 54)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShotAlign::neighbourGaps(c.rects), c.expected) << c.name;
}

// The rule read literally: every pair, the smallest gap, the first on ties.
std::vector<Neighbour> neighboursByEveryPair(const std::vector<Rect>& rects) {
  std::vector<Neighbour> result;
  for (size_t i = 0; i < rects.size(); ++i) {
    std::optional<Neighbour> nearest;
    for (size_t j = 0; j < rects.size(); ++j) {
      const Rect& a = rects[i];
      const Rect& b = rects[j];
      if (j == i || !(a.maxX() > b.minX() + 0.5 && b.maxX() > a.minX() + 0.5)) continue;
      const double gap = b.minY() - a.maxY();
      if (gap > 0.5 && (!nearest || gap < nearest->gap)) nearest = Neighbour{i, j, gap};
    }
    if (nearest) result.push_back(*nearest);
  }
  return result;
}

TEST(ShotAlignTest, NeighbourGapsAgreeWithEveryPairOnCrowdedCanvases) {
  // Coordinates on a half-point grid, so that ties, touching rectangles and
  // gaps or overlaps of exactly 0.5 are common; some sizes are negative.
  uint64_t state = 12345;
  const auto next = [&](int range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(static_cast<int>((state >> 33) % static_cast<uint64_t>(range)));
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<Rect> rects;
    const int count = 1 + static_cast<int>(next(40));
    for (int k = 0; k < count; ++k) {
      rects.emplace_back(next(60) / 2, next(60) / 2, next(30) / 2 - 2, next(30) / 2 - 2);
    }
    if (round % 10 == 0) rects.emplace_back(std::nan(""), 3, 10, 10);
    if (round % 10 == 5) rects.emplace_back(0, std::numeric_limits<double>::infinity(), 10, 10);
    ASSERT_EQ(ShotAlign::neighbourGaps(rects), neighboursByEveryPair(rects)) << round;
  }
}

TEST(ShotAlignTest, GapTargetsHaveNoMargin) {
  // A and B are 30 apart, P and Q 29.996; the dragged rectangle sits below B.
  const std::vector<Rect> others = {Rect(0, 0, 100, 100), Rect(0, 130, 100, 50),
                                    Rect(500, 0, 100, 100), Rect(500, 129.996, 100, 50)};
  const Rect dragged(10, 208.996, 60, 40);
  const double secondTarget = 180 + (129.996 - 100);
  EXPECT_EQ(ShotAlign::gapSnap(others, dragged, 5), (Catch{secondTarget - 208.996, secondTarget}));
}

TEST(ShotAlignTest, CentringNeedsMoreThanOnePointOfFreeSpace) {
  const Rect above(0, 0, 100, 100);
  struct Case {
    const char* name;
    double belowMinY, draggedMinY;
    std::optional<Catch> expected;
  } cases[] = {
      {"free space exactly 1", 141, 101, std::nullopt},
      {"free space 2: centred", 142, 102, Catch{-1, 101}},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> others = {above, Rect(0, c.belowMinY, 100, 100)};
    EXPECT_EQ(ShotAlign::gapSnap(others, Rect(10, c.draggedMinY, 60, 40), 5), c.expected) << c.name;
  }
}

TEST(ShotAlignTest, SnapPrefersTheEdgeUnlessTheGapIsCloserByMoreThanAHundredth) {
  // A and B (30 apart) stand in one column; the dragged rectangle sits below B
  // in that column, so the gap target puts its top at 210. C, off to the right,
  // offers an edge 2 below the dragged top. Nothing catches along x.
  struct Case {
    const char* name;
    double draggedMinY, cMinY;
    double offsetY, y;
  } cases[] = {
      {"gap 1.995 against edge 2: edge", 208.005, 210.005, 210.005 - 208.005, 210.005},
      {"gap 1.98 against edge 2: gap", 208.02, 210.02, 210 - 208.02, 210},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> others = {Rect(0, 0, 100, 100), Rect(0, 130, 100, 50),
                                      Rect(300, c.cMinY, 50, 10)};
    const ShotAlign::Result result = ShotAlign::snap(Rect(10, c.draggedMinY, 60, 40), others, 5);
    EXPECT_EQ(result.offset, (Point{0, c.offsetY})) << c.name;
    EXPECT_EQ(result.x, std::nullopt) << c.name;
    EXPECT_EQ(result.y, c.y) << c.name;
  }
}

TEST(ShotAlignTest, SnapReturnsTheMoveLinesAndGapsOfTheRestingPlace) {
  // A and B are stacked 20 apart; the dragged rectangle, 21 below B and
  // aligned with both, comes to rest 20 below B.
  const std::vector<Rect> others = {Rect(0, 0, 100, 50), Rect(0, 70, 100, 50)};
  const ShotAlign::Result result = ShotAlign::snap(Rect(0, 141, 100, 30), others, 5);
  const ShotAlign::Result expected{
      {0, -1},
      0,
      140,
      {{true, 0, 0, 170},
       {true, 100, 0, 170},
       {true, 50, 0, 170},
       {true, 0, 70, 170},
       {true, 100, 70, 170},
       {true, 50, 70, 170}},
      {{true, 50, 70, 50}, {true, 120, 140, 50}},
  };
  EXPECT_EQ(result, expected);
}

TEST(ShotAlignTest, SnapWithNoOtherRectanglesCatchesNothing) {
  EXPECT_EQ(ShotAlign::snap(Rect(3, 4, 50, 60), {}, 10), ShotAlign::Result{});
}

TEST(ShotAlignTest, TheYPassSeesTheRectangleMovedAlongX) {
  // Dragged at x 99, it overlaps A and B by 1 and would catch 2 below B's gap
  // target. The x pass first catches B's right edge (100), after which it no
  // longer overlaps them, so nothing catches along y.
  const std::vector<Rect> others = {Rect(0, 0, 100, 100), Rect(0, 130, 100, 50)};
  const Rect dragged(99, 208, 60, 40);
  ASSERT_EQ(ShotAlign::gapSnap(others, dragged, 5), (Catch{2, 210}));
  const ShotAlign::Result result = ShotAlign::snap(dragged, others, 5);
  EXPECT_EQ(result.offset, (Point{1, 0}));
  EXPECT_EQ(result.x, 100);
  EXPECT_EQ(result.y, std::nullopt);
}

TEST(ShotAlignTest, GapSnapAlongXRunsOnTransposedRectangles) {
  // Side by side 20 apart; the dragged rectangle 22 right of B moves 2 left.
  const std::vector<Rect> others = {Rect(0, 0, 50, 100), Rect(70, 0, 50, 100)};
  const ShotAlign::Result result = ShotAlign::snap(Rect(142, 10, 30, 60), others, 5);
  EXPECT_EQ(result.offset, (Point{-2, 0}));
  EXPECT_EQ(result.x, 140);
  EXPECT_EQ(result.y, std::nullopt);
  EXPECT_EQ(result.gaps, (std::vector<Gap>{{false, 50, 70, 50}, {false, 120, 140, 40}}));
}

TEST(ShotAlignTest, GuideLinesPerPairWithinTolerance) {
  struct Case {
    const char* name;
    Rect other, rect;
    std::vector<Line> expected;
  } cases[] = {
      {"equal widths aligned: min, max and middle",
       Rect(0, 0, 100, 50),
       Rect(0, 80, 100, 30),
       {{true, 0, 0, 110}, {true, 100, 0, 110}, {true, 50, 0, 110}}},
      {"narrower than the tolerance: all five pairs",
       Rect(0, 0, 0.5, 50),
       Rect(0, 80, 0.5, 30),
       {{true, 0, 0, 110},
        {true, 0.5, 0, 110},
        {true, 0, 0, 110},
        {true, 0.5, 0, 110},
        {true, 0.25, 0, 110}}},
      {"0.75 apart still lines up",
       Rect(0, 0, 10, 50),
       Rect(0.75, 80, 30, 30),
       {{true, 0, 0, 110}}},
      {"0.76 apart does not", Rect(0, 0, 10, 50), Rect(0.76, 80, 30, 30), {}},
      {"horizontal lines span both along x",
       Rect(0, 0, 50, 40),
       Rect(200, 40, 10, 10),
       {{false, 40, 0, 210}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShotAlign::guideLines(std::vector<Rect>{c.other}, c.rect), c.expected) << c.name;
  }
}

TEST(ShotAlignTest, GapMarksNeedASecondMatchingGap) {
  const Rect a(0, 0, 100, 50);
  const Rect b(0, 70, 100, 50);  // 20 below a
  struct Case {
    const char* name;
    std::vector<Rect> others;
    Rect rect;
    std::vector<Gap> expected;
  } cases[] = {
      {"gaps 20 and 20.5 match",
       {a, b},
       Rect(0, 140.5, 100, 30),
       {{true, 50, 70, 50}, {true, 120, 140.5, 50}}},
      {"gaps 20 and 20.8 do not", {a, b}, Rect(0, 140.8, 100, 30), {}},
      {"no other gap", {b}, Rect(0, 140, 100, 30), {}},
      // The rectangle between b and c has two gaps of 20; each mark once.
      {"marks are not repeated",
       {a, b, Rect(0, 190, 100, 30)},
       Rect(0, 140, 100, 30),
       {{true, 50, 70, 50}, {true, 120, 140, 50}, {true, 170, 190, 50}}},
      {"side by side: horizontal marks",
       {Rect(0, 0, 50, 100), Rect(70, 0, 50, 100)},
       Rect(140.5, 0, 30, 100),
       {{false, 50, 70, 50}, {false, 120, 140.5, 50}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShotAlign::allGapMarks(c.others, c.rect), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
