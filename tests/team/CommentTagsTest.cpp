#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TracemarkCore/team/CommentTags.h"

namespace tracemark::CommentTags {

// Readable failure messages.
void PrintTo(const Tag& tag, std::ostream* os) {
  *os << tag.text << " (" << tag.mark << ") at " << tag.range.location << "+" << tag.range.length;
}

}  // namespace tracemark::CommentTags

namespace tracemark {
namespace {

using CommentTags::Tag;
using Texts = std::vector<std::string>;

Tag tag(std::string mark, std::string text, size_t location, size_t length) {
  return Tag{.mark = std::move(mark), .text = std::move(text), .range = {location, length}};
}

TEST(CommentTagsTest, Tags) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Tag> tags;
  } cases[] = {
      {"ends before a full stop", "Hi @ann.", {tag("@", "@ann", 3, 4)}},
      {"an inner period joins two words", "see #foo.bar now", {tag("#", "#foo.bar", 4, 8)}},
      {"a trailing hyphen is left out", "#tag-", {tag("#", "#tag", 0, 4)}},
      {"an e-mail address", "mail ann@x.io", {}},
      {"after a letter, digit or underscore", "a#b 1#b _#b", {}},
      {"followed by a hyphen or a period", "#-x #.x", {}},
      {"doubled marks", "##x @#x #@x", {}},
      {"after a bracket, a space, at the start",
       "(#x) @y",
       {tag("#", "#x", 1, 2), tag("@", "@y", 5, 2)}},
      {"digits and underscore", "#42 #_a", {tag("#", "#42", 0, 3), tag("#", "#_a", 4, 3)}},
      // The emoji takes two UTF-16 units.
      {"after an emoji", "a \U0001F600 #x", {tag("#", "#x", 5, 2)}},
      // Marks continue a tag: vowel signs of Devanagari and Thai, decomposed accents.
      {"Devanagari",
       "#\u0939\u093F\u0902\u0926\u0940 ok",
       {tag("#", "#\u0939\u093F\u0902\u0926\u0940", 0, 6)}},
      {"Thai",
       "@\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48",
       {tag("@", "@\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48", 0, 7)}},
      {"decomposed Latin, ending in a mark", "#cafe\u0301.", {tag("#", "#cafe\u0301", 0, 6)}},
      {"composed Latin", "#caf\u00e9.", {tag("#", "#caf\u00e9", 0, 5)}},
      // "caf\u00e9" and "cafe\u0301" are the same text: neither leaves a tag.
      {"after a composed letter", "caf\u00e9#x", {}},
      {"after a decomposed letter", "cafe\u0301#x", {}},
      {"a mark right after the mark", "@\u0301x", {}},
      // SARA AM is a letter that joins the "#" into one character; the mark is still "#".
      {"mark and spacing mark", "#\u0E33x", {tag("#", "#\u0E33x", 0, 3)}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentTags::tags(c.text), c.tags) << c.name;
}

TEST(CommentTagsTest, Ranked) {
  struct Case {
    const char* name;
    Texts texts;
    Texts ranked;
  } cases[] = {
      {"most used first, spelled as first met",
       {"Ping @Ann about #bug", "@ann again", "#x"},
       {"@Ann", "#bug", "#x"}},
      {"equal counts by word, whatever the mark", {"@zed #abc"}, {"#abc", "@zed"}},
      {"equal counts by word, the other marks", {"#zed @abc"}, {"@abc", "#zed"}},
      {"the same word with both marks: # first", {"@dev #dev"}, {"#dev", "@dev"}},
      {"a spelling repeated in one text counts once", {"#Bug #Bug", "#y", "#y"}, {"#y", "#Bug"}},
      {"spellings of one text each count", {"#bug", "#Bug #BUG", "#y", "#y"}, {"#bug", "#y"}},
      {"equivalent spellings are one tag", {"#caf\u00e9", "#cafe\u0301"}, {"#caf\u00e9"}},
      // Words order by the scalars of their composed forms: "z" before "\u00e9".
      {"decomposed words order as composed",
       {"#e\u0301te\u0301", "#zz"},
       {"#zz", "#e\u0301te\u0301"}},
      {"no texts", {}, {}},
      {"no tags", {"plain", "a@b.cc"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentTags::ranked(c.texts), c.ranked) << c.name;

  // Two spellings in one text count 2: tied with "#y" and first by its word,
  // spelled one way or the other.
  const Texts both = CommentTags::ranked(Texts{"#Bug #bug", "#y", "#y"});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(both[0] == "#Bug" || both[0] == "#bug") << both[0];
  EXPECT_EQ(both[1], "#y");
}

}  // namespace
}  // namespace tracemark
