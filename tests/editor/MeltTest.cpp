/*
 * Checks that Melt::tensDigit gives the second decimal digit from the right, so 123 gives 2, and
 * gives 0 below 10 and for negative numbers, even for -15.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "TracemarkCore/editor/Melt.h"

namespace tracemark {
namespace {

TEST(MeltTest, TensDigit) {
  struct Case {
    int64_t n;
    int64_t digit;
  } cases[] = {{0, 0},
               {9, 0},
               {10, 1},
               {99, 9},
               {123, 2},
               {-15, 0},
               {std::numeric_limits<int64_t>::min(), 0},
               {std::numeric_limits<int64_t>::max(), 0}};
  for (const Case& c : cases) EXPECT_EQ(Melt::tensDigit(c.n), c.digit) << c.n;
}

}  // namespace
}  // namespace tracemark
