/*
 * Scores people against a typed query, ranks them for suggestions, and folds duplicate entries
 * into one per address. A search lowers and prepares the query once, lowers each person, and takes
 * the score of the first tier that matches, from the start of the name down to scattered
 * characters. People without a score are dropped, and the rest are sorted and cut to the limit.
 * Merging is separate: search does not call it, so duplicates in its input stay duplicates in its
 * result.
 */
#include "TracemarkCore/projects/PeopleMatch.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/projects/EmailPattern.h"

namespace tracemark::PeopleMatch {
namespace {

// Gaps beyond this many all score scatteredLeast.
constexpr int kMostGaps =
    (scatteredBest - scatteredLeast + scatteredGapCost - 1) / scatteredGapCost;

// The query as the tiers use it, prepared once per search.
struct Query {
  std::string text;                    // trimmed and lower-cased
  size_t length = 0;                   // in characters
  std::vector<std::string> scattered;  // its characters other than " ", decomposed

  // Takes `q` as it stands; trimming and lower-casing are left to the caller. `length` counts
  // spaces while `scattered` leaves them out, so "a b" has length 3 and two characters to find.
  explicit Query(std::string_view q) : text(q) {
    const std::vector<std::string> characters = Text::graphemes(q);
    length = characters.size();
    for (const std::string& c : characters) {
      if (c != " ") scattered.push_back(Text::nfd(c));
    }
  }
};

// A person's name and address lower-cased, as every tier compares them.
struct Lowered {
  std::string name;
  std::string email;

  explicit Lowered(const Person& person)
      : name(Text::lower(person.name)), email(Text::lower(person.email)) {}
};

// The first non-empty piece of `text` split at "@"; `text` itself when none.
std::string_view localPart(std::string_view email) {
  const std::vector<std::string_view> pieces = Text::splitNonEmpty(email, "@");
  return pieces.empty() ? email : pieces[0];
}

// A query that itself holds a separator cannot match a piece: "o'b" fails here against "mary
// o'brien", whose pieces are "mary", "o" and "brien", and is found later by the inside-the-name
// test.
bool somePieceBegins(std::string_view text, std::initializer_list<std::string_view> separators,
                     std::string_view q) {
  for (std::string_view piece : Text::splitNonEmptyAtAny(text, separators)) {
    if (Text::hasPrefix(piece, q)) return true;
  }
  return false;
}

// The scattered score of `target`: the query's characters found in order,
// each after the previous one, a gap counted wherever one does not directly
// follow the other. Absent for an empty target or a character not found.
std::optional<int> scattered(const Query& q, std::string_view target) {
  if (target.empty()) return std::nullopt;
  const std::vector<std::string> characters = Text::graphemes(target);
  std::vector<std::string> decomposed;
  decomposed.reserve(characters.size());
  // Decomposed like the query's characters, so that plain string comparison finds an accented
  // letter however either side spelled it.
  for (const std::string& c : characters) decomposed.push_back(Text::nfd(c));
  size_t from = 0;
  int gaps = 0;
  for (size_t k = 0; k < q.scattered.size(); ++k) {
    // Takes the earliest match each time and never goes back for a tighter one. With "ace" against
    // "abcde", "c" and "e" each skip a letter, which makes two gaps.
    const auto found = std::find(decomposed.begin() + static_cast<ptrdiff_t>(from),
                                 decomposed.end(), q.scattered[k]);
    if (found == decomposed.end()) return std::nullopt;
    const auto at = static_cast<size_t>(found - decomposed.begin());
    // Characters skipped before the first match cost nothing, and a gap counts once however wide
    // it is. The cap keeps the product below small for very long queries.
    if (k > 0 && at != from) gaps = std::min(gaps + 1, kMostGaps);
    from = at + 1;
  }
  return std::max(scatteredBest - scatteredGapCost * gaps, scatteredLeast);
}

// The order of the tests is the ranking rule: the first that holds decides, even if a later one
// would hold too. A new tier has to go in at its place in this order.
std::optional<int> scoreLowered(const Query& q, const Lowered& person) {
  const std::string& name = person.name;
  const std::string& email = person.email;
  if (!name.empty() && Text::hasPrefix(name, q.text)) return nameStartScore;
  if (somePieceBegins(name, {" ", "-", "'"}, q.text)) return nameWordScore;
  if (Text::hasPrefix(email, q.text)) return emailStartScore;
  if (somePieceBegins(localPart(email), {".", "-", "_", "+"}, q.text)) return emailWordScore;
  if (Text::contains(name, q.text)) return nameInsideScore;
  if (Text::contains(email, q.text)) return emailInsideScore;
  // A single character has no sequence to match, so it must have been found by one of the tests
  // above.
  if (q.length < 2) return std::nullopt;
  // The address is tried only when the name fails, so a match in the name stands even where the
  // address would score higher.
  if (std::optional<int> s = scattered(q, name)) return s;
  return scattered(q, email);
}

// A person kept by search, with what it sorts by.
struct Hit {
  size_t index;
  int score;
  int64_t count;
  std::string sortText;  // lower-cased name, or address, composed
};

// A strict total order: the index settles full ties, which std::partial_sort would otherwise leave
// in any order.
bool ranksBefore(const Hit& a, const Hit& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.count != b.count) return a.count > b.count;
  if (const int order = a.sortText.compare(b.sortText)) return order < 0;
  return a.index < b.index;
}

}  // namespace

bool operator==(const Person& a, const Person& b) {
  return Text::canonicallyEqual(a.name, b.name) && Text::canonicallyEqual(a.email, b.email) &&
         Text::canonicallyEqual(a.picture, b.picture) && a.count == b.count;
}

// The first entry for an address fixes its place in the result; later ones only improve it. "Ann"
// with count 2 and "Ann Lee" with count 3 under one address become "Ann Lee" with count 5.
std::vector<Person> merge(std::span<const Person> people) {
  std::vector<Person> out;
  std::unordered_map<std::string, size_t, Text::CanonicalHash, Text::CanonicalEqual> at;
  for (const Person& person : people) {
    std::string key = Text::lower(Text::trimBlanks(person.email));
    if (!EmailPattern::matches(key)) continue;
    std::string name = Text::trimBlanks(person.name);
    const bool nameIsAddress = Text::canonicallyEqual(Text::lower(name), key);
    // Maps to an index rather than a pointer, because `out` may move its elements as it grows. The
    // key is copied here since it is moved into the person below.
    const auto [slot, added] = at.try_emplace(key, out.size());
    if (added) {
      if (nameIsAddress) name.clear();
      out.push_back(Person{.name = std::move(name),
                           .email = std::move(key),
                           .picture = person.picture,
                           .count = person.count});
      continue;
    }
    Person& kept = out[slot->second];
    // A name that only repeats the address never replaces one, and between names of equal length
    // the earlier stays.
    if (!nameIsAddress && Text::graphemeCount(name) > Text::graphemeCount(kept.name)) {
      kept.name = std::move(name);
    }
    if (kept.picture.empty()) kept.picture = person.picture;
    kept.count = Numbers::saturatingAdd(kept.count, person.count);
  }
  return out;
}

// `query` must already be trimmed and lower-cased, as search does for itself, because only the
// person is lowered here.
std::optional<int> score(std::string_view query, const Person& person) {
  return scoreLowered(Query(query), Lowered(person));
}

std::vector<Person> search(std::string_view query, std::span<const Person> people,
                           const Addresses& leaveOut, int64_t limit) {
  const std::string q = Text::lower(Text::trimBlanks(query));
  if (q.empty() || limit <= 0) return {};
  const Query prepared(q);
  std::vector<Hit> hits;
  for (size_t i = 0; i < people.size(); ++i) {
    const Lowered lowered(people[i]);
    if (leaveOut.count(lowered.email) > 0) continue;
    const std::optional<int> s = scoreLowered(prepared, lowered);
    if (!s) continue;
    hits.push_back(Hit{.index = i,
                       .score = *s,
                       .count = people[i].count,
                       .sortText = Text::nfc(lowered.name.empty() ? lowered.email : lowered.name)});
  }
  // `limit` is above zero here, so the unsigned comparison is exact and the cast back to size_t
  // cannot lose bits.
  const size_t kept =
      static_cast<uint64_t>(limit) < hits.size() ? static_cast<size_t>(limit) : hits.size();
  // Only the first `kept` hits end up in order; the rest are left unsorted and not read again.
  std::partial_sort(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(kept), hits.end(),
                    ranksBefore);
  std::vector<Person> out;
  out.reserve(kept);
  for (size_t k = 0; k < kept; ++k) out.push_back(people[hits[k].index]);
  return out;
}

}  // namespace tracemark::PeopleMatch
