// The members of a shared project as the app shows and invites them: their
// roles and role titles, the initials that stand for a member without a
// picture, and the addresses read from a list the user pasted. These live in
// the SharedMerge namespace beside the rules that merge shared entries.
// SharedMerge in team/: roles, initials, e-mail lists. cleanURL, which the
// shared-entry merges use, is in sync/SharedMerge.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"

namespace tracemark::SharedMerge {

// A member's role; JSON and storage use rawText().
enum class Role { owner, contributor, viewer };

// Every role, in the order the app lists them.
inline constexpr std::array<Role, 3> allRoles = {Role::owner, Role::contributor, Role::viewer};

// "owner", "contributor" or "viewer".
std::string_view rawText(Role role);

// The role whose raw text is exactly `text`; absent for any other text.
[[nodiscard]] std::optional<Role> roleNamed(std::string_view text);

// "Owner", or "Contributor" for both other roles: viewers are not told apart
// from contributors in the interface.
std::string_view title(Role role);

// True for the owner only.
bool isOwner(Role role);

// False only when `text` is exactly "owner"; true when it is absent, names
// another role, or names none ("Owner" included).
bool isNotOwnerText(std::optional<std::string_view> text);

// The upper-cased initials of a member: the first characters of the first two
// words of `name` (words split at U+0020 only), or of its one word; with no
// word, the first character of `email`; "" when that is empty too.
std::string initials(std::string_view name, std::string_view email);

// What a pasted list of addresses holds.
struct ParsedEmails {
  std::vector<std::string> valid;    // accepted addresses, lower-cased, each once
  std::vector<std::string> invalid;  // refused pieces as written, repeats kept

  friend bool operator==(const ParsedEmails& a, const ParsedEmails& b);
};

// Splits `text` at commas, semicolons, spaces, tabs, line feeds and carriage
// returns (CR LF as one), strips "<", ">", '"' and "'" from both ends of each
// piece and drops the pieces left empty. A piece that is a whole address
// (something, "@", then a domain with a "." between characters, and no white
// space or second "@" anywhere) goes to `valid` unless an equivalent address
// is already there; any other piece goes to `invalid`. Both keep the order of
// the text. A piece ending in another line break, such as U+2028, is refused.
ParsedEmails parseEmails(std::string_view text);

}  // namespace tracemark::SharedMerge

namespace tracemark::Json {

// The raw text, exactly; any other text fails.
template <>
struct Codec<SharedMerge::Role> {
  static Value encode(SharedMerge::Role role, const EncodeOptions& options);
  static Outcome<SharedMerge::Role> decode(View value, const DecodeOptions& options);
};

}  // namespace tracemark::Json
