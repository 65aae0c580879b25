/*
 * Checks which project a shot should go to, judged by the web site it came from. Tables feed
 * SiteRoute::decide a shot, an ordered list of places, rule lines and remembered answers, and
 * expect nothing, a filing or a question. The other tests cover what surrounds that decision:
 * editing rule lines, storing answers that expire, wording, and whether a place can take shots.
 * Time is passed in as a value, so expiry does not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/web/SiteRoute.h"

namespace tracemark {
namespace {

using SiteRoute::Decision;
using SiteRoute::Memory;
using SiteRoute::Place;
using SiteRoute::Why;
using Lines = std::vector<std::string>;

// The moment the expiry cases are judged at: an answer ending at 1000 has already run out, while
// one ending at 1001 still holds.
const Date now{1000};

Place place(std::string id, std::optional<std::string> url, bool canAdd,
            std::optional<std::string> name = std::nullopt) {
  return Place{
      .id = std::move(id), .url = std::move(url), .canAdd = canAdd, .name = std::move(name)};
}

// Holds a single move answer and no keep answer, so it serves both as input to decide and as the
// expected state of a whole memory.
Memory moved(const std::string& site, const std::string& project, double until) {
  Memory m;
  m.moved[site] = Memory::Move{.project = project, .until = Date{until}};
  return m;
}

Memory kept(const std::string& site, double until) {
  Memory m;
  m.kept[site] = Date{until};
  return m;
}

// Rows run roughly in order of precedence: shots without a usable site, rules, move answers, keep
// answers, then the search for a place to ask about. Several rows set a stronger source against a
// weaker one, so reordering those steps in decide shows up here.
TEST(SiteRouteDecideTest, Decide) {
  const Place p1 = place("p1", std::nullopt, true);
  const Place p2 = place("p2", std::nullopt, true);
  const Place p2Locked = place("p2", std::nullopt, false);
  const Place docs = place("docs", "https://docs.example.com", true);
  const Place main = place("main", "https://example.com/", true);
  // Cannot be offered, yet still counts as a place of the site: with main as the current project
  // no question is asked, while with no current project the search moves on to `named`.
  const Place mainLocked = place("main", "https://example.com/", false);
  const Place named = place("named", std::nullopt, true, "Example");
  const Place other = place("other", "https://other.org", true);
  const Lines toP1 = {"p1\texample.com"};
  // Two rules for one site, p1 first. Places listed as {p2, p1} must still yield p2, since the
  // order of places decides and not that of the rules.
  const Lines both = {"p1\texample.com", "p2\texample.com"};

  // Rows are filled by position, so a new field in the middle shifts the values after it. A
  // `current` of nullopt means that no project is in use.
  struct Case {
    const char* what;
    std::optional<std::string> url;
    bool isPrivate;
    std::optional<std::string> current;
    std::vector<Place> places;
    Lines rules;
    Memory memory;
    Decision expected;
  } cases[] = {
      {"private window, even with a rule",
       "https://example.com",
       true,
       std::nullopt,
       {p1},
       toP1,
       {},
       Decision::none()},
      {"no address", std::nullopt, false, std::nullopt, {p1}, toP1, {}, Decision::none()},
      {"local host has no site",
       "http://localhost:3000/x",
       false,
       std::nullopt,
       {p1},
       toP1,
       {},
       Decision::none()},
      {"IP address has no site",
       "http://192.168.1.10/",
       false,
       std::nullopt,
       {p1},
       toP1,
       {},
       Decision::none()},
      {"ftp address", "ftp://example.com/", false, std::nullopt, {p1}, toP1, {}, Decision::none()},
      {"rule files",
       "https://www.example.com/a",
       false,
       std::nullopt,
       {p1},
       toP1,
       {},
       Decision::file("p1", "example.com", Why::rule)},
      {"rule names the current project: nothing else is consulted",
       "https://example.com",
       false,
       "p1",
       {p1, main},
       toP1,
       moved("example.com", "main", 2000),
       Decision::none()},
      {"places order decides among rules",
       "https://example.com",
       false,
       std::nullopt,
       {p2, p1},
       both,
       {},
       Decision::file("p2", "example.com", Why::rule)},
      {"a ruled place that cannot take shots is passed over",
       "https://example.com",
       false,
       std::nullopt,
       {p2Locked, p1},
       both,
       {},
       Decision::file("p1", "example.com", Why::rule)},
      {"a rule naming no place is passed over",
       "https://example.com",
       false,
       std::nullopt,
       {main},
       {"gone\texample.com"},
       {},
       Decision::ask("main", "example.com")},
      {"a rule for another site does nothing",
       "https://example.com",
       false,
       std::nullopt,
       {p1},
       {"p1\texample.org"},
       {},
       Decision::none()},
      {"move answer expires at its date",
       "https://example.com",
       false,
       std::nullopt,
       {p1},
       {},
       moved("example.com", "p1", 1000),
       Decision::none()},
      {"move answer a second later files",
       "https://example.com",
       false,
       std::nullopt,
       {p1},
       {},
       moved("example.com", "p1", 1001),
       Decision::file("p1", "example.com", Why::answered)},
      {"move answer to the current project",
       "https://example.com",
       false,
       "p1",
       {p1, main},
       {},
       moved("example.com", "p1", 1001),
       Decision::none()},
      {"move answer to a project that cannot take shots",
       "https://example.com",
       false,
       std::nullopt,
       {p2Locked, main},
       {},
       moved("example.com", "p2", 1001),
       Decision::ask("main", "example.com")},
      {"keep answer with an address on the site",
       "https://example.com",
       false,
       std::nullopt,
       {main},
       {},
       kept("example.com", 1001),
       Decision::none()},
      {"expired keep answer",
       "https://example.com",
       false,
       std::nullopt,
       {main},
       {},
       kept("example.com", 1000),
       Decision::ask("main", "example.com")},
      {"www host matches the bare address",
       "https://www.example.com",
       false,
       std::nullopt,
       {docs, main},
       {},
       {},
       Decision::ask("main", "example.com")},
      {"exact host",
       "https://docs.example.com/x",
       false,
       std::nullopt,
       {docs, main},
       {},
       {},
       Decision::ask("docs", "example.com")},
      {"no host match: first address on the site",
       "https://blog.example.com",
       false,
       std::nullopt,
       {docs, main},
       {},
       {},
       Decision::ask("docs", "example.com")},
      {"addresses win over names",
       "https://example.com",
       false,
       std::nullopt,
       {named, docs},
       {},
       {},
       Decision::ask("docs", "example.com")},
      {"no addable address: the name decides",
       "https://example.com",
       false,
       std::nullopt,
       {mainLocked, named},
       {},
       {},
       Decision::ask("named", "example.com")},
      {"already in a place of the site that cannot take shots",
       "https://example.com",
       false,
       "main",
       {mainLocked, named},
       {},
       {},
       Decision::none()},
      {"already in a place named after the site",
       "https://example.com",
       false,
       "named",
       {named, main},
       {},
       {},
       Decision::none()},
      {"no place of the site",
       "https://example.com",
       false,
       "other",
       {other},
       {},
       {},
       Decision::none()},
  };
  for (const Case& c : cases) {
    const SiteRoute::Shot shot{.url = c.url, .isPrivate = c.isPrivate, .current = c.current};
    EXPECT_EQ(SiteRoute::decide(shot, c.places, c.rules, c.memory, now), c.expected) << c.what;
  }
}

TEST(SiteRouteDecideTest, ParseRule) {
  using SiteRoute::Rule;
  struct Case {
    const char* line;
    std::optional<Rule> expected;
  } cases[] = {
      {"p1\tExample.com", Rule{.project = "p1", .domain = "example.com"}},
      {"\tp1\texample.com", Rule{.project = "p1", .domain = "example.com"}},
      {"p1\tWWW.Example.COM", Rule{.project = "p1", .domain = "example.com"}},
      {" p1 \texample.com", Rule{.project = " p1 ", .domain = "example.com"}},
      {"p1\t\texample.com", std::nullopt},
      {"p1", std::nullopt},
      {"p1\t", std::nullopt},
      {"\t\t", std::nullopt},
      {"p1\tlocalhost", std::nullopt},
      {"p1\thttps://example.com", std::nullopt},
      {"p1\texample.com extra", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteRoute::parseRule(c.line), c.expected) << c.line;
  // Writes the tab-separated form that parseRule reads. The outer parentheses stop the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ((Rule{.project = "p", .domain = "d.com"}).line(), "p\td.com");
}

TEST(SiteRouteDecideTest, EditingRuleLines) {
  const Lines lines = {"p1\texample.com", "broken", "p1\texample.org"};
  // Adding replaces: p1's rule for example.com goes although it names another project, and the new
  // rule lands at the end. Lines that do not parse, such as "broken", are carried over so that an
  // edit loses no text.
  EXPECT_EQ(SiteRoute::addRule("p2", "example.com", lines),
            (Lines{"broken", "p1\texample.org", "p2\texample.com"}));
  // Lines that read as the same site go too, whatever they store.
  EXPECT_EQ(SiteRoute::addRule("p2", "example.com", {"p3\tWWW.example.com", "p4\tb.example"}),
            (Lines{"p4\tb.example", "p2\texample.com"}));

  const Lines two = {"p1\texample.com", "p2\texample.com", "broken"};
  // Removal needs both the site and the project to match, so p1's rule for the same site stays.
  EXPECT_EQ(SiteRoute::removeRule("example.com", "p2", two), (Lines{"p1\texample.com", "broken"}));

  const Lines routed = {"p1\tb.example", "p1\ta.example", "p1\twww.a.example", "p2\tc.example"};
  EXPECT_EQ(SiteRoute::rulesOfProject("p1", routed), (Lines{"a.example", "b.example"}));
  EXPECT_EQ(SiteRoute::rulesOfProject("p3", routed), Lines{});
}

// Storing one kind of answer must drop the other kind for that site, or a move and a keep could
// stand side by side. Comparing whole memories catches such a leftover.
TEST(SiteRouteDecideTest, MemoryKeepsOneAnswerPerSite) {
  Memory m;
  m.keepHere("example.com", now);
  m.moveTo("example.com", "p1", now);
  // An answer ends 600 after it is given: 1000 + 600 = 1600 here, and 2000 + 600 = 2600 for the
  // keep answer below.
  EXPECT_EQ(m, moved("example.com", "p1", 1600));

  m.keepHere("example.com", Date{2000});
  EXPECT_EQ(m, kept("example.com", 2600));

  m.moveTo("other.org", "p2", now);
  m.forget("example.com");
  EXPECT_EQ(m, moved("other.org", "p2", 1600));
  m.forget("never.seen");
  EXPECT_EQ(m, moved("other.org", "p2", 1600));
}

TEST(SiteRouteDecideTest, Texts) {
  EXPECT_EQ(SiteRoute::questionText("example.com", "Docs"),
            "This is from example.com. Put it in Docs?");
  EXPECT_EQ(SiteRoute::moveLabel("Docs"), "Move to Docs");
  EXPECT_EQ(SiteRoute::keepLabel("Docs"), "Keep in Docs");
  // Without a current project there is no name to show, so the label falls back to "All shots".
  EXPECT_EQ(SiteRoute::keepLabel(std::nullopt), "Keep in All shots");
  EXPECT_EQ(SiteRoute::alwaysLabel("example.com", "Docs"), "Always put example.com shots in Docs");
  EXPECT_EQ(SiteRoute::savedText("Docs"), "Saved to Docs");
}

TEST(SiteRouteDecideTest, AddableNeedsAPlaceThatCanTakeShots) {
  // The id "a" appears twice with the locked entry first, so a search that stopped at the first
  // matching id would wrongly say no. One entry that can take shots is enough.
  const std::vector<Place> places = {place("a", std::nullopt, false),
                                     place("a", std::nullopt, true),
                                     place("b", std::nullopt, false)};
  EXPECT_TRUE(SiteRoute::isAddable("a", places));
  EXPECT_FALSE(SiteRoute::isAddable("b", places));
  EXPECT_FALSE(SiteRoute::isAddable("c", places));
}

}  // namespace
}  // namespace tracemark
