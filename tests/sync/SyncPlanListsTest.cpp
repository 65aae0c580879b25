#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/sync/SyncPlan.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark::SyncPlan {
namespace {

using Lines = std::vector<std::string>;
constexpr std::nullopt_t none = std::nullopt;

TEST(SyncPlanListsTest, MergeLines) {
  struct Case {
    const char* name;
    std::optional<Lines> base;
    Lines theirs;
    Lines mine;
    Lines expected;
  } cases[] = {
      {"nothing", none, {}, {}, {}},
      // Without a base every key survives: mine's order, then theirs' own keys.
      {"absent base", none, {"b\t2", "c\t3"}, {"a\t1", "b\tmine"}, {"a\t1", "b\t2", "c\t3"}},
      {"theirs changed, mine deleted", Lines{"k\t0"}, {"k\t1"}, {}, {"k\t1"}},
      {"theirs deleted, mine changed", Lines{"k\t0"}, {}, {"k\t1"}, {}},
      {"both changed", Lines{"k\t0"}, {"k\tt"}, {"k\tm"}, {"k\tt"}},
      {"only mine changed", Lines{"k\t0"}, {"k\t0"}, {"k\tm"}, {"k\tm"}},
      {"mine deleted, theirs kept", Lines{"k\t0"}, {"k\t0"}, {}, {}},
      {"theirs added", Lines{}, {"k\t1"}, {}, {"k\t1"}},
      {"mine added", Lines{"x\t0"}, {"x\t0"}, {"x\t0", "k\t1"}, {"x\t0", "k\t1"}},
      // A line without a TAB is its own key: kept or dropped, never replaced.
      {"no tab kept", Lines{"plain"}, {"plain"}, {"plain", "other"}, {"plain", "other"}},
      {"no tab dropped", Lines{"plain"}, {}, {"plain"}, {}},
      {"first of a key in mine", none, {}, {"k\t1", "k\t2"}, {"k\t1"}},
      {"first of a key in theirs", Lines{"k\t0", "k\t9"}, {"k\t0", "k\t5"}, {"k\tm"}, {"k\tm"}},
      // Keys and lines compare canonically: theirs left the line alone.
      {"equivalent key and line",
       Lines{"caf\u00e9\t1"},
       {"cafe\u0301\t1"},
       {"caf\u00e9\t2"},
       {"caf\u00e9\t2"}},
      // Lines shifted by an insertion still meet their own keys.
      {"shifted lists",
       Lines{"a\t0", "b\t0", "c\t0"},
       {"x\t1", "a\t0", "b\t9", "c\t0"},
       {"a\t0", "b\t0", "c\tm"},
       {"a\t0", "b\t9", "c\tm", "x\t1"}},
      {"empty key", Lines{"\tx"}, {"\ty"}, {"\tx"}, {"\ty"}},
  };
  for (const Case& c : cases) EXPECT_EQ(mergeLines(c.base, c.theirs, c.mine), c.expected) << c.name;
}

TEST(SyncPlanListsTest, Changes) {
  const Changes abc = changes({"a", "b"}, {"b", "c", "c"});
  EXPECT_EQ(abc.added, (Lines{"c", "c"}));
  EXPECT_EQ(abc.removed, (Lines{"a"}));
  const Changes same = changes({"caf\u00e9"}, {"cafe\u0301"});
  EXPECT_TRUE(same.added.empty());
  EXPECT_TRUE(same.removed.empty());
}

// Entries made to share one standard hash value, as a synced list from
// another device could hold them: each is still told from every other.
TEST(SyncPlanListsTest, EntriesSharingOneStandardHash) {
  const Lines crafted = CraftedKeys::colliding(2000, CraftedKeys::printable());
  const Lines old(crafted.begin(), crafted.begin() + 1500);
  const Lines updated(crafted.begin() + 500, crafted.end());
  const Changes both = changes(old, updated);
  EXPECT_EQ(both.added, Lines(crafted.begin() + 1500, crafted.end()));
  EXPECT_EQ(both.removed, Lines(crafted.begin(), crafted.begin() + 500));

  // Keyed lines: mine changed the value of the even keys, theirs dropped
  // the first 500.
  Lines base, theirs, mine, expected;
  for (size_t i = 0; i < 1000; ++i) {
    base.push_back(crafted[i] + "\t0");
    mine.push_back(crafted[i] + (i % 2 == 0 ? "\tm" : "\t0"));
    if (i >= 500) {
      theirs.push_back(base.back());
      expected.push_back(mine.back());
    }
  }
  EXPECT_EQ(mergeLines(base, theirs, mine), expected);
}

Date at(double hour) { return Date{hour * 3600}; }

TEST(SyncPlanListsTest, KeptIds) {
  const std::vector<Kept> oneOrigin = {
      {.id = "ten", .taken = at(10), .origin = "Air", .held = true},
      {.id = "eleven", .taken = at(11), .origin = "Air", .held = false},
      {.id = "twelve", .taken = at(12), .origin = "Air", .held = false},
  };
  EXPECT_EQ(keptIds(oneOrigin, 2), (TextSet{"ten", "eleven", "twelve"}));
  EXPECT_EQ(keptIds(oneOrigin, 1), (TextSet{"ten", "twelve"}));
  EXPECT_EQ(keptIds(oneOrigin, 0), (TextSet{"ten"}));
  EXPECT_EQ(keptIds(oneOrigin, -5), (TextSet{"ten"}));
  EXPECT_EQ(keptIds(oneOrigin, INT64_MAX), (TextSet{"ten", "eleven", "twelve"}));

  // Equal dates: the id that orders later as text ranks first.
  const std::vector<Kept> tie = {
      {.id = "a", .taken = at(1), .origin = none, .held = false},
      {.id = "b", .taken = at(1), .origin = none, .held = false},
  };
  EXPECT_EQ(keptIds(tie, 1), (TextSet{"b"}));

  // No origin and the empty origin share one quota; other origins have their own.
  const std::vector<Kept> origins = {
      {.id = "none", .taken = at(1), .origin = none, .held = false},
      {.id = "empty", .taken = at(2), .origin = "", .held = false},
      {.id = "air", .taken = at(0), .origin = "Air", .held = false},
      {.id = "air-decomposed", .taken = at(3), .origin = "A\u0301ir", .held = false},
      {.id = "air-composed", .taken = at(4), .origin = "\u00c1ir", .held = false},
  };
  EXPECT_EQ(keptIds(origins, 1), (TextSet{"empty", "air", "air-composed"}));

  // A date that is not a number ranks last and leaves the order intact.
  const std::vector<Kept> broken = {
      {.id = "nan", .taken = Date{std::nan("")}, .origin = none, .held = false},
      {.id = "old", .taken = at(1), .origin = none, .held = false},
      {.id = "new", .taken = at(2), .origin = none, .held = false},
  };
  EXPECT_EQ(keptIds(broken, 2), (TextSet{"new", "old"}));
}

TEST(SyncPlanListsTest, ModelFamily) {
  struct Case {
    const char* model;
    const char* family;
  } cases[] = {
      {"MacBookPro18,3", "MacBook Pro"},
      {"MacBookAir10,1", "MacBook Air"},
      {"MacBook10,1", "MacBook"},
      {"iMac21,1", "iMac"},
      {"Macmini9,1", "Mac mini"},
      {"MacStudio1,1", "Mac Studio"},
      {"MacPro7,1", "Mac Pro"},
      {"Mac14,2", ""},
      {"", ""},
      {"IMAC", "iMac"},
  };
  for (const Case& c : cases) EXPECT_EQ(modelFamily(c.model), c.family) << c.model;
}

TEST(SyncPlanListsTest, StripCopyNumber) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"space and number", "Studio (2)", "Studio"},
      {"several spaces", "Studio   (2)", "Studio"},
      {"no space", "Studio(12)", "Studio"},
      {"one pass", "Studio (1) (2)", "Studio (1)"},
      {"not at the end", "Studio (2) Pro", "Studio (2) Pro"},
      {"not digits", "Studio (two)", "Studio (two)"},
      {"only the number", "(3)", ""},
      {"tab before", "Studio\t(2)", "Studio"},
      // The number must end the text: a final line break keeps it.
      {"line feed after", "Studio (2)\n", "Studio (2)\n"},
      {"carriage return after", "Studio (2)\r\n", "Studio (2)\r\n"},
      {"non-ASCII name", "Jo\u0308rg\u2019s Mac (2)", "Jo\u0308rg\u2019s Mac"},
      {"other white space", "Studio\u3000\u00a0\v(2)", "Studio"},
      {"other digits", "Studio (\u0662)", "Studio"},
      {"superscript is not a digit", "Studio (\u00b2)", "Studio (\u00b2)"},
      {"empty parentheses", "Studio ()", "Studio ()"},
      {"inner parenthesis", "Studio ((2)", "Studio ("},
  };
  for (const Case& c : cases) EXPECT_EQ(stripCopyNumber(c.text), c.expected) << c.name;

  // Long runs of white space (a name from another device) take linear time.
  const std::string spaces(200000, ' ');
  EXPECT_EQ(stripCopyNumber(spaces + "x"), spaces + "x");
  EXPECT_EQ(stripCopyNumber("Mac" + spaces + "(7)"), "Mac");
}

TEST(SyncPlanListsTest, DeviceLabels) {
  using Labels = std::map<std::string, std::string>;
  EXPECT_EQ(deviceLabels({{.id = "1", .name = "Work", .model = "MacBookPro18,3"},
                          {.id = "2", .name = "Home", .model = "iMac21,1"}}),
            (Labels{{"1", "MacBook Pro"}, {"2", "iMac"}}));
  EXPECT_EQ(deviceLabels({{.id = "1", .name = "Studio", .model = "MacBookPro18,3"},
                          {.id = "2", .name = "Studio (2)", .model = "MacBookPro17,1"}}),
            (Labels{{"1", "Studio"}, {"2", "Studio"}}));
  EXPECT_EQ(deviceLabels({{.id = "1", .name = "(3)", .model = "Mac14,2"},
                          {.id = "2", .name = "", .model = "Mac15,1"}}),
            (Labels{{"1", "Mac"}, {"2", "Mac"}}));
  EXPECT_TRUE(deviceLabels({}).empty());
}

}  // namespace
}  // namespace tracemark::SyncPlan
