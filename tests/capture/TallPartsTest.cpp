/*
 * These tests fix when a page counts as tall and how its height is cut into overlapping row
 * ranges. TallParts::isTall compares height with viewport, and split returns one whole range for
 * pages that aren't tall. Both must cope with zero, negative and huge sizes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "TracemarkCore/capture/TallParts.h"

namespace tracemark {
namespace {

using TallParts::Rows;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The limit itself isn't tall: 2500 rows for a viewport of 1000 fail, 2501 pass. Without a
// positive viewport nothing is tall. The kMax cases demand a comparison that doesn't overflow.
TEST(TallPartsTest, TallMeansMoreThanTwoAndAHalfViewports) {
  struct Case {
    int64_t viewport, height;
    bool expected;
  } cases[] = {
      {1000, 2500, false}, {1000, 2501, true}, {2, 5, false},    {2, 6, true},
      {0, 1000000, false}, {-5, 1000, false},  {1000, 0, false}, {1000, -1, false},
      {kMax, kMax, false}, {1, kMax, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TallParts::isTall(c.viewport, c.height), c.expected) << c.viewport << " " << c.height;
  }
}

// Sizes holds viewport, height, maxPart and overlap. A part is 1.6 viewports, capped by maxPart,
// then raised to at least four overlaps. Each next part starts one overlap before the previous
// end, 1600 - 100 = 1500. A last part shorter than a third of a part is absorbed by extending the
// one before: with parts of 1000, rows 3800 to 4000 are too few, so 2850 runs to 4000.
TEST(TallPartsTest, SplitCutsOverlappingPartsAndMergesAThinLastOne) {
  struct Case {
    const char* name;
    TallParts::Sizes sizes;
    std::vector<Rows> expected;
  } cases[] = {
      // viewport 1000, maxPart 4000, overlap 100: parts of trunc(1000 * 1.6) = 1600.
      {"not tall", {1000, 2500, 4000, 100}, {{0, 2500}}},
      {"height 0", {1000, 0, 4000, 100}, {{0, 0}}},
      {"no viewport", {0, 9000, 4000, 100}, {{0, 9000}}},
      {"last part of 1000 rows stays",
       {1000, 10000, 4000, 100},
       {{0, 1600},
        {1500, 3100},
        {3000, 4600},
        {4500, 6100},
        {6000, 7600},
        {7500, 9100},
        {9000, 10000}}},
      {"last part of 300 rows merges", {1000, 3300, 4000, 100}, {{0, 1600}, {1500, 3300}}},
      // 1600 / 3 = 533: a last part 3000...3533 stays, 3000...3532 merges.
      {"533 rows stay", {1000, 3533, 4000, 100}, {{0, 1600}, {1500, 3100}, {3000, 3533}}},
      {"532 rows merge", {1000, 3532, 4000, 100}, {{0, 1600}, {1500, 3532}}},
      {"maxPart below the viewport's part",
       {800, 4000, 1000, 50},
       {{0, 1000}, {950, 1950}, {1900, 2900}, {2850, 4000}}},
      // 4 * 500 = 2000 rows, above both maxPart and 1600.
      {"overlap raises the part", {1000, 5000, 1200, 500}, {{0, 2000}, {1500, 3500}, {3000, 5000}}},
      {"parts end exactly at the height", {1000, 3200, 1600, 0}, {{0, 1600}, {1600, 3200}}},
      // Outside the caller's limits the parts still advance.
      {"maxPart 0 counts as 1", {1, 4, 0, 0}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"negative overlap counts as 0", {1, 3, 1, -7}, {{0, 1}, {1, 2}, {2, 3}}},
      {"negative height counts as 0", {1000, -5, 4000, 100}, {{0, 0}}},
      {"huge overlap", {1000, 9000, 4000, kMax}, {{0, 9000}}},
      {"huge maxPart",
       {10, 100, kMax, 0},
       {{0, 16}, {16, 32}, {32, 48}, {48, 64}, {64, 80}, {80, 100}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TallParts::split(c.sizes), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
