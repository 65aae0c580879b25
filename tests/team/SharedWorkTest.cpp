/*
 * Pins the rules for shots that several people work on: the statuses, filters and follow settings
 * with their stored and shown texts, whose turn it is on a shot, and whether an event is worth a
 * notification. The tables for the enums check each value's place in its list and its texts. The
 * rule tables feed small records to pure decisions, so the rows do not depend on one another.
 * Account names are compared by canonical equivalence throughout, so composed and decomposed
 * spellings are the same person.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/team/SharedWork.h"

namespace tracemark {
namespace {

using SharedWork::Event;
using SharedWork::Follow;
using SharedWork::Shot;
using SharedWork::Status;
using SharedWork::StatusFilter;
using Account = std::optional<std::string>;
using Kind = Event::Kind;

// Stands for an absent account or choice in the tables. It is unrelated to Follow::none, which is
// a setting that someone has chosen.
constexpr std::nullopt_t none = std::nullopt;

TEST(SharedWorkTest, StatusTable) {
  struct Case {
    // The enumerator new_ has its underscore because new is a C++ keyword; the stored text is
    // plain "new".
    Status status;
    const char* raw;
    const char* title;
    // Two pairs of statuses share a colour, new with wontfix and fixed with done, so a colour
    // alone does not identify a status.
    SharedWork::Color color;
    // No status is both open and fixed, and done and wontfix are neither.
    bool open, fixed;
  } cases[] = {
      {Status::new_, "new", "New", {0.56, 0.56, 0.58}, true, false},
      {Status::progress, "progress", "In progress", {0.04, 0.49, 1.0}, true, false},
      {Status::needs, "needs", "Needs you", {0.91, 0.51, 0.05}, true, false},
      {Status::fixed, "fixed", "Fixed", {0.18, 0.62, 0.32}, false, true},
      {Status::done, "done", "Done", {0.18, 0.62, 0.32}, false, false},
      {Status::wontfix, "wontfix", "Won\u2019t fix", {0.56, 0.56, 0.58}, false, false},
  };
  // Stops the test on a length mismatch, since the loop below indexes allStatuses by the table's
  // length.
  ASSERT_EQ(SharedWork::allStatuses.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(SharedWork::allStatuses[k], c.status) << c.raw;
    EXPECT_EQ(SharedWork::rawText(c.status), c.raw);
    // Together with the line above, this proves that rawText and statusNamed undo each other for
    // every status.
    EXPECT_EQ(SharedWork::statusNamed(c.raw), c.status);
    EXPECT_EQ(SharedWork::title(c.status), c.title) << c.raw;
    EXPECT_EQ(SharedWork::color(c.status), c.color) << c.raw;
    EXPECT_EQ(SharedWork::isOpen(c.status), c.open) << c.raw;
    EXPECT_EQ(SharedWork::isFixed(c.status), c.fixed) << c.raw;
    const std::string json = "\"" + std::string(c.raw) + "\"";
    EXPECT_EQ(Json::encode(c.status, {}).optional(), json);
    EXPECT_EQ(Json::decode<Status>(json, {}).optional(), c.status);
  }
  // JSON decoding is strict: a wrong letter case or a null is an error here, whereas parseStatus
  // would turn the same text into new_.
  EXPECT_FALSE(Json::decode<Status>("\"New\"", {}).ok());
  EXPECT_FALSE(Json::decode<Status>("null", {}).ok());
}

TEST(SharedWorkTest, LenientReadersFallBackToTheirDefaults) {
  using Text = std::optional<std::string_view>;
  // parseStatus has no way to report failure, so absent, empty, miscased and padded texts all end
  // up as new_. A caller that must notice a bad text needs statusNamed instead.
  struct StatusCase {
    Text text;
    Status expected;
  } statuses[] = {
      {none, Status::new_},         {"", Status::new_},      {"New", Status::new_},
      {"wontfix", Status::wontfix}, {"Fixed", Status::new_}, {"needs", Status::needs},
      {"progress ", Status::new_},
  };
  for (const StatusCase& c : statuses) {
    EXPECT_EQ(SharedWork::parseStatus(c.text), c.expected) << c.text.value_or("(absent)");
  }
  // The fallback is mine, neither the loudest nor the quietest setting. "Everything" is the title
  // of Follow::all and not its raw text, so it falls back as well.
  struct FollowCase {
    Text text;
    Follow expected;
  } follows[] = {
      {none, Follow::mine},   {"", Follow::mine},     {"Everything", Follow::mine},
      {"all", Follow::all},   {"none", Follow::none}, {"mine", Follow::mine},
      {"None", Follow::mine},
  };
  for (const FollowCase& c : follows) {
    EXPECT_EQ(SharedWork::parseFollow(c.text), c.expected) << c.text.value_or("(absent)");
  }
  // The strict counterpart gives nothing for the text that parseFollow just read as mine, which
  // lets a caller tell an unknown text from a real choice.
  EXPECT_EQ(SharedWork::followNamed("Everything"), std::nullopt);
  EXPECT_EQ(SharedWork::filterNamed("needsMe"), StatusFilter::needsMe);
  EXPECT_EQ(SharedWork::kindNamed("assigned"), Kind::assigned);
  EXPECT_EQ(SharedWork::kindNamed("Assigned"), std::nullopt);
}

TEST(SharedWorkTest, FilterAndFollowTables) {
  struct FilterCase {
    StatusFilter filter;
    const char* raw;
    const char* title;
  } filters[] = {
      {StatusFilter::open, "open", "Open"},    {StatusFilter::needsMe, "needsMe", "Needs me"},
      {StatusFilter::fixed, "fixed", "Fixed"}, {StatusFilter::done, "done", "Done"},
      {StatusFilter::all, "all", "All"},
  };
  // The same length guard as for the statuses, needed before allFilters is indexed.
  ASSERT_EQ(SharedWork::allFilters.size(), std::size(filters));
  for (size_t k = 0; k < std::size(filters); ++k) {
    const FilterCase& c = filters[k];
    // The position is checked as well as the texts, so reordering the list fails here even when
    // every text is still right.
    EXPECT_EQ(SharedWork::allFilters[k], c.filter);
    EXPECT_EQ(SharedWork::rawText(c.filter), c.raw);
    EXPECT_EQ(SharedWork::title(c.filter), c.title);
    EXPECT_EQ(Json::decode<StatusFilter>("\"" + std::string(c.raw) + "\"", {}).optional(),
              c.filter);
  }
  struct FollowCase {
    Follow follow;
    // For follow settings raw and title share no wording: mine is shown as "Mentions and My
    // Shots". Only raw may be stored.
    const char* raw;
    const char* title;
  } follows[] = {
      {Follow::all, "all", "Everything"},
      {Follow::mine, "mine", "Mentions and My Shots"},
      {Follow::none, "none", "Nothing"},
  };
  ASSERT_EQ(SharedWork::allFollows.size(), std::size(follows));
  for (size_t k = 0; k < std::size(follows); ++k) {
    const FollowCase& c = follows[k];
    EXPECT_EQ(SharedWork::allFollows[k], c.follow);
    EXPECT_EQ(SharedWork::rawText(c.follow), c.raw);
    EXPECT_EQ(SharedWork::title(c.follow), c.title);
    EXPECT_EQ(Json::encode(c.follow, {}).optional(), "\"" + std::string(c.raw) + "\"");
  }
  // A title is not accepted in place of the raw text, and neither is a raw text in another letter
  // case.
  EXPECT_FALSE(Json::decode<Follow>("\"Everything\"", {}).ok());
  EXPECT_FALSE(Json::decode<StatusFilter>("\"needsme\"", {}).ok());
}

TEST(SharedWorkTest, WhatWaitsForMeAndWhatEachFilterPasses) {
  struct Case {
    const char* name;
    // The fields are the status, the account it is assigned to and the account that added it. An
    // open shot waits for the assignee, a fixed one for whoever added it, and a done or wontfix
    // one for nobody.
    Shot shot;
    // An absent me must match nothing. In the row "no me, fixed" the adder is absent too, and
    // comparing two empty optionals directly would call them equal and report the shot as waiting.
    Account me;
    bool needsMe;
    // Exactly one of these is true in each row: the three filters split the shots without overlap,
    // while needsMe cuts across them.
    bool open, fixed, done;  // what the three status filters pass
  } cases[] = {
      {"new, assigned to me", {Status::new_, "me", "ann"}, "me", true, true, false, false},
      {"in progress, assigned to me",
       {Status::progress, "me", none},
       "me",
       true,
       true,
       false,
       false},
      {"needs, assigned to someone else",
       {Status::needs, "ann", "me"},
       "me",
       false,
       true,
       false,
       false},
      // A fix waits for whoever added the shot, assigned or not.
      {"fixed, added by me, assigned to another",
       {Status::fixed, "ann", "me"},
       "me",
       true,
       false,
       true,
       false},
      {"fixed, assigned to me, added by another",
       {Status::fixed, "me", "ann"},
       "me",
       false,
       false,
       true,
       false},
      {"done, assigned to me", {Status::done, "me", "me"}, "me", false, false, false, true},
      {"won't fix counts as done", {Status::wontfix, "me", none}, "me", false, false, false, true},
      {"no me: nothing waits", {Status::new_, "me", "me"}, none, false, true, false, false},
      {"no me, fixed", {Status::fixed, none, none}, none, false, false, true, false},
      {"accounts compare canonically",
       {Status::needs, "jose\u0301", none},
       "jos\u00e9",
       true,
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    // The view points into the table row, which outlives all the calls below, so no copy of the
    // text is needed.
    const std::optional<std::string_view> me =
        c.me ? std::optional<std::string_view>(*c.me) : std::nullopt;
    EXPECT_EQ(SharedWork::needsMe(c.shot, me), c.needsMe) << c.name;
    // The filter and the plain question must give one answer, so both are held to the same column.
    EXPECT_EQ(SharedWork::matches(c.shot, me, StatusFilter::needsMe), c.needsMe) << c.name;
    EXPECT_EQ(SharedWork::matches(c.shot, me, StatusFilter::open), c.open) << c.name;
    EXPECT_EQ(SharedWork::matches(c.shot, me, StatusFilter::fixed), c.fixed) << c.name;
    EXPECT_EQ(SharedWork::matches(c.shot, me, StatusFilter::done), c.done) << c.name;
    EXPECT_TRUE(SharedWork::matches(c.shot, me, StatusFilter::all)) << c.name;
  }
}

TEST(SharedWorkTest, AddedByMatches) {
  const Shot byAnn{Status::new_, none, "ann"};
  const Shot byNobody{Status::new_, none, none};
  // Asking for no one in particular passes every shot, even one whose adder is unknown.
  EXPECT_TRUE(SharedWork::addedByMatches(byAnn, std::nullopt));
  EXPECT_TRUE(SharedWork::addedByMatches(byNobody, std::nullopt));
  EXPECT_TRUE(SharedWork::addedByMatches(byAnn, "ann"));
  EXPECT_FALSE(SharedWork::addedByMatches(byAnn, "bob"));
  // Once a name is asked for, an unknown adder does not match it.
  EXPECT_FALSE(SharedWork::addedByMatches(byNobody, "ann"));
}

// One row per rule of the decision, in rule order, with the cases that show
// an earlier rule winning over a later one.
TEST(SharedWorkTest, ShouldNotify) {
  struct Case {
    const char* name;
    // The fields are the kind, who acted, who reported the shot, who is mentioned, and the
    // assignee. The refusals come first: my own event, follow none, a muted shot. Then a mention
    // or an assignment to me notifies, whatever is left of an assignment needs follow all, and so
    // does an added shot.
    Event event;
    Follow follow;
    std::optional<bool> watching;
    bool notify;
  } cases[] = {
      {"my own event, even mentioning me",
       {Kind::comment, "me", "me", {"me"}, none},
       Follow::all,
       true,
       false},
      {"follow none silences a mention",
       {Kind::comment, "ann", none, {"me"}, none},
       Follow::none,
       true,
       false},
      {"a muted shot silences a mention",
       {Kind::comment, "ann", none, {"me"}, none},
       Follow::all,
       false,
       false},
      {"a mention, nothing chosen",
       {Kind::comment, "ann", "bob", {"bob", "me"}, none},
       Follow::mine,
       none,
       true},
      {"a mention on a followed shot",
       {Kind::status, "ann", none, {"me"}, none},
       Follow::mine,
       true,
       true},
      {"a mention in an added event",
       {Kind::added, "ann", "ann", {"me"}, none},
       Follow::mine,
       none,
       true},
      {"assigned to me", {Kind::assigned, "ann", "ann", {}, "me"}, Follow::mine, none, true},
      {"assigned to someone else, follow mine",
       {Kind::assigned, "ann", "me", {}, "bob"},
       Follow::mine,
       true,
       false},
      {"assigned to someone else, follow all",
       {Kind::assigned, "ann", none, {}, "bob"},
       Follow::all,
       none,
       true},
      {"unassigned, follow mine",
       {Kind::assigned, "ann", "me", {}, none},
       Follow::mine,
       true,
       false},
      {"follow all hears a comment",
       {Kind::comment, "ann", "bob", {}, none},
       Follow::all,
       none,
       true},
      {"follow all hears an added shot",
       {Kind::added, "ann", "ann", {}, none},
       Follow::all,
       none,
       true},
      {"an added shot, followed, follow mine",
       {Kind::added, "ann", "me", {}, none},
       Follow::mine,
       true,
       false},
      {"a comment on a followed shot",
       {Kind::comment, "ann", "bob", {}, none},
       Follow::mine,
       true,
       true},
      {"a comment on my shot, nothing chosen",
       {Kind::comment, "ann", "me", {}, none},
       Follow::mine,
       none,
       true},
      {"a status change on my shot",
       {Kind::status, "ann", "me", {}, none},
       Follow::mine,
       none,
       true},
      {"a comment on another's shot, nothing chosen",
       {Kind::comment, "ann", "bob", {}, none},
       Follow::mine,
       none,
       false},
      {"no reporter, nothing chosen",
       {Kind::comment, "ann", none, {}, none},
       Follow::mine,
       none,
       false},
  };
  for (const Case& c : cases) {
    // The reader is "me" in every row, so an event is personal exactly when that text stands in
    // one of its fields.
    EXPECT_EQ(SharedWork::shouldNotify(c.event, "me", c.follow, c.watching), c.notify) << c.name;
  }
  // Accounts compare canonically: my own event under another spelling.
  EXPECT_FALSE(SharedWork::shouldNotify({Kind::comment, "jos\u00e9", none, {}, none}, "jose\u0301",
                                        Follow::all, true));
}

TEST(SharedWorkTest, RecordsCompareTextsCanonically) {
  const Event a{Kind::comment, "jos\u00e9", none, {"caf\u00e9"}, none};
  const Event b{Kind::comment, "jose\u0301", none, {"cafe\u0301"}, none};
  EXPECT_EQ(a, b);
  Event c = b;
  c.mentions.push_back("x");
  // The extra mention alone makes the events unequal, so the lists are compared in full and not
  // just over their common part.
  EXPECT_NE(a, c);
  Event d = b;
  d.assignee = "";
  EXPECT_NE(a, d);  // present and empty is not absent
  EXPECT_EQ((Shot{Status::done, "jos\u00e9", none}), (Shot{Status::done, "jose\u0301", none}));
  // Only texts are compared loosely; two closed statuses remain different values.
  EXPECT_NE((Shot{Status::done, none, none}), (Shot{Status::fixed, none, none}));
}

}  // namespace
}  // namespace tracemark
