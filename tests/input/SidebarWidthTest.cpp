/*
 * Checks the arithmetic that turns a window width, a dragged width and the width taken by other
 * parts into a sidebar width from 196 to 440, or no sidebar at all. One function bounds a single
 * width, one fits it to the room left in the window, and two decide whether a drag collapses the
 * sidebar and what width results. The last test repeats this with NaN and infinite input. Expected
 * widths are whole numbers, so doubles can be compared exactly.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TracemarkCore/input/SidebarWidth.h"

namespace tracemark {
namespace {

// The width is rounded to a whole number and held within 196 to 440: 196.4 gives 196, 196.6 gives
// 197, and the half in 300.5 goes up to 301.
TEST(SidebarWidthTest, Clamp) {
  struct Case {
    double width, expected;
  } cases[] = {
      {100, 196},   {196, 196},   {196.4, 196}, {196.6, 197},
      {300.5, 301}, {440.4, 440}, {1000, 440},  {-50, 196},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SidebarWidth::clamp(c.width), c.expected) << c.width;
  }
}

// Below a window of 932 the result is 0, which means no sidebar. Otherwise it is the smaller of
// the clamped current width and the room, where the room is raised to at least 196.
TEST(SidebarWidthTest, Fit) {
  struct Case {
    const char* name;
    double window, current, other, expected;
  } cases[] = {
      {"below 932 no sidebar", 931, 228, 0, 0},
      // min(max(floor(932 - 0 - 520), 196), 228) = min(412, 228).
      {"least window keeps the default", 932, 228, 0, 228},
      // max(280, 196) = 280, below the current 300.
      {"shrinks for the canvas", 1000, 300, 200, 280},
      // 1000 - 400 - 520 = 80, but never below 196.
      {"never below the minimum", 1000, 300, 400, 196},
      {"current width clamped", 2000, 1000, 0, 440},
      {"narrow current width clamped up", 2000, 100, 0, 196},
      // floor(1000.75 - 200.25 - 520) = floor(280.5) = 280.
      {"room floored", 1000.75, 300, 200.25, 280},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SidebarWidth::fit(c.window, c.current, c.other), c.expected) << c.name;
  }
}

// The flag selects the higher of two collapse limits, so 150 collapses with true and stays open
// with false. With false, 144 itself stays open while 143.5 collapses.
TEST(SidebarWidthTest, CollapseAndResolve) {
  EXPECT_TRUE(SidebarWidth::shouldCollapse(true, 150));
  EXPECT_FALSE(SidebarWidth::shouldCollapse(false, 150));
  EXPECT_FALSE(SidebarWidth::shouldCollapse(false, 144));
  EXPECT_TRUE(SidebarWidth::shouldCollapse(false, 143.5));
  EXPECT_FALSE(SidebarWidth::shouldCollapse(true, 156));

  using R = SidebarWidth::Resolved;
  // A collapsed result takes its width from the fallback, an open one from the drag. The
  // parentheses keep the macro from splitting the braces at their comma.
  EXPECT_EQ(SidebarWidth::resolve(false, 120, 250), (R{.width = 250, .collapsed = true}));
  EXPECT_EQ(SidebarWidth::resolve(true, 120, 250), (R{.width = 250, .collapsed = true}));
  EXPECT_EQ(SidebarWidth::resolve(false, 500, 250), (R{.width = 440, .collapsed = false}));
  EXPECT_EQ(SidebarWidth::resolve(false, 150, 250), (R{.width = 196, .collapsed = false}));
  // The fallback is clamped too.
  EXPECT_EQ(SidebarWidth::resolve(true, 150, 1000), (R{.width = 440, .collapsed = true}));
}

// A width that is not a number or is infinite still gives a width within
// 196...440 (or no sidebar): NaN stands for the default width, 228.
TEST(SidebarWidthTest, NotANumberAndInfinityStayInBounds) {
  // If a NaN leaked into a result, EXPECT_EQ would fail, because NaN equals nothing, itself
  // included.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct ClampCase {
    double width, expected;
  } clamps[] = {{nan, 228}, {-nan, 228}, {inf, 440}, {-inf, 196}};
  for (const ClampCase& c : clamps) EXPECT_EQ(SidebarWidth::clamp(c.width), c.expected) << c.width;

  // A NaN window does not count as below 932, so it yields the minimum 196 and not 0. Infinity
  // less infinity is NaN and ends the same way.
  struct FitCase {
    const char* name;
    double window, current, other, expected;
  } fits[] = {
      // Room 480 is wider than the default: the NaN current width reads as 228.
      {"NaN current", 1000, nan, 0, 228},
      {"infinite current", 2000, inf, 0, 440},
      {"NaN window: no room", nan, 300, 0, 196},
      {"NaN other: no room", 1000, 300, nan, 196},
      {"infinite window and other: no room", inf, 300, inf, 196},
      {"infinite window", inf, 300, 0, 300},
      {"negative infinite window: no sidebar", -inf, 300, 0, 0},
      {"negative infinite other", 1000, 300, -inf, 300},
  };
  for (const FitCase& c : fits) {
    EXPECT_EQ(SidebarWidth::fit(c.window, c.current, c.other), c.expected) << c.name;
  }

  struct ResolveCase {
    const char* name;
    bool higher;
    double dragged, fallback;
    SidebarWidth::Resolved expected;
  } resolves[] = {
      {"NaN drag does not collapse", true, nan, 250, {.width = 228, .collapsed = false}},
      {"NaN fallback", false, 120, nan, {.width = 228, .collapsed = true}},
      {"infinite drag", false, inf, 250, {.width = 440, .collapsed = false}},
      {"negative infinite drag collapses", false, -inf, 250, {.width = 250, .collapsed = true}},
      {"infinite fallback", true, 120, inf, {.width = 440, .collapsed = true}},
  };
  // A NaN drag is not below the limit, so the sidebar stays open at 228. The fallback matters only
  // once the drag collapses, as 120 and negative infinity do.
  for (const ResolveCase& c : resolves) {
    EXPECT_EQ(SidebarWidth::resolve(c.higher, c.dragged, c.fallback), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
