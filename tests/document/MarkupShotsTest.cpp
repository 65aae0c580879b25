/*
 * Runs the MarkupShots operations that restack, add, move and remove shots, and checks their
 * effect on both the shots and the items lying on them. Restacking is judged twice, by the z
 * values stored and by the drawing order MarkupQueries derives from them. The moving tests hinge
 * on which items go along: moveShot decides by what lies inside the shot, while moveShotWithItems
 * uses the topmost shot at one point of the item and, on request, the pinned shotID. Operations
 * given an unknown shot id must leave the document as it was.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "TracemarkCore/document/MarkupShots.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::arrow;
using testing::box;
using testing::id;
using testing::idNumbers;
using testing::label;
using testing::shot;
using IDs = std::unordered_set<Uuid>;

// One more than this does not fit the type, so a shot with this z leaves no room for raising
// another above it.
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// Three coinciding shots without z, so their keys are the positions 0, 1 and 2 and shot 3 is on
// top.
Markup threeShots() {
  Markup m;
  m.shots = {shot(1, Rect(0, 0, 10, 10)), shot(2, Rect(0, 0, 10, 10)), shot(3, Rect(0, 0, 10, 10))};
  return m;
}

// Keeps an absent z apart from 0, because an absent one means stacking by position.
std::vector<std::optional<int64_t>> zs(const Markup& m) {
  std::vector<std::optional<int64_t>> z;
  for (const Shot& s : m.shots) z.push_back(s.z);
  return z;
}

// The result tells whether anything changed. A shot already on top gets no new z, so repeated
// calls don't drive the numbers up.
TEST(MarkupShotsTest, BringToFront) {
  Markup m = threeShots();
  EXPECT_FALSE(MarkupShots::bringToFront(m, id(3)));  // already on top
  EXPECT_FALSE(MarkupShots::bringToFront(m, id(9)));
  EXPECT_EQ(m, threeShots());

  // The highest key is position 2, so shot 1 gets 3. Raising shot 2 afterwards finds 3 as the
  // highest and gives 4, while shot 3 keeps its position key 2 and ends at the bottom.
  EXPECT_TRUE(MarkupShots::bringToFront(m, id(1)));
  EXPECT_EQ(m.shots[0].z, 3);
  EXPECT_EQ(idNumbers(MarkupQueries::shotsInDrawingOrder(m)), (std::vector<int>{2, 3, 1}));
  EXPECT_TRUE(MarkupShots::bringToFront(m, id(2)));  // raised later, so above the first
  EXPECT_EQ(m.shots[1].z, 4);
  EXPECT_EQ(idNumbers(MarkupQueries::shotsInDrawingOrder(m)), (std::vector<int>{3, 1, 2}));
}

TEST(MarkupShotsTest, RaisingPastTheLargestZRenumbersInsteadOfOverflowing) {
  Markup m = threeShots();
  m.shots[0].z = kLargest;
  m.shots[2].z = 7;
  // Keys: shot 1 max, shot 2 its position 1, shot 3 seven.
  EXPECT_TRUE(MarkupShots::bringToFront(m, id(2)));
  // The drawing order before the call is 2, 3, 1. The values fit numbering all three from 0 in
  // that order and then lifting shot 2 from 0 to 3. The relative order of the other two survives.
  EXPECT_EQ(zs(m), (std::vector<std::optional<int64_t>>{2, 3, 1}));
  EXPECT_EQ(idNumbers(MarkupQueries::shotsInDrawingOrder(m)), (std::vector<int>{3, 1, 2}));

  Markup appended = threeShots();
  appended.shots[0].z = kLargest;
  appended.shots[1].z = -4;
  MarkupShots::raiseLastShot(appended);
  // Here the numbers start at 0 for the two shots below: shot 2 (key -4) gets 0, shot 1 gets 1,
  // and the last shot goes on top with 2.
  EXPECT_EQ(zs(appended), (std::vector<std::optional<int64_t>>{1, 0, 2}));
  EXPECT_EQ(idNumbers(MarkupQueries::shotsInDrawingOrder(appended)), (std::vector<int>{2, 1, 3}));
}

TEST(MarkupShotsTest, RaiseLastShot) {
  Markup m = threeShots();
  // The last shot's position 2 already exceeds the others' keys 0 and 1, so no z is stored and the
  // document stays equal.
  MarkupShots::raiseLastShot(m);
  EXPECT_EQ(m, threeShots());  // all stack by position

  m.shots[0].z = 5;
  m.shots[2].z = 1;  // the last shot's own z plays no part
  MarkupShots::raiseLastShot(m);
  EXPECT_EQ(m.shots[2].z, 6);  // keys 5 and 1, plus 1

  Markup single;
  single.shots = {shot(1, Rect(0, 0, 1, 1), 4)};
  // With no other shot to rise above, the existing z of 4 is left alone.
  MarkupShots::raiseLastShot(single);
  EXPECT_EQ(single.shots[0].z, 4);
}

TEST(MarkupShotsTest, AddShotPlacesTheVisiblePartAndRoundsTheOrigin) {
  Markup empty;
  // The first shot's origin is minus the corner of its visible part, so that this part lands at
  // (0, 0) while the rest of the image extends to negative coordinates.
  const Shot first = MarkupShots::addShot(empty, Size{400, 300}, Rect(10, 20, 300, 200), 20);
  EXPECT_EQ(first.origin, (Point{-10, -20}));
  EXPECT_EQ(first.rect, Rect(0, 0, 300, 200));
  EXPECT_EQ(first.imageSize, (Size{400, 300}));
  EXPECT_FALSE(first.z);
  ASSERT_EQ(empty.shots.size(), 1u);
  EXPECT_EQ(empty.shots[0], first);

  // The target is (420, 0): 420 - 417.5 = 2.5 rounds to 3, 0 - 2.5 to -3.
  Markup m;
  m.shots = {shot(1, Rect(0, 0, 400, 300), 5)};
  const Shot added = MarkupShots::addShot(m, Size{600, 600}, Rect(417.5, 2.5, 100, 100), 20);
  EXPECT_EQ(added.origin, (Point{3, -3}));
  // The rectangle is the visible part shifted by the rounded origin: 417.5 + 3 and 2.5 - 3. It may
  // miss the target by half a unit, but the origin stays whole. Halves round away from zero.
  EXPECT_EQ(added.rect, Rect(420.5, -0.5, 100, 100));
  EXPECT_EQ(added.z, 6);  // raised above the shot with z 5
  EXPECT_NE(added.id, id(1));

  Markup avoiding;
  avoiding.shots = {shot(1, Rect(0, 0, 400, 300))};
  const Shot below = MarkupShots::addShotAvoiding(avoiding, {}, Size{400, 300},
                                                  Rect(0, 0, 400, 300), 20, 1000, 1000);
  // The new shot goes under the existing one, at its height of 300 plus the gap of 20.
  EXPECT_EQ(below.rect, Rect(0, 320, 400, 300));
}

TEST(MarkupShotsTest, MoveShotTakesWhatLiesInside) {
  Markup m;
  m.shots = {shot(1, Rect(0, 0, 100, 100)), shot(2, Rect(200, 0, 100, 100))};
  m.items = {
      arrow(1, {-50, 50}, {50, 50}),                      // head inside only: stretches
      arrow(2, {10, 10}, {20, 20}),                       // wholly inside: moves
      box(3, Rect(90, 10, 20, 20)),                       // sticks out: stays
      box(4, Rect(10, 10, 20, 20)),                       // inside: moves
      label(5, std::nullopt, {30, 30}),                   // free text anchored inside: moves
      label(6, 1, {60, 60}),                              // label: follows its arrow's tail
      label(7, std::nullopt, {250, 50}),                  // on the other shot: stays
      box(8, Rect(0, 0, 100, 100), ItemKind::redaction),  // exactly the shot: moves
  };
  m.items[6].shotID = id(1);  // pinned to the moved shot, but anchored elsewhere
  // An arrow's two ends are tested separately, so one end can move while the other stays. Boxes
  // must lie wholly inside, and the shot's own edges count as inside.
  MarkupShots::moveShot(m, id(1), 5, 7);
  EXPECT_EQ(m.items[0].tail, (Point{-50, 50}));
  EXPECT_EQ(m.items[0].head, (Point{55, 57}));
  EXPECT_EQ(m.items[1].tail, (Point{15, 17}));
  EXPECT_EQ(m.items[2].rect, Rect(90, 10, 20, 20));
  EXPECT_EQ(m.items[3].rect, Rect(15, 17, 20, 20));
  EXPECT_EQ(m.items[4].anchor, (Point{35, 37}));
  // The label's own anchor (60, 60) was inside the shot, but it is set to its arrow's tail, which
  // lies outside and did not move.
  EXPECT_EQ(m.items[5].anchor, (Point{-50, 50}));
  // This operation goes by geometry, so the pin to the moved shot has no effect.
  EXPECT_EQ(m.items[6].anchor, (Point{250, 50}));
  EXPECT_EQ(m.items[7].rect, Rect(5, 7, 100, 100));
  EXPECT_EQ(m.shots[0].rect, Rect(5, 7, 100, 100));
  EXPECT_EQ(m.shots[0].origin, (Point{5, 7}));
  EXPECT_EQ(m.shots[1].rect, Rect(200, 0, 100, 100));

  const Markup before = m;
  MarkupShots::moveShot(m, id(9), 5, 7);
  EXPECT_EQ(m, before);
}

// Shot 1 lies under shot 2 where they overlap (x 50 to 100).
class ItemsOnShotTest : public ::testing::Test {
 protected:
  // Item n sits at index n - 1, which the tests below use when they look up a moved item.
  ItemsOnShotTest() {
    shots = {shot(1, Rect(0, 0, 100, 100)), shot(2, Rect(50, 0, 100, 100))};
    items = {
        arrow(1, {10, 10}, {75, 50}),                    // head in the overlap: on shot 2
        label(2, 1, {10, 10}),                           // its label, anchored on shot 1
        arrow(3, {120, 50}, {20, 50}),                   // head on shot 1 only
        label(4, 3, {120, 50}),                          // its label, anchored on shot 2
        box(5, Rect(0, 0, 40, 40)),                      // centre (20, 20): shot 1
        box(6, Rect(60, 60, 10, 10), ItemKind::pencil),  // centre in the overlap: shot 2
        label(7, 5, {10, 90}),                           // arrowID names a box: own anchor
        label(8, 42, {140, 90}),                         // arrowID names nothing: own anchor
        label(9, std::nullopt, {140, 10}),               // pinned to shot 1, lying on shot 2
        label(10, std::nullopt, {300, 300}),             // on no shot
    };
    items[8].shotID = id(1);
  }
  std::vector<Shot> shots;
  std::vector<Item> items;
};

TEST_F(ItemsOnShotTest, EachItemIsJudgedByTheTopmostShotAtOnePoint) {
  // Arrows count by their head, boxes and pencil strokes by their centre, and free text by its
  // anchor. A label goes with its arrow's head, so label 2 belongs to shot 2 although its anchor
  // (10, 10) lies on shot 1.
  EXPECT_EQ(MarkupShots::itemIDsOnShot(id(1), shots, items), (IDs{id(3), id(4), id(5), id(7)}));
  EXPECT_EQ(MarkupShots::itemIDsOnShot(id(2), shots, items),
            (IDs{id(1), id(2), id(6), id(8), id(9)}));
  // Ownership adds the items pinned through shotID. Label 9 is owned by both shots: by shot 1
  // through its pin and by shot 2 because it lies there.
  EXPECT_EQ(MarkupShots::itemIDsOwnedByShot(id(1), shots, items),
            (IDs{id(3), id(4), id(5), id(7), id(9)}));
  EXPECT_EQ(MarkupShots::itemIDsOwnedByShot(id(2), shots, items),
            (IDs{id(1), id(2), id(6), id(8), id(9)}));
  EXPECT_TRUE(MarkupShots::itemIDsOnShot(id(99), shots, items).empty());
  EXPECT_TRUE(MarkupShots::itemIDsOwnedByShot(id(99), shots, items).empty());
}

TEST_F(ItemsOnShotTest, MoveShotWithItemsDecidesBeforeMoving) {
  Markup m;
  m.shots = shots;
  m.items = items;
  // The items must be picked while the shot is still at its old place. After a move by 200 it no
  // longer covers them, and the question would get a different answer.
  MarkupShots::moveShotWithItems(m, id(1), true, 0, 200);
  EXPECT_EQ(m.items[8].anchor, (Point{140, 210}));  // pinned, carried along
  EXPECT_EQ(m.items[2].head, (Point{20, 250}));
  EXPECT_EQ(m.items[3].anchor, (Point{120, 250}));  // at its arrow's moved tail
  EXPECT_EQ(m.items[0].head, (Point{75, 50}));      // on shot 2: stays
  EXPECT_EQ(m.shots[0].rect, Rect(0, 200, 100, 100));

  Markup unpinned;
  unpinned.shots = shots;
  unpinned.items = items;
  // With false, items go along by where they lie, so label 9 stays at its place on shot 2 despite
  // its pin to shot 1.
  MarkupShots::moveShotWithItems(unpinned, id(1), false, 0, 200);
  EXPECT_EQ(unpinned.items[8].anchor, (Point{140, 10}));

  Markup exact;
  exact.shots = shots;
  exact.items = items;
  // This variant takes the caller's set as final. Box 5 moves although it lies on shot 1, box 6
  // stays although it lies on shot 2, and id 77, which names no item, is ignored.
  MarkupShots::moveShotAndItems(exact, id(2), IDs{id(5), id(77)}, 1, 1);
  EXPECT_EQ(exact.items[4].rect, Rect(1, 1, 40, 40));
  EXPECT_EQ(exact.items[5].rect, Rect(60, 60, 10, 10));
  EXPECT_EQ(exact.shots[1].rect, Rect(51, 1, 100, 100));

  Markup unknown;
  unknown.shots = shots;
  unknown.items = items;
  // An unknown shot stops the whole operation, so the listed box does not move either.
  MarkupShots::moveShotAndItems(unknown, id(99), IDs{id(5)}, 1, 1);
  EXPECT_EQ(unknown.items[4].rect, Rect(0, 0, 40, 40));
}

TEST(MarkupShotsTest, RemoveShotNeverRemovesTheOnlyOne) {
  Markup single;
  single.shots = {shot(1, Rect(0, 0, 10, 10))};
  MarkupShots::removeShot(single, id(1));
  EXPECT_EQ(single.shots.size(), 1u);

  Markup m = threeShots();
  m.shots[2].z = 8;
  m.items = {label(1, std::nullopt, {5, 5})};
  m.items[0].shotID = id(2);
  // Removal takes out just the shot: the remaining z values are not renumbered, and an item pinned
  // to the removed shot stays, still carrying that shot's id.
  MarkupShots::removeShot(m, id(2));
  EXPECT_EQ(idNumbers(m.shots), (std::vector<int>{1, 3}));
  EXPECT_EQ(m.shots[1].z, 8);
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].shotID, id(2));
}

// Distance is measured to the rectangle, not its centre. From (150, 50) both shots are 50 away and
// the earlier one wins; from (151, 50) it is 51 against 49.
TEST(MarkupShotsTest, NearestShot) {
  const std::vector<Shot> shots = {shot(1, Rect(0, 0, 100, 100)), shot(2, Rect(200, 0, 100, 100))};
  struct Case {
    const char* name;
    Point p;
    std::optional<int> expected;
  } cases[] = {
      {"inside the second", {250, 50}, 2},
      {"on the first's right edge: outside it, at distance 0", {100, 50}, 1},
      {"half-way: the earlier wins the tie", {150, 50}, 1},
      {"nearer the second", {151, 50}, 2},
      {"far below", {260, 400}, 2},
  };
  for (const Case& c : cases) {
    const std::optional<Uuid> got = MarkupShots::nearestShotID(shots, c.p);
    // Checked first, because the next line reads through the optional.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->bytes[15], *c.expected) << c.name;
  }
  EXPECT_FALSE(MarkupShots::nearestShotID({}, {0, 0}));
}

}  // namespace
}  // namespace tracemark
