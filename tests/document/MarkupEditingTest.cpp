#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupEditing.h"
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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Item textOfSize(uint8_t n, int64_t size, double width) {
  Item t = label(n, std::nullopt, {0, 0});
  t.size = size;
  t.width = width;
  return t;
}

TEST(MarkupPasteTest, SizeStepsFollowTheStrokeWidthAcrossUnits) {
  struct Case {
    const char* name;
    double sourceUnit;
    double unit;
    int64_t size;
    int64_t expectedSize;
    double expectedWidth;  // of a width of 100
  } cases[] = {
      // Stroke 4; 2 * 1.4 = 2.8 is the nearest on a log scale.
      {"unit 4 into 2", 4, 2, 2, 3, 70},
      {"same unit keeps step 0", 2, 2, 0, 0, 100},
      {"same unit keeps step 3", 2, 2, 3, 3, 100},
      // Stroke 1.2; 4 * 0.6 = 2.4 is the nearest: the step stays, the width doubles.
      {"unit 2 into 4", 2, 4, 0, 0, 200},
      {"out-of-range size is read as step 3", 2, 2, 9, 3, 100},
      // A zero unit here leaves every logarithm infinite: step 0, width 0.
      {"into unit 0", 2, 0, 2, 0, 0},
      // A source unit that is not a positive finite number would scale by a
      // huge or NaN factor: the item keeps its step and width.
      {"from unit 0", 0, 2, 2, 2, 100},
      {"from a negative unit", -1, 2, 1, 1, 100},
      {"from a NaN unit", kNaN, 2, 1, 1, 100},
      {"from an infinite unit", kInf, 2, 1, 1, 100},
      {"into a NaN unit", 2, kNaN, 1, 1, 100},
  };
  for (const Case& c : cases) {
    Markup m;
    m.unit = c.unit;
    MarkupEditing::paste(m, {}, {textOfSize(1, c.size, 100)}, c.sourceUnit, 0, 0);
    ASSERT_EQ(m.items.size(), 1u) << c.name;
    EXPECT_EQ(m.items[0].size, c.expectedSize) << c.name;
    EXPECT_DOUBLE_EQ(m.items[0].width, c.expectedWidth) << c.name;
  }
}

TEST(MarkupPasteTest, FreshIdsKeepPairsThatWerePastedTogether) {
  Markup source;
  source.unit = 2;
  source.shots = {shot(1, Rect(0, 0, 100, 100), 9), shot(2, Rect(50, 50, 100, 100), 3)};
  source.items = {arrow(3, {0, 0}, {10, 10}), label(4, 3, {0, 0}),
                  label(5, 77, {1, 1}),  // its arrow is not pasted
                  label(6, std::nullopt, {2, 2}), label(7, std::nullopt, {3, 3})};
  source.items[3].shotID = id(1);
  source.items[4].shotID = id(42);  // its shot is not pasted

  Markup m;
  m.unit = 2;
  m.shots = {shot(10, Rect(0, 0, 10, 10), 5)};
  const auto shotMap = MarkupEditing::paste(m, source.shots, source.items, source.unit, 5, 6);

  // Source drawing order is shot 2 (z 3), shot 1 (z 9): appended in that
  // order and raised above the shot with z 5.
  ASSERT_EQ(m.shots.size(), 3u);
  ASSERT_EQ(shotMap.size(), 2u);
  EXPECT_EQ(m.shots[1].id, shotMap.at(id(2)));
  EXPECT_EQ(m.shots[2].id, shotMap.at(id(1)));
  EXPECT_EQ(m.shots[1].z, 6);
  EXPECT_EQ(m.shots[2].z, 7);
  EXPECT_EQ(m.shots[2].rect, Rect(5, 6, 100, 100));
  EXPECT_EQ(m.shots[2].origin, (Point{5, 6}));

  ASSERT_EQ(m.items.size(), 5u);
  IDs fresh;
  for (const Item& item : m.items) fresh.insert(item.id);
  EXPECT_EQ(fresh.size(), 5u);
  for (uint8_t n = 1; n <= 7; ++n) EXPECT_FALSE(fresh.count(id(n)));
  EXPECT_EQ(m.items[1].arrowID, m.items[0].id);
  EXPECT_FALSE(m.items[2].arrowID);
  EXPECT_EQ(m.items[3].shotID, shotMap.at(id(1)));
  EXPECT_FALSE(m.items[4].shotID);
  EXPECT_EQ(m.items[0].tail, (Point{5, 6}));
  EXPECT_EQ(m.items[0].head, (Point{15, 16}));
  // Labels are not reattached: the label keeps its side.
  EXPECT_EQ(m.items[1].side, TextSide::right);
}

TEST(MarkupDuplicateTest, CopiesKeepPairsOnlyWhenBothAreCopied) {
  Markup m;
  m.items = {arrow(1, {0, 0}, {100, 0}), label(2, 1, {0, 0}), label(3, std::nullopt, {5, 5})};
  m.items[1].side = TextSide::left;
  m.items[2].shotID = id(9);

  const IDs pair = MarkupEditing::duplicateItems(m, {id(1), id(2)}, 10, 10);
  ASSERT_EQ(m.items.size(), 5u);
  EXPECT_EQ(pair, (IDs{m.items[3].id, m.items[4].id}));
  EXPECT_EQ(m.items[3].tail, (Point{10, 10}));
  EXPECT_EQ(m.items[4].arrowID, m.items[3].id);
  EXPECT_EQ(m.items[4].anchor, (Point{10, 10}));
  EXPECT_EQ(m.items[1].arrowID, id(1));  // the originals stay paired

  const IDs alone = MarkupEditing::duplicateItems(m, {id(2), id(3)}, 0, 50);
  ASSERT_EQ(m.items.size(), 7u);
  EXPECT_EQ(alone, (IDs{m.items[5].id, m.items[6].id}));
  EXPECT_FALSE(m.items[5].arrowID);  // a free text at the offset
  EXPECT_EQ(m.items[5].anchor, (Point{0, 50}));
  EXPECT_FALSE(m.items[6].shotID);  // pinned to no shot
  EXPECT_EQ(m.items[6].anchor, (Point{5, 55}));

  EXPECT_TRUE(MarkupEditing::duplicateItems(m, {id(77)}, 1, 1).empty());
  EXPECT_EQ(m.items.size(), 7u);
}

TEST(MarkupDeleteTest, DeletingAnArrowTakesItsLabels) {
  Markup m;
  m.items = {arrow(1, {0, 0}, {100, 0}), label(2, 1), label(3, 1),
             arrow(4, {0, 0}, {0, 100}), label(5, 4), box(6, Rect(0, 0, 1, 1))};
  MarkupEditing::deleteItems(m, {id(1), id(5), id(99)});
  EXPECT_EQ(idNumbers(m.items), (std::vector<int>{4, 6}));

  Markup none;
  none.items = {box(6, Rect(0, 0, 1, 1))};
  MarkupEditing::deleteItems(none, {});
  EXPECT_EQ(idNumbers(none.items), (std::vector<int>{6}));
}

}  // namespace
}  // namespace tracemark
