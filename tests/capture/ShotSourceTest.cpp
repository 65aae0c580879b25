/*
 * These tests pin how a ShotSource, a record of optional texts with a privacy flag and a date, is
 * shown, merged, compared and turned into JSON. Most of them run a table of named cases through
 * one static or const method and stream the case name into the failure message. Two helpers,
 * titled and source, build the records that the tables compare. Throughout, an absent text and a
 * present but empty one count as different values, and text is compared by character, so composed
 * and decomposed accents are equal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/capture/ShotSource.h"

namespace tracemark {
namespace {

using Text = std::optional<std::string>;
// As an expected value this demands an absent text; a method that returned "" instead would fail
// the comparison.
constexpr std::nullopt_t none = std::nullopt;

// Leaves bundle, url, isPrivate, about and taken as the default constructor sets them, so two
// records built here differ only in the texts passed in.
ShotSource titled(Text app, Text window, Text page = none) {
  ShotSource s;
  s.app = std::move(app);
  s.window = std::move(window);
  s.page = std::move(page);
  return s;
}

// The bundle, the privacy flag and the date don't count towards content. Presence is what counts,
// not length: an about of "" already makes the record non-empty.
TEST(ShotSourceTest, EmptyMeansNoTextThatDescribesTheShot) {
  ShotSource s;
  s.bundle = "com.apple.Safari";
  s.isPrivate = true;
  s.taken = Date{1000};
  EXPECT_TRUE(s.isEmpty());
  ShotSource withAbout = s;
  withAbout.about = "";
  EXPECT_FALSE(withAbout.isEmpty());
  ShotSource withUrl = s;
  withUrl.url = "https://a.b";
  EXPECT_FALSE(withUrl.isEmpty());
}

// A present page replaces the window title even when it is empty, so "" over "Window" gives no
// title at all. Without an app the text is returned untouched, spaces included. With one, it is
// trimmed, loses a single separator-plus-app ending in any letter case, and is trimmed again: "\n
// Inbox  - Mail \t" becomes "Inbox  - Mail", then "Inbox " and finally "Inbox". A result that is
// empty or just the app's name counts as no title.
TEST(ShotSourceTest, DisplayTitle) {
  struct Case {
    const char* name;
    ShotSource source;
    Text expected;
  } cases[] = {
      {"nothing", titled("Safari", none), none},
      {"page wins over window", titled(none, "Window", "Page"), "Page"},
      {"empty page hides the window", titled(none, "Window", ""), none},
      {"empty page with app", titled("Safari", "Window", ""), none},
      {"no app keeps spaces", titled(none, "  Spaced  "), "  Spaced  "},
      {"en dash and other case", titled("Mail", "Inbox \u2013 mail"), "Inbox"},
      {"em dash", titled("Mail", "Inbox \u2014 Mail"), "Inbox"},
      {"bar", titled("Mail", "Inbox | Mail"), "Inbox"},
      {"trimmed before and after", titled("Mail", "\n Inbox  - Mail \t"), "Inbox"},
      {"title is the app", titled("Mail", "Mail"), none},
      {"title is the app in other case", titled("Mail", "mAIL"), none},
      {"suffix twice loses one", titled("Safari", "Doc - Safari - Safari"), "Doc - Safari"},
      {"other app's suffix stays", titled("Mail", "Doc - Safari"), "Doc - Safari"},
      // The suffix matches canonically and is removed by its character count.
      {"decomposed title", titled("Caf\u00e9", "Notes - Cafe\u0301"), "Notes"},
      // "i" followed by a combining accent is one character that is not "i".
      {"suffix must end on a character", titled("Safari", "Doc - Safari\u0301"),
       "Doc - Safari\u0301"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.source.displayTitle(), c.expected) << c.name;
}

// The separator and app name must end the title and leave something before them. " - App" is
// exactly as long as the suffix, so it isn't cut and only loses its outer space. Ignoring case
// doesn't equate "SS" with a sharp s, which keeps "Weg - STRASSE" whole.
TEST(ShotSourceTest, StripAppSuffixTriesSeparatorsInOrderAndNeedsALongerTitle) {
  struct Case {
    const char* name;
    const char* title;
    const char* app;
    const char* expected;
  } cases[] = {
      {"hyphen first", "A | B - App", "App", "A | B"},
      {"bar last", "A - B | App", "App", "A - B"},
      {"equal length is kept", " - App", "App", "- App"},
      {"only the suffix of the app given", "A - App", "Ap", "A - App"},
      {"no separator", "AApp", "App", "AApp"},
      {"upper-case sharp s", "Weg - STRASSE", "Stra\u00dfe", "Weg - STRASSE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShotSource::stripAppSuffix(c.title, c.app), c.expected) << c.name;
  }
}

TEST(ShotSourceTest, DisplayURL) {
  struct Case {
    const char* name;
    Text url;
    Text expected;
  } cases[] = {
      {"absent", none, none},
      {"blank", " \n ", none},
      {"host alone keeps its case", "  HTTPS://WWW.Example.COM/  ", "Example.COM"},
      {"path keeps its slash", "https://example.com/path/", "example.com/path/"},
      {"plain http", "http://example.com", "example.com"},
      {"http tested after https", "https://http://x", "x"},
      {"www only at the start", "https://a.www.b/", "a.www.b"},
      {"slash alone", "/", ""},
      {"scheme alone", "https://", ""},
      {"other scheme", "ftp://x/", "ftp://x/"},
  };
  for (const Case& c : cases) {
    ShotSource s;
    s.url = c.url;
    EXPECT_EQ(s.displayURL(), c.expected) << c.name;
  }
}

// The fields are set in a scrambled order to show that the output order is fixed: app, window,
// page, address, about. The empty window still takes its place, which makes the blank line after
// "Safari"; the bundle isn't listed.
TEST(ShotSourceTest, SummaryListsPresentTextsInItsOwnOrder) {
  ShotSource s;
  EXPECT_EQ(s.summary(), "");
  s.about = "A chart";
  s.url = "https://a.b";
  s.window = "";
  s.app = "Safari";
  s.page = "Page";
  s.bundle = "com.apple.Safari";
  EXPECT_EQ(s.summary(), "Safari\n\nPage\nhttps://a.b\nA chart");
}

// A record without a bundle, fields in declaration order.
ShotSource source(Text app, Text window, Text url, Text page, std::optional<bool> isPrivate,
                  Text about, double taken) {
  ShotSource s;
  s.app = std::move(app);
  s.window = std::move(window);
  s.url = std::move(url);
  s.page = std::move(page);
  s.isPrivate = isPrivate;
  s.about = std::move(about);
  s.taken = Date{taken};
  return s;
}

// Texts present in the first record win, and the second fills the gaps. If the second is private,
// its window, address and page are withheld, while its app, about and privacy flag still carry
// over. In the last case both records are private, so the first keeps its own "Win" but gains
// neither address nor page. Of the dates 100 and 50 the result holds 50, the earlier.
TEST(ShotSourceTest, MergedCompletesTheFirstRecordButNeverFromAPrivateWindow) {
  const ShotSource open = source(none, none, "https://o", none, none, none, 100);
  const ShotSource secret = source("Chrome", "Win", "https://s", "Page", true, "About", 50);
  struct Case {
    const char* name;
    ShotSource a, b, expected;
  } cases[] = {
      {"private other: window, address and page stay the first's", open, secret,
       source("Chrome", none, "https://o", none, true, "About", 50)},
      {"neither private: all that is missing is taken",
       source(none, none, "https://o", none, false, none, 100),
       source("Chrome", "Win", "https://s", "Page", false, "About", 100),
       source("Chrome", "Win", "https://o", "Page", false, "About", 100)},
      {"private first: its absent address stays absent",
       source(none, "Win", none, none, true, none, 100), secret,
       source("Chrome", "Win", none, none, true, "About", 50)},
  };
  for (const Case& c : cases) EXPECT_EQ(ShotSource::merged(c.a, c.b), c.expected) << c.name;

  // The helper source sets no bundle, so the bundle needs its own check: it is taken over even
  // though the second record is private.
  ShotSource withBundle = secret;
  withBundle.bundle = "com.google.Chrome";
  EXPECT_EQ(ShotSource::merged(open, withBundle).bundle, "com.google.Chrome");
}

// Only the first non-empty line is used, and a line of spaces counts as non-empty, so "
// \nSecond" gives nothing. Wrapping asterisks, quotes and outer spaces are removed along with one
// final full stop: "Ends here.." keeps its first. Text that opens with a refusal phrase in any
// case, or that is longer than 120 characters, is rejected whole, not shortened.
TEST(ShotSourceTest, CleanAbout) {
  // Two code points and three bytes, yet one character. 120 of them make 360 bytes and must still
  // pass, which proves that the limit counts characters.
  const std::string decomposedE = "e\u0301";
  std::string accents120;
  for (int i = 0; i < 120; ++i) accents120 += decomposedE;
  struct Case {
    const char* name;
    std::string text;
    Text expected;
  } cases[] = {
      {"plain", "A login form", "A login form"},
      {"first non-empty line", "\n\r\n  First line\nSecond", "First line"},
      {"first line blank", "   \nSecond", none},
      {"line breaks only", "\n\r\n\u2028\u0085", none},
      {"empty", "", none},
      {"wrapped", "  **\"A login form.\"**  ", "A login form"},
      {"curly quotes", "\u201cQuoted\u201d", "Quoted"},
      {"apostrophes trimmed", "'Quoted'", "Quoted"},
      {"two full stops keep one", "Ends here..", "Ends here."},
      {"sorry in capitals", "SORRY, I can't see it", none},
      {"straight apostrophe refusal", "I'm sorry, but no", none},
      {"typographic apostrophe is no refusal", "I\u2019m sorry, but no", "I\u2019m sorry, but no"},
      {"cannot", "I cannot describe this", none},
      {"unable", "Unable to read the text", none},
      {"as an ai", "As an AI, I see a chart", none},
      {"refusal only at the start", "A sorry state", "A sorry state"},
      {"120 characters", accents120, accents120},
      {"121 characters", accents120 + "x", none},
      {"vertical tab ends the line", "Top\vBottom", "Top"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShotSource::cleanAbout(c.text), c.expected) << c.name;
}

TEST(ShotSourceTest, EqualityIsCanonicalAndExactOnTheDate) {
  ShotSource a = titled("Caf\u00e9", "W");
  a.taken = Date{10};
  ShotSource b = titled("Cafe\u0301", "W");
  b.taken = Date{10};
  EXPECT_EQ(a, b);
  b.taken = Date{10.5};
  EXPECT_NE(a, b);
  // Copying first makes the flag the sole difference, so this shows that an absent isPrivate is
  // not equal to false.
  b = a;
  b.isPrivate = false;
  EXPECT_NE(a, b);
}

// Absent fields leave no key behind, and false is written because it is present. By default the
// date is a plain number of seconds counted from the start of 2001, as the second form shows: 12
// becomes 00:00:12 on 1 January.
TEST(ShotSourceTest, JsonWritesPresentFieldsInTheCallersDateForm) {
  ShotSource s;
  s.app = "Safari";
  s.url = "https://a.b/c";
  s.isPrivate = false;
  s.taken = Date{12.5};
  Json::EncodeOptions reference;
  EXPECT_EQ(Json::encode(s, reference).value(),
            R"({"app":"Safari","url":"https:\/\/a.b\/c","isPrivate":false,"taken":12.5})");

  // A whole number of seconds, since the ISO text expected below has no fraction and the record
  // must come back equal after the round trip.
  s.taken = Date{12};
  Json::EncodeOptions iso;
  iso.dates = Json::DateStrategy::iso8601;
  iso.escapeSlashes = false;
  EXPECT_EQ(
      Json::encode(s, iso).value(),
      R"({"app":"Safari","url":"https://a.b/c","isPrivate":false,"taken":"2001-01-01T00:00:12Z"})");

  Json::DecodeOptions isoIn;
  isoIn.dates = Json::DateStrategy::iso8601;
  EXPECT_EQ(Json::decode<ShotSource>(Json::encode(s, iso).value(), isoIn).value(), s);
}

// Only taken is required; for the other keys null means absent, but a value of the wrong type
// fails the whole read. The error's path names the offending key and is empty when the document
// itself isn't an object.
TEST(ShotSourceTest, JsonReading) {
  ShotSource full;
  full.app = "A";
  full.bundle = "B";
  full.window = "W";
  full.url = "U";
  full.page = "P";
  full.isPrivate = true;
  full.about = "X";
  full.taken = Date{7};
  ShotSource bare;
  bare.taken = Date{7};
  struct Case {
    const char* name;
    const char* json;
    std::optional<ShotSource> expected;
    const char* failingKey;
  } cases[] = {
      {"every key",
       R"({"app":"A","bundle":"B","window":"W","url":"U","page":"P","isPrivate":true,"about":"X","taken":7})",
       full, ""},
      {"only taken, unknown keys ignored", R"({"taken":7,"extra":[1]})", bare, ""},
      {"nulls are absent", R"({"app":null,"isPrivate":null,"taken":7})", bare, ""},
      {"missing taken", R"({"app":"A"})", none, "taken"},
      {"null taken", R"({"taken":null})", none, "taken"},
      {"wrong type", R"({"isPrivate":"yes","taken":7})", none, "isPrivate"},
      {"number as text", R"({"page":5,"taken":7})", none, "page"},
      {"not an object", R"([])", none, ""},
  };
  for (const Case& c : cases) {
    Outcome<ShotSource> read = Json::decode<ShotSource>(c.json, Json::DecodeOptions{});
    if (c.expected) {
      // A fatal check, because the next line dereferences the result, which holds a record only
      // after a successful read.
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().describe();
      EXPECT_EQ(*read, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_EQ(read.error().path, c.failingKey) << c.name;
    }
  }
}

}  // namespace
}  // namespace tracemark
