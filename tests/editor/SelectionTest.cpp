/*
 * Checks the rectangle arithmetic of a selection: building one from a drag, moving it within
 * bounds, converting it to a screen's own coordinates and finding the one under a point. Each test
 * calls one function with plain values, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TracemarkCore/editor/Selection.h"

namespace tracemark {
namespace {

// Square uses the longer distance on both axes but keeps each sign: (10, 10) to (4, 30) is -6 and
// 20, so the side is 20, leftwards in x. From the centre, the start is the middle and the sizes
// double, to 12 by 40.
TEST(SelectionTest, DragRectangleModes) {
  struct Case {
    const char* name;
    Point start, current;
    bool square, fromCentre;
    Rect expected;
  } cases[] = {
      {"plain", {10, 10}, {4, 30}, false, false, Rect(4, 10, 6, 20)},
      {"square keeps each direction", {10, 10}, {4, 30}, true, false, Rect(-10, 10, 20, 20)},
      {"from centre", {10, 10}, {4, 30}, false, true, Rect(4, -10, 12, 40)},
      {"square from centre", {10, 10}, {4, 30}, true, true, Rect(-10, -10, 40, 40)},
      {"zero length", {10, 10}, {10, 10}, false, false, Rect(10, 10, 0, 0)},
      {"zero length from centre", {10, 10}, {10, 10}, true, true, Rect(10, 10, 0, 0)},
  };
  for (const Case& c : cases) {
    const Rect got = Selection::dragRect(c.start, c.current, c.square, c.fromCentre);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(got.size.width, c.expected.size.width) << c.name;  // already standardised
  }
}

// A rectangle larger than the bounds cannot respect both sides, so the far edge wins: 100 - 150
// puts x at -50, even with no movement.
TEST(SelectionTest, ClampedMoveStaysInsideBounds) {
  const Rect bounds(0, 0, 100, 100);
  struct Case {
    const char* name;
    Rect rect;
    double dx, dy;
    Rect expected;
  } cases[] = {
      {"pushed back from the right and top", Rect(90, 0, 20, 20), 5, -5, Rect(80, 0, 20, 20)},
      {"free move", Rect(10, 10, 20, 20), 5, 5, Rect(15, 15, 20, 20)},
      {"wider than bounds ends on the right edge", Rect(0, 0, 150, 10), 0, 0,
       Rect(-50, 0, 150, 10)},
      {"taller than bounds ends on the bottom edge", Rect(0, 0, 10, 120), 0, 30,
       Rect(0, -20, 10, 120)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Selection::clampedMove(c.rect, c.dx, c.dy, bounds), c.expected) << c.name;
  }
}

TEST(SelectionTest, ScreenLocalFlipsIntoTheScreensTopLeftOrigin) {
  // The rectangle's y is already measured downwards, the screen's upwards. The screen's top edge
  // at 800 lies 1080 - 800 = 280 down, so y is 300 - 280 = 20, and x is 2000 - 1920 = 80.
  EXPECT_EQ(Selection::screenLocal(Rect(2000, 300, 100, 100), Rect(1920, 0, 1280, 800), 1080),
            Rect(80, 20, 100, 100));
  EXPECT_EQ(Selection::screenLocal(Rect(10, 10, 5, 5), Rect(0, 0, 100, 100), 100),
            Rect(10, 10, 5, 5));
}

// Minimum edges count as inside and maximum edges as outside, so x = 10 has left the first
// rectangle.
TEST(SelectionTest, RectContainingTakesTheFirstInListOrder) {
  const std::vector<Rect> rects = {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10)};
  struct Case {
    const char* name;
    Point point;
    std::optional<Rect> expected;
  } cases[] = {
      {"overlap goes to the first", {6, 6}, rects[0]},
      {"right edge belongs to the rectangle further right", {10, 6}, rects[1]},
      {"minimum corner is inside", {0, 0}, rects[0]},
      {"outside all", {20, 20}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Selection::rectContaining(rects, c.point), c.expected) << c.name;
  }
  EXPECT_EQ(Selection::rectContaining({}, Point{0, 0}), std::nullopt);
}

}  // namespace
}  // namespace tracemark
