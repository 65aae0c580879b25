#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

using Text::ByteRange;

TEST(TextSearchTest, FindsWholeCharactersUnderCanonicalEquivalence) {
  struct Case {
    const char* name;
    std::string text;
    std::string target;
    size_t from;
    std::optional<ByteRange> expected;
  } cases[] = {
      {"plain", "abcabc", "ca", 0, ByteRange{2, 4}},
      {"from a later byte", "abcabc", "abc", 1, ByteRange{3, 6}},
      {"precomposed for decomposed", "x\u00E9y", "e\u0301", 0, ByteRange{1, 3}},
      {"decomposed for precomposed", "xe\u0301y", "\u00E9", 0, ByteRange{1, 4}},
      // The marks of one character in another order are the same character.
      {"marks reordered", "a\u0323\u0302", "a\u0302\u0323", 0, ByteRange{0, 5}},
      // U+0F73 decomposes to two marks that NFD puts after U+0334.
      {"a decomposition that reorders", "\u0F73\u0334", "\u0334\u0F71\u0F72", 0, ByteRange{0, 5}},
      {"Hangul syllable for its jamo", "\uD55C", "\u1112\u1161\u11AB", 0, ByteRange{0, 3}},
      {"not half a character", "xe\u0301y", "e", 0, std::nullopt},
      {"not ending inside a character", "ab\u0301", "ab", 0, std::nullopt},
      {"CR LF is one character", "a\r\nb", "\n", 0, std::nullopt},
      {"case-sensitive", "ABC", "abc", 0, std::nullopt},
      {"empty target", "abc", "", 0, std::nullopt},
      {"past the end", "abc", "c", 4, std::nullopt},
      {"a later whole match", "e\u0301 e", "e", 0, ByteRange{4, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text::CanonicalFinder(c.target).find(c.text, c.from), c.expected) << c.name;
  }
}

TEST(TextSearchTest, FindsTheFirstStopCluster) {
  struct Case {
    const char* name;
    std::string text;
    size_t from;
    size_t expected;
  } cases[] = {
      {"first stop", "ab/c\"d", 0, 2},
      {"from an offset", "a/b/c", 2, 3},
      {"none: the end", "abc", 0, 3},
      {"a stop with a mark is no stop", "a/\u0301b\"", 0, 5},
      {"CR LF is not a line feed", "a\r\nb\n", 0, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text::findCluster(c.text, c.from, {"/", "\"", "\n"}), c.expected) << c.name;
  }
}

TEST(TextTailTest, KeepsTheEndWithinTheBudget) {
  struct Case {
    const char* name;
    std::string text;
    int64_t budget;
    std::string expected;
  } cases[] = {
      {"empty text", "", 10, ""},
      {"empty text, no budget", "", 0, ""},
      {"within the budget", "abc", 3, "abc"},
      {"no budget", "abc", 0, ""},
      {"negative budget", "abc", -5, ""},
      // n = 7, cut = 3: the line feed at byte 3 starts the tail at byte 4.
      {"starts at a line start", "abc\ndef", 4, "def"},
      // The line feed is the byte just before the cut: exactly the last 4.
      {"line feed just before the cut", "ab\ncdef", 4, "cdef"},
      {"no line feed: exactly the budget", "abcdef", 3, "def"},
      // The only line feed in the window is the last byte, which never counts.
      {"a final line feed does not count", "abcde\n", 3, "de\n"},
      {"the first line start wins", "a\nb\nc\nd", 5, "b\nc\nd"},
      // "x€ab", cut = 2 falls after the first byte of the three-byte €: its
      // two continuation bytes each become U+FFFD.
      {"cut inside a character", "x\u20ACab", 4, "\uFFFD\uFFFDab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text::tail(c.text, c.budget), c.expected) << c.name;

  EXPECT_EQ(Text::tail(std::string(8001, 'a'), 8001 / 4), std::string(2000, 'a'));
}

}  // namespace
}  // namespace tracemark
