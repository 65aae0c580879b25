/*
 * Feeds a transcript interim and final texts and checks that interim text is replaced while final
 * text accumulates.
 */
#include <gtest/gtest.h>

#include "TracemarkCore/input/TalkTranscript.h"

namespace tracemark {
namespace {

TEST(TalkTranscriptTest, InterimAndFinalTexts) {
  TalkTranscript t;
  EXPECT_EQ(t.text(), "");
  t.update("hel", false);
  t.update("hello", false);
  EXPECT_EQ(t, (TalkTranscript{.settled = "", .passing = "hello"}));
  // A final text takes the place of the passing "hello" and clears it, so the words are not shown
  // twice.
  t.update("Hello there.", true);
  EXPECT_EQ(t, (TalkTranscript{.settled = "Hello there.", .passing = ""}));
  t.update(" And", false);
  EXPECT_EQ(t.text(), "Hello there. And");
  t.update("Bye", true);  // appended directly, no space added
  EXPECT_EQ(t.settled, "Hello there.Bye");
  EXPECT_EQ(t.passing, "");
}

// Composed and decomposed accents compare equal, but the fields are compared separately: "a" plus
// "b" differs from "ab" although the joined text is the same.
TEST(TalkTranscriptTest, EqualityIsCanonical) {
  EXPECT_EQ((TalkTranscript{.settled = "caf\u00E9", .passing = ""}),
            (TalkTranscript{.settled = "cafe\u0301", .passing = ""}));
  EXPECT_NE((TalkTranscript{.settled = "a", .passing = "b"}),
            (TalkTranscript{.settled = "ab", .passing = ""}));
}

}  // namespace
}  // namespace tracemark
