#include <gtest/gtest.h>

#include "TracemarkCore/document/TextScript.h"

namespace tracemark {
namespace {

TEST(TextScriptTest, HangulAndKana) {
  struct Case {
    const char* name;
    const char* text;
    bool hangul;
    bool kana;
  } cases[] = {
      {"empty", "", false, false},
      {"latin", "Hello", false, false},
      {"hangul syllable among latin", "abc \uD55C", true, false},
      {"compatibility jamo", "\u3131", true, false},
      {"hiragana", "\u3072\u3089\u304C\u306A", false, true},
      {"halfwidth katakana", "\uFF76\uFF80", false, true},
      {"han ideographs only", "\u6F22\u5B57", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextScript::hasHangul(c.text), c.hangul) << c.name;
    EXPECT_EQ(TextScript::hasKana(c.text), c.kana) << c.name;
  }
}

TEST(TextScriptTest, FirstLetterDecidesRightToLeft) {
  struct Case {
    const char* name;
    const char* text;
    bool rightToLeft;
  } cases[] = {
      {"empty", "", false},
      {"digits and spaces, then hebrew", "12 34 \u05E9\u05DC\u05D5\u05DD", true},
      {"latin, then arabic", "abc \u0645\u0631\u062D\u0628\u0627", false},
      {"arabic", "\u0645\u0631\u062D\u0628\u0627 abc", true},
      {"punctuation and symbols only", "!? 42 \u2605", false},
      // Arabic-Indic digits lie in the right-to-left block but are not
      // letters: the Latin word after them decides.
      {"arabic-indic digits, then latin", "\u0661\u0662 abc", false},
      // Decided by the Alphabetic property, not by letter categories: a
      // cantillation mark lacks it and is skipped, a vowel point (a
      // combining mark too) has it and decides.
      {"hebrew cantillation mark, then latin", "\u0591a", false},
      {"hebrew vowel point, then latin", "\u05B0a", true},
      {"arabic presentation form", "\uFEFB", true},
  };
  for (const Case& c : cases) EXPECT_EQ(TextScript::isRightToLeft(c.text), c.rightToLeft) << c.name;
}

}  // namespace
}  // namespace tracemark
