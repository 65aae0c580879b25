// The sentence shown on an empty canvas, naming the capture shortcut when the
// user has one, and its split into lead text and key caps so that the app can
// draw each modifier symbol of the shortcut as a key. Characters are grapheme
// clusters and the lead is matched under canonical equivalence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::EmptyHint {

// The start of the sentence that names a shortcut (23 characters).
inline constexpr std::string_view lead = "Take a screenshot with ";
// The sentence when there is no shortcut to name.
inline constexpr std::string_view menuBarSentence =
    "Take a screenshot from the mellow in the menu bar";

// A hint sentence split for drawing: `lead`, then `keyCaps` drawn as keys,
// then `trailing`.
struct Parts {
  std::string lead;
  std::vector<std::string> keyCaps;
  std::string trailing;

  friend bool operator==(const Parts&, const Parts&) = default;
};

// `lead` followed by the shortcut trimmed of blanks (tabs and space
// separators, not line breaks); menuBarSentence when the shortcut is absent or
// nothing but blanks.
std::string text(std::optional<std::string_view> shortcut);

// The key caps of a shortcut's display text, trimmed of blanks: each leading
// modifier symbol (control, option, shift or command) is a cap of its own
// while at least one character follows it; the rest is the last cap, so a
// lone trailing symbol is taken whole ("⌘⇧4" gives ⌘, ⇧, 4; "4⌘" gives 4⌘).
// Empty for empty or blank text.
std::vector<std::string> keyCaps(std::string_view shortcut);

// `lead`, the key caps of what follows it and an empty trailing text when
// `sentence` begins with `lead` and what follows gives at least one key cap;
// otherwise the whole sentence as lead, no caps and an empty trailing text.
Parts parts(std::string_view sentence);

}  // namespace tracemark::EmptyHint
