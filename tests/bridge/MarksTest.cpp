#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Marks.h"
#include "bridge/BridgeTestSupport.h"
#include "canvas/CanvasTestSupport.h"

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

const Shot kLeft = shot(1, Rect(10, 20, 100, 100));
const Shot kRight = shot(2, Rect(210, 20, 100, 100));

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
  for (const Case& c : cases) {
    EXPECT_EQ(Bridge::marks(c.markup, kPlacement), c.marks) << c.name;
  }
}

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
  EXPECT_EQ(Bridge::shotNumber(true, Markup(), {0, 0}), std::nullopt);
}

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
