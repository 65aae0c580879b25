/*
 * Checks how dictated text is cleaned and fitted to the text that precedes it. The cleaning joins
 * lines and trims; the end of the preceding text then settles whether a space goes in front and
 * whether the first letter is lowered. The lowering has exceptions, which are also tested by
 * themselves, and a further function drops one closing period. Characters are taken as a reader
 * sees them, so a sign with a combining mark is not the same as the bare sign.
 */
#include <gtest/gtest.h>

#include <string>

#include "TracemarkCore/input/SpokenText.h"

namespace tracemark {
namespace {

// The preceding text is empty, so only the cleaning acts. Tabs inside the text are kept and split
// a run of spaces: two spaces, a tab and two spaces become one space, a tab and one space.
TEST(SpokenTextTest, TidyJoinsLinesAndSpaces) {
  struct Case {
    const char* name;
    const char* dictated;
    const char* expected;
  } cases[] = {
      {"line feeds", "one\ntwo\nthree", "one two three"},
      {"CR, CR LF and an empty line", "one\r\n\r\ntwo\rthree", "one two three"},
      {"blank lines at the ends", "\n\none\r\n", "one"},
      {"runs of spaces", "a   b    c  d", "a b c d"},
      {"a tab stays", "a\tb  \t  c", "a\tb \t c"},
      {"ends trimmed of spaces, tabs and no-break spaces", " \t\u00A0hi there\t ", "hi there"},
      {"a line joined to a space", "a \nb", "a b"},
      // A space carrying a combining mark is another character, not a space.
      {"space with a mark ends a run", "a  \u0301b", "a  \u0301b"},
      // Only line feeds and carriage returns split; a line separator is kept.
      {"line separator is not split", "a\u2028b", "a\u2028b"},
      {"empty", "", ""},
      {"only breaks and spaces", " \n \r\n\t ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpokenText::tidy(c.dictated, ""), c.expected) << c.name;
  }
}

TEST(SpokenTextTest, TidyFitsTheDictationToThePrecedingText) {
  // Besides plain words there are three groups: sentence ends, colons and semicolons add a space
  // and keep the capital; line breaks add nothing and keep it; opening brackets, quotes and the
  // slash add nothing but lower it.
  struct Case {
    const char* name;
    const char* preceding;
    const char* dictated;
    const char* expected;
  } cases[] = {
      {"nothing before: unchanged", "", "Hello there", "Hello there"},
      {"empty dictation adds no space", "Hello", " \n ", ""},
      {"after a word: space and lower case", "I said", "Hello there", " hello there"},
      {"after a word and a space: lower case only", "I said ", "Hello there", "hello there"},
      {"after a period: space, capital stays", "Done.", "Next step", " Next step"},
      {"after a period and a space", "Done. ", "Next step", "Next step"},
      {"after a question mark", "Why?", "Because", " Because"},
      {"after an exclamation mark", "Wow!", "Nice", " Nice"},
      {"after a colon", "Note:", "Buy milk", " Buy milk"},
      {"after a semicolon", "First;", "Second", " Second"},
      {"after an ellipsis character", "Well\u2026", "Maybe", " Maybe"},
      {"after a line feed", "Line\n", "Next", "Next"},
      {"after a line separator", "Line\u2028", "Next", "Next"},
      {"after spaces and tabs only", " \t ", "Hello", "Hello"},
      {"after an opening parenthesis", "see (", "Hello world", "hello world"},
      {"after an opening bracket", "see [", "Hello", "hello"},
      {"after an opening brace", "see {", "Hello", "hello"},
      {"after a left curly quote", "said \u201C", "Hello", "hello"},
      {"after a straight double quote", "said \"", "Hello", "hello"},
      {"after an apostrophe", "said '", "Hello", "hello"},
      {"after a slash", "and/", "Or", "or"},
      // "(" with a combining mark is another character: a space goes in.
      {"parenthesis with a mark", "x (\u0301", "Hello", " hello"},
      {"after a word ending in a composed character", "cafe\u0301", "Good", " good"},
      {"the word I keeps its case", "and", "I think so", " I think so"},
      {"I'm keeps its case", "and", "I'm here", " I'm here"},
      {"I’m keeps its case", "and", "I\u2019m here", " I\u2019m here"},
      {"an acronym keeps its case", "the", "NASA team", " NASA team"},
      {"a name with an inner capital keeps its case", "at", "McDonald farm", " McDonald farm"},
      {"a single letter keeps its case", "plan", "B works", " B works"},
      {"a single letter with a period keeps its case", "plan", "B. works", " B. works"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpokenText::tidy(c.dictated, c.preceding), c.expected) << c.name;
  }
}

TEST(SpokenTextTest, LowercaseFirst) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Hello world", "hello world"},
      {"Hello\tWorld", "hello\tWorld"},  // only the first word's first character
      {"It's fine", "it's fine"},
      {"\u00C9clair time", "\u00E9clair time"},
      {"E\u0301clair", "e\u0301clair"},  // a capital of two scalars is upper case
      {"Stra\u00DFe", "stra\u00DFe"},
      {"\u03A3\u03BF\u03C6\u03AF\u03B1", "\u03C3\u03BF\u03C6\u03AF\u03B1"},
      {"\u0130stanbul", "i\u0307stanbul"},  // full lower-casing gives two scalars
      {"", ""},
      {" Hello", " Hello"},  // the first word is empty
      {"hello", "hello"},
      {"1st Place", "1st Place"},
      {"\"Hello\"", "\"Hello\""},
      {"I", "I"},
      {"I'd", "I'd"},
      {"I\u2019ve", "I\u2019ve"},
      {"A.", "A."},
      {"NASA", "NASA"},
      {"OK,", "OK,"},
      {"McDonald", "McDonald"},
      {"\u03A3\u039F\u03A6\u0399\u0391", "\u03A3\u039F\u03A6\u0399\u0391"},
  };
  for (const Case& c : cases) {
    // The result can be longer than the input: the dotted capital 0130 takes two bytes in UTF-8,
    // its lower-case form, i with the combining 0307, takes three.
    EXPECT_EQ(SpokenText::lowercaseFirst(c.text), c.expected) << c.text;
  }
}

// The closing period goes only from a single sentence. "Hello. World." keeps it because a period
// followed by a space marks an inner break, while the period in 2.1 has no space after it and does
// not count. Two or three closing periods stay too.
TEST(SpokenTextTest, TidySentence) {
  struct Case {
    const char* dictated;
    const char* expected;
  } cases[] = {
      {"Hello world.", "Hello world"},
      {"  Hello world.  ", "Hello world"},
      {"Version 2.1.", "Version 2.1"},
      {"Hello. World.", "Hello. World."},
      {"Really! Yes.", "Really! Yes."},
      {"Why? Because.", "Why? Because."},
      {"Hello.\nWorld.", "Hello. World."},  // the break forms once the lines are joined
      {"Wait..", "Wait.."},
      {"Wait...", "Wait..."},
      {"What?", "What?"},
      {"And so\u2026", "And so\u2026"},
      {".", ""},
      {"Hello world", "Hello world"},
      {"Hello world.\u0301", "Hello world.\u0301"},  // the last character is not a period
      {"", ""},
  };
  for (const Case& c : cases) {
    // Cleaning has to come first: in "  Hello world.  " the period is the last character only once
    // the trailing spaces are gone.
    EXPECT_EQ(SpokenText::tidySentence(c.dictated), c.expected) << c.dictated;
  }
}

}  // namespace
}  // namespace tracemark
