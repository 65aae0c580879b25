#include <gtest/gtest.h>

#include <string>

#include "TracemarkCore/diagnostics/Scrub.h"

namespace tracemark {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string home;
  std::string user;
  std::string expected;
};

void expectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Scrub::text(c->text, c->home, c->user), c->expected) << c->name;
  }
}

TEST(ScrubTest, HomeFolder) {
  const Case cases[] = {
      {"plain path", "/Users/ab/Desktop", "/Users/ab", "", "~/Desktop"},
      {"escaped path", "\\/Users\\/ab\\/Desktop", "/Users/ab", "", "~\\/Desktop"},
      {"no word boundary", "/Users/abc/x", "/Users/ab", "", "~c/x"},
      {"every occurrence", "a /Users/ab b /Users/ab", "/Users/ab", "", "a ~ b ~"},
      // Found left to right without overlap: "/a/a" at 0 and at 4.
      {"no overlap", "/a/a/a/a/a", "/a/a", "", "~~/a"},
      {"root home never matches", "/x/y", "/", "", "/x/y"},
      {"empty home never matches", "/x/y", "", "", "/x/y"},
      // Step 1 ran first, so step 2 finds no account name left.
      {"home before account", "/Users/ab/x", "/Users/ab", "ab", "~/x"},
      // The home inside a longer path, then its volume: step 3 sees
      // "/System/Volumes/Data~/x" and the name "Data~" ends at the "/".
      {"home inside a system path", "/System/Volumes/Data/Users/ab/x", "/Users/ab", "",
       "/System/Volumes/DISK/x"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(ScrubTest, AccountName) {
  const Case cases[] = {
      {"plain", "/Users/ab/x", "/Users/other", "ab", "/Users/USER/x"},
      {"escaped", "\\/Users\\/ab\\/x", "/Users/other", "ab", "\\/Users\\/USER\\/x"},
      {"no word boundary", "/Users/abc", "", "ab", "/Users/USERc"},
      {"case-sensitive", "/Users/AB/x", "", "ab", "/Users/AB/x"},
      {"empty user changes nothing", "/Users/ab/x", "", "", "/Users/ab/x"},
      {"only after /Users/", "/home/ab/x ab", "", "ab", "/home/ab/x ab"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(ScrubTest, VolumeNames) {
  const Case cases[] = {
      {"name with a space", "/Volumes/Backup Disk/file.txt", "", "", "/Volumes/DISK/file.txt"},
      {"name at the end", "see /Volumes/Stick", "", "", "see /Volumes/DISK"},
      {"empty name at the end", "see /Volumes/", "", "", "see /Volumes/DISK"},
      {"empty name", "/Volumes//x", "", "", "/Volumes/DISK/x"},
      {"escaped: ends at the backslash", "\\/Volumes\\/Backup\\/a", "", "",
       "\\/Volumes\\/DISK\\/a"},
      {"ends at a string's closing quote", "\"path\" : \"\\/Volumes\\/USB\",", "", "",
       "\"path\" : \"\\/Volumes\\/DISK\","},
      {"ends at a line feed", "/Volumes/A\nB", "", "", "/Volumes/DISK\nB"},
      // CR LF is one character, neither a line feed nor a stop.
      {"runs past CR LF", "/Volumes/A\r\nB/x", "", "", "/Volumes/DISK/x"},
      // "/" with a combining mark is one character and not a slash.
      {"a slash with a mark is no stop", "/Volumes/A/\u0301b", "", "", "/Volumes/DISK"},
      {"each volume", "/Volumes/A/x /Volumes/B", "", "", "/Volumes/DISK/x /Volumes/DISK"},
      // The replacement is not searched again: the name "Volumes" goes whole.
      {"inserted text not searched", "/Volumes/Volumes/x", "", "", "/Volumes/DISK/x"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

// Paths that the system writes decomposed still match a precomposed home or
// account name, and the other way round; only whole characters match.
TEST(ScrubTest, MatchesUnderCanonicalEquivalence) {
  const std::string composed = "jos\u00E9";
  const std::string decomposed = "jose\u0301";
  const Case cases[] = {
      {"decomposed text, composed home", "/Users/" + decomposed + "/Desktop", "/Users/" + composed,
       "", "~/Desktop"},
      {"composed text, decomposed home", "\\/Users\\/" + composed + "\\/x", "/Users/" + decomposed,
       "", "~\\/x"},
      {"decomposed account name", "/Users/" + decomposed + "/x", "", composed, "/Users/USER/x"},
      {"half a character is no match", "/Users/" + decomposed + "/x", "/Users/jose", "jose",
       "/Users/" + decomposed + "/x"},
      {"volume name with a mark", "/Volumes/Cle\u0301/x", "", "", "/Volumes/DISK/x"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(ScrubTest, CopiesEverythingElseUnchanged) {
  // Decomposed text around a match stays decomposed: nothing is normalised.
  const std::string around = "cafe\u0301 \u00E9 \xF0\x9F\x98\x80 ";
  const Case cases[] = {
      {"empty text", "", "/Users/ab", "ab", ""},
      {"nothing to scrub", around + "/usr/lib", "/Users/ab", "ab", around + "/usr/lib"},
      {"text around a match", around + "/Users/ab/x " + around, "/Users/ab", "ab",
       around + "~/x " + around},
      {"bytes that are not UTF-8", "\xFF\xC3 /Users/ab \xE2\x82", "/Users/ab", "ab",
       "\xFF\xC3 ~ \xE2\x82"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace tracemark
