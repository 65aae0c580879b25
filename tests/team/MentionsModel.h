// The accounts a comment mentions by the plain pairwise rule: every mention
// compared with every member, directly and then by handle. SharedWork::mentioned
// looks members up in an index instead; the tests and the fuzz target check
// that the two agree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/team/SharedWork.h"

namespace tracemark::testing {

// Accounts come back in order of first mention, as copies that do not depend on `people`.
inline std::vector<std::string> pairwiseMentioned(std::string_view text,
                                                  const std::vector<SharedWork::Person>& people) {
  // Expects `t` in lower case. The three keys are joined by "or", so a member fitting by two of
  // them still counts as one fit.
  const auto fitsDirectly = [](const SharedWork::Person& p, const std::string& t) {
    std::string name;
    for (const std::string& character : Text::graphemes(Text::lower(p.name))) {
      const std::optional<char32_t> c = Text::firstScalar(character);
      if (!(c && Text::isWhiteSpace(*c))) name += character;
    }
    const std::string email = Text::lower(p.email);
    const std::vector<std::string_view> pieces = Text::splitNonEmpty(email, "@");
    const std::string_view local = pieces.empty() ? std::string_view() : pieces[0];
    return Text::canonicallyEqual(name, t) || Text::canonicallyEqual(local, t) ||
           Text::canonicallyEqual(email, t);
  };
  const auto fitsHandle = [](const SharedWork::Person& p, const std::string& t) {
    return Text::canonicallyEqual(Text::lower(SharedWork::handle(p)), t);
  };
  // Gives an index only for exactly one fit; none and several both come back absent. Entries are
  // counted, not accounts, so a member listed twice is ambiguous.
  const auto onlyOne = [&](const std::string& t, auto fits) -> std::optional<size_t> {
    std::optional<size_t> found;
    for (size_t k = 0; k < people.size(); ++k) {
      if (!fits(people[k], t)) continue;
      if (found) return std::nullopt;
      found = k;
    }
    return found;
  };
  std::vector<std::string> accounts;
  for (const std::string& token : SharedWork::mentionTokens(text)) {
    const std::string t = Text::lower(token);
    std::optional<size_t> found = onlyOne(t, fitsDirectly);
    if (!found) found = onlyOne(t, fitsHandle);
    if (!found) continue;
    bool listed = false;
    // Equivalent spellings of an account count as one, and the spelling pushed first stays.
    for (const std::string& account : accounts) {
      listed = listed || Text::canonicallyEqual(account, people[*found].acct);
    }
    if (!listed) accounts.push_back(people[*found].acct);
  }
  return accounts;
}

}  // namespace tracemark::testing
