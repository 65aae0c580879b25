#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/canvas/Contrast.h"

namespace tracemark {
namespace {

RGB gray(double v) { return RGB{v, v, v}; }

std::vector<RGB> repeated(const RGB& colour, size_t count) {
  return std::vector<RGB>(count, colour);
}

std::vector<RGB> joined(std::vector<RGB> a, const std::vector<RGB>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ContrastTest, OklabMatchesThePublishedPrimaries) {
  // Reference coordinates of the sRGB primaries and white in OKLab.
  struct Case {
    const char* name;
    RGB colour;
    double L, a, b;
  } cases[] = {
      {"red", {1, 0, 0}, 0.627955, 0.224863, 0.125846},
      {"green", {0, 1, 0}, 0.866440, -0.233888, 0.179498},
      {"blue", {0, 0, 1}, 0.452014, -0.032457, -0.311528},
      {"white", {1, 1, 1}, 1.0, 0.0, 0.0},
      {"black", {0, 0, 0}, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const Contrast::Lab lab = Contrast::oklab(c.colour);
    EXPECT_NEAR(lab.L, c.L, 1e-5) << c.name;
    EXPECT_NEAR(lab.a, c.a, 1e-5) << c.name;
    EXPECT_NEAR(lab.b, c.b, 1e-5) << c.name;
  }
}

TEST(ContrastTest, LuminanceAndRatioFollowWcagWithTheSrgbThreshold) {
  EXPECT_NEAR(Contrast::luminance(RGB::white), 1.0, 1e-12);
  EXPECT_NEAR(Contrast::luminance({1, 0, 0}), 0.2126, 1e-12);
  EXPECT_NEAR(Contrast::luminance({0, 0, 1}), 0.0722, 1e-12);
  // 0.04045 is still on the linear segment.
  EXPECT_NEAR(Contrast::luminance(gray(0.04045)), 0.04045 / 12.92, 1e-15);
  EXPECT_NEAR(Contrast::luminance(gray(0.5)), 0.214041, 1e-6);

  EXPECT_NEAR(Contrast::ratio(RGB::white, gray(0)), 21.0, 1e-9);
  EXPECT_EQ(Contrast::ratio(gray(0.3), {0.9, 0.1, 0.4}),
            Contrast::ratio({0.9, 0.1, 0.4}, gray(0.3)));
  EXPECT_EQ(Contrast::ratio(gray(0.3), gray(0.3)), 1.0);
}

TEST(ContrastTest, TooCloseUsesTheRatioOnlyInTheMiddleBand) {
  struct Case {
    const char* name;
    RGB c1, c2;
    bool expected;
  } cases[] = {
      {"a colour with itself", {0.2, 0.6, 0.3}, {0.2, 0.6, 0.3}, true},
      {"black and white", gray(0), gray(1), false},
      // About 0.25 apart with a ratio of about 1.25: the ratio decides, and
      // it is low.
      {"0.25 apart, similar luminance", {0.3, 0.2, 0.9}, gray(0.4), true},
      // About 0.25 apart with a ratio of about 2.5.
      {"0.25 apart, different luminance", gray(0.81), gray(0.5), false},
      // About 0.317 apart: clear whatever the ratio.
      {"0.317 apart", gray(0.12), gray(0.45), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Contrast::tooClose(c.c1, c.c2), c.expected) << c.name;
}

TEST(ContrastTest, NearestAndSpread) {
  // Without samples the nearest distance starts at 1 (an out-of-range gray 2
  // lies about 1.7 from black).
  EXPECT_EQ(Contrast::nearest({}, gray(2), gray(0)), 1.0);
  EXPECT_NEAR(Contrast::nearest({}, RGB::white, gray(0.5)), 1.0 - 0.598, 1e-3);
  const std::vector<RGB> samples = {gray(0), gray(0.99)};
  EXPECT_NEAR(Contrast::nearest(samples, RGB::white, gray(0)),
              Contrast::distance(RGB::white, gray(0.99)), 1e-15);
  EXPECT_EQ(Contrast::nearest(samples, RGB::ink, RGB::ink), 0.0);

  EXPECT_EQ(Contrast::spread({}), 0.0);
  const RGB one[] = {gray(0.3)};
  EXPECT_EQ(Contrast::spread(one), 0.0);
  EXPECT_NEAR(Contrast::spread(repeated({0.2, 0.7, 0.1}, 5)), 0.0, 1e-12);
  // Black and white: each lies half the L range from the mean.
  const RGB pair[] = {gray(0), gray(1)};
  EXPECT_NEAR(Contrast::spread(pair), 0.5, 1e-6);
}

// Samples under a stroke and the colour a rule picks for it.
struct SampleCase {
  const char* name;
  std::vector<RGB> samples;
  RGB stroke;
  std::optional<RGB> expected;
};

TEST(ContrastTest, HaloNeedsTwoClashesAndPrefersWhiteUnlessTheStrokeIsLight) {
  const SampleCase cases[] = {
      {"no samples", {}, gray(0.5), std::nullopt},
      {"one clash", joined({gray(0.9)}, repeated(gray(0), 27)), gray(0.9), std::nullopt},
      {"two clashes, light stroke", joined(repeated(gray(0.9), 2), repeated(gray(0), 26)),
       gray(0.9), RGB::ink},
      {"two clashes, dark stroke", repeated(gray(0.2), 2), gray(0.2), RGB::white},
      // The ink's nearest distance is to the stroke itself, 0.
      {"ink stroke", repeated(RGB::ink, 3), RGB::ink, RGB::white},
      {"white stroke on white", repeated(RGB::white, 3), RGB::white, RGB::ink},
  };
  for (const SampleCase& c : cases)
    EXPECT_EQ(Contrast::halo(c.samples, c.stroke), c.expected) << c.name;
}

TEST(ContrastTest, OutlineOnBusyOrClashingBackgrounds) {
  // Gray 0.45 against a 0.12 stroke: 0.317 apart and a ratio of 3.5, so
  // neither clashing nor low-contrast, and 17 of them with 3 copies of the
  // stroke spread only about 0.081.
  const RGB stroke = gray(0.12);
  const SampleCase cases[] = {
      {"two busy samples", {gray(0), gray(1)}, {1, 0, 0}, std::nullopt},
      {"three busy samples", {gray(0), gray(1), gray(0)}, {1, 0, 0}, RGB::white},
      {"3 of 20 clash", joined(repeated(gray(0.45), 17), repeated(stroke, 3)), stroke, RGB::white},
      {"2 of 20 clash", joined(repeated(gray(0.45), 18), repeated(stroke, 2)), stroke,
       std::nullopt},
      {"calm and clear", repeated(gray(0.45), 20), stroke, std::nullopt},
      {"white stroke", repeated(RGB::white, 4), RGB::white, RGB::ink},
      {"black stroke", repeated(gray(0), 4), gray(0), RGB::white},
  };
  for (const SampleCase& c : cases) {
    EXPECT_EQ(Contrast::outline(c.samples, c.stroke), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
