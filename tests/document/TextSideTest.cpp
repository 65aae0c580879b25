/*
 * Pins down where text sits beside a line: the side behind its direction, whether a point lies
 * toward a side, when text aligns right, and where along its width the tail falls. A second suite
 * checks how a screenshot's frame grows to take in marks outside it. The tests are tables of cases
 * run through stateless calls, so order does not matter. The y axis points down, so above means a
 * smaller y.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TracemarkCore/document/TextSide.h"

namespace tracemark {
namespace {

// Walked by the strictness test; a side left out here goes unchecked there.
constexpr TextSide kAllSides[] = {TextSide::left, TextSide::right, TextSide::above, TextSide::below,
                                  TextSide::aboveLeading};

// The answer is the side opposite to the line's direction: a line going down-right has left behind
// it. A tie between the x and y lengths counts as horizontal, and a zero length falls into the
// same branch as a rightward line, giving left.
TEST(TextSideTest, BehindTreatsTheDiagonalAsHorizontal) {
  struct Case {
    const char* name;
    Point to;
    TextSide behind;
    // Vertical here needs twice the x length to be below the y length: for (4, 9), 8 < 9 gives
    // above, while (5, 9) stays horizontal.
    TextSide sideways;
  } cases[] = {
      {"diagonal down-right", {5, 5}, TextSide::left, TextSide::left},
      {"diagonal down-left", {-5, 5}, TextSide::right, TextSide::right},
      {"straight down", {0, 5}, TextSide::above, TextSide::above},
      {"straight up", {0, -5}, TextSide::below, TextSide::below},
      {"zero length", {0, 0}, TextSide::left, TextSide::left},
      // 2 * 5 = 10 is not below 9: sideways still counts the line as horizontal.
      {"steep, not steep enough sideways", {5, 9}, TextSide::above, TextSide::left},
      {"steep enough sideways", {4, 9}, TextSide::above, TextSide::above},
      {"steep leftward upward", {-4, -9}, TextSide::below, TextSide::below},
      {"steep leftward upward, not sideways", {-5, -9}, TextSide::below, TextSide::right},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSides::behind({0, 0}, c.to), c.behind) << c.name;
    EXPECT_EQ(TextSides::behindSideways({0, 0}, c.to), c.sideways) << c.name;
  }
}

// One coordinate decides: x for left and right, y for the others. aboveLeading acts as above, so
// (5, -1) is toward it and (5, 0) is not, whatever x is.
TEST(TextSideTest, PointsTowardIsStrict) {
  // Equal points differ on neither axis, so an inclusive comparison would fail here for whichever
  // side used it.
  for (TextSide side : kAllSides) {
    EXPECT_FALSE(TextSides::pointsToward(side, {3, 4}, {3, 4}));
  }
  struct Case {
    TextSide side;
    Point to;
    bool toward;
  } cases[] = {
      {TextSide::left, {-1, 0}, true},         {TextSide::left, {1, 0}, false},
      {TextSide::right, {1, 0}, true},         {TextSide::right, {0, 9}, false},
      {TextSide::below, {0, 1}, true},         {TextSide::below, {0, -1}, false},
      {TextSide::above, {0, -1}, true},        {TextSide::above, {0, 1}, false},
      {TextSide::aboveLeading, {5, -1}, true}, {TextSide::aboveLeading, {5, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSides::pointsToward(c.side, {0, 0}, c.to), c.toward)
        << static_cast<int>(c.side) << " to " << c.to.x << "," << c.to.y;
  }
}

// The fraction matters for above and below alone: from two thirds up the answer is true, from one
// third down false, and between them the fallback passes through. Both limits are inclusive.
TEST(TextSideTest, AlignsRightDecidesAboveAndBelowByThirds) {
  struct Case {
    const char* name;
    TextSide side;
    double fraction;
    bool withFalse;  // result with fallback false
    bool withTrue;   // result with fallback true
  } cases[] = {
      {"left always", TextSide::left, 0.0, true, true},
      {"right follows fallback", TextSide::right, 1.0, false, true},
      {"caption follows fallback", TextSide::aboveLeading, 1.0, false, true},
      {"above at exactly two thirds", TextSide::above, 2.0 / 3.0, true, true},
      {"above at exactly one third", TextSide::above, 1.0 / 3.0, false, false},
      {"below in the middle", TextSide::below, 0.5, false, true},
      {"below at the right end", TextSide::below, 1.0, true, true},
  };
  // Running both fallbacks tells a decided answer from a passed-through one: equal results mean
  // the side or the fraction decided.
  for (const Case& c : cases) {
    EXPECT_EQ(TextSides::alignsRight(c.side, false, c.fraction), c.withFalse) << c.name;
    EXPECT_EQ(TextSides::alignsRight(c.side, true, c.fraction), c.withTrue) << c.name;
  }
}

// A preferred fraction comes first: a margin or the centre. It places the text's left edge at tail
// x minus fraction times width, the bounds shift that edge, and the fraction is then recomputed
// and clamped to [m, 1 - m]. Without a positive width there is nothing to divide by, so the answer
// is the centre.
TEST(TextSideTest, TailFraction) {
  struct Case {
    const char* name;
    Point toward;
    double width;
    // Least distance between the tail and either end of the text. At 80 of 100 the clamp range
    // would be [0.8, 0.2], which is inverted, hence the centre.
    double inset;
    double minX;
    // Applied before minX. In the last case x goes from -10 to -50, then to 0; the opposite order
    // would end at -50 and give 0.5.
    double maxX;
    double expected;
  } cases[] = {
      {"no width", {100, 0}, 0, 10, -1000, 1000, 0.5},
      {"negative width", {100, 0}, -5, 10, -1000, 1000, 0.5},
      // tail at (0, 0); margin m = 10 / 100 = 0.1 unless said otherwise.
      {"flat rightward starts at the margin", {100, 0.5}, 100, 10, -1000, 1000, 0.1},
      {"flat leftward ends at the margin", {-100, 0}, 100, 10, -1000, 1000, 0.9},
      {"steep: centred", {10, 100}, 100, 10, -1000, 1000, 0.5},  // r = 0.2
      {"r at 0.4 goes to the margin", {20, 100}, 100, 10, -1000, 1000, 0.1},
      {"r at -0.4 goes to the far margin", {-20, -100}, 100, 10, -1000, 1000, 0.9},
      {"inset of half the width centres", {100, 0}, 100, 50, -1000, 1000, 0.5},
      {"inset above half the width centres", {-100, 0}, 100, 80, -1000, 1000, 0.5},
      // Preferred x = -10 would overrun maxX 50: x = -50, f = 0.5.
      {"pushed left by maxX", {100, 0}, 100, 10, -1000, 50, 0.5},
      // Preferred x = -10 is left of minX 0: x = 0, f = 0 clamped to 0.1.
      {"pushed right by minX", {100, 0}, 100, 10, 0, 1000, 0.1},
      // Too wide for [0, 50]: pinned at minX 0, f = 0 clamped to the margin.
      {"cannot fit: left bound wins", {100, 0}, 100, 10, 0, 50, 0.1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TextSides::tailFraction({0, 0}, c.toward, c.width, c.inset, c.minX, c.maxX),
                     c.expected)
        << c.name;
  }
}

// An edge that moves goes to the outermost mark's edge plus pad: -0.625 - 4 = -4.625, and the
// width grows to 104.625. Widening never pulls a side inward: the mark ending at x = 10 leaves the
// right side at 100. Marks without area are ignored, however far out they lie.
TEST(TrimTest, GrowsOnlyPastTheToleranceAndWidensForMarksAboveOrBelow) {
  const Rect shot(0, 0, 100, 100);
  const double pad = 4;
  struct Case {
    const char* name;
    std::vector<Rect> marks;
    Rect expected;
  } cases[] = {
      {"no marks", {}, shot},
      {"only empty and null marks", {Rect(-50, -50, 0, 10), Rect::null()}, shot},
      {"inside", {Rect(10, 10, 20, 20)}, shot},
      {"0.5 past the left edge stays", {Rect(-0.5, 10, 20, 20)}, shot},
      {"0.625 past the left edge moves it",
       {Rect(-0.625, 10, 20, 20)},
       Rect(-4.625, 0, 104.625, 100)},
      {"0.625 past the right edge moves it", {Rect(90, 10, 10.625, 20)}, Rect(0, 0, 104.625, 100)},
      {"0.5 past the bottom stays", {Rect(10, 90, 20, 10.5)}, shot},
      // Wholly above the shot and inside it horizontally: the top moves and
      // the sides widen to the mark's own sides plus pad.
      {"above, sides within the tolerance",
       {Rect(-0.25, -30, 100.5, 10)},
       Rect(-4.25, -34, 108.5, 134)},
      {"above and wide", {Rect(-10, -30, 20, 10)}, Rect(-14, -34, 114, 134)},
      {"extremes come from different marks",
       {Rect(-10, 10, 5, 5), Rect(50, 50, 60, 60)},
       Rect(-14, 0, 128, 114)},
  };
  for (const Case& c : cases) {
    // Exact comparison works because the fractions used, such as 0.625 and 0.25, are exact in
    // binary.
    EXPECT_EQ(Trim::rect(c.marks, shot, pad), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
