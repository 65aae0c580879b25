/*
 * Exercises the two answers drawn from a wanted point, the point actually reached and a flag per
 * axis that may move. One limits a proposed step near the edges of a rectangle; the other gives a
 * single unit step toward the wanted point. The second depends on arming state that the caller
 * keeps and passes back on each call.
 */
#include <gtest/gtest.h>

#include "TracemarkCore/editor/CropStop.h"

namespace tracemark {
namespace {

// A step away from the wanted point may go no further than the band: from 55, a step of 10 is cut
// to 5, ending at 60. A step toward it, or with it at most 1 behind, passes whole, even beyond the
// band.
TEST(CropStopTest, PullLimitsStepsAwayFromTheWantedSide) {
  // x runs from 20 to 220: the band is 40 inside each edge (60 and 180).
  const Rect rect(20, 0, 200, 200);
  struct Case {
    const char* name;
    double want, got, step;
    double expected;
  } cases[] = {
      {"room for the whole step", 0, 50, 10, 10},
      {"cut to the band", 0, 55, 10, 5},
      {"less than 0.5 left is no step", 0, 59.7, 10, 0},
      {"past the band stops", 0, 70, 10, 0},
      {"toward the wanted point passes", 100, 50, 10, 10},
      {"wanted point within the slack: passes", 69, 70, 10, 10},
      {"wanted point just beyond the slack: stops", 68.9, 70, 10, 0},
      {"leftward step, room for it", 300, 195, -10, -10},
      {"leftward step cut", 300, 185, -10, -5},
      {"leftward step past the band stops", 300, 150, -10, 0},
      {"no step", 0, 50, 0, 0},
  };
  for (const Case& c : cases) {
    const CropStop onX{{c.want, 0}, {c.got, 0}, true, false};
    EXPECT_EQ(onX.pull({c.step, 0}, rect), (Point{c.expected, 0})) << c.name;
    // This rectangle starts at 0 rather than 20, so both points shift by 20 to keep the same
    // distances to the band.
    const CropStop onY{{0, c.want - 20}, {0, c.got - 20}, false, true};
    const Rect tall(0, 0, 200, 200);
    EXPECT_EQ(onY.pull({0, c.step}, tall), (Point{0, c.expected})) << c.name << " (y)";
  }
}

// A fixed axis yields zero rather than letting the step through.
TEST(CropStopTest, PullGivesZeroOnAxesThatDoNotMove) {
  const CropStop stop{{0, 500}, {50, 0}, false, false};
  EXPECT_EQ(stop.pull({100, -100}, Rect(20, 0, 200, 200)), (Point{0, 0}));
}

// An axis arms when wanted and reached differ by less than 4 and fires when they differ by more
// than 12; the gap between keeps the state as it is. Firing gives 1 or -1 and disarms. An armed
// axis less than 39 from the edge it heads for blocks the whole call, so the other axis stays
// armed too.
TEST(CropStopTest, FireArmsNearAxesAndFiresOncePerArming) {
  const Rect rect(0, 0, 1000, 1000);
  // The flags are x then y, in the same order as the move flags of the stop.
  const CropStop::Armed none{false, false};
  const CropStop::Armed onlyX{true, false};
  const CropStop::Armed onlyY{false, true};
  struct Case {
    const char* name;
    CropStop stop;
    bool muted;
    CropStop::Armed armed;
    Point expected;
    // Checked as well as the step, since a blocked or muted call must leave the arming in place
    // for a later one.
    CropStop::Armed armedAfter;
  } cases[] = {
      {"d < 4 arms", {{500, 0}, {503.9, 0}, true, false}, false, none, {0, 0}, onlyX},
      {"d exactly 4 is not near", {{500, 0}, {504, 0}, true, false}, false, none, {0, 0}, none},
      {"d exactly 12 does nothing", {{512, 0}, {500, 0}, true, false}, false, onlyX, {0, 0}, onlyX},
      {"d 13 toward +x fires and disarms",
       {{513, 0}, {500, 0}, true, false},
       false,
       onlyX,
       {1, 0},
       none},
      {"d 13 toward -x fires -1", {{487, 0}, {500, 0}, true, false}, false, onlyX, {-1, 0}, none},
      {"unarmed axis does not fire", {{513, 0}, {500, 0}, true, false}, false, none, {0, 0}, none},
      {"x near while y fires", {{500, 480}, {501, 500}, true, true}, false, onlyY, {0, -1}, onlyX},
      {"y blocked holds back x",
       {{513, 10}, {500, 30}, true, true},
       false,
       CropStop::Armed::both,
       {0, 0},
       CropStop::Armed::both},
      {"-1 at exactly 39 from the edge fires",
       {{500, 20}, {500, 39}, false, true},
       false,
       onlyY,
       {0, -1},
       none},
      {"+1 at exactly 39 from the edge fires",
       {{500, 980}, {500, 961}, false, true},
       false,
       onlyY,
       {0, 1},
       none},
      {"+1 nearer than 39 is blocked",
       {{500, 980}, {500, 961.5}, false, true},
       false,
       onlyY,
       {0, 0},
       onlyY},
      {"muted fires nothing but arms",
       {{513, 500}, {500, 502}, true, true},
       true,
       onlyX,
       {0, 0},
       CropStop::Armed::both},
      {"axis that does not move is not armed",
       {{500, 500}, {501, 501}, false, true},
       false,
       none,
       {0, 0},
       onlyY},
  };
  for (const Case& c : cases) {
    // The call changes the arming in place, so it works on a copy of the constant case.
    CropStop::Armed armed = c.armed;
    EXPECT_EQ(c.stop.fire(c.muted, armed, rect), c.expected) << c.name;
    EXPECT_EQ(armed, c.armedAfter) << c.name;
  }
}

// The difference is still 13 on the second call, but the first cleared the arming; x must come
// within 4 again before it can fire.
TEST(CropStopTest, SecondFireWithTheSameStateGivesNothing) {
  const CropStop stop{{513, 0}, {500, 0}, true, false};
  CropStop::Armed armed{true, false};
  EXPECT_EQ(stop.fire(false, armed, Rect(0, 0, 1000, 1000)), (Point{1, 0}));
  EXPECT_EQ(stop.fire(false, armed, Rect(0, 0, 1000, 1000)), (Point{0, 0}));
}

}  // namespace
}  // namespace tracemark
