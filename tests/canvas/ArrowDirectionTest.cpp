/*
 * Checks how ArrowDirection::choose picks one of a line's two ends, where true means the second.
 * Position relative to the shots is tried first, then the optional score when both ends lie on
 * shots, and the preference settles what is left. The tests take these stages in turn, and the
 * last two also record the score calls, so that their order and absence are checked along with the
 * answer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TracemarkCore/canvas/ArrowDirection.h"

namespace tracemark {
namespace {

// Must stay above 3: the edge rows put the second end 3 inside or 2 outside a shot and expect the
// preference to hold there.
constexpr double kMargin = 4;

TEST(ArrowDirectionTest, ChoosesTheEndOnOrNearerAShot) {
  // The shots leave a gap from x = 100 to 300, so an end at x = 120 is 20 from the first shot and
  // 180 from the other; the nearer one counts.
  const std::vector<Rect> shots = {Rect(0, 0, 100, 100), Rect(300, 0, 100, 100)};
  struct Case {
    const char* name;
    // nullopt answers like true once nothing else decides: at distances 10 and 20 the row with
    // false gives false, the row without a preference true.
    std::optional<bool> preference;
    Point first, second;
    bool expected;
  } cases[] = {
      {"second near an edge inside keeps false", false, {-50, 50}, {3, 50}, false},
      {"second near an edge inside keeps true", true, {50, 50}, {3, 50}, true},
      {"near an edge without preference: into the shot", std::nullopt, {-50, 50}, {3, 50}, true},
      {"second on the max edge is outside but near", false, {-50, 50}, {100, 50}, false},
      {"second near an edge outside keeps", true, {50, 50}, {-2, 50}, true},
      {"only the first on a shot", true, {50, 50}, {150, 50}, false},
      {"only the second on a shot", false, {-50, 50}, {50, 50}, true},
      {"second on the other shot", false, {-50, 50}, {350, 50}, true},
      {"both off, 10 and 20: too close to call", false, {-10, 50}, {120, 50}, false},
      {"both off, 10 and 20, no preference", std::nullopt, {-10, 50}, {120, 50}, true},
      {"both off, 10 and 30: the end at 10", true, {-10, 50}, {130, 50}, false},
      {"both off, 30 and 10: the end at 10", false, {-30, 50}, {110, 50}, true},
      {"both off by a corner distance", false, {-30, -40}, {110, 50}, true},
      {"both on shots, no score", false, {20, 20}, {350, 50}, false},
      {"both on shots, no score, no preference", std::nullopt, {20, 20}, {350, 50}, true},
  };
  for (const Case& c : cases) {
    const ArrowDirection::Line line{
        .preference = c.preference, .first = c.first, .second = c.second, .margin = kMargin};
    EXPECT_EQ(ArrowDirection::choose(shots, line), c.expected) << c.name;
  }
}

TEST(ArrowDirectionTest, NoShotsAnswerThePreference) {
  const std::vector<Rect> none;
  EXPECT_TRUE(
      ArrowDirection::choose(none, {.first = {0, 0}, .second = {10, 10}, .margin = kMargin}));
  EXPECT_FALSE(ArrowDirection::choose(
      none, {.preference = false, .first = {0, 0}, .second = {10, 10}, .margin = kMargin}));
}

// A gap of 0.04 between the scores leaves the preference in force, while 0.06 overrides it in
// either direction.
TEST(ArrowDirectionTest, ScoresDecideBetweenTwoEndsOnShots) {
  const Rect shot(0, 0, 100, 100);
  const Point first{20, 20};
  const Point second{80, 80};
  struct Case {
    const char* name;
    std::optional<bool> preference;
    double scoreFirst, scoreSecond;
    bool expected;
  } cases[] = {
      {"0.04 apart keeps false", false, 0.50, 0.54, false},
      {"0.04 apart without preference", std::nullopt, 0.54, 0.50, true},
      {"second higher by 0.06", false, 0.50, 0.56, true},
      {"first higher by 0.06", true, 0.56, 0.50, false},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case starts with an empty record.
    std::vector<Point> asked;
    const auto score = [&](Point p) {
      asked.push_back(p);
      return p == first ? c.scoreFirst : c.scoreSecond;
    };
    const ArrowDirection::Line line{
        .preference = c.preference, .first = first, .second = second, .margin = kMargin};
    EXPECT_EQ(ArrowDirection::choose(shot, line, score), c.expected) << c.name;
    // Each end is scored exactly once, the first before the second, even when the scores end up
    // not deciding.
    EXPECT_EQ(asked, (std::vector<Point>{first, second})) << c.name;
  }
}

TEST(ArrowDirectionTest, ScoreIsNotAskedWhenAnEndDecides) {
  int asked = 0;
  // Successive calls would return 1 and 2, favouring whichever end is asked later, so the count is
  // what shows that no call was made.
  const auto score = [&](Point) { return double(++asked); };
  const Rect shot(0, 0, 100, 100);
  EXPECT_TRUE(ArrowDirection::choose(
      shot, {.first = {-50, 50}, .second = {50, 50}, .margin = kMargin}, score));
  EXPECT_FALSE(ArrowDirection::choose(
      shot, {.preference = true, .first = {50, 50}, .second = {150, 50}, .margin = kMargin},
      score));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace tracemark
