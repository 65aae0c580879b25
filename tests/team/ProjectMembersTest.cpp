/*
 * Pins the rules around a project's members: the stored and shown text of each role, who counts as
 * the owner, the initials drawn for a person, and how typed text is split into addresses. Role
 * texts are matched exactly and checked in both directions. Address parsing is lenient about
 * separators, quotes and letter case, and hands back the pieces it refuses instead of losing them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/team/SharedMerge.h"

namespace tracemark {
namespace {

using SharedMerge::Role;

TEST(ProjectMembersTest, RolesTheirTextsAndTitles) {
  struct Case {
    Role role;
    // raw is the text that is read and written, title the one shown. Two roles share a title, so a
    // title can't be turned back into a role.
    const char* raw;
    const char* title;
    bool owner;
  } cases[] = {
      {Role::owner, "owner", "Owner", true},
      {Role::contributor, "contributor", "Contributor", false},
      // Viewers are shown as contributors.
      {Role::viewer, "viewer", "Contributor", false},
  };
  // This has to be an ASSERT: the loop indexes allRoles by the table's length, and a shorter list
  // would be read past its end.
  ASSERT_EQ(SharedMerge::allRoles.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(SharedMerge::allRoles[k], c.role) << c.raw;
    EXPECT_EQ(SharedMerge::rawText(c.role), c.raw);
    EXPECT_EQ(SharedMerge::roleNamed(c.raw), c.role);
    EXPECT_EQ(SharedMerge::title(c.role), c.title) << c.raw;
    EXPECT_EQ(SharedMerge::isOwner(c.role), c.owner) << c.raw;
    // In JSON a role is its raw text in quotes and nothing more, so changing a raw text also
    // changes what stored data means.
    EXPECT_EQ(Json::encode(c.role, {}).optional(), "\"" + std::string(c.raw) + "\"");
    EXPECT_EQ(Json::decode<Role>("\"" + std::string(c.raw) + "\"", {}).optional(), c.role);
  }
  // Letter case counts, and an unknown or empty text gives no role instead of a default one.
  for (const char* other : {"Owner", "", "admin"}) {
    EXPECT_EQ(SharedMerge::roleNamed(other), std::nullopt) << other;
  }
  EXPECT_FALSE(Json::decode<Role>("\"Viewer\"", {}).ok());
  // A number is refused even though 1 would be a valid position in the list of roles.
  EXPECT_FALSE(Json::decode<Role>("1", {}).ok());
}

TEST(ProjectMembersTest, OnlyTheExactOwnerTextIsTheOwner) {
  EXPECT_FALSE(SharedMerge::isNotOwnerText("owner"));
  // An absent text counts as not the owner too, and the trailing space in the last one shows that
  // nothing is trimmed before the comparison.
  for (std::optional<std::string_view> text :
       {std::optional<std::string_view>(), std::optional<std::string_view>("Owner"),
        std::optional<std::string_view>("viewer"), std::optional<std::string_view>(""),
        std::optional<std::string_view>("owner ")}) {
    EXPECT_TRUE(SharedMerge::isNotOwnerText(text)) << text.value_or("(absent)");
  }
}

TEST(ProjectMembersTest, Initials) {
  struct Case {
    const char* name;
    std::string person, email, expected;
  } cases[] = {
      {"two words", "ada lovelace", "x@y.io", "AL"},
      {"only the first two of three words", "Ada Byron Lovelace", "", "AB"},
      {"runs of spaces", "  ada    lovelace ", "", "AL"},
      {"one word", "grace", "", "G"},
      {"no name: the address", "", "zed@x.io", "Z"},
      {"spaces only count as no name", "   ", "q@x.io", "Q"},
      {"nothing at all", "", "", ""},
      // Only U+0020 splits words: a tab is part of the word.
      {"tab does not split", "ada\tlovelace", "", "A"},
      {"full upper-casing", "\u00dfen", "", "SS"},
      // A character is a whole cluster, mark included.
      {"decomposed first letters", "e\u0301mile zola", "", "E\u0301Z"},
      {"emoji first character", "\U0001F469\u200D\U0001F4BB dev", "",
       "\U0001F469\u200D\U0001F4BBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedMerge::initials(c.person, c.email), c.expected) << c.name;
  }
}

TEST(ProjectMembersTest, ParseEmails) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    List valid, invalid;
  } cases[] = {
      {"every separator",
       "a@x.io, b@y.org;c@z.net d@w.com\te@v.co\nf@u.de\rg@t.fr\r\nh@s.it",
       {"a@x.io", "b@y.org", "c@z.net", "d@w.com", "e@v.co", "f@u.de", "g@t.fr", "h@s.it"},
       {}},
      {"lower-cased and listed once", "Ann@X.io, ann@x.IO, ANN@X.IO", {"ann@x.io"}, {}},
      {"brackets and quotes stripped",
       "<a@x.io> \"b@y.io\" 'c@z.io' <\"'d@w.io'\">",
       {"a@x.io", "b@y.io", "c@z.io", "d@w.io"},
       {}},
      {"a name before an address", "Ada Lovelace <ada@x.io>", {"ada@x.io"}, {"Ada", "Lovelace"}},
      {"refused pieces keep their case and repeats", "Bob bob Bob", {}, {"Bob", "bob", "Bob"}},
      {"no dot after the @", "a@xio", {}, {"a@xio"}},
      {"@ at the start or end", "@x.io a@", {}, {"@x.io", "a@"}},
      {"nothing after the last dot", "a@x.", {}, {"a@x."}},
      {"two @", "a@b@c.io", {}, {"a@b@c.io"}},
      {"empty text", "", {}, {}},
      {"separators only", " ,;\r\n\t", {}, {}},
      {"pieces stripped to nothing leave no trace", "<> '' \"<'>\"", {}, {}},
      // Not split at these line breaks, and a whole-text test refuses them
      // at the end, where "$" alone would have let them pass.
      {"line separator at the end", "a@b.cc\u2028", {}, {"a@b.cc\u2028"}},
      {"next line at the end", "a@b.cc\u0085", {}, {"a@b.cc\u0085"}},
      {"vertical tab at the end", "a@b.cc\v", {}, {"a@b.cc\v"}},
      {"form feed inside", "a@b.cc\fd@e.ff", {}, {"a@b.cc\fd@e.ff"}},
      // A comma that a combining mark follows is not a comma.
      {"comma with a mark", "a@x.io,\u0301b@y.io", {}, {"a@x.io,\u0301b@y.io"}},
      {"decomposed and composed address are one",
       "jos\u00e9@x.io jose\u0301@x.io",
       {"jos\u00e9@x.io"},
       {}},
  };
  for (const Case& c : cases) {
    const SharedMerge::ParsedEmails parsed = SharedMerge::parseEmails(c.text);
    // Neighbouring separators, such as a comma and a space or a carriage return and a line feed,
    // must not leave empty pieces in either list.
    EXPECT_EQ(parsed.valid, c.valid) << c.name;
    EXPECT_EQ(parsed.invalid, c.invalid) << c.name;
  }
}

// A long piece with many dots and a late "@" must fail in linear time; the
// plain pattern would backtrack over every dot for every dot.
TEST(ProjectMembersTest, ParseEmailsRefusesALongPieceOfDots) {
  // The second @ makes the piece invalid, but only after all 50000 dots have been passed; trying
  // every dot against every other would take on the order of a billion steps. No time is asserted,
  // so such a slowdown shows only in how long the test runs.
  const std::string piece = "a@" + std::string(50000, '.') + "@";
  const SharedMerge::ParsedEmails parsed = SharedMerge::parseEmails(piece + " b@c.de");
  // The address behind the refused piece is still found, so one bad piece does not end the
  // parsing.
  EXPECT_EQ(parsed.valid, std::vector<std::string>{"b@c.de"});
  EXPECT_EQ(parsed.invalid, std::vector<std::string>{piece});
}

}  // namespace
}  // namespace tracemark
