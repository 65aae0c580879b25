/*
 * Pins two rules of the shared shot list: the order of shots by date, and the sentence shown when
 * no shot is visible. The order is tested first on pairs and then through a real sort, because a
 * comparison that contradicts itself would make sorting undefined. The sentence is chosen from the
 * counts of archived and hidden shots and compared word for word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "TracemarkCore/team/SharedEntryRules.h"

namespace tracemark {
namespace {

using Dated = std::optional<Date>;

TEST(ShotListTest, NewestFirstIsAStrictOrderWithUndatedShotsLast) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Dated a, b;
    // True if a must come before b. False in both directions means equivalent, which is what a
    // strict order has to say of equal dates and of any two undated shots.
    bool before;
  } cases[] = {
      {"later first", Date{20}, Date{10}, true},
      {"earlier not first", Date{10}, Date{20}, false},
      {"equal dates are equivalent", Date{10}, Date{10}, false},
      {"dated before undated", Date{-5}, std::nullopt, true},
      {"undated never first", std::nullopt, Date{-5}, false},
      {"two undated are equivalent", std::nullopt, std::nullopt, false},
      // NaN would make the order inconsistent (unordered with every date), so
      // it counts as no date.
      {"NaN is undated", Date{nan}, Date{10}, false},
      {"dated before NaN", Date{10}, Date{nan}, true},
      {"NaN and undated are equivalent", Date{nan}, std::nullopt, false},
      {"undated and NaN are equivalent", std::nullopt, Date{nan}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedEntryRules::newestFirst(c.a, c.b), c.before) << c.name;
  }

  std::vector<Dated> shots = {Date{1}, std::nullopt, Date{nan}, Date{3}, Date{2}, std::nullopt};
  // The sort has to be stable: the undated shots are all equivalent, and std::sort would be free
  // to shuffle them. The expected result is 3, 2, 1, then absent, NaN, absent as they stood.
  std::stable_sort(shots.begin(), shots.end(), SharedEntryRules::newestFirst);
  EXPECT_EQ(shots[0], Dated(Date{3}));
  EXPECT_EQ(shots[1], Dated(Date{2}));
  EXPECT_EQ(shots[2], Dated(Date{1}));
  // The undated keep their order: absent, NaN, absent.
  EXPECT_FALSE(shots[3].has_value());
  // NaN is unequal even to itself, so this element can't be checked with EXPECT_EQ like the dated
  // ones.
  EXPECT_TRUE(shots[4].has_value() && std::isnan(shots[4]->secondsSinceReference));
  EXPECT_FALSE(shots[5].has_value());
}

TEST(ShotListTest, EmptyText) {
  struct Case {
    const char* name;
    // Matters only when both counts are zero or less; otherwise the sentence explains where the
    // shots went.
    bool suggestCapture;
    // Archived shots are spoken of before hidden ones: with 1 and 5, the five hidden are not
    // mentioned. A count of exactly 1 switches the verb and pronouns to the singular, and -1 is
    // treated like 0.
    int64_t archived, hidden;
    const char* expected;
  } cases[] = {
      {"one archived speaks only of it", false, 1, 5,
       "1 shot in Lab is in your Archive. The others in the project still see it; open the "
       "Archive to bring it back here."},
      {"several archived", true, 3, 0,
       "3 shots in Lab are in your Archive. The others in the project still see them; open the "
       "Archive to bring them back here."},
      {"one hidden", true, 0, 1, "1 shot in Lab is hidden by the filter above."},
      {"several hidden", false, 0, 2, "2 shots in Lab are hidden by the filter above."},
      {"no grouping in counts", false, 12345, 0,
       "12345 shots in Lab are in your Archive. The others in the project still see them; open "
       "the Archive to bring them back here."},
      {"empty, suggesting a capture", true, 0, 0,
       "Nothing in Lab yet. Take a screenshot while it\u2019s open and everyone in it will see "
       "it."},
      {"empty", false, 0, 0, "Nothing in Lab yet. Shots its members add will appear here."},
      {"negative counts count as none", false, -1, -7,
       "Nothing in Lab yet. Shots its members add will appear here."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedEntryRules::emptyText("Lab", c.suggestCapture, c.archived, c.hidden),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace tracemark
