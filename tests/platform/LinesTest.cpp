/*
 * Checks, with tables of literal texts, how text is split at its line breaks or joined across
 * them, including multi-byte breaks and bytes that are not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Lines.h"
#include "TracemarkCore/platform/LinesInternal.h"

namespace tracemark {
namespace {

TEST(LinesTest, EveryNewlineEndsALineAndEmptyLinesAreDropped) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string_view> expected;
  } cases[] = {
      {"empty", "", {}},
      {"one line", "abc", {"abc"}},
      {"LF, VT, FF, CR", "a\nb\vc\fd\re", {"a", "b", "c", "d", "e"}},
      {"CR LF is one break", "a\r\nb", {"a", "b"}},
      {"NEL, LS, PS", "a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
      {"empty lines dropped", "\n\na\n\r\n\nb\n", {"a", "b"}},
      {"breaks only", "\r\n\u2028\n", {}},
      {"other separators stay", "a\tb\u00a0c\u2027d", {"a\tb\u00a0c\u2027d"}},
      // A lone lead byte before a break stays in its line.
      {"ill-formed bytes kept", "a\xe2\n\xc2", {"a\xe2", "\xc2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines::nonEmpty(c.text), c.expected) << c.name;
}

TEST(LinesTest, ReplacingBreaksKeepsTextOnOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"no break", "a b", "a b"},
      {"CR LF is one break", "a\r\nb", "a / b"},
      {"LF CR is two", "a\n\rb", "a /  / b"},
      {"every kind", "\na\vb\fc\rd\u0085e\u2028f\u2029", " / a / b / c / d / e / f / "},
      {"ill-formed bytes kept", "\xe2\x80\n\xc2", "\xe2\x80 / \xc2"},
  };
  // Unlike the splitting above, an empty line leaves a trace here: LF CR holds two breaks, so two
  // separators stand side by side with nothing between them.
  for (const Case& c : cases) {
    EXPECT_EQ(Lines::replacingBreaks(c.text, " / "), c.expected) << c.name;
  }
  // The second argument is a byte offset. At 1 the CR LF pair counts as one break of two bytes; at
  // 3, the end of the text, there is no break and the length is 0.
  EXPECT_EQ(LinesInternal::breakLength("a\r\n", 1), 2u);
  EXPECT_EQ(LinesInternal::breakLength("a\r\n", 3), 0u);
}

}  // namespace
}  // namespace tracemark
