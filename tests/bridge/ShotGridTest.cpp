#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "TracemarkCore/bridge/ShotGrid.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "bridge/BridgeTestSupport.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using Bridge::ShotGrid;
using testing::shot;

constexpr double kInf = std::numeric_limits<double>::infinity();

Markup withShots(std::vector<Shot> shots) {
  Markup markup;
  markup.shots = std::move(shots);
  return markup;
}

// 5 x 4 shots of 100 x 100 with gaps of 20 (positions 0 ... 19, row by row),
// a raised shot over the corner where the first four meet (position 20) and
// an empty shot far off (position 21): enough shots for the grid to be used.
Markup canvas() {
  std::vector<Shot> shots;
  for (uint8_t k = 0; k < 20; ++k) {
    shots.push_back(shot(k, Rect((k % 5) * 120.0, (k / 5) * 120.0, 100, 100)));
  }
  shots.push_back(shot(20, Rect(50, 50, 100, 100), 99));
  shots.push_back(shot(21, Rect(700, 700, 0, 0)));
  return withShots(std::move(shots));
}

// The position of the shot MarkupQueries::shotAt gives (ids are unique here).
std::optional<size_t> topByQuery(const Markup& markup, Point p) {
  const std::optional<Shot> top = MarkupQueries::shotAt(markup, p);
  if (!top) return std::nullopt;
  return MarkupQueries::shotIndex(markup, top->id);
}

TEST(ShotGridTest, FindsTheTopmostAndTheNearestShot) {
  const Markup markup = canvas();
  const ShotGrid grid(markup);
  struct Case {
    const char* name;
    Point point;
    std::optional<size_t> top;
    size_t nearest;
  } cases[] = {
      {"inside the first", {10, 10}, 0, 0},
      {"inside one in the middle", {130, 250}, 11, 11},
      {"on a minimum edge: inside", {120, 10}, 1, 1},
      // The first shot's maximum edge is outside it, at distance 0.
      {"on a maximum edge", {100, 10}, std::nullopt, 0},
      {"midway across a gap: the earlier", {110, 10}, std::nullopt, 0},
      {"past the middle of a gap", {111, 10}, std::nullopt, 1},
      // Where four gaps cross, four shots are 10 * sqrt(2) away.
      {"where four gaps cross", {350, 230}, std::nullopt, 7},
      // The raised shot covers the gaps round (110, 110) and the shots under it.
      {"on the raised shot over a gap", {110, 110}, 20, 20},
      {"on the raised shot over a shot", {60, 60}, 20, 0},
      {"on the empty shot, which holds nothing", {700, 700}, std::nullopt, 21},
      {"beyond the canvas", {1000, 50}, std::nullopt, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid.topShotAt(c.point), c.top) << c.name;
    EXPECT_EQ(grid.nearestShot(c.point), c.nearest) << c.name;
  }
  const Markup empty;
  EXPECT_EQ(ShotGrid(empty).topShotAt({0, 0}), std::nullopt);
  EXPECT_EQ(ShotGrid(empty).nearestShot({0, 0}), std::nullopt);
}

TEST(ShotGridTest, ClipsToTheShotsLikeTheQuery) {
  const Markup markup = canvas();
  const ShotGrid grid(markup);
  struct Case {
    const char* name;
    Rect rect;
    Rect visible;
  } cases[] = {
      {"inside one shot", Rect(10, 10, 20, 20), Rect(10, 10, 20, 20)},
      // Over the gap between the first two shots: the parts on each, and the
      // raised shot's part from y = 50 on.
      {"across a gap", Rect(90, 0, 40, 60), Rect(90, 0, 40, 60)},
      {"in a gap only", Rect(101, 0, 18, 40), Rect::null()},
      // Parts of zero width on the edges of the first two shots count for nothing.
      {"touching two shots' edges only", Rect(100, 0, 20, 40), Rect::null()},
      {"off the canvas", Rect(2000, 2000, 10, 10), Rect::null()},
      {"reaching past the canvas", Rect(560, -50, 100, 100), Rect(560, 0, 20, 50)},
  };
  for (const Case& c : cases) {
    Item item;
    item.rect = c.rect;
    EXPECT_EQ(grid.visibleRect(item), c.visible) << c.name;
    EXPECT_EQ(MarkupQueries::visibleRect(markup, item), c.visible) << c.name;
  }
}

// Layouts on which the grid is not built answer the same by scanning.
TEST(ShotGridTest, ScansWhereTheGridWouldNotPay) {
  // An edge that is not finite leaves no canvas to divide.
  std::vector<Shot> unbounded = canvas().shots;
  unbounded.push_back(shot(30, Rect(-kInf, 500, kInf, 10)));
  // Forty shots that each cover the whole canvas would fill every cell.
  std::vector<Shot> piled;
  for (uint8_t k = 0; k < 40; ++k) {
    piled.push_back(
        shot(k, Rect(k, k, 1000, 1000), k % 3 == 0 ? std::optional<int64_t>(k) : std::nullopt));
  }
  for (const Markup& markup : {withShots(unbounded), withShots(piled)}) {
    const ShotGrid grid(markup);
    for (const Point p : {Point{10, 10}, Point{110, 505}, Point{39.5, 39.5}, Point{2000, 3}}) {
      EXPECT_EQ(grid.topShotAt(p), topByQuery(markup, p)) << p.x << ", " << p.y;
      EXPECT_EQ(grid.nearestShot(p), testing::nearestShotByRule(markup.shots, p))
          << p.x << ", " << p.y;
    }
  }
}

// Scattered shots of fractional sizes, some stacked by z, some with negative
// or zero sizes, and points and rects all over and round them: the grid must
// give the answers of the plain queries.
TEST(ShotGridTest, AgreesWithTheQueriesOnScatteredCanvases) {
  uint64_t state = 7;
  const auto next = [&](double range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 53) * range;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<Shot> shots;
    const int count = 5 + static_cast<int>(next(round % 4 == 0 ? 300 : 40));
    for (int k = 0; k < count; ++k) {
      const double w = next(10) < 1 ? 0 : next(300) - 20;
      Shot s = shot(0, Rect(next(3000), next(2000), w, next(250) - 10));
      s.id = Uuid::random();
      if (next(3) < 1) s.z = static_cast<int64_t>(next(5));
      shots.push_back(s);
    }
    const Markup markup = withShots(shots);
    const ShotGrid grid(markup);
    for (int q = 0; q < 200; ++q) {
      const Point p{next(3600) - 300, next(2600) - 300};
      ASSERT_EQ(grid.topShotAt(p), topByQuery(markup, p)) << round << ": " << p.x << ", " << p.y;
      ASSERT_EQ(grid.nearestShot(p), testing::nearestShotByRule(markup.shots, p))
          << round << ": " << p.x << ", " << p.y;
      Item item;
      item.rect = Rect(p.x, p.y, next(400) - 50, next(400) - 50);
      ASSERT_EQ(grid.visibleRect(item), MarkupQueries::visibleRect(markup, item)) << round;
    }
  }
}

}  // namespace
}  // namespace tracemark
