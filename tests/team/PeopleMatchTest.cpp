/*
 * Pins how a list of people is cleaned, rated and searched: merge folds entries that share a
 * normalized address, score rates one person against a query or gives nothing, and search ranks
 * the matches and cuts the list. Most cases are rows of a table run by one loop, with a label that
 * is printed when a row fails. Lists are compared whole, so order, spelling and counts matter as
 * much as who is in them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TracemarkCore/team/PeopleMatch.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark::PeopleMatch {

// Readable failure messages.
void PrintTo(const Person& p, std::ostream* os) {
  *os << "{" << p.name << " | " << p.email << " | " << p.picture << " | " << p.count << "}";
}

}  // namespace tracemark::PeopleMatch

namespace tracemark {
namespace {

using PeopleMatch::Person;
using People = std::vector<Person>;

// The defaults carry meaning in the tables: with a count of 1 each, three plain entries for one
// address must merge to a count of 3.
Person known(std::string name, std::string email, std::string picture = "", int64_t count = 1) {
  return Person{.name = std::move(name),
                .email = std::move(email),
                .picture = std::move(picture),
                .count = count};
}

TEST(PeopleMatchTest, Merge) {
  // Both ends of the range are needed because the last row adds 5 to the largest value and the
  // least value to -1. Plain signed addition would overflow there, which is undefined in C++, so
  // the sum has to be clamped.
  constexpr int64_t most = std::numeric_limits<int64_t>::max();
  constexpr int64_t least = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* name;
    // The first row shows each rule at once: the two Ann entries give 2 + 3 = 5, the name comes
    // from the first since the other has none, the picture from the later one since the first has
    // none, and the place in the list is the first one's. An empty out means that nothing
    // survived.
    People in, out;
  } cases[] = {
      {"one entry per address, where the first stood, counts added",
       {known("Ann", " Ann@X.io\t", "", 2), known("Bob", "bob@y.io", "b.png"),
        known("", "ANN@x.io", "a.png", 3)},
       {known("Ann", "ann@x.io", "a.png", 5), known("Bob", "bob@y.io", "b.png")}},
      {"the longest name wins, the earlier on a tie",
       {known("Ab", "a@x.io"), known("Abcde", "a@x.io"), known("Fghij", "a@x.io")},
       {known("Abcde", "a@x.io", "", 3)}},
      {"a name that is only the address counts as none",
       {known(" ANN@x.io ", "ann@x.io"), known("Ann@X.IO", "ann@x.io"), known("Annie", "ann@x.io")},
       {known("Annie", "ann@x.io", "", 3)}},
      {"the first non-empty picture stays",
       {known("A", "a@x.io", ""), known("A", "a@x.io", "p1"), known("A", "a@x.io", "p2")},
       {known("A", "a@x.io", "p1", 3)}},
      {"names are counted in characters",
       {known("Jos\u00e9", "j@x.io"), known("Jose\u0301", "j@x.io")},
       {known("Jos\u00e9", "j@x.io", "", 2)}},
      {"equivalent addresses are one",
       {known("A", "jos\u00e9@x.io"), known("B", "jose\u0301@x.io")},
       {known("A", "jos\u00e9@x.io", "", 2)}},
      {"entries that are not addresses are dropped",
       {known("A", "annx.io"), known("B", "a nn@x.io"), known("C", "a@x.c"), known("D", "<a@x.io>"),
        known("E", "a,b@x.io"), known("F", "a;b@x.io"),
        // A line break is no blank: not trimmed, and the whole-text test refuses it.
        known("G", "g@x.io\n")},
       {}},
      {"counts stop at the ends of their range",
       {known("A", "a@x.io", "", most), known("A", "a@x.io", "", 5), known("B", "b@x.io", "", -1),
        known("B", "b@x.io", "", least)},
       {known("A", "a@x.io", "", most), known("B", "b@x.io", "", least)}},
  };
  // On a mismatch GoogleTest prints people through PrintTo, which it finds by argument-dependent
  // lookup; that is why PrintTo has to stay in Person's own namespace.
  for (const Case& c : cases) EXPECT_EQ(PeopleMatch::merge(c.in), c.out) << c.name;
}

// Addresses made to share one standard hash value, each listed twice: once
// with a short name, then with a longer one that replaces it.
TEST(PeopleMatchTest, MergeTellsApartAddressesSharingOneStandardHash) {
  // With equal hash values, only a comparison of the addresses themselves can keep these entries
  // apart.
  const std::vector<std::string> addresses = CraftedKeys::colliding(
      2000, "abcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-/=?^_`{|}~.", "", "@example.com");
  People in, expected;
  // Names are the outer loop, so every address is seen once before any is repeated, and each
  // repeat must find its first entry among all the others.
  for (const char* name : {"Al", "Alice"}) {
    for (const std::string& address : addresses) in.push_back(known(name, address));
  }
  // Alice has five characters against two for Al, so the later name wins; the counts give 1 + 1 =
  // 2, and the order is that of first appearance.
  for (const std::string& address : addresses) expected.push_back(known("Alice", address, "", 2));
  EXPECT_EQ(PeopleMatch::merge(in), expected);
}

// The scattered rows fit 40 less 6 for each gap, with a floor of 10: one gap gives 34, two give
// 28, four give 16, five give 10, and six would give 4 but stay at 10.
TEST(PeopleMatchTest, Score) {
  const std::optional<int> none;
  struct Case {
    const char* name;
    Person person;
    std::string query;
    // No value means no match at all, which is different from a low score.
    std::optional<int> score;
  } cases[] = {
      {"name begins", known("Ab Cde", "zz@qq.io"), "ab", 100},
      {"a name word begins", known("ab cde", "zz@qq.io"), "cd", 90},
      {"inside the name", known("ab cde", "zz@qq.io"), "de", 60},
      {"inside the name across a space", known("ab cde", "zz@qq.io"), "b c", 60},
      {"the word after an apostrophe", known("aa b'cd", "zz@qq.io"), "cd", 90},
      {"the word after a hyphen", known("Mary-Jane", "zz@qq.io"), "jane", 90},
      {"address begins", known("Zed", "ann.lee+work_x@corp.io"), "ann", 85},
      {"a local piece after +", known("Zed", "ann.lee+work_x@corp.io"), "work", 80},
      {"a local piece after _", known("Zed", "ann.lee+work_x@corp.io"), "x", 80},
      {"inside the address", known("Zed", "ann.lee+work_x@corp.io"), "corp", 50},
      {"one character, nowhere", known("ab", "cd@ef.io"), "z", none},
      {"scattered with two gaps", known("abc def", "zz@qq.io"), "adf", 28},
      {"scattered, the space skipped, one gap", known("abc def", "zz@qq.io"), "ab de", 34},
      {"scattered over four gaps", known("a1b2c3d4e", "zz@qq.io"), "abcde", 16},
      {"scattered over five gaps", known("a1b2c3d4e5f", "zz@qq.io"), "abcdef", 10},
      {"scattered over six gaps", known("a1b2c3d4e5f6g", "zz@qq.io"), "abcdefg", 10},
      {"scattered on the address after the name fails", known("bob", "xa1y2z@q.io"), "xyz", 28},
      {"scattered needs the order", known("abc", "zz@qq.io"), "ca", none},
      {"upper-case name and address", known("ANN LEE", "ANN@X.IO"), "lee", 90},
      {"composed name, decomposed query", known("Jos\u00e9 Ruiz", "jr@x.io"), "jose\u0301", 100},
      // A letter without its accent is another character.
      {"e is not \u00e9", known("Jos\u00e9", "jr@x.io"), "jose", none},
      {"e is not \u00e9 inside", known("Jos\u00e9x", "jr@x.io"), "sex", none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeopleMatch::score(c.query, c.person), c.score) << c.name;
  }
}

TEST(PeopleMatchTest, SearchOrdersByScoreCountThenName) {
  // For "ann", entries 1, 0 and 5 score 100 by name start, 3 scores 90 by a later word and 2
  // scores 85 by address. Zed has the highest count but no match, so a count can't bring anyone
  // in.
  const People people = {
      known("Ann Lee", "ann@x.io"),    known("Anna Bell", "anna@x.io", "", 5),
      known("", "annex@y.io"),         known("Bob Annan", "bob@z.io"),
      known("Zed", "zed@q.io", "", 9), known("Ann Lee", "ann2@x.io"),
  };
  const PeopleMatch::Addresses noOne;
  // Anna Bell leads the three at 100 with her count of 5; the two named Ann Lee tie on score,
  // count and name and are expected in input order.
  const People all = {people[1], people[0], people[5], people[3], people[2]};
  EXPECT_EQ(PeopleMatch::search("  ANN\t", people, noOne, 10), all);
  EXPECT_EQ(PeopleMatch::search("ann", people, noOne, 2), (People{people[1], people[0]}));
  EXPECT_EQ(PeopleMatch::search("ann", people, {"anna@x.io"}, 10),
            (People{people[0], people[5], people[3], people[2]}));
  // A query of nothing but blanks, the no-break space included, finds nobody rather than
  // everybody.
  for (const char* blank : {"", "   ", "\t\u00a0"}) {
    EXPECT_EQ(PeopleMatch::search(blank, people, noOne, 10), People{}) << blank;
  }
  EXPECT_EQ(PeopleMatch::search("ann", people, noOne, 0), People{});
  // A negative limit never reaches a container size.
  EXPECT_EQ(PeopleMatch::search("ann", people, noOne, -1), People{});
  EXPECT_EQ(PeopleMatch::search("ann", people, noOne, std::numeric_limits<int64_t>::min()),
            People{});
  // The largest limit just means all matches, so it must not be used unchecked as a size to
  // reserve.
  EXPECT_EQ(PeopleMatch::search("ann", people, noOne, std::numeric_limits<int64_t>::max()), all);
}

TEST(PeopleMatchTest, SearchSortsANamelessPersonByAddress) {
  // All three score 50 (the address contains "q") with equal counts.
  const People people = {known("Nz", "nq@x.io"), known("", "mq@x.io"), known("Lz", "lq@x.io")};
  EXPECT_EQ(PeopleMatch::search("q", people, {}, 10), (People{people[2], people[1], people[0]}));
  // The leave-out set holds lower-cased addresses; a person's is lower-cased to compare.
  const People upper = {known("Ann", "ANN@X.IO")};
  EXPECT_EQ(PeopleMatch::search("ann", upper, {"ann@x.io"}, 10), People{});
}

}  // namespace
}  // namespace tracemark
