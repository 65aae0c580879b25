/*
 * Checks how labels stay tied to arrows and captions to shots while a Markup is edited. Each test
 * builds a small document, calls one or more MarkupLabels functions that change it in place, and
 * reads the items back by position, so the order in which items are added matters. Where nothing
 * may change, a copy taken beforehand is compared with the whole document. The expected sides and
 * points show y growing downwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupLabels.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::arrow;
using testing::box;
using testing::id;
using testing::label;
using IDs = std::unordered_set<Uuid>;

// Arrow 1 with label 2 at its tail, on the left as for a rightward arrow.
Markup paired(Point tail, Point head) {
  // The arrow is items[0] and its label items[1], and the tests rely on these positions. Items
  // added later start at index 2.
  Markup m;
  m.unit = 1;
  m.items = {arrow(1, tail, head), label(2, 1, tail)};
  m.items[1].side = TextSide::left;
  return m;
}

// Without tailAt the label goes to the side opposite the arrow's direction, and equal horizontal
// and vertical distances count as horizontal. With tailAt the arrow must be steeper to count as
// vertical: {80, -100} rises more than it runs and still puts the label on the left, while {10,
// -100} puts it below.
TEST(MarkupLabelsTest, ReattachPutsLabelsBehindTheirArrows) {
  struct Case {
    const char* name;
    Point head;
    std::optional<double> tailAt;
    TextSide side;               // before
    std::optional<double> lift;  // before
    TextSide expectedSide;
    // The lift survives a plain change of side, as in the first row, but is cleared when a label
    // with tailAt has to change sides.
    std::optional<double> expectedLift;
  } cases[] = {
      {"flat rightward", {100, 30}, std::nullopt, TextSide::right, 3, TextSide::left, 3},
      {"steep upward",
       {30, -100},
       std::nullopt,
       TextSide::right,
       std::nullopt,
       TextSide::below,
       std::nullopt},
      {"diagonal leftward counts as horizontal",
       {-50, 50},
       std::nullopt,
       TextSide::left,
       std::nullopt,
       TextSide::right,
       std::nullopt},
      // With tailAt, the side changes only when the arrow heads into the label.
      {"tailAt: not into the label", {100, 30}, 0.5, TextSide::above, 3, TextSide::above, 3},
      {"tailAt: into the label, steep",
       {10, -100},
       0.5,
       TextSide::above,
       3,
       TextSide::below,
       std::nullopt},
      {"tailAt: into the label, sideways",
       {80, -100},
       0.5,
       TextSide::above,
       3,
       TextSide::left,
       std::nullopt},
  };
  for (const Case& c : cases) {
    Markup m = paired({0, 0}, c.head);
    // Starts the label away from the tail, so that the expected anchor {0, 0} proves it was moved.
    m.items[1].anchor = {40, 40};
    m.items[1].tailAt = c.tailAt;
    m.items[1].side = c.side;
    m.items[1].lift = c.lift;
    MarkupLabels::reattachLabels(m);
    EXPECT_EQ(m.items[1].anchor, (Point{0, 0})) << c.name;
    EXPECT_EQ(m.items[1].side, c.expectedSide) << c.name;
    EXPECT_EQ(m.items[1].lift, c.expectedLift) << c.name;
    EXPECT_EQ(m.items[1].arrowID, id(1)) << c.name;
  }
}

TEST(MarkupLabelsTest, ReattachKeepsHandPlacedSidesAndFreesOrphans) {
  Markup m = paired({5, 5}, {100, 5});
  m.items[1].placedByHand = true;
  m.items[1].side = TextSide::below;
  // No item has id 9, so this label must lose its arrowID but keep its position.
  m.items.push_back(label(3, 9, {70, 80}));  // its arrow is gone
  MarkupLabels::reattachLabels(m);
  // For this rightward arrow the automatic side would be left; below survives because the label
  // was placed by hand. Its anchor must still be at the tail.
  EXPECT_EQ(m.items[1].side, TextSide::below);
  EXPECT_EQ(m.items[1].anchor, (Point{5, 5}));
  EXPECT_FALSE(m.items[2].arrowID);
  EXPECT_EQ(m.items[2].anchor, (Point{70, 80}));
}

TEST(MarkupLabelsTest, LookupsAndSelectionExpansion) {
  Markup m = paired({0, 0}, {10, 0});
  m.items.push_back(label(3, 1));  // a second label of the same arrow
  m.items.push_back(box(4, Rect(0, 0, 1, 1)));
  m.items.push_back(label(5, 4));  // "label" of a box
  // Arrow 1 has labels 2 and 3; the one that comes first in the item list is returned.
  EXPECT_EQ(MarkupLabels::labelOfArrow(id(1), m.items)->id, id(2));
  EXPECT_EQ(MarkupLabels::itemIndex(id(4), m.items), 3u);
  EXPECT_FALSE(MarkupLabels::itemWithID(id(9), m.items));
  struct Case {
    const char* name;
    IDs selected;
    // Expansion goes one step and keeps what was selected: label 3 brings arrow 1, but that arrow
    // doesn't bring label 2 in turn.
    IDs expected;
  } cases[] = {
      {"label brings its arrow", {id(2)}, {id(2), id(1)}},
      {"arrow brings its first label only", {id(1)}, {id(1), id(2)}},
      {"second label brings the arrow, not the first label", {id(3)}, {id(3), id(1)}},
      {"a text naming any item brings it", {id(5)}, {id(5), id(4)}},
      {"unknown id stays", {id(42)}, {id(42)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupLabels::expandSelection(c.selected, m.items), c.expected) << c.name;
  }
}

TEST(MarkupLabelsTest, MoveItemsDetachesSplitPairs) {
  Markup arrowOnly = paired({0, 0}, {100, 0});
  // Moving one half of a pair leaves the other half where it was and breaks the link, whichever
  // half moves.
  MarkupLabels::moveItems(arrowOnly, {id(1)}, 10, 20);
  EXPECT_EQ(arrowOnly.items[0].tail, (Point{10, 20}));
  EXPECT_EQ(arrowOnly.items[1].anchor, (Point{0, 0}));
  EXPECT_FALSE(arrowOnly.items[1].arrowID);
  EXPECT_EQ(arrowOnly.items[1].placedByHand, true);

  Markup labelOnly = paired({0, 0}, {100, 0});
  MarkupLabels::moveItems(labelOnly, {id(2)}, 10, 20);
  EXPECT_EQ(labelOnly.items[1].anchor, (Point{10, 20}));
  EXPECT_FALSE(labelOnly.items[1].arrowID);
  EXPECT_EQ(labelOnly.items[0].tail, (Point{0, 0}));

  Markup both = paired({0, 0}, {100, 0});
  MarkupLabels::moveItems(both, {id(1), id(2)}, 10, 20);
  // Each item is shifted once. If the label also followed its arrow, it would end at {20, 40}.
  EXPECT_EQ(both.items[1].anchor, (Point{10, 20}));
  EXPECT_EQ(both.items[1].arrowID, id(1));
  EXPECT_FALSE(both.items[1].placedByHand);

  Markup none = paired({0, 0}, {100, 0});
  MarkupLabels::moveItems(none, {}, 10, 20);
  EXPECT_EQ(none, paired({0, 0}, {100, 0}));
}

TEST(MarkupLabelsTest, MovingALabelDragsItsArrowsTail) {
  Markup m = paired({0, 0}, {100, 50});
  // Unlike moveItems, moveItem keeps the pair together. Dragging the label moves only the arrow's
  // tail, so the head stays and the arrow changes its length and direction.
  MarkupLabels::moveItem(m, id(2), 10, 0);
  EXPECT_EQ(m.items[0].tail, (Point{10, 0}));
  EXPECT_EQ(m.items[0].head, (Point{100, 50}));
  EXPECT_EQ(m.items[1].anchor, (Point{10, 0}));

  MarkupLabels::moveItem(m, id(1), 0, 5);  // the arrow takes its label along
  // The label stood at {10, 0} after the first move, and the arrow's shift of 5 downwards is added
  // to that.
  EXPECT_EQ(m.items[1].anchor, (Point{10, 5}));
}

TEST(MarkupLabelsTest, UpdateItemsChangesTheExpandedSelection) {
  Markup m = paired({0, 0}, {100, 0});
  m.items.push_back(box(3, Rect(0, 0, 5, 5)));
  // Only the label is named, yet the arrow changes too, because the selection is expanded before
  // the function is applied. The box belongs to neither and keeps its colour.
  MarkupLabels::updateItems(m, {id(2)}, [](Item& item) { item.color = 4; });
  EXPECT_EQ(m.items[0].color, 4);
  EXPECT_EQ(m.items[1].color, 4);
  EXPECT_EQ(m.items[2].color, 0);
}

TEST(MarkupLabelsTest, ReverseArrowMirrorsTheBendAndMovesTheLabel) {
  Markup m = paired({0, 0}, {100, 0});
  m.items[0].bend = Point{0.1, -0.3};
  MarkupLabels::reverseArrow(m, id(1));
  EXPECT_EQ(m.items[0].tail, (Point{100, 0}));
  EXPECT_EQ(m.items[0].head, (Point{0, 0}));
  EXPECT_TRUE(m.items[0].flipped);
  // With the ends exchanged, both components of the bend change sign.
  EXPECT_EQ(m.items[0].bend, (Point{-0.1, 0.3}));
  EXPECT_EQ(m.items[1].anchor, (Point{100, 0}));
  // The arrow now points left, so the label moves with the tail to {100, 0} and changes from the
  // left side to the right.
  EXPECT_EQ(m.items[1].side, TextSide::right);

  const Markup before = m;
  MarkupLabels::reverseArrow(m, id(2));  // a text, not an arrow
  EXPECT_EQ(m, before);
}

// A free text 3 beside an arrow 1 that has no label; the text frame is
// (100, 100, 200, 50).
class AttachTest : public ::testing::Test {
 protected:
  // The frame covers x from 100 to 300 and y from 100 to 150, with its centre at (200, 125); the
  // expected points below are worked out from these edges.
  const Rect frame{100, 100, 200, 50};
  static constexpr double kReach = 30;
  static constexpr double kGap = 8;
  static constexpr double kLineHeight = 20;

  // The arrow is items[0] and the text items[1]. They start unpaired, so tests that need a pair
  // set arrowID themselves.
  static Markup document(Point tail, Point head) {
    Markup m;
    m.items = {arrow(1, tail, head), label(3, std::nullopt, {100, 100})};
    return m;
  }
};

TEST_F(AttachTest, AttachSnapsTheTailToTheFrameEdgeFacingTheHead) {
  Markup m = document({310, 120}, {500, 120});
  // These two values are there to be replaced: attaching must set tailAt to 0.5 and clear the
  // lift.
  m.items[1].tailAt = 0.2;
  m.items[1].lift = 4;
  ASSERT_TRUE(MarkupLabels::attachLabelToArrow(m, id(3), id(1), frame, kReach, kGap, kLineHeight));
  const Item& text = m.items[1];
  EXPECT_EQ(text.arrowID, id(1));
  EXPECT_EQ(text.placedByHand, true);
  EXPECT_EQ(text.side, TextSide::left);
  // The head lies to the right, so the tail goes to the right edge plus the gap, 300 + 8 = 308,
  // and half a line height below the top, 100 + 20 / 2 = 110.
  EXPECT_EQ(text.anchor, (Point{308, 110}));
  EXPECT_EQ(text.tailAt, 0.5);
  EXPECT_FALSE(text.lift);
  EXPECT_EQ(m.items[0].tail, (Point{308, 110}));
  EXPECT_EQ(m.items[0].head, (Point{500, 120}));
}

TEST_F(AttachTest, AttachRefusesWhatTheGeometryOrPairingForbids) {
  // Each row breaks one condition. A tail at x 331 is 31 from the right edge at 300, just over the
  // reach of 30; a head at 305 is 5 from that edge, inside the gap of 8.
  struct Case {
    const char* name;
    Point tail;
    Point head;
    bool textIsLabel;
    bool arrowHasLabel;
    bool arrowIsBox;
  } cases[] = {
      {"text already a label", {310, 120}, {500, 120}, true, false, false},
      {"arrow already labelled", {310, 120}, {500, 120}, false, true, false},
      {"not an arrow", {310, 120}, {500, 120}, false, false, true},
      {"tail beyond reach", {331, 120}, {500, 120}, false, false, false},
      {"head within gap of the frame", {310, 120}, {305, 120}, false, false, false},
  };
  for (const Case& c : cases) {
    Markup m = document(c.tail, c.head);
    // The arrow 7 named here doesn't exist; having an arrowID is enough for the text to count as a
    // label.
    if (c.textIsLabel) m.items[1].arrowID = id(7);
    if (c.arrowHasLabel) m.items.push_back(label(8, 1));
    if (c.arrowIsBox) m.items[0].kind = ItemKind::box;
    const Markup before = m;
    EXPECT_FALSE(
        MarkupLabels::attachLabelToArrow(m, id(3), id(1), frame, kReach, kGap, kLineHeight))
        << c.name;
    // A refusal must leave the document as it was, with no tail moved or field reset before the
    // failing check.
    EXPECT_EQ(m, before) << c.name;
  }
}

// For a head above or below, the tail goes to the middle of the frame, x 200, at 150 + 8 = 158 or
// 100 - 8 = 92. For a head to the left it goes to 100 - 8 = 92, half a line below the top.
TEST_F(AttachTest, SnapPicksTheEdgeByDirection) {
  struct Case {
    const char* name;
    Point head;
    bool tailAt;
    TextSide side;
    Point tail;
  } cases[] = {
      {"head to the right", {500, 120}, false, TextSide::left, {308, 110}},
      {"head to the left", {-100, 130}, false, TextSide::right, {92, 110}},
      {"head below", {200, 400}, false, TextSide::above, {200, 158}},
      {"head above", {210, -100}, false, TextSide::below, {200, 92}},
      // From the centre (200, 125): dx 150, dy 300 is vertical only sideways
      // when 300 > 2 * 150, which it is not.
      {"sideways keeps it horizontal", {350, 425}, true, TextSide::left, {308, 110}},
  };
  for (const Case& c : cases) {
    Markup m = document({0, 0}, c.head);
    m.items[1].arrowID = id(1);
    // Snapping acts only on labels placed by hand; the end of this test repeats the first row's
    // geometry without the flag and expects no change.
    m.items[1].placedByHand = true;
    if (c.tailAt) m.items[1].tailAt = 0.9;
    MarkupLabels::snapArrowTailToLabel(m, id(3), frame, kGap, kLineHeight);
    EXPECT_EQ(m.items[1].side, c.side) << c.name;
    EXPECT_EQ(m.items[1].anchor, c.tail) << c.name;
    EXPECT_EQ(m.items[0].tail, c.tail) << c.name;
  }

  Markup notByHand = document({0, 0}, {500, 120});
  notByHand.items[1].arrowID = id(1);
  const Markup before = notByHand;
  MarkupLabels::snapArrowTailToLabel(notByHand, id(3), frame, kGap, kLineHeight);
  EXPECT_EQ(notByHand, before);
}

TEST(MarkupLabelsTest, RefitCaptions) {
  // The shot already has its new rectangle when refitCaptions runs, so the old one is passed in to
  // tell which texts stood as captions above it.
  const Rect old(0, 0, 400, 300);
  const char* kLatin = "Caption";
  const char* kHebrew = "\u05DB\u05D5\u05EA\u05E8\u05EA";
  struct Case {
    const char* name;
    Rect now;
    Point anchor;
    const char* text;
    Point expectedAnchor;
    // The width follows the shot between 340 and 940 here. At 1200 it is capped at 940, and
    // right-to-left text then starts at 1200 - 940 = 260. At 200 it stays at 340 and is centred,
    // (200 - 340) / 2 = -70.
    double expectedWidth;
  } cases[] = {
      {"wide shot: capped width", Rect(0, 0, 1200, 300), {0, -25}, kLatin, {0, -25}, 940},
      {"wide shot, right to left: flush right",
       Rect(0, 0, 1200, 300),
       {0, -25},
       kHebrew,
       {260, -25},
       940},
      {"narrow shot: centred", Rect(0, 0, 200, 300), {0, -25}, kLatin, {-70, -25}, 340},
      {"moved down: follows the top edge", Rect(10, 50, 500, 300), {0, -25}, kLatin, {10, 25}, 500},
      {"outside the band: left alone", Rect(0, 0, 1200, 300), {0, -61}, kLatin, {0, -61}, 300},
      {"right of the old shot: left alone",
       Rect(0, 0, 1200, 300),
       {400, -25},
       kLatin,
       {400, -25},
       300},
      // Half points round away from zero, widths round down.
      {"rounded", Rect(0.5, 0, 600.5, 300), {0, -25}, kLatin, {1, -25}, 600},
  };
  for (const Case& c : cases) {
    Markup m;
    m.unit = 1;
    m.shots = {testing::shot(1, c.now)};
    Item caption = label(2, std::nullopt, c.anchor);
    caption.size = 2;  // stroke width 1
    caption.side = TextSide::aboveLeading;
    caption.shotID = id(1);
    // Rows that expect a width of 300 are those where the caption must be left alone.
    caption.width = 300;
    caption.string = c.text;
    m.items = {caption};
    MarkupLabels::refitCaptions(m, id(1), old);
    EXPECT_EQ(m.items[0].anchor, c.expectedAnchor) << c.name;
    EXPECT_EQ(m.items[0].width, c.expectedWidth) << c.name;
  }
}

TEST(MarkupLabelsTest, RefitLeavesOtherTextsAlone) {
  Markup m;
  m.unit = 1;
  m.shots = {testing::shot(1, Rect(0, 0, 1200, 300))};
  Item caption = label(2, std::nullopt, {0, -25});
  caption.size = 2;
  caption.side = TextSide::aboveLeading;
  caption.shotID = id(1);
  caption.width = 300;
  // Each copy differs from a caption that would be refitted in one respect besides its id: placed
  // by hand, another side, or another shot.
  Item byHand = caption;
  byHand.id = id(3);
  byHand.placedByHand = true;
  Item otherSide = caption;
  otherSide.id = id(4);
  otherSide.side = TextSide::above;
  Item otherShot = caption;
  otherShot.id = id(5);
  otherShot.shotID = id(9);
  m.items = {byHand, otherSide, otherShot};
  const Markup before = m;
  // The shot grew from 400 to 1200 wide, so an ordinary caption would change here, as in the first
  // row of RefitCaptions.
  MarkupLabels::refitCaptions(m, id(1), Rect(0, 0, 400, 300));
  EXPECT_EQ(m, before);
  m.items.push_back(caption);
  MarkupLabels::refitCaptions(m, id(1), Rect(0, 0, 1200, 300));  // rect unchanged
  // The item otherShot is pinned to shot 9, but without that shot there is no rectangle to fit it
  // to.
  MarkupLabels::refitCaptions(m, id(9), Rect(0, 0, 400, 300));   // no such shot
  EXPECT_EQ(m.items[3].width, 300);
}

}  // namespace
}  // namespace tracemark
