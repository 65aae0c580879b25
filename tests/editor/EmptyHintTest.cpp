/*
 * Checks a hint sentence in both directions: text builds it from an optional shortcut, and parts
 * takes it apart again into the lead, the key caps and a last string, which is empty throughout
 * these cases. keyCaps is tested alone for the split of the shortcut itself. The closing test
 * feeds the output of text into parts, so a lead changed in only one of them fails there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TracemarkCore/editor/EmptyHint.h"

namespace tracemark {
namespace {

// The trailing space belongs to the lead: parts hands it back in its first string, and the
// shortcut follows it directly.
const std::string lead = "Take a screenshot with ";
const std::string menuBar = "Take a screenshot from the mellow in the menu bar";

TEST(EmptyHintTest, TextNamesTheTrimmedShortcut) {
  struct Case {
    const char* name;
    std::optional<std::string> shortcut;
    std::string expected;
  } cases[] = {
      {"shortcut", "⌘⇧4", lead + "⌘⇧4"},
      {"trimmed of spaces and tabs", " \t⌘⇧4 ", lead + "⌘⇧4"},
      {"no-break space is a blank", "\u00A0⌘⇧4", lead + "⌘⇧4"},
      {"two spaces", "  ", menuBar},
      {"empty", "", menuBar},
      {"absent", std::nullopt, menuBar},
      {"a line break is not trimmed", "\n", lead + "\n"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> shortcut;
    // The case owns the string, so the view stays valid during the call. An absent shortcut leaves
    // the optional unset, a different input from an empty one although both expect the menu-bar
    // sentence.
    if (c.shortcut) shortcut = *c.shortcut;
    EXPECT_EQ(EmptyHint::text(shortcut), c.expected) << c.name;
  }
}

// A leading modifier becomes a cap of its own while a character follows it, and the remainder is
// one cap. "4⌘" does not start with a modifier, so nothing is split off.
TEST(EmptyHintTest, KeyCapsSplitLeadingModifiers) {
  struct Case {
    const char* name;
    std::string shortcut;
    std::vector<std::string> caps;
  } cases[] = {
      {"modifiers and key", "⌘⇧4", {"⌘", "⇧", "4"}},
      {"last symbol alone is taken whole", "⌃⌥⇧⌘", {"⌃", "⌥", "⇧", "⌘"}},
      {"named key", "⌘Space", {"⌘", "Space"}},
      {"no modifier", "F5", {"F5"}},
      {"symbol after the key stays in it", "4⌘", {"4⌘"}},
      {"trimmed first", "  ⌥F5\t", {"⌥", "F5"}},
      {"empty", "", {}},
      {"blank", "   ", {}},
      // One grapheme cluster, so no longer the command symbol.
      {"symbol with a combining mark",
       "⌘\u0301"
       "4",
       {"⌘\u0301"
        "4"}},
      // Two characters although three scalars: the symbol still has a key after it.
      {"key is one cluster", "⇧e\u0301", {"⇧", "e\u0301"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EmptyHint::keyCaps(c.shortcut), c.caps) << c.name;
}

// A sentence that does not begin with the lead comes back whole in the first string, without caps.
// Blanks after the lead give no caps either, and they stay in the first string instead of being
// lost.
TEST(EmptyHintTest, PartsSplitOnlyASentenceNamingAShortcut) {
  using Parts = EmptyHint::Parts;
  struct Case {
    const char* name;
    std::string sentence;
    Parts expected;
  } cases[] = {
      {"shortcut", lead + "⌘⇧4", Parts{lead, {"⌘", "⇧", "4"}, ""}},
      {"lone symbol", lead + "⌘", Parts{lead, {"⌘"}, ""}},
      {"lead alone", lead, Parts{lead, {}, ""}},
      {"lead and spaces", lead + "  ", Parts{lead + "  ", {}, ""}},
      {"menu-bar sentence", menuBar, Parts{menuBar, {}, ""}},
      {"other case", "take a screenshot with ⌘4", Parts{"take a screenshot with ⌘4", {}, ""}},
      // The lead's final space joins the combining mark into one character, so
      // the sentence does not begin with the lead.
      {"lead not ending on a character boundary", lead + "\u0301⌘4",
       Parts{lead + "\u0301⌘4", {}, ""}},
      {"empty", "", Parts{"", {}, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(EmptyHint::parts(c.sentence), c.expected) << c.name;
}

TEST(EmptyHintTest, TextAndPartsAgree) {
  const std::string sentence = EmptyHint::text("⌃⌥F5");
  EXPECT_EQ(EmptyHint::parts(sentence), (EmptyHint::Parts{lead, {"⌃", "⌥", "F5"}, ""}));
}

}  // namespace
}  // namespace tracemark
