/*
 * Turns rows of name and email text into invitees and into problems keyed by row index. parse
 * trims each row, pulls out an address written in angle brackets, strips wrappers and lower-cases,
 * and only then checks the address and drops repeats. isEmail, which defers to the shared pattern,
 * also guides the bracket reader and fixed, which swaps fields filled in the wrong way round.
 * Nothing is kept between calls.
 */
#include "TracemarkCore/team/InviteRows.h"

#include <algorithm>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/team/EmailPattern.h"

namespace tracemark::InviteRows {
namespace {

// A name with an address in angle brackets, read out of one field.
struct Bracketed {
  std::string name;
  std::string address;
};

bool isNameWrapper(char32_t c) { return Text::isBlank(c) || c == U'"' || c == U'\''; }

bool isAddressWrapper(char32_t c) {
  return c == U'<' || c == U'>' || c == U'"' || c == U'\'' || c == U' ';
}

// The name and address of "Name <address>" in `field`, taken at its last "<"
// and last ">"; absent when they are missing or in the wrong order, or when
// the bracketed text is no address.
std::optional<Bracketed> bracketed(std::string_view field) {
  const std::vector<size_t> opens = Text::occurrences(field, "<");
  const std::vector<size_t> closes = Text::occurrences(field, ">");
  if (opens.empty() || closes.empty() || opens.back() > closes.back()) return std::nullopt;
  const size_t open = opens.back();
  std::string inner = Text::trimBlanks(field.substr(open + 1, closes.back() - open - 1));
  if (!isEmail(inner)) return std::nullopt;
  return Bracketed{.name = Text::trimWhere(field.substr(0, open), isNameWrapper),
                   .address = std::move(inner)};
}

// The first non-empty piece of `text` split at `separators`; `text` itself
// when there is none.
std::string_view firstPiece(std::string_view text,
                            std::initializer_list<std::string_view> separators) {
  const std::vector<std::string_view> pieces = Text::splitNonEmptyAtAny(text, separators);
  return pieces.empty() ? text : pieces[0];
}

}  // namespace

bool operator==(const Row& a, const Row& b) {
  return Text::canonicallyEqual(a.name, b.name) && Text::canonicallyEqual(a.email, b.email);
}

bool operator==(const Invitee& a, const Invitee& b) {
  return Text::canonicallyEqual(a.name, b.name) && Text::canonicallyEqual(a.email, b.email);
}

bool operator==(const Parsed& a, const Parsed& b) {
  const auto sameProblem = [](const auto& x, const auto& y) {
    return x.first == y.first && Text::canonicallyEqual(x.second, y.second);
  };
  return a.invitees == b.invitees && std::equal(a.problems.begin(), a.problems.end(),
                                                b.problems.begin(), b.problems.end(), sameProblem);
}

std::string missingEmailMessage(std::string_view name) {
  std::string out = "Add ";
  out += name;
  out += "\u2019s email";
  return out;
}

Parsed parse(std::span<const Row> rows) {
  Parsed out;
  Text::CanonicalSet seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string n = Text::trimBlanksAndLineBreaks(rows[i].name);
    const std::string e = Text::trimBlanksAndLineBreaks(rows[i].email);
    std::string name = n;
    std::string address = e;
    // The email field goes first, so its bracketed address wins over one in the name field.
    for (const std::string* field : {&e, &n}) {
      std::optional<Bracketed> found = bracketed(*field);
      if (!found) continue;
      if (n.empty() || Text::canonicallyEqual(n, *field)) name = std::move(found->name);
      address = std::move(found->address);
      break;
    }
    address = Text::lower(Text::trimWhere(address, isAddressWrapper));
    const auto index = static_cast<int64_t>(i);
    // A blank row yields neither invitee nor problem, yet still uses up its index.
    if (name.empty() && address.empty()) continue;
    if (address.empty()) {
      out.problems[index] = missingEmailMessage(name);
    } else if (!isEmail(address)) {
      out.problems[index] = std::string(notAnEmailMessage);
    } else if (seen.insert(address).second) {
      // Only the first row with a given address gets here, so its name stands; later repeats are
      // dropped without a problem.
      out.invitees.push_back(Invitee{.name = std::move(name), .email = std::move(address)});
    }
  }
  return out;
}

bool isEmail(std::string_view text) { return EmailPattern::matches(text); }

std::optional<Row> fixed(const Row& row, Field editing) {
  std::string n = Text::trimBlanksAndLineBreaks(row.name);
  std::string e = Text::trimBlanksAndLineBreaks(row.email);
  const bool swap = editing == Field::name ? isEmail(n) && !isEmail(e)
                                           : !e.empty() && Text::occurrences(e, "@").empty() &&
                                                 (n.empty() || isEmail(n));
  if (!swap) return std::nullopt;
  return Row{.name = std::move(e), .email = std::move(n)};
}

std::string nameFromEmail(std::string_view address) {
  const std::string_view s = firstPiece(firstPiece(address, {"@"}), {".", "-", "_", "+"});
  const std::string head = Text::graphemePrefix(s, 1);
  return Text::upper(head) + std::string(s.substr(head.size()));
}

}  // namespace tracemark::InviteRows
