#include "TracemarkCore/team/PeopleMatch.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/team/EmailPattern.h"

namespace tracemark::PeopleMatch {
namespace {

// Gaps beyond this many all score scatteredLeast.
constexpr int kMostGaps =
    (scatteredBest - scatteredLeast + scatteredGapCost - 1) / scatteredGapCost;

// Characters that split a name into words, and an address's local part into
// pieces. All are single ASCII bytes, so each is a character of its own.
constexpr std::string_view kNameSeparators = " -'";
constexpr std::string_view kLocalSeparators = ".-_+";

// True when `view` holds a character among `separators`.
bool holdsAny(const Text::Characters& view, std::string_view separators) {
  for (size_t k = 0; k < view.size(); ++k) {
    const std::string_view c = view.at(k);
    if (c.size() == 1 && separators.find(c[0]) != std::string_view::npos) return true;
  }
  return false;
}

// The query as the tiers use it, prepared once per search.
struct Query {
  Text::Characters view;  // trimmed and lower-cased, decomposed
  bool splitsName;        // holds a name separator, so no name word can begin with it
  bool splitsLocal;       // likewise for the pieces of a local part
  std::vector<std::string_view> scattered;  // its characters other than " "

  explicit Query(std::string_view q)
      : view(q),
        splitsName(holdsAny(view, kNameSeparators)),
        splitsLocal(holdsAny(view, kLocalSeparators)) {
    for (size_t k = 0; k < view.size(); ++k) {
      if (view.at(k) != " ") scattered.push_back(view.at(k));
    }
  }

  std::string_view text() const { return view.decomposed(); }
};

// Whether a piece of `target` within bytes [begin, end), split at
// `separators`, begins with the query. A piece begins at `begin` or right
// after a separator character. The query's runs are found in one scan, so a
// query that recurs all along a long name costs no more than one that does
// not.
bool somePieceBegins(const Text::Characters& target, size_t begin, size_t end,
                     std::string_view separators, const Query& q) {
  const std::string_view text = target.decomposed();
  const size_t length = q.text().size();
  bool found = false;
  target.findEach(q.text(), begin, [&](size_t at) {
    if (at + length > end) return false;
    found = at == begin ||
            (target.isSeam(at - 1) && separators.find(text[at - 1]) != std::string_view::npos);
    return !found;
  });
  return found;
}

// The bytes of the local part of `email`: its first non-empty piece between
// "@" characters, or the whole address when there is none.
std::pair<size_t, size_t> localPart(const Text::Characters& email) {
  const auto isAt = [&](size_t k) { return email.at(k) == "@"; };
  size_t k = 0;
  while (k < email.size() && isAt(k)) ++k;
  if (k == email.size()) return {0, email.decomposed().size()};
  size_t end = k;
  while (end < email.size() && !isAt(end)) ++end;
  return {email.offset(k), end < email.size() ? email.offset(end) : email.decomposed().size()};
}

// The scattered score of `target`: the query's characters found in order,
// each after the previous one, a gap counted wherever one does not directly
// follow the other. Absent for an empty target or a character not found.
std::optional<int> scattered(const Query& q, const Text::Characters& target) {
  if (target.size() == 0) return std::nullopt;
  size_t from = 0;
  int gaps = 0;
  for (size_t k = 0; k < q.scattered.size(); ++k) {
    const size_t at = target.indexOf(q.scattered[k], from);
    if (at == Text::Characters::npos) return std::nullopt;
    if (k > 0 && at != from) gaps = std::min(gaps + 1, kMostGaps);
    from = at + 1;
  }
  return std::max(scatteredBest - scatteredGapCost * gaps, scatteredLeast);
}

// A person's name and address lower-cased and prepared for the tiers.
struct Lowered {
  Text::Characters name;
  Text::Characters email;

  Lowered(const Person& person, std::string_view lowerEmail)
      : name(Text::lower(person.name)), email(lowerEmail) {}
};

std::optional<int> scoreLowered(const Query& q, const Lowered& person) {
  const Text::Characters& name = person.name;
  const Text::Characters& email = person.email;
  if (name.size() > 0 && name.beginsWith(q.text())) return nameStartScore;
  if (!q.splitsName && somePieceBegins(name, 0, name.decomposed().size(), kNameSeparators, q)) {
    return nameWordScore;
  }
  if (email.beginsWith(q.text())) return emailStartScore;
  const auto [begin, end] = localPart(email);
  if (!q.splitsLocal && somePieceBegins(email, begin, end, kLocalSeparators, q)) {
    return emailWordScore;
  }
  if (name.find(q.text()) != Text::Characters::npos) return nameInsideScore;
  if (email.find(q.text()) != Text::Characters::npos) return emailInsideScore;
  if (q.view.size() < 2) return std::nullopt;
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

std::vector<Person> merge(std::span<const Person> people) {
  std::vector<Person> out;
  std::vector<size_t> lengths;  // each kept name's length in characters, counted once
  std::unordered_map<std::string, size_t, Text::CanonicalHash, Text::CanonicalEqual> at;
  for (const Person& person : people) {
    std::string key = Text::lower(Text::trimBlanks(person.email));
    if (!EmailPattern::matches(key)) continue;
    std::string name = Text::trimBlanks(person.name);
    const bool nameIsAddress = Text::canonicallyEqual(Text::lower(name), key);
    const auto [slot, added] = at.try_emplace(key, out.size());
    if (added) {
      if (nameIsAddress) name.clear();
      lengths.push_back(Text::graphemeCount(name));
      out.push_back(Person{.name = std::move(name),
                           .email = std::move(key),
                           .picture = person.picture,
                           .count = person.count});
      continue;
    }
    Person& kept = out[slot->second];
    if (!nameIsAddress) {
      const size_t length = Text::graphemeCount(name);
      if (length > lengths[slot->second]) {
        kept.name = std::move(name);
        lengths[slot->second] = length;
      }
    }
    if (kept.picture.empty()) kept.picture = person.picture;
    kept.count = Numbers::saturatingAdd(kept.count, person.count);
  }
  return out;
}

std::optional<int> score(std::string_view query, const Person& person) {
  return scoreLowered(Query(query), Lowered(person, Text::lower(person.email)));
}

std::vector<Person> search(std::string_view query, std::span<const Person> people,
                           const Addresses& leaveOut, int64_t limit) {
  const std::string q = Text::lower(Text::trimBlanks(query));
  if (q.empty() || limit <= 0) return {};
  const Query prepared(q);
  std::vector<Hit> hits;
  for (size_t i = 0; i < people.size(); ++i) {
    const std::string email = Text::lower(people[i].email);
    if (leaveOut.count(email) > 0) continue;
    const std::optional<int> s = scoreLowered(prepared, Lowered(people[i], email));
    if (!s) continue;
    hits.push_back(Hit{.index = i,
                       .score = *s,
                       .count = people[i].count,
                       .sortText = Text::nfc(Text::lower(
                           people[i].name.empty() ? people[i].email : people[i].name))});
  }
  const size_t kept =
      static_cast<uint64_t>(limit) < hits.size() ? static_cast<size_t>(limit) : hits.size();
  std::partial_sort(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(kept), hits.end(),
                    ranksBefore);
  std::vector<Person> out;
  out.reserve(kept);
  for (size_t k = 0; k < kept; ++k) out.push_back(people[hits[k].index]);
  return out;
}

}  // namespace tracemark::PeopleMatch
