#include <gtest/gtest.h>

#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupPlacement.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::shot;

constexpr double kGap = 20;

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

}  // namespace
}  // namespace tracemark
