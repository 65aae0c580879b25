/*
 * Checks that a text is cut only at separators that stand on whole characters, in the sense of
 * grapheme clusters. The tables pair an input with the byte offsets of its separators or with the
 * pieces left between them; whether empty pieces are dropped or kept depends on the function
 * called. Expected pieces are views of literals and are compared by content, not by address.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/TextSplit.h"

namespace tracemark {
namespace {

TEST(TextSplitTest, SplitsOnlyOnCharacterBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::string separator;
    std::vector<size_t> occurrences;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"commas, empty pieces dropped", ",,a,b,", ",", {0, 1, 3, 5}, {"a", "b"}},
      {"no occurrence: one piece", "abc", ",", {}, {"abc"}},
      {"empty text", "", ",", {}, {}},
      {"a combining mark joins the comma to its character",
       "a,\u0301b,c",
       ",",
       {5},
       {"a,\u0301b", "c"}},
      {"a separator ending inside a character",
       "x \u2014 \u0301y",
       " \u2014 ",
       {},
       {"x \u2014 \u0301y"}},
      {"CR LF is one character: no lone line feed", "a\r\nb", "\n", {}, {"a\r\nb"}},
      {"no overlap, left to right", "aaa", "aa", {0}, {"a"}},
      {"empty separator finds nothing", "ab", "", {}, {"ab"}},
  };
  for (const Case& c : cases) {
    // Offsets count bytes. In ",,a,b," the commas at 0, 1, 3 and 5 leave a at 2 and b at 4; the
    // empty stretches around them are dropped.
    EXPECT_EQ(Text::occurrences(c.text, c.separator), c.occurrences) << c.name;
    EXPECT_EQ(Text::splitNonEmpty(c.text, c.separator), c.pieces) << c.name;
  }
}

TEST(TextSplitTest, SplitKeepsEmptyPieces) {
  struct Case {
    std::string text;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"a..b", {"a", "", "b"}},
      {".a.", {"", "a", ""}},
      {"", {""}},
      {"ab", {"ab"}},
      {"a.\u0301b.c", {"a.\u0301b", "c"}},  // the dot belongs to the accented character
  };
  // n separators give n + 1 pieces, so ".a." gives three and an empty text gives one empty piece,
  // where splitNonEmpty gives none.
  for (const Case& c : cases) EXPECT_EQ(Text::split(c.text, "."), c.pieces) << c.text;
}

TEST(TextSplitTest, SplitsAtAnyOfSeveralCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"each separator, empty pieces dropped", ";a, b;;c\r\nd\re\n", {"a", "b", "c", "d", "e"}},
      {"none: one piece", "abc", {"abc"}},
      {"empty text", "", {}},
      {"separators only", ", ;\r\n", {}},
      {"a comma with a combining mark is no comma", "a,\u0301b,c", {"a,\u0301b", "c"}},
      {"a space before a combining mark is no space", "a \u0301b c", {"a \u0301b", "c"}},
      {"non-ASCII pieces", "\u00e9t\u00e9, hiver", {"\u00e9t\u00e9", "hiver"}},
  };
  for (const Case& c : cases) {
    // In "a, b" the comma and the space each split, and the empty piece between them is dropped.
    EXPECT_EQ(Text::splitNonEmptyAtAny(c.text, {",", ";", " ", "\r", "\n", "\r\n"}), c.pieces)
        << c.name;
  }
  // CR LF splits only when named: it is one character, neither CR nor LF.
  EXPECT_EQ(Text::splitNonEmptyAtAny("a\r\nb", {"\n"}), std::vector<std::string_view>{"a\r\nb"});
}

}  // namespace
}  // namespace tracemark
