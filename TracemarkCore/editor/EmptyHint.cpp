/*
 * Composes the hint sentence and takes it apart again. text() joins the lead and a trimmed
 * shortcut; parts() reverses that by finding the lead at the front and passing the remainder to
 * keyCaps(). A sentence without the lead, such as the menu bar one, comes back whole.
 */
#include "TracemarkCore/editor/EmptyHint.h"

#include <array>
#include <cstddef>
#include <utility>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::EmptyHint {
namespace {

// Control, option, shift and command, as the system writes them in shortcuts.
bool isModifierSymbol(std::string_view character) {
  static constexpr std::array<std::string_view, 4> symbols = {"\u2303", "\u2325", "\u21E7",
                                                              "\u2318"};
  for (std::string_view symbol : symbols) {
    if (Text::canonicallyEqual(character, symbol)) return true;
  }
  return false;
}

}  // namespace

std::string text(std::optional<std::string_view> shortcut) {
  if (shortcut) {
    std::string trimmed = Text::trimBlanks(*shortcut);
    if (!trimmed.empty()) return std::string(lead) + trimmed;
  }
  return std::string(menuBarSentence);
}

std::vector<std::string> keyCaps(std::string_view shortcut) {
  const std::string rest = Text::trimBlanks(shortcut);
  const std::vector<size_t> bounds = Text::graphemeBoundaries(rest);
  // Boundaries include both ends, so n characters give n + 1 entries. Empty text must still give
  // one entry, or this unsigned subtraction would wrap.
  const size_t count = bounds.size() - 1;
  std::vector<std::string> caps;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view character(rest.data() + bounds[i], bounds[i + 1] - bounds[i]);
    // For "⌃F12" the first pass adds ⌃ alone; at i = 1 the F is no modifier, so everything from
    // there on, "F12", becomes one cap and the loop ends.
    if (count - i < 2 || !isModifierSymbol(character)) {
      caps.push_back(rest.substr(bounds[i]));
      break;
    }
    caps.emplace_back(character);
  }
  return caps;
}

Parts parts(std::string_view sentence) {
  if (Text::hasPrefix(sentence, lead)) {
    // The lead matched canonically, so its end in `sentence` is the first
    // grapheme boundary whose prefix is equivalent to it.
    for (size_t boundary : Text::graphemeBoundaries(sentence)) {
      if (!Text::canonicallyEqual(sentence.substr(0, boundary), lead)) continue;
      const std::string_view after = sentence.substr(boundary);
      // A lead with nothing after it falls through to the whole-sentence result, as does one
      // followed only by blanks.
      if (after.empty()) break;
      std::vector<std::string> caps = keyCaps(after);
      if (!caps.empty()) return Parts{std::string(lead), std::move(caps), ""};
      break;
    }
  }
  return Parts{std::string(sentence), {}, ""};
}

}  // namespace tracemark::EmptyHint
