/*
 * Checks the search for an image encoding that fits a size limit. ShareEncoding::next takes the
 * encoding just tried, the size it gave and the limit, and answers with the next one to try. No
 * answer means either that the size fits or that nothing smaller is worth trying, so a caller has
 * to compare the size itself to tell which. The chain goes from png to a full-size jpeg and then
 * to ever smaller jpegs, and two tests feed each answer back in to show that it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "TracemarkCore/sharing/ShareEncoding.h"

namespace tracemark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const ShareEncoding png = ShareEncoding::png();
ShareEncoding jpeg(double quality, double scale) { return ShareEncoding::jpeg(quality, scale); }

TEST(ShareEncodingTest, NextStep) {
  // From one jpeg to the next, the scale is multiplied by 0.95 × √(limit / size), held between 0.3
  // and 0.9. The root is there because the number of pixels grows with the square of the scale.
  // For 8,000,000 bytes against 4,000,000 the factor is about 0.672. From png the size plays no
  // part: the next step is full scale at quality 0.85.
  struct Case {
    const char* name;
    ShareEncoding current;
    int64_t size, limit;
    std::optional<ShareEncoding> next;
  } cases[] = {
      {"size equal to the limit fits", jpeg(0.85, 1), 4'000'000, 4'000'000, std::nullopt},
      {"png that fits", png, 10, 4'000'000, std::nullopt},
      {"png over the limit", png, 4'000'001, 4'000'000, jpeg(0.85, 1.0)},
      {"png far over the limit", png, 400'000'000, 1, jpeg(0.85, 1.0)},
      // 0.95 × √(4e6 / 8e6), inside the band.
      {"twice the limit", jpeg(0.85, 1), 8'000'000, 4'000'000, jpeg(0.8, 0.95 * std::sqrt(0.5))},
      // 0.95 × √(0.99999975) ≈ 0.95 is 0.9 or more: the largest factor.
      {"just over the limit", jpeg(0.8, 0.5), 4'000'001, 4'000'000, jpeg(0.8, 0.5 * 0.9)},
      // 0.95 × √0.01 = 0.095, below the smallest factor 0.3.
      {"a hundred times the limit", jpeg(0.8, 0.5), 400'000'000, 4'000'000, jpeg(0.8, 0.5 * 0.3)},
      // 0.1 × 0.3 = 0.03 < 0.05: nothing more to try.
      {"too small to go on", jpeg(0.8, 0.1), 400'000'000, 4'000'000, std::nullopt},
      {"the last quality plays no part", jpeg(kNaN, 1), 8'000'000, 4'000'000,
       jpeg(0.8, 0.95 * std::sqrt(0.5))},
  };
  for (const Case& c : cases) {
    const std::optional<ShareEncoding> next = ShareEncoding::next(c.current, c.size, c.limit);
    // Presence has to agree before either side is dereferenced.
    ASSERT_EQ(next.has_value(), c.next.has_value()) << c.name;
    if (!next) continue;
    EXPECT_EQ(next->kind, c.next->kind) << c.name;
    // Fields are compared one by one with a tolerance, because the expected scales are products of
    // doubles and == on encodings allows no rounding difference.
    EXPECT_DOUBLE_EQ(next->quality, c.next->quality) << c.name;
    EXPECT_DOUBLE_EQ(next->scale, c.next->scale) << c.name;
  }
}

// The smallest factor from full size: 1.0, 0.3, 0.09, and 0.027 is below 0.05.
TEST(ShareEncodingTest, ChainFromPngEnds) {
  const double expectedScales[] = {1.0, 0.3, 0.09};
  std::optional<ShareEncoding> step = png;
  for (double expected : expectedScales) {
    // Each image is 100 times the limit, so the computed factor of 0.095 is raised to 0.3 at each
    // jpeg step. The first call starts from png and gives full scale.
    step = ShareEncoding::next(*step, 100'000'000, 1'000'000);
    ASSERT_TRUE(step.has_value()) << expected;
    EXPECT_EQ(step->kind, ShareEncoding::Kind::jpeg);
    EXPECT_DOUBLE_EQ(step->scale, expected);
  }
  // Only the first jpeg has quality 0.85; those after it have 0.8, and from there the scale alone
  // shrinks.
  EXPECT_DOUBLE_EQ(step->quality, 0.8);
  EXPECT_EQ(ShareEncoding::next(*step, 100'000'000, 1'000'000), std::nullopt);
}

// Inputs that used to give a NaN or infinite scale, which never fell below
// the smallest scale: the caller's loop asked again forever.
TEST(ShareEncodingTest, InputsThatCannotShrinkAnswerNone) {
  // In each row the size is over the limit, so an empty answer cannot mean that the image fits.
  struct Case {
    const char* name;
    ShareEncoding current;
    int64_t size, limit;
  } cases[] = {
      {"limit 0", jpeg(0.8, 1), 5, 0},           {"negative limit", jpeg(0.8, 1), 5, -100},
      {"png with limit 0", png, 5, 0},           {"NaN scale", jpeg(0.8, kNaN), 8, 4},
      {"infinite scale", jpeg(0.8, kInf), 8, 4}, {"minus infinite scale", jpeg(0.8, -kInf), 8, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShareEncoding::next(c.current, c.size, c.limit), std::nullopt) << c.name;
  }
}

// A caller that encodes each answer and always overshoots still stops.
TEST(ShareEncodingTest, EveryChainEnds) {
  // INT64_MAX - 1 is the largest limit for which limit + 1 in the loop does not overflow.
  const int64_t limits[] = {1, 1000, 4'000'000, INT64_MAX - 1};
  for (int64_t limit : limits) {
    std::optional<ShareEncoding> step = png;
    int steps = 0;
    // The bound of 100 makes a chain that never ends fail the check below instead of hanging the
    // test.
    while (step && steps < 100) {
      // One byte over is the smallest overshoot. For the larger limits it gives the mildest
      // factor, 0.9, and so the longest chain: one call to reach jpeg, 28 that shrink it and one
      // that answers nothing, since 0.9^28 is about 0.052 and 0.9^29 about 0.047.
      step = ShareEncoding::next(*step, limit + 1, limit);
      ++steps;
    }
    // png, full-size jpeg, then factor 0.9 each step: 0.9^k < 0.05 from k = 29.
    EXPECT_LE(steps, 31) << limit;
  }
}

TEST(ShareEncodingTest, Equality) {
  // Quality and scale count only between two jpegs, so a png with stray values still equals a
  // plain one. A jpeg with a NaN scale does not even equal its own copy.
  struct Case {
    const char* name;
    ShareEncoding a, b;
    bool equal;
  } cases[] = {
      {"png and png", png, png, true},
      {"png ignores its unused fields", png, ShareEncoding{.quality = 3, .scale = 4}, true},
      {"same jpeg", jpeg(0.8, 0.5), jpeg(0.8, 0.5), true},
      {"other scale", jpeg(0.8, 0.5), jpeg(0.8, 0.6), false},
      {"other quality", jpeg(0.8, 0.5), jpeg(0.85, 0.5), false},
      {"jpeg and png", jpeg(0.8, 0.5), png, false},
      {"jpeg at full size and png", jpeg(0, 1), png, false},
      {"NaN equals nothing", jpeg(0.8, kNaN), jpeg(0.8, kNaN), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    // Asked in both orders, so that a comparison which looks at the kind of one side only would
    // show.
    EXPECT_EQ(c.b == c.a, c.equal) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
