#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TracemarkCore/editor/PencilStroke.h"

namespace tracemark {
namespace {

using Points = std::vector<Point>;

TEST(PencilStrokeTest, SmoothLeavesShortStrokesAlone) {
  for (const Points& points : {Points{}, Points{{1, 2}}, Points{{0, 0}, {3, 7}}}) {
    EXPECT_EQ(PencilStroke::smooth(points, 1), points);
  }
}

TEST(PencilStrokeTest, SmoothThenSimplifyAtTheScale) {
  // Two passes take the peak (10, 10) to (10, 5) and then (10, 2.5).
  const Points peak = {{0, 0}, {10, 10}, {20, 0}};
  const Points kept = {{0, 0}, {10, 2.5}, {20, 0}};
  const Points dropped = {{0, 0}, {20, 0}};
  struct Case {
    const char* name;
    double scale;
    Points expected;
  } cases[] = {
      {"scale 1, tolerance 0.6", 1, kept},
      {"scale 0.1, tolerance 6", 0.1, dropped},
      {"zoomed in, tolerance 0.12", 5, kept},
      {"scale 0 counts as 0.01", 0, dropped},
      {"negative scale counts as 0.01", -3, dropped},
      {"NaN scale counts as 0.01", std::nan(""), dropped},
  };
  for (const Case& c : cases) EXPECT_EQ(PencilStroke::smooth(peak, c.scale), c.expected) << c.name;
}

TEST(PencilStrokeTest, EachPassReadsThePointsAsTheyWereBeforeIt) {
  // Pass 1: (4, 2), (8, 4). Pass 2: (4, 2), (8, 2.5). Smoothing in place would
  // give other values. A tiny tolerance keeps every point.
  const Points stroke = {{0, 0}, {4, 0}, {8, 8}, {12, 0}};
  EXPECT_EQ(PencilStroke::smooth(stroke, 1000), (Points{{0, 0}, {4, 2}, {8, 2.5}, {12, 0}}));
}

TEST(PencilStrokeTest, SimplifyKeepsOnlyPointsStrictlyBeyondTheTolerance) {
  struct Case {
    const char* name;
    Points points;
    double tolerance;
    Points expected;
  } cases[] = {
      {"too short", {{0, 0}, {5, 5}}, 0, {{0, 0}, {5, 5}}},
      {"distance equal to the tolerance is dropped",
       {{0, 0}, {5, 0.6}, {10, 0}},
       0.6,
       {{0, 0}, {10, 0}}},
      {"a hair beyond is kept", {{0, 0}, {5, 0.6}, {10, 0}}, 0.5999, {{0, 0}, {5, 0.6}, {10, 0}}},
      {"beyond the segment's end measures to the end",
       {{0, 0}, {13, 0}, {10, 0}},
       2.9,
       {{0, 0}, {13, 0}, {10, 0}}},
      {"closed stroke measures to the start",
       {{0, 0}, {3, 4}, {0, 0}},
       4.9,
       {{0, 0}, {3, 4}, {0, 0}}},
      {"closed stroke, exactly at the tolerance", {{0, 0}, {3, 4}, {0, 0}}, 5, {{0, 0}, {0, 0}}},
      // Both inner points lie 1 from the chord; the first is taken, and the
      // second then lies about 0.566 from its new segment.
      {"ties go to the first point",
       {{0, 0}, {3, 1}, {7, 1}, {10, 0}},
       0.6,
       {{0, 0}, {3, 1}, {10, 0}}},
      // (1, 5) is kept first, then (3, -5) on the later range; (2, 0) then lies
      // on the segment between them.
      {"kept points stay in input order",
       {{0, 0}, {1, 5}, {2, 0}, {3, -5}, {4, 0}},
       1,
       {{0, 0}, {1, 5}, {3, -5}, {4, 0}}},
      {"straight line collapses", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.01, {{0, 0}, {3, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PencilStroke::simplify(c.points, c.tolerance), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
