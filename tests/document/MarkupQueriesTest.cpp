/*
 * Checks the answers MarkupQueries gives about the shots of small documents built in memory:
 * stacking order, the hit under a point, lookups by id, the parts of an item that lie on shots,
 * and bounds. Stacking rests on one key per shot, its z if it has one and otherwise its position
 * in the list, with ties going to the lower position. The tables tell shots apart by the last byte
 * of their id. The last test pins the answers for a document without shots.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::box;
using testing::id;
using testing::idNumbers;
using testing::shot;

const Rect kSquare(0, 0, 100, 100);

// Reduces a hit to the last byte of the shot's id, so that tables can state a plain number. No hit
// stays nullopt.
std::optional<int> shotNumberAt(const Markup& markup, Point p) {
  const std::optional<Shot> s = MarkupQueries::shotAt(markup, p);
  if (!s) return std::nullopt;
  return s->id.bytes[15];
}

// For the case with z 5 the keys are 5, 1 and 2, which gives the order 2, 3, 1 and a highest key
// of 5. An absent z therefore competes as the position, not as 0.
TEST(MarkupQueriesTest, DrawingOrderSortsByKeyThenPosition) {
  struct Case {
    const char* name;
    std::vector<Shot> shots;
    std::vector<int> order;  // bottom to top
    int64_t highestZ;
  } cases[] = {
      {"positions only", {shot(1, kSquare), shot(2, kSquare), shot(3, kSquare)}, {1, 2, 3}, 2},
      {"z 5 lifts the first",
       {shot(1, kSquare, 5), shot(2, kSquare), shot(3, kSquare)},
       {2, 3, 1},
       5},
      {"position 0 and z 0 tie: lower position first",
       {shot(1, kSquare), shot(2, kSquare, 0)},
       {1, 2},
       0},
      {"negative z sinks below position 0", {shot(1, kSquare), shot(2, kSquare, -3)}, {2, 1}, 0},
      {"no shots", {}, {}, -1},
  };
  for (const Case& c : cases) {
    Markup m;
    m.shots = c.shots;
    EXPECT_EQ(idNumbers(MarkupQueries::shotsInDrawingOrder(m)), c.order) << c.name;
    EXPECT_EQ(MarkupQueries::highestZ(m), c.highestZ) << c.name;
    // The topmost shot under a point that all of them cover is the last one drawn.
    const std::optional<int> top = c.order.empty() ? std::nullopt : std::optional(c.order.back());
    EXPECT_EQ(shotNumberAt(m, {50, 50}), top) << c.name;
  }
  // Both keys are 0 here, so position decides. The swapped call must be false: sorting needs a
  // strict order in which two shots cannot each precede the other.
  EXPECT_TRUE(MarkupQueries::drawingOrderPrecedes(0, shot(1, kSquare), 1, shot(2, kSquare, 0)));
  EXPECT_FALSE(MarkupQueries::drawingOrderPrecedes(1, shot(2, kSquare, 0), 0, shot(1, kSquare)));
}

// A shot covers its minimum edges but not its maximum ones. At (100, 50) the first shot no longer
// counts and the second, covering x from 50 to below 150, is hit, although the first has the
// higher key (9 against 1).
TEST(MarkupQueriesTest, ShotAtIsHalfOpenAndPrefersTheTopmost) {
  Markup m;
  m.shots = {shot(1, Rect(0, 0, 100, 100), 9), shot(2, Rect(50, 0, 100, 100))};
  struct Case {
    const char* name;
    Point p;
    std::optional<int> shot;
  } cases[] = {
      {"minimum corner", {0, 0}, 1},
      {"overlap: raised first shot wins", {60, 50}, 1},
      {"maximum-x edge of the first", {100, 50}, 2},
      {"maximum-x edge of the second", {150, 50}, std::nullopt},
      {"maximum-y edge", {20, 100}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shotNumberAt(m, c.p), c.shot) << c.name;
}

// Two shots share id 2 here. The index and the shot itself must both come from the earlier one, so
// that the two lookups agree.
TEST(MarkupQueriesTest, LookupsByIDTakeTheFirstMatch) {
  Markup m;
  m.shots = {shot(1, kSquare), shot(2, Rect(1, 1, 5, 5)), shot(2, Rect(7, 7, 5, 5))};
  EXPECT_EQ(MarkupQueries::shotIndex(m, id(2)), 1u);
  ASSERT_TRUE(MarkupQueries::shotWithID(m, id(2)));
  EXPECT_EQ(MarkupQueries::shotWithID(m, id(2))->rect, Rect(1, 1, 5, 5));
  EXPECT_FALSE(MarkupQueries::shotIndex(m, id(9)));
  EXPECT_FALSE(MarkupQueries::shotWithID(m, id(9)));
}

TEST(MarkupQueriesTest, ItemPartsOnShots) {
  Markup m;
  // The right shot is raised, so it comes last in drawing order.
  m.shots = {shot(1, Rect(200, 0, 100, 100), 4), shot(2, Rect(0, 0, 100, 100))};
  struct Case {
    const char* name;
    Rect item;
    std::vector<int> shots;
    std::vector<Rect> parts;
    Rect visible;
  } cases[] = {
      {"touching an edge only", Rect(100, 10, 50, 50), {}, {}, Rect::null()},
      {"apart from every shot", Rect(120, 10, 50, 50), {}, {}, Rect::null()},
      {"inside one shot", Rect(10, 10, 20, 20), {2}, {Rect(10, 10, 20, 20)}, Rect(10, 10, 20, 20)},
      {"over both: parts bottom first, the union spans the gap",
       Rect(50, 20, 200, 10),
       {2, 1},
       {Rect(50, 20, 50, 10), Rect(200, 20, 50, 10)},
       Rect(50, 20, 200, 10)},
  };
  for (const Case& c : cases) {
    // In the last case the item spans x 50 to 250. Shot 2 takes 50 to 100 and shot 1 takes 200 to
    // 250. The visible rectangle is the union of those parts, so it also covers the gap between
    // the shots.
    const auto parts = MarkupQueries::itemPartsOnShots(m, box(7, c.item));
    std::vector<int> shots;
    std::vector<Rect> rects;
    for (const auto& [s, r] : parts) {
      shots.push_back(s.id.bytes[15]);
      rects.push_back(r);
    }
    EXPECT_EQ(shots, c.shots) << c.name;
    EXPECT_EQ(rects, c.parts) << c.name;
    const Rect visible = MarkupQueries::visibleRect(m, box(7, c.item));
    EXPECT_EQ(visible, c.visible) << c.name;
    // Compared separately so that a null rectangle is told from an empty one, whatever Rect
    // equality makes of the two.
    EXPECT_EQ(visible.isNull(), c.visible.isNull()) << c.name;
  }
}

TEST(MarkupQueriesTest, AllShotsAndTheFirstShotView) {
  Markup m;
  m.shots = {shot(1, Rect(10, 10, 50, 50)), shot(2, Rect(100, -20, 10, 10))};
  m.shots[0].imageSize = Size{80, 90};
  EXPECT_EQ(MarkupQueries::shotRects(m),
            (std::vector<Rect>{Rect(10, 10, 50, 50), Rect(100, -20, 10, 10)}));
  // The x range is 10 to 110 and the y range -20 to 60, hence 100 by 80.
  EXPECT_EQ(MarkupQueries::bounds(m), Rect(10, -20, 100, 80));
  EXPECT_EQ(MarkupQueries::firstShotRect(m), Rect(10, 10, 50, 50));
  EXPECT_EQ(MarkupQueries::firstShotImageSize(m), (Size{80, 90}));
  MarkupQueries::setFirstShotRect(m, Rect(0, 0, 5, 5));
  EXPECT_EQ(m.shots[0].rect, Rect(0, 0, 5, 5));
  EXPECT_EQ(m.shots[1].rect, Rect(100, -20, 10, 10));
}

TEST(MarkupQueriesTest, EmptyDocument) {
  Markup m;
  EXPECT_FALSE(MarkupQueries::shotAt(m, {0, 0}));
  EXPECT_EQ(MarkupQueries::highestZ(m), -1);
  EXPECT_TRUE(MarkupQueries::bounds(m).isNull());
  EXPECT_TRUE(MarkupQueries::visibleRect(m, box(1, kSquare)).isNull());
  EXPECT_TRUE(MarkupQueries::itemPartsOnShots(m, box(1, kSquare)).empty());
  // Without shots this is a zero rectangle that is not null, while bounds and visibleRect answer
  // null. Callers can't use isNull to detect a missing first shot.
  EXPECT_EQ(MarkupQueries::firstShotRect(m), Rect(0, 0, 0, 0));
  EXPECT_FALSE(MarkupQueries::firstShotRect(m).isNull());
  EXPECT_EQ(MarkupQueries::firstShotImageSize(m), (Size{0, 0}));
  // Setting the rectangle on an empty document does nothing; it does not create a shot.
  MarkupQueries::setFirstShotRect(m, kSquare);
  EXPECT_TRUE(m.shots.empty());
}

}  // namespace
}  // namespace tracemark
