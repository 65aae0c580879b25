/*
 * Table-driven and randomised checks of how Bridge turns a Markup into numbered marks, assigns
 * shot numbers to points, and decides what counts as hidden or private. The fixed tables build a
 * Markup from a few shots and items and compare the result with pixel values worked out by hand.
 * The two random tests instead recompute the expected answer with a plain scan over the shots, so
 * a faster lookup has to agree with the simple rule. Their generators start from constant seeds
 * held in each test, so the order of draws decides which layouts are covered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Marks.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "bridge/BridgeTestSupport.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using Bridge::Mark;
using Bridge::Placement;
using testing::arrow;
using testing::box;
using testing::shot;
using testing::text;
using List = std::vector<int64_t>;

// Pixels are canvas points shifted by (-10, -20) and doubled.
const Placement kPlacement{Point{10, 20}, 2};

// Works on its own copy of the item, so it can wrap a freshly built box inside a table entry. An
// item that never passes through here keeps whatever fill state its builder gave it, which is how
// the tables cover an absent value beside true and false.
Item filled(Item item, std::optional<bool> value) {
  item.filled = value;
  return item;
}

Markup document(std::vector<Shot> shots, std::vector<Item> items) {
  Markup markup;
  markup.shots = std::move(shots);
  markup.items = std::move(items);
  return markup;
}

// The corner of kLeft is also the origin of kPlacement, so that corner lands on pixel (0, 0). The
// pair leaves a gap from x = 110 to x = 210, which puts the halfway line at x = 160.
const Shot kLeft = shot(1, Rect(10, 20, 100, 100));
const Shot kRight = shot(2, Rect(210, 20, 100, 100));

// Mark arguments run: number, kind, shot number, arrow head, arrow tail, note position, rect as x,
// y, width, height, then text. With a single shot the shot number stays empty. An arrow from (10,
// 20) to (15, 25) gives head ((15 - 10) * 2, (25 - 20) * 2) = (10, 10) and tail (0, 0). The note
// at x = 12.25 lands on 4.5 and is expected as 5. For the redaction over both shots, the visible
// parts join to x = 100 to 300; the centre x = 200 is 90 from the first shot and 10 from the
// second, hence shot 2.
TEST(MarksTest, ItemsBecomeNumberedMarks) {
  struct Case {
    const char* name;
    Markup markup;
    std::vector<Mark> marks;
  } cases[] = {
      {"labels join their arrow wherever they stand",
       document({kLeft}, {text(3, " A\n", {0, 0}, 1), arrow(1, {10, 20}, {15, 25}),
                          text(4, "B", {0, 0}, 1)}),
       {Mark(1, "arrow", {}, List{10, 10}, List{0, 0}, {}, {}, "A\nB")}},
      {"blank label adds nothing",
       document({kLeft}, {arrow(1, {10, 20}, {15, 25}), text(3, " \n \n", {0, 0}, 1)}),
       {Mark(1, "arrow", {}, List{10, 10}, List{0, 0})}},
      {"a label of a deleted arrow is a free note",
       document({kLeft}, {text(3, "\tlook here ", {12.25, 20}, 9)}),
       {Mark(1, "note", {}, {}, {}, List{5, 0}, {}, "look here")}},
      {"skipped items take no number",
       document({kLeft}, {text(3, "  ", {0, 0}), box(4, Rect(10, 20, 5, 5)),
                          box(5, Rect(500, 500, 5, 5), ItemKind::redaction),
                          box(6, Rect(11, 21, 1, 1), ItemKind::highlight)}),
       {Mark(1, "box", {}, {}, {}, {}, List{0, 0, 10, 10}),
        Mark(2, "highlight", {}, {}, {}, {}, List{2, 2, 2, 2})}},
      {"a filled box keeps its whole rect; unfilled and absent are boxes",
       document({kLeft}, {filled(box(4, Rect(0, 0, 30, 40)), true),
                          filled(box(5, Rect(10, 20, 1, 1)), false), box(6, Rect(10, 20, 1, 1))}),
       {Mark(1, "hidden", {}, {}, {}, {}, List{-20, -40, 60, 80}),
        Mark(2, "box", {}, {}, {}, {}, List{0, 0, 2, 2}),
        Mark(3, "box", {}, {}, {}, {}, List{0, 0, 2, 2})}},
      {"a redaction is clipped to its shot",
       document({kLeft}, {box(4, Rect(0, 0, 30, 40), ItemKind::redaction)}),
       {Mark(1, "hidden", {}, {}, {}, {}, List{0, 0, 40, 40})}},
      {"every other kind over its rect",
       document({kLeft}, {box(4, Rect(10, 20, 1, 1), ItemKind::spotlight),
                          box(5, Rect(10, 20, 1, 1), ItemKind::magnifier),
                          box(6, Rect(10, 20, 1, 1), ItemKind::pencil)}),
       {Mark(1, "spotlight", {}, {}, {}, {}, List{0, 0, 2, 2}),
        Mark(2, "magnifier", {}, {}, {}, {}, List{0, 0, 2, 2}),
        Mark(3, "pencil", {}, {}, {}, {}, List{0, 0, 2, 2})}},
      {"two shots: every mark has its shot",
       document({kLeft, kRight}, {arrow(1, {20, 30}, {250, 50}), text(3, "n", {20, 30}),
                                  box(4, Rect(50, 50, 10, 10))}),
       {Mark(1, "arrow", 2, List{480, 60}, List{20, 20}),
        Mark(2, "note", 1, {}, {}, List{20, 20}, {}, "n"),
        Mark(3, "box", 1, {}, {}, {}, List{80, 60, 20, 20})}},
      {"a redaction over two shots spans the gap; its centre is nearer the second",
       document({kLeft, kRight}, {box(4, Rect(100, 50, 200, 10), ItemKind::redaction)}),
       {Mark(1, "hidden", 2, {}, {}, {}, List{180, 60, 400, 20})}},
      {"no items", document({kLeft, kRight}, {}), {}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
  // which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(Bridge::marks(c.markup, kPlacement), c.marks) << c.name;
  }
}

// A shot's number is its one-based place in the list, not its id and not its stacking position.
// The shots do not contain their far edges: (110, 50) is outside kLeft, yet at distance zero from
// it, so it still gets number 1.
TEST(MarksTest, ShotNumberTakesTheTopmostElseTheNearest) {
  // The raised shot 3 comes first in the list; shot 4 lies under it.
  const Markup stacked =
      document({shot(3, Rect(0, 0, 100, 100), 9), shot(4, Rect(50, 0, 100, 100))}, {});
  const Markup apart = document({kLeft, kRight}, {});
  // Two shots share an id: a point on the second is numbered by the first.
  const Markup twins = document({shot(5, Rect(0, 0, 10, 10)), shot(5, Rect(50, 0, 10, 10))}, {});
  struct Case {
    const char* name;
    const Markup* markup;
    bool numbered;
    Point point;
    std::optional<int64_t> number;
  } cases[] = {
      {"not numbered", &apart, false, {20, 30}, std::nullopt},
      {"inside the first", &apart, true, {20, 30}, 1},
      {"nearer the second", &apart, true, {170, 30}, 2},
      {"exactly between: the earlier", &apart, true, {160, 30}, 1},
      {"far edge of the first: distance zero", &apart, true, {110, 50}, 1},
      {"below both, nearer the second", &apart, true, {300, 500}, 2},
      {"topmost by z, numbered by list position", &stacked, true, {60, 50}, 1},
      {"only the lower shot", &stacked, true, {120, 50}, 2},
      {"a repeated id: the first shot with it", &twins, true, {55, 5}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bridge::shotNumber(c.numbered, *c.markup, c.point), c.number) << c.name;
  }
  // With no shots there is nothing to be nearest to, so the result is empty even though numbering
  // is asked for.
  EXPECT_EQ(Bridge::shotNumber(true, Markup(), {0, 0}), std::nullopt);
}

// Enough shots that lookups go through cells of the canvas: 5 x 4 shots of
// 100 x 100 with gaps of 20, a raised shot over the corner where the first
// four meet, the last of the grid sharing the id of the fourth, and an empty
// shot far off.
Markup wideCanvas(std::vector<Item> items) {
  std::vector<Shot> shots;
  // k % 5 is the column and k / 5, an integer division, the row, so the number of a grid shot is
  // row * 5 + column + 1. The grid ends at x = 580 and y = 460. Expected numbers in the tests
  // below depend on this order, so new shots belong after the existing ones.
  for (uint8_t k = 0; k < 20; ++k) {
    shots.push_back(shot(k == 19 ? 3 : k, Rect((k % 5) * 120.0, (k / 5) * 120.0, 100, 100)));
  }
  // Index 20, so it is reported as number 21. Its z of 99 puts it above the grid shots it
  // overlaps.
  shots.push_back(shot(20, Rect(50, 50, 100, 100), 99));
  // Index 21, so it is reported as number 22. Having no area, it can win only by being nearest,
  // never by containing a point.
  shots.push_back(shot(21, Rect(700, 700, 0, 0)));
  return document(std::move(shots), std::move(items));
}

// Worked examples: (130, 250) is in column 1, row 2, so 2 * 5 + 1 + 1 = 12. (350, 230) is 10 away
// on both axes from the shots numbered 8, 9, 13 and 14, and the earliest wins. (500, 400) lies on
// the twentieth shot, whose id first occurs at the fourth, so the answer is 4. With a NaN x only
// the y distance counts, which makes the whole top row tie and the first shot win.
TEST(MarksTest, ShotNumbersOnACanvasOfManyShots) {
  const Markup canvas = wideCanvas({});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Point point;
    std::optional<int64_t> number;
  } cases[] = {
      {"inside the first", {10, 10}, 1},
      {"inside one in the middle", {130, 250}, 12},
      {"on a minimum edge: inside", {120, 10}, 2},
      {"on a maximum edge: outside, at distance zero", {100, 10}, 1},
      {"midway across a gap: the earlier", {110, 10}, 1},
      {"past the middle of a gap", {111, 10}, 2},
      {"where four gaps cross: the earliest of four", {350, 230}, 8},
      {"the raised shot over gaps and shots", {110, 110}, 21},
      {"under the raised shot", {60, 60}, 21},
      {"a repeated id: the first shot with it", {500, 400}, 4},
      {"nearest is the empty shot", {690, 690}, 22},
      {"on the empty shot", {700, 700}, 22},
      {"beyond the canvas", {1000, 50}, 5},
      {"a coordinate that is no number adds no distance", {nan, 10}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bridge::shotNumber(true, canvas, c.point), c.number) << c.name;
  }
}

// The number comes from the centre of the visible part, not of the drawn rect. For the redaction
// from x = 90 to 130 the parts are 90 to 100 and 120 to 130; their union has its centre at x =
// 110, midway between two shots, so the earlier one is chosen. With the NaN width the visible part
// runs from 10 to 580, and its centre x = 295 lies in the third shot.
TEST(MarksTest, RedactionsOnACanvasOfManyShots) {
  // Pixels equal canvas points here, so the expected lists can be read directly as canvas
  // coordinates.
  const Placement identity{Point{0, 0}, 1};
  struct Case {
    const char* name;
    Rect rect;
    std::vector<Mark> marks;
  } cases[] = {
      {"clipped to the one shot it meets",
       Rect(560, 400, 100, 10),
       {Mark(1, "hidden", 4, {}, {}, {}, List{560, 400, 20, 10})}},
      {"across a gap: one rect over both parts",
       Rect(90, 10, 40, 10),
       {Mark(1, "hidden", 1, {}, {}, {}, List{90, 10, 40, 10})}},
      {"over five shots and the raised one",
       Rect(90, 90, 40, 40),
       {Mark(1, "hidden", 21, {}, {}, {}, List{90, 90, 40, 40})}},
      {"touching one shot, over another: only the overlap",
       Rect(100, 10, 30, 10),
       {Mark(1, "hidden", 2, {}, {}, {}, List{120, 10, 10, 10})}},
      {"in a gap only", Rect(101, 10, 18, 10), {}},
      {"off every shot", Rect(900, 900, 10, 10), {}},
      // The intersection's fmin passes over the NaN edge, so the part on
      // each shot runs to that shot's right edge.
      {"a width that is no number reaches every shot to the right",
       Rect(10, 10, std::nan(""), 10),
       {Mark(1, "hidden", 3, {}, {}, {}, List{10, 10, 570, 10})}},
  };
  for (const Case& c : cases) {
    const Markup canvas = wideCanvas({box(30, c.rect, ItemKind::redaction)});
    EXPECT_EQ(Bridge::marks(canvas, identity), c.marks) << c.name;
  }
}

// Small random layouts, overlapping, touching, stacked and sharing ids, on
// whole coordinates so that points on edges and exact ties between shots are
// common; every point must get the number the rule gives, worked out here
// shot by shot.
TEST(MarksTest, ShotNumbersFollowTheRuleOnRandomLayouts) {
  uint64_t state = 11;
  const auto next = [&](uint32_t bound) {
    // A linear congruential step that wraps modulo 2^64. The low bits of such a generator repeat
    // after short periods, so the draw is taken from the high ones. The bound must not be zero.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  const auto rule = [](const Markup& markup, Point p) -> std::optional<int64_t> {
    // Maps an id to the first shot that carries it, which matters because ids repeat in these
    // layouts. The zero at the end is not reached, since the id passed in always comes from a shot
    // of the same markup.
    const auto numberOf = [&](const Uuid& id) {
      for (size_t k = 0; k < markup.shots.size(); ++k) {
        if (markup.shots[k].id == id) return static_cast<int64_t>(k) + 1;
      }
      return int64_t{0};
    };
    const std::vector<Shot> ordered = MarkupQueries::shotsInDrawingOrder(markup);
    // Drawing order puts the topmost shot last, so the walk goes backwards and stops at the first
    // holder. Counting k down to 1 and reading k - 1 keeps the unsigned index from wrapping below
    // zero.
    for (size_t k = ordered.size(); k > 0; --k) {
      if (ordered[k - 1].rect.contains(p)) return numberOf(ordered[k - 1].id);
    }
    const std::optional<size_t> nearest = testing::nearestShotByRule(markup.shots, p);
    if (!nearest) return std::nullopt;
    // A nearest shot is numbered by its own position, without the id lookup used for a shot that
    // holds the point.
    return static_cast<int64_t>(*nearest) + 1;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Shot> shots;
    // Between 2 and 61 shots every fifth round, otherwise between 2 and 13.
    const uint32_t count = 2 + next(round % 5 == 0 ? 60 : 12);
    for (uint32_t k = 0; k < count; ++k) {
      const double x = 10.0 * next(40), y = 10.0 * next(30);
      // One shot in eight has no width, so shots that can be nearest but hold no point come up
      // regularly.
      const double w = next(8) == 0 ? 0 : 10.0 * (next(12) + 1);
      const double h = 10.0 * next(12) - 10;  // now and then negative or empty
      // About a quarter of the shots draw an id from 0 to 3 and so often share one; the rest get
      // 10 + k, at most 70, which stays clear of those and fits the byte.
      Shot s = shot(static_cast<uint8_t>(next(4) == 0 ? next(4) : 10 + k), Rect(x, y, w, h));
      // A z from 0 to 3 falls in the same range as the first list positions, so raised and
      // unraised shots get mixed in the drawing order.
      if (next(3) == 0) s.z = next(4);
      shots.push_back(s);
    }
    const Markup markup = document(shots, {});
    for (int q = 0; q < 60; ++q) {
      // Points lie on a grid of 5 while shot edges lie on multiples of 10, so a point can sit on
      // an edge or exactly midway between two. The range starts at -50 to include points outside
      // the layout.
      const Point p{5.0 * next(100) - 50, 5.0 * next(80) - 50};
      ASSERT_EQ(Bridge::shotNumber(true, markup, p), rule(markup, p))
          << "round " << round << " at " << p.x << ", " << p.y;
    }
  }
}

// Marks of canvases of up to a few hundred shots in a grid with gaps or
// scattered, with arrows whose heads lie inside, on edges, in gaps and
// outside the grid, and redactions over one shot, several, all of them and
// none: every mark as today's rules give it, worked out here shot by shot
// (topmost holder, else the nearest by squared distance, the earlier on a
// tie; redactions clipped by the union of their parts in array order). A
// placement of many pixels per point shows the last bits of a rect.
TEST(MarksTest, MarksFollowTheRulesOnLargeCanvases) {
  uint64_t state = 5;
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, giving a value
  // from 0 up to but not including 1.
  const auto unit = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 53);
  };
  const auto below = [&](size_t n) { return static_cast<size_t>(unit() * static_cast<double>(n)); };
  const auto numberByRule = [](const Markup& markup, Point p) -> std::optional<int64_t> {
    const std::vector<Shot>& shots = markup.shots;
    std::optional<size_t> top;
    // A shot without z is stacked by its list index, so a shot with z = 3 competes on equal terms
    // with the fourth shot.
    const auto key = [&](size_t i) { return shots[i].z ? *shots[i].z : static_cast<int64_t>(i); };
    for (size_t k = 0; k < shots.size(); ++k) {
      // The <= lets a later shot replace an earlier one with the same key, so the last in the list
      // is on top in a tie.
      if (shots[k].rect.contains(p) && (!top || key(*top) <= key(k))) top = k;
    }
    if (top) {
      // The topmost holder is reported under the first shot sharing its id, which may stand
      // earlier in the list and somewhere else on the canvas.
      for (size_t k = 0; k < shots.size(); ++k) {
        if (shots[k].id == shots[*top].id) return static_cast<int64_t>(k) + 1;
      }
    }
    // Dereferenced without a check because every canvas built here has at least two shots.
    return static_cast<int64_t>(*testing::nearestShotByRule(shots, p)) + 1;
  };
  const Placement placement{Point{-3, 7}, 1 << 20};
  for (int round = 0; round < 60; ++round) {
    // Every sixth round draws 2 to 401 shots, the others 2 to 61. Multiples of six are even, so
    // the largest canvases are all grids.
    const size_t count = 2 + below(round % 6 == 0 ? 400 : 60);
    const size_t across = 1 + static_cast<size_t>(std::sqrt(static_cast<double>(count)));
    std::vector<Shot> shots;
    for (size_t k = 0; k < count; ++k) {
      // Grid steps of 120.25 by 100.1 around shots of 100 by 80.3 leave gaps of 20.25 and 19.8.
      // The fractions have no exact binary form in part, so rounding differences can show.
      // Scattered shots are at least 1 wide and high, so none is empty.
      const Rect r = round % 2 == 0
                         ? Rect(static_cast<double>(k % across) * 120.25,
                                static_cast<double>(k / across) * 100.1, 100, 80.3)
                         : Rect(unit() * 2000, unit() * 1500, unit() * 200 + 1, unit() * 150 + 1);
      // Ids repeat in two ways: one shot in five draws from 0 to 2, and the cast to a byte wraps,
      // so k = 256 gives the same value as k = 0.
      Shot s = shot(static_cast<uint8_t>(below(5) == 0 ? below(3) : k), r);
      if (below(5) == 0) s.z = static_cast<int64_t>(below(9));
      shots.push_back(s);
    }
    const Markup canvas = document(shots, {});
    // The null rect is the starting value for a union and adds no area of its own; starting from a
    // rect at the origin could stretch the bounds.
    Rect all = Rect::null();
    for (const Shot& s : shots) all = all.unionWith(s.rect);
    std::vector<Item> items;
    std::vector<Mark> expected;
    for (uint8_t k = 0; k < 80; ++k) {
      const Rect& r = shots[below(count)].rect;
      if (k % 2 == 0) {
        // In order: within the chosen shot, on its maximum x edge, just before the minimum x of
        // the whole canvas, past its maximum y, and very far away. All five are computed on each
        // pass, so the number of random draws does not depend on which one is picked.
        const Point heads[] = {
            {r.minX() + unit() * r.width(), r.minY() + unit() * r.height()},
            {r.maxX(), r.minY() + unit() * r.height()},
            {all.minX() - 1 - unit() * 40, all.minY() + unit() * all.height()},
            {all.minX() + unit() * all.width(), all.maxY() + unit() * 40},
            {all.maxX() + 1e5, all.minY() - 1e5 * unit()},
        };
        const Point head = heads[below(5)];
        items.push_back(arrow(k, {head.x - 20, head.y - 10}, head));
        // Numbered from the size of the expected list rather than from k, because redactions that
        // show nowhere are skipped and must leave no hole in the sequence. The arrow belongs to
        // the shot of its head, not of its tail.
        expected.emplace_back(static_cast<int64_t>(expected.size()) + 1, "arrow",
                              numberByRule(canvas, head), placement.pixel(head),
                              placement.pixel({head.x - 20, head.y - 10}));
        continue;
      }
      // In order: the middle third of one shot, a span over two shots, a cover over the whole
      // canvas, a large inner area, and a rect clear of every shot that should yield no mark.
      const Rect rects[] = {
          r.insetBy(r.width() / 3, r.height() / 3),
          r.unionWith(shots[below(count)].rect),
          all.insetBy(-unit() * 10, -unit() * 10),
          all.insetBy(all.width() / 5, unit() * all.height() / 3),
          Rect(all.maxX() + 10, all.maxY() + 10, 30, 30),
      };
      items.push_back(box(k, rects[below(5)], ItemKind::redaction));
      Rect visible = Rect::null();
      // Reads the rect back from the stored item, since the choice among rects was random. Empty
      // parts are left out so that a shot which is only touched cannot stretch the union.
      for (const Shot& s : shots) {
        const Rect part = items.back().rect.intersection(s.rect);
        if (!part.isEmpty()) visible = visible.unionWith(part);
      }
      if (visible.isEmpty()) continue;
      expected.emplace_back(static_cast<int64_t>(expected.size()) + 1, "hidden",
                            numberByRule(canvas, visible.center()), std::nullopt, std::nullopt,
                            std::nullopt, placement.pixelRect(visible));
    }
    // Compares the whole list, so numbering, order and skipped items are checked along with each
    // rect. ASSERT ends the test at the first bad round.
    ASSERT_EQ(Bridge::marks(document(shots, items), placement), expected) << "round " << round;
  }
}

// The answer depends on the items alone, not on what shows: a redaction at (900, 900) produces no
// mark on kLeft, yet the markup still counts as hiding something. An unfilled box hides nothing.
TEST(MarksTest, NothingHidden) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    bool nothingHidden;
  } cases[] = {
      {"no items", {}, true},
      {"plain marks", {arrow(1, {0, 0}, {1, 1}), filled(box(2, Rect(0, 0, 5, 5)), false)}, true},
      {"a filled box", {filled(box(2, Rect(0, 0, 5, 5)), true)}, false},
      {"a redaction off every shot", {box(2, Rect(900, 900, 5, 5), ItemKind::redaction)}, false},
  };
  for (const Case& c : cases) {
    const Markup markup = document({kLeft}, c.items);
    EXPECT_EQ(Bridge::nothingHidden(markup), c.nothingHidden) << c.name;
  }
}

// A capture source with the five texts an agent may see, then privacy and bundle.
ShotSource captured(const char* app, const char* window, const char* url, const char* page,
                    const char* about, std::optional<bool> isPrivate = std::nullopt,
                    const char* bundle = nullptr) {
  // A null pointer becomes an absent field, while "" becomes a present but empty string; the cases
  // below rely on that difference. Inside this function the lambda hides the item builder of the
  // same name.
  const auto text = [](const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; };
  ShotSource source;
  source.app = text(app);
  source.bundle = text(bundle);
  source.window = text(window);
  source.url = text(url);
  source.page = text(page);
  source.isPrivate = isPrivate;
  source.about = text(about);
  return source;
}

TEST(MarksTest, FactsSourceHidesPrivateAndEmptySources) {
  struct Hidden {
    const char* name;
    ShotSource source;
  } hidden[] = {
      {"private", captured(nullptr, nullptr, "https://bank.example", nullptr, nullptr, true)},
      {"only bundle and taken",
       captured(nullptr, nullptr, nullptr, nullptr, nullptr, std::nullopt, "com.apple.Safari")},
  };
  for (const Hidden& c : hidden) EXPECT_EQ(Bridge::factsSource(c.source), std::nullopt) << c.name;
  EXPECT_EQ(Bridge::factsSource(std::nullopt), std::nullopt);

  struct Shown {
    const char* name;
    ShotSource source;
    ShotSource facts;  // the five texts the agent sees, in the source's fields
  } shown[] = {
      {"only url", captured(nullptr, nullptr, "https://x.dev", nullptr, nullptr),
       captured(nullptr, nullptr, "https://x.dev", nullptr, nullptr)},
      {"not private, an empty about counts",
       captured(nullptr, nullptr, nullptr, nullptr, "", false),
       captured(nullptr, nullptr, nullptr, nullptr, "")},
      {"page is the display title",
       captured("Safari", "Docs \u2014 Safari", nullptr, nullptr, "A page"),
       captured("Safari", "Docs \u2014 Safari", nullptr, "Docs", "A page")},
      {"a page that is only the app name is left out",
       captured("Notes", nullptr, nullptr, "notes", nullptr),
       captured("Notes", nullptr, nullptr, nullptr, nullptr)},
  };
  for (const Shown& c : shown) {
    const ShotSource& f = c.facts;
    EXPECT_EQ(Bridge::factsSource(c.source),
              Bridge::ShotFacts::Source(f.app, f.window, f.url, f.page, f.about))
        << c.name;
  }
}

// An absent source and one whose privacy flag is unset both count as not private, and so does an
// empty list. A single private source among others is enough to turn the answer to false.
TEST(MarksTest, NoPrivateSource) {
  ShotSource open;
  ShotSource hidden;
  hidden.isPrivate = true;
  EXPECT_TRUE(Bridge::noPrivateSource({}));
  EXPECT_TRUE(Bridge::noPrivateSource({std::nullopt, open}));
  EXPECT_FALSE(Bridge::noPrivateSource({std::nullopt, open, hidden}));
}

}  // namespace
}  // namespace tracemark
