/*
 * Pins the arithmetic of a rail of thumbnails: size limits, how many columns fit, where each frame
 * lies, and how a position or a selection moves through the list. The tests share only constants,
 * so their order does not matter. One set of measures runs through them: neighbours lie 18 apart
 * and a rail is 52 wider than its thumbnails and gaps, so width() goes from columns to a rail and
 * columns() goes back. Results are compared exactly, also where the input is NaN, infinite or out
 * of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/input/RailGrid.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// As a double this rounds up to 2^63, one past the largest int64_t, so code that saturates has to
// compare before it converts.
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();

TEST(RailGridTest, Sizes) {
  // The limits are 96 and 360; a value between them passes through unchanged.
  EXPECT_EQ(RailGrid::clampThumb(50), 96);
  EXPECT_EQ(RailGrid::clampThumb(500), 360);
  EXPECT_EQ(RailGrid::clampThumb(120.5), 120.5);  // not rounded
  EXPECT_EQ(RailGrid::width(2, 128), 326);        // 256 + 52 + 18
  EXPECT_EQ(RailGrid::width(1, 120), 172);
  EXPECT_EQ(RailGrid::width(0, 120), 172);  // fewer than one column counts as one
  EXPECT_EQ(RailGrid::width(-5, 120), 172);
  // 100n + 52 + 18(n - 1) with n = 2^63 - 1: huge, but no integer arithmetic overflows.
  const double huge = RailGrid::width(kMaxInt, 100);
  EXPECT_TRUE(std::isfinite(huge));
  // The sum is 118n + 34, about 1.09e21 for this n. A 64-bit integer ends near 9.2e18, so the
  // count must become a double before it is multiplied.
  EXPECT_GT(huge, 1e21);
  EXPECT_EQ(RailGrid::innerWidth(300), 248);
  // The rail leaves 520 of the window free but is allowed at least 148, which is the smallest
  // thumbnail, 96, plus 52. 600 - 520 = 80 is below that; 2000 - 520 = 1480 is not.
  EXPECT_EQ(RailGrid::maxWidth(600), 148);
  EXPECT_EQ(RailGrid::maxWidth(2000), 1480);
}

// The count is the number of thumbnail-plus-gap steps in the inner width plus one gap, since the
// last column needs no gap after it. The small addition before floor keeps an exact fit from being
// lost to rounding. There is at least one column: with rail 1000 and window 600 the quotient is
// 114 / 138 = 0.83, and the answer is still 1.
TEST(RailGridTest, Columns) {
  struct Case {
    const char* name;
    double rail, thumb, window;
    int64_t expected;
  } cases[] = {
      // inner 248: floor((248 + 18) / 138 + 0.000001) = 1.
      {"300 holds one of 120", 300, 120, 2000, 1},
      // inner 274: 292 / 138 = 2.1.
      {"326 holds two of 120", 326, 120, 2000, 2},
      // Exactly width(2, 128): 292 / 146 = 2.
      {"exact fit of two of 128", 326, 128, 2000, 2},
      // The rail grows to 120 + 52 = 172: inner 120, 138 / 138 = 1.
      {"narrow rail grows to one thumbnail", 50, 120, 2000, 1},
      // 600 - 520 = 80 < 148, so the rail is 148 and inner 96.
      {"small window limits the rail", 1000, 120, 600, 1},
      // 96 counts: inner 348, 366 / 114 = 3.2.
      {"thumbnail 50 counts as 96", 400, 50, 2000, 3},
      // 360 counts: inner 948, 966 / 378 = 2.6.
      {"thumbnail 500 counts as 360", 1000, 500, 2000, 2},
      // inner 396: 414 / 138 = 3 with 120, 414 / 139 = 2.98 with 121.
      {"thumbnail 120.4 rounds to 120", 448, 120.4, 2000, 3},
      {"thumbnail 120.5 rounds to 121", 448, 120.5, 2000, 2},
      // d = min(2000, 1000 - 520) = 480: inner 428, 446 / 138 = 3.2.
      {"window caps the rail", 2000, 120, 1000, 3},
      // Faults that once reached an integer conversion.
      {"NaN rail", kNaN, 120, 2000, 1},
      {"NaN thumbnail", 400, kNaN, 2000, 1},
      {"NaN window", 326, 120, kNaN, 2},
      {"infinite rail and window saturate", kInf, 120, kInf, kMaxInt},
      {"rail beyond 2^63 saturates", 1e300, 120, 1e300, kMaxInt},
      {"minus infinite rail grows to one", -kInf, 120, 2000, 1},
  };
  for (const Case& c : cases) {
    // A NaN window sets no limit, so rail 326 still holds two. A NaN rail or thumbnail falls back
    // to one column, and a quotient too large for the integer gives its maximum.
    EXPECT_EQ(RailGrid::columns(c.rail, c.thumb, c.window), c.expected) << c.name;
  }
}

// A row is as tall as its tallest thumbnail, and the others are centred in that height. The left
// edge is worked out once from a full row, so a shorter last row lines up with the columns above
// it.
TEST(RailGridTest, Layout) {
  using Heights = std::vector<double>;
  struct Case {
    const char* name;
    Heights heights;
    int64_t columns;
    // Without a value there is nothing to centre in, and rows start at the left margin of 16.
    std::optional<double> rail;
    double thumb;
    std::vector<Rect> expected;
  } cases[] = {
      // Row width 2 * 120 + 18 = 258; x0 = floor((400 - 52 - 258) / 2) + 16 = 61. The first
      // row is 150 tall: 100 sits (150 - 100) / 2 = 25 lower. The second row starts at
      // 16 + 150 + 18 = 184 and keeps x0.
      {"centred rows",
       {100, 150, 80},
       2,
       400,
       120,
       {Rect(61, 41, 120, 100), Rect(199, 16, 120, 150), Rect(61, 184, 120, 80)}},
      // (401 - 52 - 258) / 2 = 45.5 and (151 - 100) / 2 = 25.5, both floored.
      {"halves floored",
       {100, 151},
       2,
       401,
       120,
       {Rect(61, 41, 120, 100), Rect(199, 16, 120, 151)}},
      {"rail narrower than the row",
       {100, 100},
       2,
       200,
       120,
       {Rect(16, 16, 120, 100), Rect(154, 16, 120, 100)}},
      {"no rail width", {100}, 2, std::nullopt, 120, {Rect(16, 16, 120, 100)}},
      {"no heights", {}, 2, 400, 120, {}},
      // Fewer than one column counts as one: one thumbnail per row, 18 apart.
      {"zero columns",
       {10, 20},
       0,
       std::nullopt,
       120,
       {Rect(16, 16, 120, 10), Rect(16, 44, 120, 20)}},
      // A count beyond the list makes one row; the row is far wider than the rail.
      {"huge column count",
       {10, 20, 30},
       kMaxInt,
       400,
       120,
       {Rect(16, 26, 120, 10), Rect(154, 21, 120, 20), Rect(292, 16, 120, 30)}},
      // A rail with no finite centre offset is not centred.
      {"infinite rail", {100}, 1, kInf, 120, {Rect(16, 16, 120, 100)}},
      {"NaN rail", {100}, 1, kNaN, 120, {Rect(16, 16, 120, 100)}},
  };
  for (const Case& c : cases) {
    // In the narrow rail the offset would be (200 - 52 - 258) / 2 = -55. It is held at 0, so the
    // row starts at 16 and runs out on the right, not on the left.
    const std::vector<Rect> frames = RailGrid::layout(c.heights, c.columns, c.rail, c.thumb);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(frames.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].origin, c.expected[i].origin) << c.name << " [" << i << "]";
      EXPECT_EQ(frames[i].size, c.expected[i].size) << c.name << " [" << i << "]";
    }
  }
}

// The aspect is height over width, held between 0.27 and 15/11 before it is multiplied by the
// thumbnail's width and rounded. Without the limits, 0.1 would give a height of 10 instead of 27.
TEST(RailGridTest, ThumbHeight) {
  struct Case {
    double thumb, aspect, expected;
  } cases[] = {
      {100, 0.1, 27},                                            // flatter than 0.27
      {100, 2, 136},                                             // 100 * 15/11 = 136.36
      {100, 0.75, 75},         {100, 0.27, 27}, {101, 0.5, 51},  // 50.5 rounds away from zero
      {110, 15.0 / 11.0, 150},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RailGrid::thumbHeight(c.thumb, c.aspect), c.expected) << c.aspect;
  }
}

// Up equals left and down equals right: each move is one step in the list, not one row. A step
// past either end gives nullopt, and so does a start outside the list, even when the step would
// lead back in, as from 10 to 9.
TEST(RailGridTest, Moved) {
  using RailGrid::Move;
  struct Case {
    int64_t index;
    Move move;
    int64_t count;
    std::optional<int64_t> expected;
  } cases[] = {
      {0, Move::left, 10, std::nullopt},
      {0, Move::up, 10, std::nullopt},
      {9, Move::right, 10, std::nullopt},
      {9, Move::down, 10, std::nullopt},
      {10, Move::left, 10, std::nullopt},
      {-1, Move::right, 10, std::nullopt},
      {3, Move::down, 10, 4},
      {3, Move::up, 10, 2},
      {3, Move::right, 10, 4},
      {3, Move::left, 10, 2},
      {0, Move::right, 0, std::nullopt},
      {kMaxInt - 1, Move::down, kMaxInt, std::nullopt},
  };
  for (const Case& c : cases) {
    // In the last case the index is already the final one, so the move is refused although index +
    // 1 would still fit the integer.
    EXPECT_EQ(RailGrid::moved(c.index, c.move, c.count), c.expected)
        << c.index << " " << static_cast<int>(c.move);
  }
}

// Both ends are included and the result keeps the list's order, whichever end is the anchor. A
// missing anchor leaves the target alone; a missing target leaves nothing.
TEST(RailGridTest, Range) {
  using Ids = std::vector<std::string>;
  struct Case {
    const char* name;
    Ids ids;
    std::string anchor, target;
    Ids expected;
  } cases[] = {
      {"anchor before target", {"a", "b", "c", "d"}, "b", "d", {"b", "c", "d"}},
      {"anchor after target", {"a", "b", "c", "d"}, "c", "a", {"a", "b", "c"}},
      {"anchor is target", {"a", "b"}, "b", "b", {"b"}},
      {"anchor missing", {"a", "b", "c"}, "z", "b", {"b"}},
      {"target missing", {"a", "b", "c"}, "a", "z", {}},
      {"first occurrences", {"a", "b", "a", "c"}, "c", "a", {"a", "b", "a", "c"}},
      {"empty list", {}, "a", "a", {}},
  };
  for (const Case& c : cases) {
    // With duplicates the first match counts: from "c" at 3 to "a" at 0 all four are taken, while
    // the nearer "a" at 2 would give only two.
    EXPECT_EQ(RailGrid::range(c.ids, c.anchor, c.target), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
