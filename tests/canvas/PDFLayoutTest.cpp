/*
 * Checks a grid layout in three steps: a column count is chosen, origins are laid out row by row
 * with a gap, and sizes are paired with origins by index to give frames and their bounds. The
 * tests share no state, but the two-column origins expected in one are typed in as the input of
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "TracemarkCore/canvas/PDFLayout.h"

namespace tracemark {
namespace {

TEST(PDFLayoutTest, ColumnsForACount) {
  // The counts straddle the steps at 16 and 25; the largest int64_t must still give 6, without
  // overflow.
  struct Case {
    int64_t count;
    int64_t columns;
  } cases[] = {{-1, 1}, {0, 1},  {1, 1},   {2, 2},
               {4, 4},  {5, 4},  {16, 4},  {17, 5},
               {25, 5}, {26, 6}, {100, 6}, {std::numeric_limits<int64_t>::max(), 6}};
  for (const Case& c : cases) EXPECT_EQ(PDFLayout::columns(c.count), c.columns) << c.count;
}

TEST(PDFLayoutTest, OriginsFillRowsBelowTheTallestEntry) {
  const std::vector<Size> sizes = {{100, 50}, {80, 70}, {60, 40}};
  struct Case {
    const char* name;
    std::optional<int64_t> columns;
    // For two columns, x is 100 + 10 = 110, and the second row starts at 70 + 10 = 80.
    std::vector<Point> expected;
  } cases[] = {
      {"two columns", 2, {{0, 0}, {110, 0}, {0, 80}}},
      {"zero columns is one", 0, {{0, 0}, {0, 60}, {0, 140}}},
      {"negative columns is one", -3, {{0, 0}, {0, 60}, {0, 140}}},
      {"absent: three make one row", std::nullopt, {{0, 0}, {110, 0}, {200, 0}}},
      {"more columns than sizes", 9, {{0, 0}, {110, 0}, {200, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PDFLayout::origins(sizes, c.columns, 10), c.expected) << c.name;
  }
  EXPECT_TRUE(PDFLayout::origins({}, 2, 10).empty());
}

TEST(PDFLayoutTest, FramesAndBounds) {
  const std::vector<Size> sizes = {{100, 50}, {80, 70}, {60, 40}};
  const std::vector<Point> origins = {{0, 0}, {110, 0}, {0, 80}};
  EXPECT_EQ(PDFLayout::frames(sizes, origins),
            (std::vector<Rect>{Rect(0, 0, 100, 50), Rect(110, 0, 80, 70), Rect(0, 80, 60, 40)}));
  // Right edge 110 + 80 = 190, bottom 80 + 40 = 120.
  EXPECT_EQ(PDFLayout::bounds(sizes, origins), Rect(0, 0, 190, 120));

  // The shorter list decides how many frames there are.
  const std::vector<Point> two(origins.begin(), origins.begin() + 2);
  EXPECT_EQ(PDFLayout::frames(sizes, two).size(), 2u);
  EXPECT_EQ(PDFLayout::bounds(sizes, two), Rect(0, 0, 190, 70));

  EXPECT_TRUE(PDFLayout::bounds({}, {}).isNull());
  // Sizes without origins form no pairs, hence a null rectangle.
  EXPECT_TRUE(PDFLayout::bounds(sizes, {}).isNull());
}

}  // namespace
}  // namespace tracemark
