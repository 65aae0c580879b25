// People matching against a plain model: every character compared with every
// other, an entry's stored person looked up by scanning the list, and every
// name counted again whenever it is compared. Random small lists hit the
// shapes where a faster reading could slip: accents composed and decomposed,
// separators, addresses repeated in other letter cases, and queries that
// recur many times inside one name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/team/EmailPattern.h"
#include "TracemarkCore/team/PeopleMatch.h"

namespace tracemark {
namespace {

using PeopleMatch::Person;
using People = std::vector<Person>;
using Chars = std::vector<std::string>;

// The characters of `text`, each decomposed.
Chars chars(std::string_view text) {
  Chars out;
  for (const std::string& cluster : Text::graphemes(text)) out.push_back(Text::nfd(cluster));
  return out;
}

bool isOneOf(const std::string& c, std::string_view set) {
  return c.size() == 1 && set.find(c[0]) != std::string_view::npos;
}

// The index just past the run of `target` from index `i` whose characters make
// up `query` exactly, or absent.
std::optional<size_t> runEnd(const Chars& target, size_t i, const std::string& query) {
  std::string run;
  for (size_t j = i; j <= target.size(); ++j) {
    if (run == query) return j;
    if (run.size() >= query.size() || j == target.size()) return std::nullopt;
    run += target[j];
  }
  return std::nullopt;
}

// Some piece of target[begin, end), split at `separators`, begins with the query.
bool modelPieceBegins(const Chars& target, size_t begin, size_t end, std::string_view separators,
                      const std::string& query) {
  for (size_t i = begin; i < end; ++i) {
    const std::optional<size_t> stop = runEnd(target, i, query);
    if (stop && *stop <= end && (i == begin || isOneOf(target[i - 1], separators))) return true;
  }
  return false;
}

bool modelContains(const Chars& target, const std::string& query) {
  for (size_t i = 0; i < target.size(); ++i) {
    if (runEnd(target, i, query)) return true;
  }
  return false;
}

std::optional<int> modelScattered(const Chars& q, const Chars& target) {
  if (target.empty()) return std::nullopt;
  size_t from = 0;
  int gaps = 0;
  bool first = true;
  for (const std::string& c : q) {
    if (c == " ") continue;
    size_t at = from;
    while (at < target.size() && target[at] != c) ++at;
    if (at == target.size()) return std::nullopt;
    if (!first && at != from) ++gaps;
    first = false;
    from = at + 1;
  }
  return std::max(40 - 6 * gaps, 10);
}

std::optional<int> modelScore(std::string_view query, const Person& person) {
  const Chars q = chars(query);
  std::string joined;
  for (const std::string& c : q) joined += c;
  const Chars name = chars(Text::lower(person.name));
  const Chars email = chars(Text::lower(person.email));
  const auto holds = [&](std::string_view set) {
    return std::any_of(q.begin(), q.end(), [&](const std::string& c) { return isOneOf(c, set); });
  };
  if (!name.empty() && runEnd(name, 0, joined)) return 100;
  if (!holds(" -'") && modelPieceBegins(name, 0, name.size(), " -'", joined)) return 90;
  if (runEnd(email, 0, joined)) return 85;
  size_t begin = 0;
  while (begin < email.size() && email[begin] == "@") ++begin;
  size_t end = begin;
  if (begin == email.size()) {
    begin = 0;
    end = email.size();
  } else {
    while (end < email.size() && email[end] != "@") ++end;
  }
  if (!holds(".-_+") && modelPieceBegins(email, begin, end, ".-_+", joined)) return 80;
  if (modelContains(name, joined)) return 60;
  if (modelContains(email, joined)) return 50;
  if (q.size() < 2) return std::nullopt;
  if (std::optional<int> s = modelScattered(q, name)) return s;
  return modelScattered(q, email);
}

People modelSearch(std::string_view query, const People& people,
                   const PeopleMatch::Addresses& leaveOut, int64_t limit) {
  const std::string q = Text::lower(Text::trimBlanks(query));
  if (q.empty() || limit <= 0) return {};
  struct Hit {
    Person person;
    int score;
    std::string sortText;
  };
  std::vector<Hit> hits;
  for (const Person& p : people) {
    if (leaveOut.count(Text::lower(p.email)) > 0) continue;
    if (std::optional<int> s = modelScore(q, p)) {
      hits.push_back({p, *s, Text::nfc(Text::lower(p.name.empty() ? p.email : p.name))});
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.person.count != b.person.count) return a.person.count > b.person.count;
    return a.sortText < b.sortText;
  });
  People out;
  for (const Hit& h : hits) {
    if (out.size() == static_cast<uint64_t>(limit)) break;
    out.push_back(h.person);
  }
  return out;
}

People modelMerge(const People& people) {
  People out;
  for (const Person& p : people) {
    const std::string key = Text::lower(Text::trimBlanks(p.email));
    if (!EmailPattern::matches(key)) continue;
    const std::string name = Text::trimBlanks(p.name);
    const bool nameIsAddress = Text::canonicallyEqual(Text::lower(name), key);
    auto kept = std::find_if(out.begin(), out.end(),
                             [&](const Person& e) { return Text::canonicallyEqual(e.email, key); });
    if (kept == out.end()) {
      out.push_back(Person{
          .name = nameIsAddress ? "" : name, .email = key, .picture = p.picture, .count = p.count});
      continue;
    }
    if (!nameIsAddress && Text::graphemeCount(name) > Text::graphemeCount(kept->name)) {
      kept->name = name;
    }
    if (kept->picture.empty()) kept->picture = p.picture;
    int64_t sum;
    if (__builtin_add_overflow(kept->count, p.count, &sum)) {
      sum = p.count > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    kept->count = sum;
  }
  return out;
}

// ---- Random lists

std::string pick(std::mt19937& random, const std::vector<std::string_view>& from) {
  return std::string(from[random() % from.size()]);
}

std::string joinRandom(std::mt19937& random, const std::vector<std::string_view>& from,
                       size_t most) {
  std::string out;
  for (size_t k = random() % (most + 1); k > 0; --k) out += pick(random, from);
  return out;
}

const std::vector<std::string_view> kNamePieces = {
    "an", "a",      "n",       "na",     "Ann",           " ",      "-",
    "'",  "\u00e9", "e\u0301", "\u00c9", "E\u0301",       "\u0301", "b",
    "o",  "\u00a0", "\t",      "\u1e09", "c\u0327\u0301", "\u0600"};
const std::vector<std::string_view> kLocalPieces = {
    "ann", "a", "n", ".", "-", "_", "+", "\u00e9", "e\u0301", "AN", "b", "\u0600"};
const std::vector<std::string_view> kDomains = {"x.io", "X.IO", "ann.io", "a-n.com", "x"};
const std::vector<std::string_view> kQueries = {
    "an", "a", "n",  "na", "ana", "ann", "a n",    "-a",      "\u00e9", "e\u0301", "x",
    "io", ".", "+n", "@",  "n.",  "ab",  "\u1e09", "c\u0327", "anan",   "nn"};

// A list whose addresses come from a small pool, written in other letter
// cases and forms and with blanks around them, so that entries merge; some
// names repeat a piece many times, so that a query recurs inside them.
People randomPeople(std::mt19937& random) {
  std::vector<std::string> pool;
  for (size_t k = 1 + random() % 4; k > 0; --k) {
    pool.push_back(joinRandom(random, kLocalPieces, 3) + pick(random, kLocalPieces) + "@" +
                   pick(random, kDomains));
  }
  People people;
  for (size_t k = random() % 9; k > 0; --k) {
    std::string email = pool[random() % pool.size()];
    switch (random() % 5) {
      case 0:
        email = Text::upper(email);
        break;
      case 1:
        email = " " + Text::nfd(email) + "\t";
        break;
      case 2:
        email = Text::nfc(email);
        break;
      default:
        break;
    }
    std::string name = random() % 4 == 0 ? Text::upper(email) : joinRandom(random, kNamePieces, 4);
    if (random() % 4 == 0) {
      const std::string piece = pick(random, kNamePieces);
      for (size_t r = 4 + random() % 20; r > 0; --r) name += piece;
    }
    const int64_t count = random() % 10 == 0 ? std::numeric_limits<int64_t>::max()
                                             : static_cast<int64_t>(random() % 5);
    people.push_back(Person{.name = std::move(name),
                            .email = std::move(email),
                            .picture = random() % 3 == 0 ? "p" + std::to_string(k) : "",
                            .count = count});
  }
  return people;
}

std::string randomQuery(std::mt19937& random, const People& people) {
  if (!people.empty() && random() % 3 == 0) {
    // A stretch of some name's characters, at any place.
    const std::vector<std::string> g =
        Text::graphemes(Text::lower(people[random() % people.size()].name));
    if (!g.empty()) {
      const size_t from = random() % g.size();
      std::string out;
      for (size_t k = from; k < std::min(g.size(), from + 1 + random() % 4); ++k) out += g[k];
      return out;
    }
  }
  return joinRandom(random, kQueries, 2);
}

TEST(PeopleMatchModelTest, ScoreSearchAndMergeAgreeWithThePlainModel) {
  std::mt19937 random(3116);
  for (int trial = 0; trial < 3000; ++trial) {
    const People people = randomPeople(random);
    const std::string query = randomQuery(random, people);
    const std::string q = Text::lower(Text::trimBlanks(query));
    for (const Person& p : people) {
      if (q.empty()) continue;
      ASSERT_EQ(PeopleMatch::score(q, p), modelScore(q, p))
          << testing::PrintToString(q) << " / " << testing::PrintToString(p.name) << " / "
          << testing::PrintToString(p.email);
    }
    PeopleMatch::Addresses leaveOut;
    if (!people.empty() && random() % 3 == 0) leaveOut.insert(Text::lower(people[0].email));
    const int64_t limit = static_cast<int64_t>(random() % 6);
    ASSERT_EQ(PeopleMatch::search(query, people, leaveOut, limit),
              modelSearch(query, people, leaveOut, limit))
        << testing::PrintToString(query);
    const People merged = PeopleMatch::merge(people);
    const People expected = modelMerge(people);
    ASSERT_EQ(merged.size(), expected.size());
    for (size_t k = 0; k < merged.size(); ++k) {
      // Byte for byte: which of several equivalent names stays is part of the answer.
      ASSERT_EQ(merged[k].name, expected[k].name);
      ASSERT_EQ(merged[k].email, expected[k].email);
      ASSERT_EQ(merged[k].picture, expected[k].picture);
      ASSERT_EQ(merged[k].count, expected[k].count);
    }
  }
}

// A query recurring all along a name: runs that overlap, that end inside a
// character, and that start a word only far down the name.
TEST(PeopleMatchModelTest, QueriesRecurringInsideOneName) {
  std::string nested, accented, late;
  for (int k = 0; k < 200; ++k) nested += "an";
  for (int k = 0; k < 200; ++k) accented += "ae\u0301";
  late = nested + " nana";
  struct Case {
    const char* name;
    std::string personName, query;
    std::optional<int> score;
  } cases[] = {
      // "nan" recurs 199 times, never at a word start: inside the name.
      {"overlapping runs inside", nested, "nan", 60},
      // "ae" recurs 200 times, each time ending inside "e\u0301".
      {"every run ends inside a character", accented, "ae", std::nullopt},
      {"the whole character does match", accented, "ae\u0301a", 100},
      {"a word start after 400 bytes of runs", late, "nan", 90},
  };
  for (const Case& c : cases) {
    const Person p{.name = c.personName, .email = "zz@qq.io", .picture = "", .count = 0};
    EXPECT_EQ(PeopleMatch::score(c.query, p), c.score) << c.name;
    EXPECT_EQ(PeopleMatch::score(c.query, p), modelScore(c.query, p)) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
