// People the app already knows, offered while the user types part of a name
// or an address: the known list merged into one entry per address, a score
// for how well a person matches what was typed, and the best matches in a
// fixed order. The app supplies the list and shows the results.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::PeopleMatch {

// One known person.
struct Person {
  std::string name;  // display name; may be empty
  std::string email;
  std::string picture;  // carried unchanged; may be empty
  int64_t count = 0;    // weight: summed by merge, second sort key of search

  friend bool operator==(const Person& a, const Person& b);
};

// E-mail addresses, compared under canonical equivalence.
using Addresses = Text::CanonicalSet;

// Scores of the match tiers. A scattered match scores scatteredBest less
// scatteredGapCost per gap, and never less than scatteredLeast.
inline constexpr int nameStartScore = 100;
inline constexpr int nameWordScore = 90;
inline constexpr int emailStartScore = 85;
inline constexpr int emailWordScore = 80;
inline constexpr int nameInsideScore = 60;
inline constexpr int emailInsideScore = 50;
inline constexpr int scatteredBest = 40;
inline constexpr int scatteredGapCost = 6;
inline constexpr int scatteredLeast = 10;

// One entry per address, in order of first appearance. The address is the
// entry's `email` trimmed of blanks and lower-cased; entries whose address is
// not a whole e-mail address are dropped. Names are trimmed of blanks, and a
// name that is only the address counts as none. Later entries for the same
// address bring a longer name (in characters), a picture where there was
// none, and their count, added without overflowing.
std::vector<Person> merge(std::span<const Person> people);

// How well `query` (already trimmed of blanks and lower-cased) matches
// `person`, by the first tier that holds, comparing lower-cased texts by
// whole characters under canonical equivalence: the name begins with it
// (100); a word of the name, split at " ", "-" and "'", does (90); the
// address does (85); a piece of the address's local part, split at ".", "-",
// "_" and "+", does (80); the name contains it (60); the address does (50).
// Then, for queries of two or more characters, the characters of the query
// other than spaces found in order in the name, else in the address: 40 less
// 6 for each gap between found characters, at least 10. Absent otherwise.
[[nodiscard]] std::optional<int> score(std::string_view query, const Person& person);

// The people matching `query` (trimmed of blanks and lower-cased here), best
// first, at most `limit` of them: by score, then by count (higher first),
// then by the lower-cased name, or address when there is no name, in the
// order of scalar values of its composed form; remaining ties keep their
// input order. People whose lower-cased address is in `leaveOut` are skipped.
// Empty for a blank query and for a limit of 0 or less.
std::vector<Person> search(std::string_view query, std::span<const Person> people,
                           const Addresses& leaveOut, int64_t limit);

}  // namespace tracemark::PeopleMatch
