/*
 * Checks which shots a coder working in a folder may see. Bridge::folderRule finds the rule for
 * the folder's path, Bridge::scopeFor turns it into a Scope, and Bridge::visibleShots filters and
 * sorts the shots by that scope. Bridge::FolderRuleIndex answers the same question as folderRule
 * from a prepared form, so the tests hold the two against each other. Tables pin the edge cases,
 * while random rounds with fixed seeds check properties and repeat exactly on each run.
 * Bridge::projectFor and Bridge::workingFolder, which choose a project and a folder, are tested on
 * their own at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/bridge/Consent.h"

namespace tracemark {
namespace {

using Bridge::Folder;
using Bridge::FolderRules;
using Bridge::Scope;
using Bridge::ShotRef;
using Strings = std::vector<std::string>;

// Days counted from Date's reference point, at 86400 seconds each; the tests rely only on their
// order.
Date day(double n) { return Date{n * 86400}; }

// The rule helpers share one date, so two of their results differ only by kind or project.
Folder all() { return Folder{Folder::Kind::all, std::nullopt, day(0)}; }
Folder notNow() { return Folder{Folder::Kind::notNow, std::nullopt, day(0)}; }
// Passing std::nullopt makes a project rule that names no project, a state that must grant
// nothing.
Folder project(std::optional<std::string> id) { return Folder{Folder::Kind::project, id, day(0)}; }

// The key of the rule that governs `path`, asked of the scan and of the
// prepared index alike: the two must always agree.
void expectRuleKey(const FolderRules& rules, const Bridge::FolderRuleIndex& index, const char* path,
                   const std::optional<std::string>& key) {
  const auto rule = Bridge::folderRule(path, rules);
  EXPECT_EQ(rule ? std::optional<std::string>(rule->first) : std::nullopt, key) << path;
  // The index reports a missing rule as a null pointer, the scan as an empty optional; both are
  // turned into an optional key for comparison.
  const auto* indexed = index.find(path);
  EXPECT_EQ(indexed ? std::optional<std::string>(indexed->first) : std::nullopt, key) << path;
}

TEST(ConsentTest, PathPartsAndKeys) {
  // Empty and single-dot components are dropped and a leading slash makes no difference, but a
  // double dot is kept as an ordinary component: a/../b has three parts and is not shortened to b.
  struct Case {
    const char* path;
    Strings parts;
  } cases[] = {
      {"/Users/me/./proj/", {"Users", "me", "proj"}},
      {"Users/me/proj", {"Users", "me", "proj"}},
      {"//a//b/", {"a", "b"}},
      {"a/../b", {"a", "..", "b"}},
      {"/", {}},
      {"", {}},
      {".", {}},
      {"/Caf\u00e9", {"Caf\u00e9"}},  // unnormalised
  };
  for (const Case& c : cases) EXPECT_EQ(Bridge::pathParts(c.path), c.parts) << c.path;

  // Keys fold letter case, compose accents and spell the sharp s as ss, so different spellings of
  // a folder meet in one key.
  EXPECT_EQ(Bridge::pathKey("/Users/ME/Cafe\u0301/Stra\u00dfe"),
            (Strings{"users", "me", "caf\u00e9", "strasse"}));
}

TEST(ConsentTest, TheDeepestRuleOnTheFoldersPathGoverns) {
  // /a/../b and /b remain separate rules, because double dots are not resolved. Work and work tie
  // after normalising, and the capital U sorts first, so the notNow rule governs there.
  const FolderRules rules = {
      {"/Users/me/code", all()},
      {"/Users/me/code/app", project("P")},
      {"/Users/me/Work", notNow()},
      {"/users/me/work", all()},
      {"/a/../b", project("dots")},
      {"/b", project("plain b")},
      {"/Users/me/R\u00e9sum\u00e9", project("accent")},
  };
  struct Case {
    const char* path;
    std::optional<std::string> key;  // absent: no rule
  } cases[] = {
      {"/Users/me/code/app/src", "/Users/me/code/app"},
      {"/Users/me/code/lib", "/Users/me/code"},
      {"/Users/me/code/", "/Users/me/code"},
      {"/users/ME/Code/App", "/Users/me/code/app"},
      {"/Users/me", std::nullopt},
      // Components match whole: a longer name is another folder.
      {"/Users/me/codex", std::nullopt},
      // Keys that normalise alike tie; the smaller stored key wins.
      {"/Users/me/work/x", "/Users/me/Work"},
      {"a/../b/c", "/a/../b"},
      {"/Users/me/Re\u0301sume\u0301/site", "/Users/me/R\u00e9sum\u00e9"},
  };
  // The prepared index answers exactly as the scan does.
  const Bridge::FolderRuleIndex index(rules);
  for (const Case& c : cases) expectRuleKey(rules, index, c.path, c.key);
  // The table compares keys only; this looks at the rule stored behind the key as well.
  const auto rule = Bridge::folderRule("/Users/me/code/app", rules);
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->second, project("P"));
  ASSERT_NE(index.find("/Users/me/code/app"), nullptr);
  EXPECT_EQ(index.find("/Users/me/code/app")->second, project("P"));

  FolderRules withRoot = rules;
  // The root has no components, so its rule covers any path, even the empty one. It is also the
  // shallowest, so /Users/me/code still wins below itself.
  withRoot["/"] = notNow();
  const Bridge::FolderRuleIndex rootIndex(withRoot);
  for (const auto& [path, key] : {std::pair<const char*, const char*>{"/Users/me", "/"},
                                  {"", "/"},
                                  {"/Users/me/code/x", "/Users/me/code"}}) {
    // The result is used without a check because the root rule guarantees a match.
    EXPECT_EQ(Bridge::folderRule(path, withRoot)->first, key) << path;
    ASSERT_NE(rootIndex.find(path), nullptr) << path;
    EXPECT_EQ(rootIndex.find(path)->first, key) << path;
  }
  EXPECT_FALSE(Bridge::folderRule("/x", FolderRules{}).has_value());
  EXPECT_EQ(Bridge::FolderRuleIndex(FolderRules{}).find("/x"), nullptr);
}

// Keys that differ only in where their components break, or that spell one
// folder in several ways: the index keeps components apart, and keeps the
// smallest spelling as the scan does.
TEST(ConsentTest, TheIndexKeepsComponentBoundariesAndTheSmallestKey) {
  // Glued together without boundaries, /ab/c and /a/bc would give the same key. The three
  // spellings of x/y sort as /X/Y, /x/Y, /x/y, so the first of them must be the one reported.
  const FolderRules rules = {
      {"/ab/c", project("ab c")}, {"/a/bc", project("a bc")},
      {"/X/Y", notNow()},         {"/x/y", all()},
      {"/x/Y", project("mixed")}, {"/1:a", project("digit colon")},
  };
  struct Case {
    const char* path;
    std::optional<std::string> key;
  } cases[] = {
      // The same letters broken into components at different places.
      {"/ab/c/d", "/ab/c"},
      {"/a/bc/d", "/a/bc"},
      {"/a/b/c", std::nullopt},
      {"/abc", std::nullopt},
      // Three spellings of one folder: the smallest key governs.
      {"/x/y/z", "/X/Y"},
      {"/X/y", "/X/Y"},
      // A component that reads like a count and a boundary.
      {"/1:a", "/1:a"},
      {"/1/a", std::nullopt},
  };
  const Bridge::FolderRuleIndex index(rules);
  for (const Case& c : cases) expectRuleKey(rules, index, c.path, c.key);
}

// Random rules and paths over a few components in several spellings (case,
// composed and decomposed, "." and empty components): the index names the
// rule the scan names, whatever the depth at which the walk down stops.
TEST(ConsentTest, TheIndexAgreesWithTheScanOnRandomRules) {
  // The three accented entries normalise to one component, while the dot and the empty string
  // lengthen the path without making it deeper. Collisions between rules are therefore frequent.
  const char* components[] = {"a", "A", "b", "1:a", "\u00e9", "e\u0301", "\u00c9", ".", ""};
  // The standard fixes this engine's sequence for a given seed. Reducing it with % keeps the draws
  // the same across libraries, which a standard distribution would not promise.
  std::mt19937 random(5);
  const auto pathOf = [&](size_t maxDepth) {
    // About one path in four starts without a slash, which must not change the answer.
    std::string path = random() % 4 == 0 ? "" : "/";
    const size_t depth = random() % (maxDepth + 1);
    for (size_t d = 0; d < depth; ++d) {
      path += components[random() % std::size(components)];
      path += '/';
    }
    return path;
  };
  for (int round = 0; round < 300; ++round) {
    FolderRules rules;
    const size_t count = random() % 12;
    // A path drawn twice overwrites its earlier rule, so the map may hold fewer than count
    // entries.
    for (size_t r = 0; r < count; ++r) rules[pathOf(4)] = project(std::to_string(r));
    const Bridge::FolderRuleIndex index(rules);
    for (int look = 0; look < 20; ++look) {
      // Paths go up to six components and rules up to four, so lookups also start well below the
      // deepest rule.
      const std::string path = pathOf(6);
      const auto rule = Bridge::folderRule(path, rules);
      const auto* indexed = index.find(path);
      // Must stop the test on a mismatch, since the next line follows the pointer whenever the
      // scan found a rule.
      ASSERT_EQ(indexed != nullptr, rule.has_value()) << path;
      if (rule) EXPECT_EQ(indexed->first, rule->first) << path;
    }
  }
}

TEST(ConsentTest, ScopesFailClosed) {
  // A project rule that names no project gives no access instead of full access. An empty project
  // text is different: it is a value and yields a scope for exactly that text.
  struct Case {
    const char* name;
    std::optional<Folder> rule;
    Scope expected;
  } cases[] = {
      {"no rule", std::nullopt, Scope::none()},
      {"project rule", project("P"), Scope::ofProject("P")},
      {"project rule without project", project(std::nullopt), Scope::none()},
      {"empty project text", project(""), Scope::ofProject("")},
      {"all", all(), Scope::all()},
      {"not now", notNow(), Scope::none()},
  };
  for (const Case& c : cases) EXPECT_EQ(Bridge::scopeFor(c.rule), c.expected) << c.name;
  EXPECT_NE(Scope::ofProject("P"), Scope::ofProject("Q"));
  // Project ids compare canonically, so the composed and decomposed spelling name one scope.
  EXPECT_EQ(Scope::ofProject("Caf\u00e9"), Scope::ofProject("Cafe\u0301"));
}

TEST(ConsentTest, AScopeAllowsAShotByItsFirstShotsProject) {
  // s3 belongs to the project with the empty text, while s9 is not in the map. The scope for the
  // empty text allows s3 but not s9, so a missing entry must not be read as an empty one.
  const Bridge::ProjectMap projects = {{"s1", "P"}, {"s2", "Q"}, {"s3", ""}};
  struct Case {
    Scope scope;
    std::optional<std::string> firstShot;
    bool allowed;
  } cases[] = {
      {Scope::all(), std::nullopt, true},
      {Scope::all(), "s9", true},
      {Scope::none(), "s1", false},
      {Scope::ofProject("P"), "s1", true},
      {Scope::ofProject("P"), "s2", false},
      {Scope::ofProject("P"), "s9", false},
      {Scope::ofProject("P"), std::nullopt, false},
      {Scope::ofProject(""), "s3", true},
      {Scope::ofProject(""), "s9", false},
  };
  for (const Case& c : cases) {
    // The dash stands in for an absent first shot in the failure message only.
    EXPECT_EQ(c.scope.allows(c.firstShot, projects), c.allowed) << c.firstShot.value_or("-");
  }
}

TEST(ConsentTest, VisibleShotsAreServableUnhiddenAllowedAndNewestFirst) {
  const std::vector<ShotRef> shots = {
      {"e1", "s1", day(1), true},         {"e2", "s2", day(3), true},
      {"e3", "s1", day(2), false},  // not servable
      {"e4", std::nullopt, day(5), true}, {"e5", "hidden", day(4), true},
      {"e6", "s1", day(3), true},  // same date as e2: the larger id first
  };
  const Bridge::ProjectMap projects = {{"s1", "P"}, {"s2", "P"}, {"hidden", "P"}};
  // Hiding goes by the first shot's id, not by the entry's own: this removes e5, whose first shot
  // is called hidden.
  const Bridge::HiddenShots hidden = {"hidden"};
  const auto ids = [](const std::vector<ShotRef>& refs) {
    Strings out;
    for (const ShotRef& r : refs) out.push_back(r.id);
    return out;
  };
  // e3 is not servable and e5 is hidden. The rest sort by day: e4 on day 5, then e6 and e2 tied on
  // day 3, then e1 on day 1.
  EXPECT_EQ(ids(Bridge::visibleShots(shots, Scope::all(), projects, hidden)),
            (Strings{"e4", "e6", "e2", "e1"}));
  // e4 drops out here: without a first shot it belongs to no project, so only the scope for
  // everything shows it.
  EXPECT_EQ(ids(Bridge::visibleShots(shots, Scope::ofProject("P"), projects, hidden)),
            (Strings{"e6", "e2", "e1"}));
  EXPECT_EQ(ids(Bridge::visibleShots(shots, Scope::none(), projects, hidden)), Strings{});
  EXPECT_EQ(ids(Bridge::visibleShots({}, Scope::all(), projects, hidden)), Strings{});

  // A NaN date sorts last instead of breaking the order.
  std::vector<ShotRef> odd = shots;
  // Index 3 is e4, the newest entry until now, so it has to move from the first place to the last.
  odd[3].created = Date{std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(ids(Bridge::visibleShots(odd, Scope::all(), projects, hidden)),
            (Strings{"e6", "e2", "e1", "e4"}));
}

// A small deterministic generator for the invariants below.
struct Lcg {
  uint64_t state;
  // Gives a number from 0 to bound - 1. The bound is a divisor and must not be zero.
  uint32_t next(uint32_t bound) {
    // The product overflows by design; unsigned arithmetic wraps modulo 2^64, which is the
    // generator's modulus.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    return static_cast<uint32_t>((state >> 33) % bound);
  }
};

TEST(ConsentTest, VisibleShotsAreAlwaysAnOrderedSubsetWithoutHiddenOrUnservableEntries) {
  Lcg random{42};
  const Strings shotIds = {"a", "b", "c", "d", "e", "f"};
  const Strings projectIds = {"P", "Q", "R"};
  for (int round = 0; round < 200; ++round) {
    std::vector<ShotRef> shots;
    const uint32_t count = random.next(12);
    for (uint32_t i = 0; i < count; ++i) {
      std::optional<std::string> first;
      if (random.next(4) != 0) first = shotIds[random.next(6)];
      // Five ids and four dates for up to eleven entries make ties and repeated ids common. The
      // braces evaluate from left to right, so the draws keep a fixed order.
      shots.push_back(
          {"id" + std::to_string(random.next(5)), first, day(random.next(4)), random.next(5) != 0});
    }
    Bridge::ProjectMap projects;
    Bridge::HiddenShots hidden;
    for (const std::string& id : shotIds) {
      // About a third of the ids get no project, and about a quarter are hidden, independently of
      // each other.
      if (random.next(3) != 0) projects[id] = projectIds[random.next(3)];
      if (random.next(4) == 0) hidden.insert(id);
    }
    // No shot is ever given the project named absent, so this scope tests a rule whose project
    // matches nothing.
    for (const Scope& scope : {Scope::all(), Scope::none(), Scope::ofProject("P"),
                               Scope::ofProject("Q"), Scope::ofProject("absent")}) {
      const std::vector<ShotRef> visible = Bridge::visibleShots(shots, scope, projects, hidden);
      std::vector<ShotRef> remaining = shots;
      for (size_t i = 0; i < visible.size(); ++i) {
        const ShotRef& v = visible[i];
        const auto it = std::find(remaining.begin(), remaining.end(), v);
        ASSERT_NE(it, remaining.end()) << "not from the input: " << v.id;
        // Each match is used up, so an entry shown more often than it occurs in the input is
        // caught. What is left afterwards is what the filter dropped.
        remaining.erase(it);
        EXPECT_TRUE(v.servable);
        EXPECT_FALSE(v.firstShot && hidden.count(*v.firstShot));
        EXPECT_TRUE(scope.allows(v.firstShot, projects));
        // Checked separately, so that a mistake in Scope::allows cannot hide a shot shown under
        // the scope for nothing.
        if (scope.kind == Scope::Kind::none) ADD_FAILURE() << "none showed " << v.id;
        if (i > 0) {
          const ShotRef& u = visible[i - 1];
          // Equal ids are accepted in a tie, because the generated ids repeat.
          EXPECT_TRUE(u.created > v.created || (u.created == v.created && u.id >= v.id));
        }
      }
      // Every entry left out fails one of the three tests.
      for (const ShotRef& r : remaining) {
        // Restates the filter from its three conditions, independently of visibleShots, to judge
        // the entries it left out.
        const bool shown = r.servable && !(r.firstShot && hidden.count(*r.firstShot)) &&
                           scope.allows(r.firstShot, projects);
        const auto kept = std::count(visible.begin(), visible.end(), r);
        EXPECT_TRUE(!shown || kept > 0) << r.id;
      }
    }
  }
}

// Wherever a notNow rule is put, a folder either keeps its governing rule or falls under the new
// one, which shows nothing. What it sees afterwards must therefore be a subset of what it saw
// before.
TEST(ConsentTest, ADeeperNotNowNeverWidensWhatAFolderSees) {
  Lcg random{7};
  // /u/me/code and /U/ME/Code are one folder in two spellings, so the rounds also cover tied keys,
  // where the one with capitals wins.
  const Strings folders = {
      "/",          "/u",      "/u/me", "/u/me/code", "/u/me/code/app", "/u/me/code/lib",
      "/U/ME/Code", "/u/other"};
  // The shots tell the scopes apart: e1 shows for P, e2 for Q, and e3, having no first shot, only
  // under an all rule.
  const std::vector<ShotRef> shots = {
      {"e1", "a", day(1), true}, {"e2", "b", day(2), true}, {"e3", std::nullopt, day(3), true}};
  const Bridge::ProjectMap projects = {{"a", "P"}, {"b", "Q"}};
  // Runs the whole chain from path to shots. No rule is passed on as an absent one, which scopeFor
  // turns into the scope for nothing.
  const auto seen = [&](const std::string& path, const FolderRules& rules) {
    const auto rule = Bridge::folderRule(path, rules);
    return Bridge::visibleShots(
        shots, Bridge::scopeFor(rule ? std::optional<Folder>(rule->second) : std::nullopt),
        projects, {});
  };
  for (int round = 0; round < 100; ++round) {
    FolderRules rules;
    for (int k = random.next(4); k > 0; --k) {
      const Folder options[] = {all(), notNow(), project("P"), project("Q"), project(std::nullopt)};
      rules[folders[random.next(folders.size())]] = options[random.next(5)];
    }
    FolderRules narrowed = rules;
    // This may replace a rule already stored under the same key as well as add a new one; the
    // property must hold in both cases.
    narrowed[folders[random.next(folders.size())]] = notNow();
    for (const std::string& path : folders) {
      const std::vector<ShotRef> before = seen(path, rules);
      for (const ShotRef& r : seen(path, narrowed)) {
        EXPECT_NE(std::find(before.begin(), before.end(), r), before.end())
            << path << " gained " << r.id;
      }
    }
  }
}

// The steps run in a fixed order: a project named like the last path component, then the rule,
// then the fallback, then the first project. An all rule ends the search with no project. A rule
// or fallback counts only if its project is listed, so a rule for gone without a fallback ends at
// p1.
TEST(ConsentTest, ProjectForAFolder) {
  const Bridge::Projects projects = {
      {"p1", "Website"}, {"p2", "r\u00e9sum\u00e9 site"}, {"p3", "Tools"}};
  struct Case {
    const char* name;
    const char* folder;
    Bridge::Projects projects;
    std::optional<Folder> rule;
    std::optional<std::string> fallback;
    std::optional<std::string> expected;
  } cases[] = {
      {"a name match ignores case and diacritics, over the rule", "/Users/me/R\u00e9sum\u00e9 Site",
       projects, project("p3"), std::nullopt, "p2"},
      {"decomposed spelling", "/Users/me/RESUME\u0301 SITE", projects, std::nullopt, std::nullopt,
       "p2"},
      {"a name match wins even over an all rule", "/x/website", projects, all(), "p3", "p1"},
      {"an all rule gives none", "/x/other", projects, all(), "p3", std::nullopt},
      {"the rule's listed project", "/x/other", projects, project("p3"), "p1", "p3"},
      {"a rule naming a gone project, no fallback", "/x/other", projects, project("gone"),
       std::nullopt, "p1"},
      {"not now passes to the fallback", "/x/other", projects, notNow(), "p3", "p3"},
      {"an unlisted fallback", "/x/other", projects, std::nullopt, "gone", "p1"},
      {"no projects", "/x/website", {}, project("p1"), "p1", std::nullopt},
      {"no components", "/", projects, std::nullopt, std::nullopt, "p1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bridge::projectFor(c.folder, c.projects, c.rule, c.fallback), c.expected) << c.name;
  }
}

// Roots are tried in order, and one that is no file URL, has no path or does not decode to UTF-8
// is passed over. In the second case two are skipped, then %20 becomes a space and the trailing
// slash is dropped. The root folder keeps its slash.
TEST(ConsentTest, WorkingFolderIsTheFirstFileRootWithAPath) {
  struct Case {
    const char* name;
    Strings roots;
    std::string expected;
  } cases[] = {
      {"no roots", {}, "/fallback"},
      {"web address and non-URL skipped",
       {"https://example.com/x", "not a url", "file:///Users/me/My%20App/", "file:///other"},
       "/Users/me/My App"},
      {"upper-case scheme", {"FILE:///srv/x"}, "/srv/x"},
      {"a file URL without path", {"file://host", "file:///a"}, "/a"},
      {"escapes that are not UTF-8", {"file:///a%FF", "file:///b"}, "/b"},
      {"the root", {"file:///"}, "/"},
      {"a plain path is no URL", {"/Users/me/x"}, "/fallback"},
  };
  for (const Case& c : cases) {
    // The fallback is returned only when no root qualifies, including when the list is empty.
    EXPECT_EQ(Bridge::workingFolder(c.roots, "/fallback"), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
