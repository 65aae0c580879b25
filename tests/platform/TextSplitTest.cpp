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
  for (const Case& c : cases) EXPECT_EQ(Text::split(c.text, "."), c.pieces) << c.text;
}

}  // namespace
}  // namespace tracemark
