#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
// an empty shot far off (position 21): enough shots for a tree of boxes.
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

// A shot reaching out to infinity, and a pile of shots that each cover the
// whole canvas, answer as the plain rules do.
TEST(ShotGridTest, UnboundedAndPiledShots) {
  // An edge that is not finite leaves no canvas to divide.
  std::vector<Shot> unbounded = canvas().shots;
  unbounded.push_back(shot(30, Rect(-kInf, 500, kInf, 10)));
  // Forty shots that each cover the whole canvas, stacked.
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

// Today's rules, shot by shot, kept plain to check the grid against: the
// topmost holder in drawing order (the larger key, then the later position),
// and the union of the parts in array order.
std::optional<size_t> topByScan(const std::vector<Shot>& shots, Point p) {
  std::optional<size_t> top;
  for (size_t k = 0; k < shots.size(); ++k) {
    if (!shots[k].rect.contains(p)) continue;
    const auto key = [&](size_t i) { return shots[i].z ? *shots[i].z : static_cast<int64_t>(i); };
    if (!top || key(*top) <= key(k)) top = k;
  }
  return top;
}

Rect visibleByScan(const std::vector<Shot>& shots, const Rect& rect) {
  Rect visible = Rect::null();
  for (const Shot& s : shots) {
    const Rect part = rect.intersection(s.rect);
    if (!part.isEmpty()) visible = visible.unionWith(part);
  }
  return visible;
}

// Bit for bit, so that a union rounded in another order shows.
bool sameBits(const Rect& a, const Rect& b) {
  const double x[] = {a.origin.x, a.origin.y, a.size.width, a.size.height};
  const double y[] = {b.origin.x, b.origin.y, b.size.width, b.size.height};
  return std::memcmp(x, y, sizeof x) == 0;
}

// A small generator of the canvases hostile documents are made of.
class Canvases {
 public:
  explicit Canvases(uint64_t seed) : state_(seed) {}

  uint64_t bits() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 11;
  }
  double unit() { return static_cast<double>(bits()) / static_cast<double>(uint64_t{1} << 53); }
  size_t below(size_t n) { return static_cast<size_t>(bits() % n); }

  // Shots in one of several shapes: a grid with gaps, a row, a column, a
  // diagonal, scattered fractional rects, a crowd beside one far-off shot,
  // a pile, crossing strips, and rects whose edges mix magnitudes so that
  // unions round. Some stacked
  // by z, some empty or of negative size, now and then one that is not
  // finite.
  std::vector<Shot> shots(int shape, size_t count) {
    std::vector<Shot> out;
    const size_t across = 1 + static_cast<size_t>(std::sqrt(static_cast<double>(count)));
    for (size_t k = 0; k < count; ++k) {
      Rect r;
      switch (shape) {
        case 0:
          r = Rect(static_cast<double>(k % across) * 120, static_cast<double>(k / across) * 100,
                   100, 80);
          break;
        case 1:
          r = Rect(static_cast<double>(k) * 50, 0, 40 + static_cast<double>(below(3)) * 5, 30);
          break;
        case 2:
          r = Rect(0, static_cast<double>(k) * 50, 30, 40 + static_cast<double>(below(3)) * 5);
          break;
        case 3:
          r = Rect(static_cast<double>(k) * 110, static_cast<double>(k) * 90, 100, 80);
          break;
        case 4:
          r = Rect(unit() * 3000, unit() * 2000, unit() * 300 - 20, unit() * 250 - 10);
          break;
        case 5:
          r = k == 0 ? Rect(1e9, 1e9, 10, 10)
                     : Rect(unit() * 500, unit() * 400, 20 + unit() * 60, 20 + unit() * 60);
          break;
        case 6:
          // A pile: shots over the whole canvas, a little apart, and now and
          // then a small one or one reaching out to infinity.
          r = below(6) == 0 ? Rect(unit() * 900, unit() * 900, 50, 50)
                            : Rect(static_cast<double>(below(4)), static_cast<double>(below(4)),
                                   1000 - static_cast<double>(below(3)), 1000);
          if (below(10) == 0) r.size.width = kInf;
          if (below(10) == 0) r = Rect(-kInf, r.origin.y, kInf, r.size.height);
          break;
        case 7:
          // Crossing strips, each the full width or height, holes between.
          r = k % 2 == 0 ? Rect(0, static_cast<double>(k) * 10, 2000, 4)
                         : Rect(static_cast<double>(k) * 10, 0, 4, 2000);
          break;
        default: {
          // Tiny and odd offsets on edges near 1: the rounding of a
          // difference then depends on which edges meet.
          const double tiny[] = {0, 0x1p-53, 0x1p-52, 3 * 0x1p-53, 1e-17, 0.1};
          r = Rect(tiny[below(6)] + static_cast<double>(below(3)), tiny[below(6)],
                   1.5 + tiny[below(6)] + static_cast<double>(below(3)), 1 + tiny[below(6)]);
          break;
        }
      }
      if (below(12) == 0) r.size.width = 0;
      if (below(15) == 0) r.size.height = -r.size.height;
      if (below(40) == 0) r = oddRect();
      Shot s = shot(static_cast<uint8_t>(k), r);
      if (below(4) == 0) s.z = static_cast<int64_t>(below(6));
      out.push_back(s);
    }
    return out;
  }

  // A rect with an edge that is not finite.
  Rect oddRect() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect odd[] = {Rect(-kInf, 10, kInf, 50), Rect(10, 20, kInf, 30), Rect(nan, 5, 10, 10),
                        Rect(5, 5, nan, nan),      Rect::null(),           Rect(-kInf, 0, 5, 5),
                        Rect(1e308, 0, 1e308, 40)};
    return odd[below(7)];
  }

  // A point inside, on an edge of, beside or far from a shot, or one that is
  // not finite.
  Point point(const std::vector<Shot>& shots, const Rect& box) {
    const Rect& r = shots[below(shots.size())].rect;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far[] = {1e6, 1e12, 1e20, 1e160, 1e300};
    switch (below(10)) {
      case 0:
        return {r.minX() + unit() * r.width(), r.minY() + unit() * r.height()};
      case 1:
        return {below(2) ? r.minX() : r.maxX(), r.minY() + unit() * r.height()};
      case 2:
        return {below(2) ? r.minX() : r.maxX(), below(2) ? r.minY() : r.maxY()};
      case 3:
        return {box.minX() - 1 - unit() * 5, box.minY() + unit() * box.height()};
      case 4:
        return {box.minX() + unit() * box.width(), box.maxY() + unit() * 5};
      case 5:
        return {box.maxX() + far[below(5)], box.midY() + (unit() - 0.5) * far[below(5)]};
      case 6:
        return {box.midX() - far[below(5)] * unit(), box.minY() - far[below(5)]};
      case 7: {
        const double odd[] = {nan, kInf, -kInf};
        return below(2) ? Point{odd[below(3)], r.minY() + unit() * 100}
                        : Point{r.minX() - unit() * 100, odd[below(3)]};
      }
      case 8:
        return {nan, nan};
      default:
        return {box.minX() - 50 + unit() * (box.width() + 100),
                box.minY() - 50 + unit() * (box.height() + 100)};
    }
  }

  // An item rect over one shot, over several, over all of them (just, or
  // past the box), astray, or with an edge that is not finite.
  Rect itemRect(const std::vector<Shot>& shots, const Rect& box) {
    const Rect& r = shots[below(shots.size())].rect;
    switch (below(7)) {
      case 0:
        return r.insetBy(r.width() / 4, r.height() / 4);
      case 1:
        return r.unionWith(shots[below(shots.size())].rect)
            .unionWith(shots[below(shots.size())].rect);
      case 2:
        return box;
      case 3:
        return box.insetBy(-unit() * 30, -unit() * 30);
      case 4:
        return box.insetBy(unit() * box.width() / 5, unit() * box.height() / 5);
      case 5:
        return oddRect();
      default:
        return Rect(box.minX() + unit() * box.width(), box.minY() + unit() * box.height(),
                    unit() * 400 - 50, unit() * 400 - 50);
    }
  }

 private:
  uint64_t state_;
};

// Thousands of random canvases of every shape, with points and items all
// over and round them: the grid answers as today's rules do, the visible
// rect to the last bit.
TEST(ShotGridTest, AgreesWithTodaysRulesOnHostileShapes) {
  Canvases gen(42);
  for (int round = 0; round < 2700; ++round) {
    const int shape = round % 9;
    // Now and then thousands of shots, for a tree several boxes deep.
    const size_t count = 1 + gen.below(round % 300 == 0 ? 6000 : round % 10 == 0 ? 400 : 40);
    const Markup markup = withShots(gen.shots(shape, count));
    Rect box = Rect::null();
    for (const Shot& s : markup.shots) {
      if (std::isfinite(s.rect.minX()) && std::isfinite(s.rect.maxX()) &&
          std::isfinite(s.rect.minY()) && std::isfinite(s.rect.maxY())) {
        box = box.unionWith(s.rect);
      }
    }
    if (box.isNull()) box = Rect(0, 0, 10, 10);
    const ShotGrid grid(markup);
    for (int q = 0; q < 40; ++q) {
      const Point p = gen.point(markup.shots, box);
      ASSERT_EQ(grid.topShotAt(p), topByScan(markup.shots, p))
          << "round " << round << " at " << p.x << ", " << p.y;
      ASSERT_EQ(grid.nearestShot(p), testing::nearestShotByRule(markup.shots, p))
          << "round " << round << " at " << p.x << ", " << p.y;
      Item item;
      item.rect = gen.itemRect(markup.shots, box);
      const Rect expected = visibleByScan(markup.shots, item.rect);
      ASSERT_TRUE(sameBits(grid.visibleRect(item), expected))
          << "round " << round << " item " << item.rect.origin.x << ", " << item.rect.origin.y
          << ", " << item.rect.size.width << ", " << item.rect.size.height;
    }
  }
}

}  // namespace
}  // namespace tracemark
