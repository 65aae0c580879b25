/*
 * Checks the eight places where a window frame can be grabbed: their sides, the hit test, the
 * zones along the border, the inner rectangle and the frame after a resize or an extension. Here y
 * grows upwards, so the top is the larger y. An EdgeGrab lists the depth of the left, right and
 * bottom bands, the depth of the top band, the corner length and the reach outside the frame. The
 * case names call these I, T, C and O, and the frame's size W and H.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/editor/WindowEdge.h"

namespace tracemark {
namespace {

TEST(WindowEdgeTest, RawValuesAndSides) {
  const auto all = WindowEdge::allCases();
  // A raw value is the index into allCases, so the order of that list fixes the numbers.
  for (int raw = 0; raw < 8; ++raw) {
    ASSERT_EQ(WindowEdge::fromRawValue(raw), all[raw]) << raw;
    EXPECT_EQ(all[raw].rawValue(), raw);
  }
  // Values outside 0 to 7 give no edge; they are neither clamped nor wrapped.
  for (int64_t raw : {-1, 8, 100}) EXPECT_EQ(WindowEdge::fromRawValue(raw), std::nullopt) << raw;

  struct Case {
    WindowEdge edge;
    bool left, right, top, bottom;
  } cases[] = {
      {WindowEdge::topLeft, true, false, true, false},
      {WindowEdge::top, false, false, true, false},
      {WindowEdge::topRight, false, true, true, false},
      {WindowEdge::right, false, true, false, false},
      {WindowEdge::bottomRight, false, true, false, true},
      {WindowEdge::bottom, false, false, false, true},
      {WindowEdge::bottomLeft, true, false, false, true},
      {WindowEdge::left, true, false, false, false},
  };
  // A corner reports two sides and a plain edge one, which is what lets a corner drag move both
  // axes.
  for (const Case& c : cases) {
    EXPECT_EQ(c.edge.isLeft(), c.left) << c.edge.rawValue();
    EXPECT_EQ(c.edge.isRight(), c.right) << c.edge.rawValue();
    EXPECT_EQ(c.edge.isTop(), c.top) << c.edge.rawValue();
    EXPECT_EQ(c.edge.isBottom(), c.bottom) << c.edge.rawValue();
  }
  const std::unordered_set<WindowEdge> set(all.begin(), all.end());
  // A size of eight shows that equality and hashing keep the places apart, since equal entries
  // would merge.
  EXPECT_EQ(set.size(), 8u);
}

// Band limits are strict: with I = 4, x = 4 is already interior. The outer reach is inclusive: -3
// hits and -3.001 does not. A band hit less than C = 12 from the frame's corner becomes that
// corner, so (11.9, 93) is top-left but (12, 93) is top.
TEST(WindowEdgeTest, HitFindsThePlaceUnderAPoint) {
  const EdgeGrab grab{4, 8, 12, 3};
  const Size frame{200, 100};
  // Comparisons with NaN are false, so such a point must end up in no band instead of falling
  // through to some edge.
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Point point;
    std::optional<WindowEdge> expected;
  } cases[] = {
      {"left band above H - C", {2, 95}, WindowEdge::topLeft},
      {"top band", {20, 95}, WindowEdge::top},
      {"left band", {2, 50}, WindowEdge::left},
      {"bottom-right corner", {198, 2}, WindowEdge::bottomRight},
      {"bottom band", {100, 2}, WindowEdge::bottom},
      {"top band at the corner", {11.9, 93}, WindowEdge::topLeft},
      {"top band past the corner", {12, 93}, WindowEdge::top},
      {"right band below the top corner", {198, 88}, WindowEdge::right},
      {"right band in the top corner", {198, 88.1}, WindowEdge::topRight},
      {"bottom-left, outside", {-2, -2}, WindowEdge::bottomLeft},
      {"exactly O outside still hits", {-3, 50}, WindowEdge::left},
      {"a hair further is nothing", {-3.001, 50}, std::nullopt},
      {"exactly O above the top", {100, 103}, WindowEdge::top},
      {"past O above the top", {100, 103.5}, std::nullopt},
      {"exactly O right of the frame", {203, 50}, WindowEdge::right},
      {"x exactly I is interior", {4, 50}, std::nullopt},
      {"x exactly W - I is interior", {196, 50}, std::nullopt},
      {"y exactly H - T is interior", {100, 92}, std::nullopt},
      {"y just above H - T", {100, 92.5}, WindowEdge::top},
      {"NaN", {nan, 50}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowEdge::hit(c.point, frame, grab), c.expected) << c.name;
  }
}

// The order is top, bottom, then the sides, and it matters only where bands cross outside a
// corner. (197, 3) is within 4 of both the right and the bottom, yet the 2-point corner begins at
// x = 198.
TEST(WindowEdgeTest, HitBandsWinOverSideBandsOutsideCorners) {
  struct Case {
    const char* name;
    Point point;
    Size frame;
    EdgeGrab grab;
    WindowEdge expected;
  } cases[] = {
      // With a 2-point corner, the top band crosses the left band at (3, 95).
      {"top over left", {3, 95}, {200, 100}, {4, 8, 2, 3}, WindowEdge::top},
      {"bottom over right", {197, 3}, {200, 100}, {4, 8, 2, 3}, WindowEdge::bottom},
      // A frame 10 high: the top band (y > 2) and the bottom band (y < 4) overlap.
      {"top over bottom", {100, 3}, {200, 10}, {4, 8, 12, 3}, WindowEdge::top},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowEdge::hit(c.point, c.frame, c.grab), c.expected) << c.name;
  }
}

TEST(WindowEdgeTest, ZonesInOrder) {
  const EdgeGrab grab{4, 8, 12, 3};
  // Each corner is two strips that overlap, such as 12 by 4 and 4 by 12 at the bottom left. The
  // edge strips fill what the corners leave: 200 - 2 * 12 = 176 and 100 - 2 * 12 = 76. The zones
  // stay within the frame, although hit also accepts points up to O outside. The comparison
  // includes the order.
  const std::vector<WindowEdge::Zone> expected = {
      {WindowEdge::left, Rect(0, 12, 4, 76)},
      {WindowEdge::right, Rect(196, 12, 4, 76)},
      {WindowEdge::bottom, Rect(12, 0, 176, 4)},
      {WindowEdge::top, Rect(12, 92, 176, 8)},
      {WindowEdge::bottomLeft, Rect(0, 0, 12, 4)},
      {WindowEdge::bottomLeft, Rect(0, 0, 4, 12)},
      {WindowEdge::bottomRight, Rect(188, 0, 12, 4)},
      {WindowEdge::bottomRight, Rect(196, 0, 4, 12)},
      {WindowEdge::topLeft, Rect(0, 92, 12, 8)},
      {WindowEdge::topLeft, Rect(0, 88, 4, 12)},
      {WindowEdge::topRight, Rect(188, 92, 12, 8)},
      {WindowEdge::topRight, Rect(196, 88, 4, 12)},
  };
  EXPECT_EQ(WindowEdge::zones({200, 100}, grab), expected);
  EXPECT_TRUE(WindowEdge::zones({24, 100}, grab).empty());  // 2C equal to W
  EXPECT_TRUE(WindowEdge::zones({200, 24}, grab).empty());  // 2C equal to H
  // At 25 a strip 1 long remains between the corners on each axis, enough for the full set. At 24
  // on either axis nothing is returned, not even the corners.
  EXPECT_EQ(WindowEdge::zones({25, 25}, grab).size(), 12u);
}

// The bands come off each side: 200 - 4 - 4 = 192 and 100 - 4 - 8 = 88. When they exceed the
// frame, as with 6 - 8, the size stops at 0 and the origin stays at (4, 4).
TEST(WindowEdgeTest, InnerRect) {
  const EdgeGrab grab{4, 8, 12, 3};
  EXPECT_EQ(WindowEdge::innerRect({200, 100}, grab), Rect(4, 4, 192, 88));
  EXPECT_EQ(WindowEdge::innerRect({6, 100}, grab), Rect(4, 4, 0, 88));
  EXPECT_EQ(WindowEdge::innerRect({200, 10}, grab), Rect(4, 4, 192, 0));
}

// The side opposite the grabbed one is the anchor, also when the minimum applies. The left edge
// dragged in by 50 leaves a width of 250, raised to 280; with the right side fixed at 400, x
// becomes 120.
TEST(WindowEdgeTest, ResizeMovesTheGrabbedSides) {
  // The frame spans x 100...400 and y 100...300 (its top).
  const Rect frame(100, 100, 300, 200);
  struct Case {
    const char* name;
    WindowEdge edge;
    // Centred keeps the middle fixed, so the drag counts twice: 20 to the right gives 300 + 40 =
    // 340 about x = 250, hence x = 80.
    bool centred;
    // The ceiling acts only on a top that started at or below it and would pass it. The excess
    // comes off the top alone: with 305 the centred frame keeps its bottom at 70 and gets a height
    // of 235. A trim below the minimum is dropped: 300 - 70 = 230 is under 250, so the height
    // stays 260.
    std::optional<double> ceiling;
    Point drag;
    Size minimum;
    Rect expected;
  } cases[] = {
      {"left edge in, stopped by the minimum; right edge stays",
       WindowEdge::left,
       false,
       std::nullopt,
       {50, 0},
       {280, 100},
       Rect(120, 100, 280, 200)},
      {"left edge in, centred",
       WindowEdge::left,
       true,
       std::nullopt,
       {50, 0},
       {280, 100},
       Rect(110, 100, 280, 200)},
      {"right edge out",
       WindowEdge::right,
       false,
       std::nullopt,
       {20, 0},
       {100, 100},
       Rect(100, 100, 320, 200)},
      {"right edge out, centred",
       WindowEdge::right,
       true,
       std::nullopt,
       {20, 0},
       {100, 100},
       Rect(80, 100, 340, 200)},
      {"bottom down by 20: top stays",
       WindowEdge::bottom,
       false,
       std::nullopt,
       {0, -20},
       {100, 100},
       Rect(100, 80, 300, 220)},
      {"bottom up past the minimum",
       WindowEdge::bottom,
       false,
       std::nullopt,
       {0, 150},
       {100, 100},
       Rect(100, 200, 300, 100)},
      {"top-left corner moves two sides",
       WindowEdge::topLeft,
       false,
       std::nullopt,
       {-10, 10},
       {100, 100},
       Rect(90, 100, 310, 210)},
      {"top past a ceiling 10 above stops on it",
       WindowEdge::top,
       false,
       310.0,
       {0, 30},
       {100, 100},
       Rect(100, 100, 300, 210)},
      {"top already above the ceiling: full drag",
       WindowEdge::top,
       false,
       290.0,
       {0, 30},
       {100, 100},
       Rect(100, 100, 300, 230)},
      {"top below the ceiling after the drag",
       WindowEdge::top,
       false,
       400.0,
       {0, 30},
       {100, 100},
       Rect(100, 100, 300, 230)},
      {"centred: the bottom moves, the top stops on the ceiling",
       WindowEdge::top,
       true,
       305.0,
       {0, 30},
       {100, 100},
       Rect(100, 70, 300, 235)},
      {"centred: trimming would pass the minimum, so no trim",
       WindowEdge::top,
       true,
       300.0,
       {0, 30},
       {100, 250},
       Rect(100, 70, 300, 260)},
      {"left and right ignore the ceiling's axis",
       WindowEdge::right,
       false,
       300.0,
       {10, 50},
       {100, 100},
       Rect(100, 100, 310, 200)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowEdge::resize(c.edge, c.centred, c.ceiling, frame, c.drag, c.minimum),
              c.expected)
        << c.name;
  }
}

TEST(WindowEdgeTest, ResizeHoldsAFrameAtItsMinimumHeightOnTheCeiling) {
  // Top on the ceiling at the minimum height: trimming back to exactly the
  // minimum keeps the top on the ceiling instead of letting it pass.
  const Rect frame(100, 100, 300, 100);
  EXPECT_EQ(WindowEdge::resize(WindowEdge::top, false, 200.0, frame, {0, 30}, {100, 100}), frame);
  // The ceiling trims the height only; the corner's sideways drag of 5 still widens the frame.
  EXPECT_EQ(WindowEdge::resize(WindowEdge::topRight, false, 200.0, frame, {5, 30}, {100, 100}),
            Rect(100, 100, 305, 100));
}

// A named side moves outwards to the other rectangle's side if that lies further out, and the rest
// stay put. For top-left, the left goes from 100 to 50 and the top from 300 to 550, giving 350 by
// 450, while the bottom stays at 100 although the other starts at 50.
TEST(WindowEdgeTest, ExtendGrowsOnlyTheNamedSides) {
  const Rect frame(100, 100, 300, 200);
  struct Case {
    const char* name;
    WindowEdge edge;
    Rect other;
    Rect expected;
  } cases[] = {
      {"top, other inside", WindowEdge::top, Rect(150, 150, 10, 10), frame},
      {"top-left, other larger", WindowEdge::topLeft, Rect(50, 50, 500, 500),
       Rect(50, 100, 350, 450)},
      {"bottom-right, other below-left", WindowEdge::bottomRight, Rect(0, 0, 10, 10),
       Rect(100, 0, 300, 300)},
      {"right never shrinks", WindowEdge::right, Rect(0, 0, 10, 10), frame},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowEdge::extend(c.edge, frame, c.other), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
