#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/NoteLayout.h"
#include "TracemarkCore/canvas/NoteLayoutInternal.h"

namespace tracemark {
namespace {

using NoteLayout::ArrowSpot;
using NoteLayout::Extent;
using NoteLayout::Interval;
using NoteLayout::Note;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// --- Picture placement -------------------------------------------------------

TEST(NoteLayoutTest, ImageGoesAboveOrBesideItsNotes) {
  struct Case {
    const char* name;
    Rect image, view;
    double top, k;
    Rect expected;
  } cases[] = {
      // Wide: above at scale 0.9, centred, y = lo = 170 (keep is 30).
      {"wide picture above", Rect(0, 0, 800, 600), Rect(0, 0, 1400, 900), 60, 1,
       Rect(340, 170, 720, 540)},
      // Tall: beside at scale 0.45; x = floor((1130 - 40 - 520) / 2).
      {"tall picture beside", Rect(0, 0, 600, 1200), Rect(0, 0, 1400, 900), 60, 1,
       Rect(285, 150, 270, 540)},
      // k = 1.5: x = floor((1130 - 60 - 780) / 2) = 145, moved by the view.
      {"beside in a moved, scaled view", Rect(0, 0, 600, 1200), Rect(10, 20, 1400, 900), 60, 1.5,
       Rect(155, 170, 270, 540)},
      // Scale 1, free = 840: lo = 170, hi = 670, keep = midY - 300.
      {"above keeps its centre", Rect(0, 500, 800, 600), Rect(0, 0, 1400, 1500), 60, 1,
       Rect(300, 500, 800, 600)},
      {"above, centre too high", Rect(0, 0, 800, 600), Rect(0, 0, 1400, 1500), 60, 1,
       Rect(300, 170, 800, 600)},
      {"above, centre too low", Rect(0, 2000, 800, 600), Rect(0, 0, 1400, 1500), 60, 1,
       Rect(300, 670, 800, 600)},
      // Beside at scale 1 with free = 740: y between 260 and 480.
      {"beside, centre too high", Rect(0, 0, 600, 1200), Rect(0, 0, 1400, 2000), 60, 1,
       Rect(120, 260, 600, 1200)},
      {"beside, centre too low", Rect(0, 1000, 600, 1200), Rect(0, 0, 1400, 2000), 60, 1,
       Rect(120, 480, 600, 1200)},
      // Nothing fits: the scale stops at 0.02 (16 x 12); free = 28, so
      // y = 0.6 x 28 = 16.8, rounded.
      {"view too small", Rect(0, 0, 800, 600), Rect(0, 0, 100, 100), 60, 1, Rect(42, 17, 16, 12)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::imageRect(c.image, c.view, c.top, c.k), c.expected) << c.name;
  }
}

TEST(NoteLayoutTest, SideTieStaysBeside) {
  // besideScale = 900 / 1000 = 0.9 = 0.9 x aboveScale (1).
  EXPECT_EQ(NoteLayout::chooseSide(1000, 2000, 1352, 1e6, 0, 1), NoteLayout::Side::beside);
  EXPECT_EQ(NoteLayout::chooseSide(1000, 2000, 1351.9, 1e6, 0, 1), NoteLayout::Side::above);
  EXPECT_EQ(NoteLayout::chooseSide(800, 600, 300, 300, 0, 1), NoteLayout::Side::above);

  EXPECT_FALSE(NoteLayout::isWide(5, 0));
  EXPECT_FALSE(NoteLayout::isWide(0, 0));
  EXPECT_TRUE(NoteLayout::isWide(85, 100));
  EXPECT_FALSE(NoteLayout::isWide(84.9, 100));
}

// --- Notes beside boxes ------------------------------------------------------

TEST(NoteLayoutTest, SpansStayInTheirArea) {
  const Rect area(0, 0, 1000, 800);
  struct Case {
    const char* name;
    Rect box, area;
    Extent expected;
  } cases[] = {
      {"narrow box: centred", Rect(100, 100, 200, 50), area, {30, 340}},
      {"against the left edge", Rect(0, 100, 100, 50), area, {0, 340}},
      {"against the right edge", Rect(950, 100, 40, 50), area, {660, 340}},
      {"wide box: from its left, at most 940", Rect(20, 100, 1200, 50), area, {20, 940}},
      {"x rounded half away", Rect(10.5, 100, 400, 50), area, {11, 400}},
      {"width rounded down", Rect(10, 100, 400.7, 50), area, {10, 400}},
      // At least 1 wide, placed at the right edge minus 1.
      {"area narrower than 1", Rect(0, 0, 10, 10), Rect(0, 0, 0.5, 100), {-1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteLayout::noteSpan(c.box, c.area, 1), c.expected) << c.name;

  EXPECT_EQ(NoteLayout::spanWithin(std::nullopt, true, Rect(0, 0, 1000, 10), 1), (Extent{60, 940}));
  EXPECT_EQ(NoteLayout::spanWithin(std::nullopt, false, Rect(0, 0, 1000, 10), 1), (Extent{0, 940}));
  EXPECT_EQ(NoteLayout::spanWithin(std::nullopt, true, Rect(100, 0, 100, 10), 1),
            (Extent{-20, 340}));
  EXPECT_EQ(NoteLayout::spanWithin(Interval{0, 2000}, true, Rect(0, 0, 1000, 10), 2),
            (Extent{0, 1000}));
}

TEST(NoteLayoutTest, SpanToTheEdgeOfTheNearestRectangleAboveOrBelow) {
  const Point p{100, 150};
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    std::optional<Extent> expected;
  } cases[] = {
      {"one above the point", {Rect(50, 0, 450, 100)}, Extent{100, 400}},
      {"nearer wins", {Rect(50, 0, 450, 100), Rect(0, 170, 300, 10)}, Extent{100, 200}},
      {"tie: the first", {Rect(50, 0, 450, 100), Rect(0, 200, 300, 10)}, Extent{100, 400}},
      {"point level with it", {Rect(0, 100, 500, 100)}, std::nullopt},
      {"not spanning the point", {Rect(120, 0, 500, 100)}, std::nullopt},
      {"edge at the point's x counts", {Rect(100, 0, 500, 100)}, Extent{100, 500}},
      {"too narrow", {Rect(0, 0, 299.5, 100)}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::spanToEdge(c.rects, p, 0, 800, 1), c.expected) << c.name;
  }
  // minX moves the start right.
  EXPECT_EQ(NoteLayout::spanToEdge(std::vector<Rect>{Rect(0, 0, 600, 100)}, p, 150.4, 800, 1),
            (Extent{150, 449}));
}

TEST(NoteLayoutTest, FitRightKeepsAMinimumWidth) {
  struct Case {
    const char* name;
    double x, minX, maxX;
    Extent expected;
  } cases[] = {
      {"too close to the edge", 900, -5000, 1000, {660, 340}},
      {"room enough", 600, -5000, 1000, {600, 400}},
      {"at most 520", 10.7, 0, 1000, {10.7, 520}},
      {"narrow bounds", 150, 0, 200, {0, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::fitRight(c.x, c.minX, c.maxX, 1), c.expected) << c.name;
  }
}

TEST(NoteLayoutTest, BoxNoteTriesRightAboveLeftBelowThenInside) {
  // Inset 32: the inner area is (32, 32) to (1968, 968).
  const Rect area(0, 0, 2000, 1000);
  struct Case {
    const char* name;
    Rect box, area;
    Note expected;
  } cases[] = {
      {"wide with room above: above, centred",
       Rect(500, 300, 200, 100),
       area,
       {TextSide::aboveLeading, {430, 280}, 340}},
      {"tall with room right: right",
       Rect(500, 300, 50, 200),
       area,
       {TextSide::right, {590, 300}, 520}},
      {"no room right: above",
       Rect(1700, 300, 50, 200),
       area,
       {TextSide::aboveLeading, {1555, 280}, 340}},
      {"no room right or above: left",
       Rect(1700, 40, 50, 200),
       area,
       {TextSide::right, {1140, 40}, 520}},
      {"only below", Rect(40, 40, 1920, 200), area, {TextSide::right, {40, 260}, 940}},
      {"box over the whole area: inside",
       Rect(-100, -100, 2200, 1200),
       area,
       {TextSide::right, {56, 52}, 520}},
      // Inset 6: the inside note is as wide as the inner area, 138.
      {"inside a narrow area",
       Rect(-10, -10, 200, 2000),
       Rect(0, 0, 150, 1000),
       {TextSide::right, {6, 26}, 138}},
      // An area 40 high is lower than twice its inset of 32: the inner area
      // keeps the middle line y = 20 instead of becoming null.
      {"area too low for its inset",
       Rect(100, 5, 50, 30),
       Rect(0, 0, 2000, 40),
       {TextSide::right, {190, 20}, 520}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteLayout::boxNote(c.box, c.area, 1), c.expected) << c.name;
}

TEST(NoteLayoutTest, FreeBoxNoteAvoidsNotesAndMarks) {
  const Rect area(0, 0, 2000, 1000);
  const Rect tall(500, 300, 50, 200);
  struct Case {
    const char* name;
    Rect box;
    std::vector<Rect> notes, marks;
    std::optional<Note> expected;
  } cases[] = {
      {"clear: right", tall, {}, {}, Note{TextSide::right, {590, 300}, 520}},
      // The mark grown by 8 starts at 992: the right band is cut to 402.
      {"mark cuts the right band",
       tall,
       {},
       {Rect(1000, 320, 100, 20)},
       Note{TextSide::right, {590, 300}, 402}},
      // Cut at 892 leaves 302 < 340: above, centred on the box.
      {"mark leaves too little: above",
       tall,
       {},
       {Rect(900, 320, 100, 20)},
       Note{TextSide::aboveLeading, {355, 280}, 340}},
      // A note grown by 20 (540...630 by 270...340) lies in the right band
      // and cuts the above band to 185: left, 428 wide from the inset edge.
      {"notes block right and above: left",
       tall,
       {Rect(560, 290, 50, 30)},
       {},
       Note{TextSide::right, {32, 300}, 428}},
      {"the band passes the inner area's bottom",
       Rect(500, 900, 50, 60),
       {},
       {},
       Note{TextSide::aboveLeading, {355, 880}, 340}},
      {"wide box: above first",
       Rect(500, 300, 400, 100),
       {},
       {},
       Note{TextSide::aboveLeading, {500, 280}, 400}},
      {"nowhere", Rect(0, 0, 2000, 1000), {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::freeBoxNote(c.notes, c.marks, c.box, area, 1), c.expected) << c.name;
  }
}

// --- Note spots at arrow tails ------------------------------------------------

TEST(NoteLayoutTest, NoteRectSitsOnItsSideOfTheTail) {
  const Point tail{100, 100};
  struct Case {
    TextSide side;
    std::optional<double> tailAt;
    Rect expected;
  } cases[] = {
      {TextSide::left, 0.25, Rect(-110, 85, 200, 60)},
      {TextSide::right, 0.25, Rect(110, 85, 200, 60)},
      {TextSide::above, 0.25, Rect(50, 25, 200, 60)},
      {TextSide::above, std::nullopt, Rect(0, 25, 200, 60)},
      {TextSide::below, 0.25, Rect(50, 115, 200, 60)},
      {TextSide::aboveLeading, 0.25, Rect(50, 30, 200, 60)},  // lift ignored
  };
  for (const Case& c : cases) {
    const ArrowSpot spot{c.side, 200, c.tailAt, 5};
    EXPECT_EQ(NoteLayout::noteRect(spot, tail, 10, 20, 3), c.expected) << static_cast<int>(c.side);
  }
}

TEST(NoteLayoutTest, FitsWithinBoundsClearOfNotesAndMarks) {
  const Rect rect(0, 0, 100, 20);
  const std::vector<Rect> touching = {Rect(100, 0, 10, 10)};
  const std::vector<Rect> overlapping = {Rect(99, 0, 10, 10)};
  struct Case {
    const char* name;
    bool checkMarks;
    std::vector<Rect> notes, marks;
    double minX, maxX;
    bool fits;
  } cases[] = {
      {"inside", true, {}, {}, 0, 100, true},
      {"half a point of slack", true, {}, {}, 0.5, 99.5, true},
      {"beyond the slack", true, {}, {}, 0.6, 100, false},
      {"touching note", true, touching, {}, 0, 200, true},
      {"overlapping note", true, overlapping, {}, 0, 200, false},
      {"overlapping mark", true, {}, overlapping, 0, 200, false},
      {"marks not checked", false, {}, overlapping, 0, 200, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::fits(c.checkMarks, c.notes, c.marks, rect, c.minX, c.maxX), c.fits)
        << c.name;
  }
}

std::vector<double> fractionsOf(const std::vector<ArrowSpot>& spots) {
  std::vector<double> out;
  for (const ArrowSpot& s : spots) out.push_back(s.tailAt.value_or(-1));
  return out;
}

TEST(NoteLayoutTest, SpotCandidatesStepAwayFromThePreferredFraction) {
  const Point tail{500, 500};
  // Same side and width as the current spot: its fraction first; margin
  // 10 / 100 = 0.1 leaves out 0 and 1.
  const ArrowSpot current{TextSide::above, 100, 0.5, 7};
  EXPECT_EQ(fractionsOf(NoteLayout::spotCandidates(TextSide::above, current, 100, 0, 1000, 10, tail,
                                                   {600, 510})),
            (std::vector<double>{0.5, 0.375, 0.625, 0.25, 0.75, 0.125, 0.875}));

  // Another width: the tail fraction of an arrow running right, 0.1.
  const std::vector<double> got = fractionsOf(
      NoteLayout::spotCandidates(TextSide::below, current, 200, 0, 1000, 20, tail, {600, 510}));
  const std::vector<double> want = {0.1, 0.225, 0.35, 0.475, 0.6, 0.725, 0.85};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;

  for (const ArrowSpot& s :
       NoteLayout::spotCandidates(TextSide::below, current, 200, 0, 1000, 20, tail, {600, 510})) {
    EXPECT_EQ(s.lift, 0);
    EXPECT_EQ(s.width, 200);
  }
  // Width 0: the middle, unfiltered.
  EXPECT_EQ(fractionsOf(NoteLayout::spotCandidates(TextSide::above, current, 0, 0, 1000, 10, tail,
                                                   {600, 510}))
                .front(),
            0.5);

  // Beside the tail: one spot, with a fraction only when the current has one.
  EXPECT_EQ(NoteLayout::spotCandidates(TextSide::left, current, 80, 0, 1000, 10, tail, {0, 0}),
            (std::vector<ArrowSpot>{{TextSide::left, 80, 0.5, 0}}));
  EXPECT_EQ(NoteLayout::spotCandidates(TextSide::right, {TextSide::above, 100, std::nullopt, 0}, 80,
                                       0, 1000, 10, tail, {0, 0}),
            (std::vector<ArrowSpot>{{TextSide::right, 80, std::nullopt, 0}}));
}

TEST(NoteLayoutTest, ArrowObstaclesGrowNearTheHead) {
  // 12 samples at x = 40 j / 11; within min(24.8, 52) of the head from j = 5.
  const std::vector<Rect> squares =
      NoteLayout::arrowObstacles(std::nullopt, {0, 0}, {40, 0}, 2, 3, 0);
  ASSERT_EQ(squares.size(), 12u);
  for (size_t j = 0; j < squares.size(); ++j) {
    const double half = j >= 5 ? 3 + 24 : 3 + 6;
    EXPECT_NEAR(squares[j].midX(), 40.0 * static_cast<double>(j) / 11, 1e-9) << j;
    EXPECT_NEAR(squares[j].width(), 2 * half, 1e-9) << j;
  }
  // Samples closer to the tail than 8 (x = 0, 3.6, 7.3) are skipped.
  EXPECT_EQ(NoteLayout::arrowObstacles(std::nullopt, {0, 0}, {40, 0}, 2, 3, 8).size(), 9u);
  // One sample per 4 stroke widths on a long arrow.
  EXPECT_EQ(NoteLayout::arrowObstacles(std::nullopt, {0, 0}, {1000, 0}, 2, 0, 0).size(), 125u);
  // Thin strokes count as 0.1 wide.
  EXPECT_EQ(NoteLayout::arrowObstacles(std::nullopt, {0, 0}, {1000, 0}, 0, 0, 0).size(), 2500u);
  // A bend moves the squares off the chord: the middle sample of 13 sits on
  // the handle (50, 20).
  const std::vector<Rect> bent =
      NoteLayout::arrowObstacles(Point{0, 0.2}, {0, 0}, {100, 0}, 2, 0, 0);
  ASSERT_EQ(bent.size(), 13u);
  EXPECT_NEAR(bent[6].midX(), 50, 1e-9);
  EXPECT_NEAR(bent[6].midY(), 20, 1e-9);
}

TEST(NoteLayoutTest, ArrowObstaclesAreBoundedForBadLengths) {
  struct Case {
    const char* name;
    Point head;
    double strokeWidth;
    size_t count;
  } cases[] = {
      {"huge length", {1e12, 0}, 0, NoteLayout::maxCurveSamples},
      {"huge length, no stroke", {1e300, 1e300}, kNaN, NoteLayout::maxCurveSamples},
      {"infinite length", {kInf, 0}, 2, 0},
      {"head not a number", {kNaN, 0}, 2, 0},
      {"infinite stroke", {100, 0}, kInf, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::arrowObstacles(std::nullopt, {0, 0}, c.head, c.strokeWidth, 0, 0).size(),
              c.count)
        << c.name;
  }
}

TEST(NoteLayoutTest, ArrowObstaclesFollowTheRuleUpToTheCap) {
  constexpr int64_t kCap = NoteLayout::maxCurveSamples;
  // n = ceil(L / (4 x max(stroke, 0.1))); a stroke of 0.25 makes it ceil(L).
  struct Case {
    const char* name;
    double length;
    double strokeWidth;
    int64_t count;
  } cases[] = {
      {"1,639 points at the thinnest stroke: ceil(4097.5)", 1639, 0.1, 4098},
      {"one sample below the cap", kCap - 1, 0.25, kCap - 1},
      {"at the cap", kCap, 0.25, kCap},
      {"past the cap: the samples spread out", kCap + 1, 0.25, kCap},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> squares =
        NoteLayout::arrowObstacles(std::nullopt, {0, 0}, {c.length, 0}, c.strokeWidth, 0, 0);
    ASSERT_EQ(static_cast<int64_t>(squares.size()), c.count) << c.name;
    // Samples run from the tail to the head at t = j / (n - 1).
    EXPECT_EQ(squares.front().midX(), 0) << c.name;
    EXPECT_NEAR(squares.back().midX(), c.length, 1e-6) << c.name;
  }
}

TEST(NoteLayoutTest, BendStopsListingAtItsBudget) {
  // A straight arrow 200 long with strokes 2 wide: every candidate curve has
  // 25 squares and, without obstacles, every one is clear.
  const auto listed = [](int64_t budget) {
    return NoteLayoutInternal::bendWithin(budget, std::nullopt, {}, {0, 0}, {200, 0}, 2, 0).size();
  };
  EXPECT_EQ(listed(NoteLayout::maxListedSquares), 802u);
  EXPECT_EQ(listed(25 * 10), 10u);     // the tenth curve reaches the budget exactly
  EXPECT_EQ(listed(25 * 10 - 1), 9u);  // the tenth would pass it
  EXPECT_EQ(listed(0), 0u);
}

// A label right of a tail at (0, 0) with its head down and right at (100, 100):
// gap 10, lines of 20; the cases below change what they show.
NoteLayout::SpotSearch labelSearch() {
  return {.current = {TextSide::right, 100, std::nullopt, 3},
          .tail = {0, 0},
          .head = {100, 100},
          .minWidth = 60,
          .gap = 10,
          .inset = 10,
          .lineHeight = 20,
          .lines = 1,
          .minX = -1000,
          .maxX = 1000};
}

// The current spot's rectangle (lifted by 3), and a note that blocks it and
// the right spot of lift 0, (10, -10, 100, 20), but nothing above or below.
const Rect kRightSpot(10, -13, 100, 20);
const Rect kRightBlocker(10, -8, 100, 16);

TEST(NoteLayoutTest, FindArrowSpotKeepsAFittingSpot) {
  NoteLayout::SpotSearch s = labelSearch();
  EXPECT_EQ(NoteLayout::findArrowSpot(s), s.current);  // lift kept
  // Without a range marks are not looked at for the current spot.
  const std::vector<Rect> onTheSpot = {kRightSpot};
  s.marks = onTheSpot;
  EXPECT_EQ(NoteLayout::findArrowSpot(s), s.current);
  // With a range only the first line is checked against marks.
  s.range = Interval{-1000, 1000};
  s.lines = 3;
  const std::vector<Rect> underSecondLine = {Rect(10, 8, 100, 20)};
  s.marks = underSecondLine;
  EXPECT_EQ(NoteLayout::findArrowSpot(s), s.current);
  const std::vector<Rect> overFirstLine = {Rect(10, -10, 100, 5)};
  s.marks = overFirstLine;
  EXPECT_NE(NoteLayout::findArrowSpot(s), s.current);
}

TEST(NoteLayoutTest, FindArrowSpotTriesSidesAwayFromTheHead) {
  // Above the tail, the fraction for an arrow running down and right is the
  // margin 10 / 100 = 0.1; below likewise.
  const Rect aboveBand(-200, -100, 400, 85);  // over y = -30 ... -10
  const Rect belowBand(-200, 12, 400, 100);   // over y = 10 ... 30
  struct Case {
    const char* name;
    Point head;
    std::vector<Rect> notes;
    ArrowSpot expected;
  } cases[] = {
      {"head down-right: above first", {100, 100}, {kRightBlocker}, {TextSide::above, 100, 0.1, 0}},
      {"head up-left: below first", {-100, -100}, {kRightBlocker}, {TextSide::below, 100, 0.9, 0}},
      {"head down-right, above blocked: below",
       {100, 100},
       {kRightBlocker, aboveBand},
       {TextSide::below, 100, 0.1, 0}},
      {"head down-right, vertical blocked: left",
       {100, 100},
       {kRightBlocker, aboveBand, belowBand},
       {TextSide::left, 100, std::nullopt, 0}},
      {"everything blocked: unchanged",
       {100, 100},
       {Rect(-1000, -1000, 2000, 2000)},
       {TextSide::right, 100, std::nullopt, 3}},
  };
  for (const Case& c : cases) {
    NoteLayout::SpotSearch s = labelSearch();
    s.head = c.head;
    s.notes = c.notes;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), c.expected) << c.name;
  }
}

TEST(NoteLayoutTest, FindArrowSpotNarrowsAndFallsBackToRangeAndMarks) {
  const std::vector<Rect> blocker = {kRightBlocker};
  const std::vector<Rect> everywhere = {Rect(-1000, -1000, 2000, 2000)};
  {
    // Only 230 of room right of the tail: widths 400 and 300 fail, 220 fits
    // (pass 3; pass 1 tries the first width alone).
    NoteLayout::SpotSearch s = labelSearch();
    s.current = {TextSide::right, 400, std::nullopt, 0};
    s.minWidth = 150;
    s.minX = 0;
    s.maxX = 240;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::right, 220, std::nullopt, 0}));
  }
  {
    // Marks cover everything: pass 1 finds nothing, pass 3 ignores them.
    NoteLayout::SpotSearch s = labelSearch();
    s.notes = blocker;
    s.marks = everywhere;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::above, 100, 0.1, 0}));
  }
  {
    // A mark over the band above the tail: pass 1 goes below.
    NoteLayout::SpotSearch s = labelSearch();
    s.notes = blocker;
    const std::vector<Rect> aboveBand = {Rect(-200, -100, 400, 85)};
    s.marks = aboveBand;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::below, 100, 0.1, 0}));
  }
  {
    // Nothing fits in [0, 50]; the range takes the preferred width first.
    NoteLayout::SpotSearch s = labelSearch();
    s.current = {TextSide::right, 100, std::nullopt, 3};
    s.minX = 0;
    s.maxX = 50;
    s.range = Interval{-500, 500};
    s.preferredWidth = 299.6;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::right, 300, std::nullopt, 0}));
    s.preferredWidth = 90;  // not wider than the first width: not tried
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::right, 100, std::nullopt, 0}));
    // Marks everywhere: pass 2 fails, pass 3 finds nothing in [0, 50], pass 4
    // lays the note out in the range ignoring the marks.
    s.marks = everywhere;
    EXPECT_EQ(NoteLayout::findArrowSpot(s), (ArrowSpot{TextSide::right, 100, std::nullopt, 0}));
  }
}

// A right-hand label at a tail at (0, 0): gap 10, lines of 20.
NoteLayout::WideSearch rightLabel() {
  return {.current = {TextSide::right, 100, std::nullopt, 0},
          .tail = {0, 0},
          .gap = 10,
          .lineHeight = 20,
          .maxWidth = 1000,
          .minX = -1000,
          .maxX = 1000};
}

// Measures every width as one line and remembers the widths it was asked about.
struct OneLine {
  std::vector<double> widths;
  double operator()(double width) {
    widths.push_back(width);
    return 1.0;
  }
};

double oneLine(double) { return 1.0; }

// Covers every place a note could go.
const std::vector<Rect> kEverywhere = {Rect(-5000, -5000, 10000, 10000)};

TEST(NoteLayoutTest, WideSpotMeasuresWiderThenNarrowerWidths) {
  NoteLayout::WideSearch s = rightLabel();
  s.current.width = 200;
  s.maxWidth = 500;
  s.minWidth = 100;
  s.notes = kEverywhere;
  OneLine measure;
  EXPECT_EQ(NoteLayout::wideSpot(s, measure), std::nullopt);
  // 1.2 ... 2.4 times 200 stay within 500.5, then 500 itself; 0.9 x 200 = 180,
  // 153, 130.05, 110.54 above 100.5; then ceil(100).
  const double widths[] = {200, 240, 280, 320, 360, 400, 480, 500, 180, 153, 130, 111, 100};
  std::vector<double> expected;
  for (const double w : widths) expected.insert(expected.end(), {w, w});
  EXPECT_EQ(measure.widths, expected);
}

TEST(NoteLayoutTest, WideSpotShiftsTheNoteAlongTheTail) {
  // Free only between y = -5 and y = 31: two lines (40 high) never fit; one
  // line fits once lifted by -5 (lifts run 0, then downward for one line).
  NoteLayout::WideSearch s = rightLabel();
  std::vector<Rect> notes = {Rect(0, -100, 500, 95), Rect(0, 31, 500, 100)};
  s.notes = notes;
  EXPECT_EQ(NoteLayout::wideSpot(s, oneLine), (ArrowSpot{TextSide::right, 100, std::nullopt, -5}));

  // Nothing clear: absent.
  notes.push_back(Rect(-5000, -5000, 10000, 10000));
  s.notes = notes;
  EXPECT_EQ(NoteLayout::wideSpot(s, oneLine), std::nullopt);
}

TEST(NoteLayoutTest, WideSpotTriesTailPositionsNearestFirst) {
  NoteLayout::WideSearch s = rightLabel();
  s.current = {TextSide::above, 100, 0.5, 0};
  std::vector<double> fractions;
  const auto score = [&](const Rect& r) -> int64_t {
    fractions.push_back(-r.minX() / 100);  // x = 0 - 100 f
    return 1;
  };
  ASSERT_TRUE(NoteLayout::wideSpot(s, oneLine, score).has_value());
  ASSERT_GE(fractions.size(), 5u);
  const double want[] = {0.5, 0.45, 0.55, 0.4, 0.6};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(fractions[i], want[i], 1e-12) << i;
  // 21 positions (0.5 itself once) for each of 9 lifts.
  EXPECT_EQ(fractions.size() % 21, 0u);
}

TEST(NoteLayoutTest, WideSpotRanksByScore) {
  const NoteLayout::WideSearch s = rightLabel();
  int asked = 0;
  // Score 0 ends the search at once.
  EXPECT_EQ(NoteLayout::wideSpot(s, oneLine,
                                 [&](const Rect&) -> int64_t {
                                   ++asked;
                                   return 0;
                                 }),
            (ArrowSpot{TextSide::right, 100, std::nullopt, 0}));
  EXPECT_EQ(asked, 1);

  // Otherwise the lowest score, the first of equals: score by width, best at 160.
  const auto byWidth = [](const Rect& r) -> int64_t {
    return static_cast<int64_t>(std::fabs(r.width() - 160)) + 1;
  };
  EXPECT_EQ(NoteLayout::wideSpot(s, oneLine, byWidth),
            (ArrowSpot{TextSide::right, 160, std::nullopt, 0}));
}

TEST(NoteLayoutTest, WideSpotTreatsABadLineCountAsNotFitting) {
  constexpr double kCap = NoteLayout::maxLines;
  // The current width (100) measures as `lines`, the next (120) as one line.
  // The first candidate of a width carries an extra line; a count over the
  // cap does not fit, one at the cap does.
  struct Case {
    const char* name;
    double lines;
    double width;   // of the first spot that fits
    double height;  // its note, 20 a line
  } cases[] = {
      {"not a number", kNaN, 120, 40},
      {"infinite", kInf, 120, 40},
      {"huge", 1e300, 120, 40},
      {"a line below the cap: fits with the extra line", kCap - 1, 100, 20 * kCap},
      {"at the cap: fits without it", kCap, 100, 20 * kCap},
      {"a line over the cap", kCap + 1, 120, 40},
  };
  for (const Case& c : cases) {
    const auto measure = [&](double width) { return width == 100 ? c.lines : 1.0; };
    std::optional<Rect> first;
    const auto score = [&](const Rect& r) -> int64_t {
      first = r;
      return 0;
    };
    EXPECT_EQ(NoteLayout::wideSpot(rightLabel(), measure, score),
              (ArrowSpot{TextSide::right, c.width, std::nullopt, 0}))
        << c.name;
    ASSERT_TRUE(first.has_value()) << c.name;
    EXPECT_EQ(first->height(), c.height) << c.name;
  }

  NoteLayout::WideSearch s = rightLabel();
  s.lineHeight = kInf;
  EXPECT_EQ(NoteLayout::wideSpot(s, oneLine), std::nullopt);

  // A negative minimum width ends the narrowing at widths that round to 0.
  NoteLayout::WideSearch narrow = rightLabel();
  narrow.minWidth = -10;
  narrow.notes = kEverywhere;
  OneLine measure;
  EXPECT_EQ(NoteLayout::wideSpot(narrow, measure), std::nullopt);
  EXPECT_LT(measure.widths.size(), 200u);
}

// --- Arrow bends round notes --------------------------------------------------

TEST(NoteLayoutTest, BendGridsHaveExactHundredths) {
  EXPECT_EQ(NoteLayout::strideCount(-0.7, 0.701, 0.05), 29);
  EXPECT_EQ(NoteLayout::strideCount(-3.0, 3.001, 0.1), 61);
  EXPECT_EQ(NoteLayout::strideCount(0, 1, 0), 0);

  const std::vector<Point> near =
      NoteLayout::bendGrid(NoteLayout::nearAlong, false, Interval{-0.7, 0.7}, 0.05);
  ASSERT_EQ(near.size(), 203u);
  EXPECT_EQ(near[0], (Point{0, -0.7}));
  EXPECT_EQ(near[1], (Point{0, -0.65}));
  EXPECT_EQ(near[20], (Point{0, 0.3}));  // not 0.30000000000000004
  EXPECT_EQ(near[28], (Point{0, 0.7}));
  EXPECT_EQ(near[29], (Point{-0.1, -0.7}));
  EXPECT_EQ(near[202], (Point{0.3, 0.7}));

  const std::vector<Point> far =
      NoteLayout::bendGrid(NoteLayout::farAlong, true, Interval{-3.0, 3.0}, 0.1);
  ASSERT_EQ(far.size(), 598u);
  EXPECT_EQ(far[0], (Point{0, -3.0}));
  EXPECT_EQ(far[22], (Point{0, -0.8}));
  EXPECT_EQ(far[23], (Point{0, 0.8}));
  EXPECT_EQ(far[45], (Point{0, 3.0}));
  EXPECT_EQ(far[46], (Point{-0.15, -3.0}));
}

TEST(NoteLayoutTest, SortedGridKeepsGridOrderOnTies) {
  const std::vector<Point> sorted =
      NoteLayout::sortedBendGrid(NoteLayout::nearAlong, Interval{-0.7, 0.7}, 0.05, {0, 0});
  ASSERT_EQ(sorted.size(), 203u);
  const std::vector<Point> first(sorted.begin(), sorted.begin() + 7);
  EXPECT_EQ(first, (std::vector<Point>{
                       {0, 0}, {0, -0.05}, {0, 0.05}, {0, -0.1}, {0, 0.1}, {-0.1, 0}, {0.1, 0}}));
}

// An arrow from (0, 0) to (200, 0) with strokes 2 wide: squares of half side
// 6 along the shaft and 24 near the head.
constexpr Point kTail{0, 0};
constexpr Point kHead{200, 0};

TEST(NoteLayoutTest, BendClearFindsTheNearestClearCurve) {
  const Rect onChord(95, -3, 10, 6);
  const Rect justAbove(95, -13, 10, 6);
  const Rect wall(90, -150, 20, 300);
  const Rect onHead(195, -5, 10, 10);
  struct Case {
    const char* name;
    std::optional<Point> bend;
    std::vector<Rect> obstacles;
    std::optional<Point> expected;
  } cases[] = {
      {"no obstacles, absent", std::nullopt, {}, std::nullopt},
      {"no obstacles, bent", Point{0.1, 0.2}, {}, Point{0.1, 0.2}},
      {"clear straight arrow stays absent", std::nullopt, {Rect(95, 40, 10, 6)}, std::nullopt},
      {"blocked straight: (0, 0) is blocked too, then (0, -0.05)",
       std::nullopt,
       {onChord},
       Point{0, -0.05}},
      {"then (0, 0.05)", std::nullopt, {onChord, justAbove}, Point{0, 0.05}},
      {"near grid all blocked: far grid", std::nullopt, {wall}, Point{0, -0.8}},
      {"head covered: nothing", Point{0, 0.3}, {onHead}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteLayout::bendClear(c.bend, c.obstacles, kTail, kHead, 2, 0), c.expected) << c.name;
  }
}

TEST(NoteLayoutTest, BendListsEveryClearCurve) {
  const std::vector<NoteLayout::ClearCurve> all =
      NoteLayout::bend(std::nullopt, {}, kTail, kHead, 2, 0);
  ASSERT_EQ(all.size(), 802u);
  // The first entry is the given (straight) bend: 25 squares along the chord.
  ASSERT_EQ(all[0].squares.size(), 25u);
  EXPECT_NEAR(all[0].bounds.minX(), -6, 1e-9);
  EXPECT_NEAR(all[0].bounds.maxX(), 224, 1e-9);

  // A tail within skipRadius of every sample: no squares, every curve clear.
  const std::vector<Rect> blockers = {Rect(-1000, -1000, 2000, 2000)};
  const std::vector<NoteLayout::ClearCurve> skipped =
      NoteLayout::bend(std::nullopt, blockers, kTail, kHead, 2, 1e9);
  ASSERT_EQ(skipped.size(), 802u);
  EXPECT_TRUE(skipped[5].squares.empty());
  EXPECT_TRUE(skipped[5].bounds.isNull());

  // The head covered: no curve is clear.
  EXPECT_TRUE(
      NoteLayout::bend(std::nullopt, std::vector<Rect>{Rect(195, -5, 10, 10)}, kTail, kHead, 2, 0)
          .empty());
  // The chord blocked: the straight arrow and the near pairs close to it drop
  // out, the rest stay.
  const size_t clear =
      NoteLayout::bend(std::nullopt, std::vector<Rect>{Rect(95, -3, 10, 6)}, kTail, kHead, 2, 0)
          .size();
  EXPECT_LT(clear, 802u);
  EXPECT_GT(clear, 598u);
}

}  // namespace
}  // namespace tracemark
