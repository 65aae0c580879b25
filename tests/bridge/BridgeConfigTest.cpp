/*
 * Checks how a Config travels between JSON text and memory. Config::decoded reports unreadable
 * text through the read flag of the value it returns, while Config::encoded returns nothing when
 * it cannot write a date. The decoding tests compare whole Config values, so entries left over
 * from a half-read text would show up as well. Later tests pin the written bytes, a round trip,
 * the comparison of keys, the order of askedCoders, the make-up of Ask::key and the texts of the
 * enums. They share only at(), unread() and kValid, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/bridge/BridgeConfig.h"

namespace tracemark {
namespace {

using Bridge::Answer;
using Bridge::Ask;
using Bridge::Config;
using Bridge::Folder;

// 2024-01-02T03:04:05Z and later times that day.
Date at(double secondsAfter = 0) { return Date::fromUnixSeconds(1704164645 + secondsAfter); }

// The result for text that cannot be read. Everything but the flag keeps its default, so comparing
// with it also shows that no coder, folder or ask survived.
Config unread() {
  Config config;
  config.read = false;
  return config;
}

// A configuration that reads in full; each failure case below breaks one
// record of it.
constexpr char kValid[] = R"({
  "read": true,
  "coders": {"claude-code": {"answer": "allowed", "at": "2024-01-02T03:04:05Z"}},
  "folders": {"/Users/me/app": {"kind": "project", "project": "P1", "at": "2024-01-02T03:04:05Z"},
              "/Users/me": {"kind": "notNow", "at": "2024-01-02T03:04:05+01:00"}},
  "asks": [{"coder": "cursor", "folder": "/tmp/x", "at": "2024-01-02T03:04:05Z"}]
})";

TEST(BridgeConfigTest, ReadingNeverFailsAndMarksWhatItCouldNotRead) {
  Config valid;
  valid.coders["claude-code"] = {Answer::allowed, at()};
  valid.folders["/Users/me/app"] = Folder{Folder::Kind::project, "P1", at()};
  // kValid stores this date as 03:04:05+01:00, which is 02:04:05Z, one hour before at(); hence
  // -3600.
  valid.folders["/Users/me"] = Folder{Folder::Kind::notNow, std::nullopt, at(-3600)};
  valid.asks = {Ask{"cursor", "/tmp/x", at()}};
  // A stored false is well-formed input: the flag comes back as written and the missing
  // collections are filled in empty.
  Config notRead = Config::empty();
  notRead.read = false;
  Config readNull = Config::empty();

  // Absent data and zero bytes differ: no data at all counts as an empty configuration, while an
  // empty string is text that fails to parse. Missing keys and null values both fall back to
  // empty, but a value of the wrong type makes the text unread.
  struct Case {
    const char* name;
    std::optional<std::string> data;
    Config expected;
  } cases[] = {
      {"no data", std::nullopt, Config::empty()},
      {"zero bytes", "", unread()},
      {"a lone brace", "{", unread()},
      {"an array", "[]", unread()},
      {"an empty object", "{}", Config::empty()},
      {"read null", R"({"read": null, "coders": null, "folders": null, "asks": null})",
       Config::empty()},
      {"read false is kept", R"({"read": false})", notRead},
      {"read as a number", R"({"read": 1})", unread()},
      {"read as text", R"({"read": "true"})", unread()},
      {"unknown keys ignored", R"({"version": 3, "extra": {}})", Config::empty()},
      {"a complete configuration", kValid, valid},
  };
  for (const Case& c : cases) {
    if (c.data) {
      EXPECT_EQ(Config::decoded(std::string_view(*c.data)), c.expected) << c.name;
    } else {
      EXPECT_EQ(Config::decoded(std::nullopt), c.expected) << c.name;
    }
  }
}

// The valid neighbours of the broken record must vanish too, so a reader never acts on part of a
// configuration.
TEST(BridgeConfigTest, OneBadRecordAnywhereMakesTheWholeConfigurationUnread) {
  struct Case {
    const char* name;
    std::string from, to;  // replaced once in kValid
  } cases[] = {
      {"an answer outside the table", "\"allowed\"", "\"denied\""},
      {"an answer in other letter case", "\"allowed\"", "\"Allowed\""},
      {"a kind outside the table", "\"notNow\"", "\"none\""},
      {"an ask without folder", R"("folder": "/tmp/x", )", ""},
      {"a coder without date", R"("answer": "allowed", "at": "2024-01-02T03:04:05Z")",
       R"("answer": "allowed")"},
      {"fractional seconds", "\"2024-01-02T03:04:05Z\"}},", "\"2024-01-02T03:04:05.5Z\"}},"},
      {"a date without zone", "03:04:05+01:00", "03:04:05"},
      {"a date as a number", "\"2024-01-02T03:04:05+01:00\"", "725857445"},
      {"asks as an object",
       R"("asks": [{"coder": "cursor", "folder": "/tmp/x", "at": "2024-01-02T03:04:05Z"}])",
       R"("asks": {})"},
      {"a project that is a number", "\"P1\"", "1"},
  };
  for (const Case& c : cases) {
    std::string data = kValid;
    // Only the first match is replaced, so each pattern must first occur at the record it means to
    // break. The fractional-seconds pattern includes the closing braces and comma for this reason:
    // they single out the coder's date among several equal ones.
    const size_t where = data.find(c.from);
    // Stops with the case's name if an edit to kValid removes the pattern; replace() at npos would
    // throw instead.
    ASSERT_NE(where, std::string::npos) << c.name;
    data.replace(where, c.from.size(), c.to);
    EXPECT_EQ(Config::decoded(std::string_view(data)), unread()) << c.name;
  }
}

TEST(BridgeConfigTest, WritesPrettySortedTextWithEscapedSlashesAndNoAbsentProject) {
  Config config;
  config.folders["/Users/me"] = Folder{Folder::Kind::all, std::nullopt, at()};
  config.coders["zed"] = {Answer::asked, at(1)};
  // The exact bytes matter here: two-space indents, a space on both sides of each colon, keys
  // sorted at each level whatever order they were set in, and an empty list as []. The folder has
  // no project, so its key is left out instead of being written as null.
  EXPECT_EQ(Config::encoded(config),
            "{\n"
            "  \"asks\" : [],\n"
            "  \"coders\" : {\n"
            "    \"zed\" : {\n"
            "      \"answer\" : \"asked\",\n"
            "      \"at\" : \"2024-01-02T03:04:06Z\"\n"
            "    }\n"
            "  },\n"
            "  \"folders\" : {\n"
            "    \"\\/Users\\/me\" : {\n"
            "      \"at\" : \"2024-01-02T03:04:05Z\",\n"
            "      \"kind\" : \"all\"\n"
            "    }\n"
            "  },\n"
            "  \"read\" : true\n"
            "}");

  Config broken;
  // NaN has no calendar text. One such date makes the whole result absent, so no partial text can
  // be stored.
  broken.coders["x"] = {Answer::allowed, Date{std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_EQ(Config::encoded(broken), std::nullopt);
}

TEST(BridgeConfigTest, RoundTripsWholeSecondsAndDropsFractions) {
  Config config;
  // With the flag off, the round trip also shows that a stored false does not discard the entries
  // beside it.
  config.read = false;
  config.coders["Cl\u00e9"] = {Answer::notNow, at()};
  // An empty project text is present, unlike std::nullopt, and must come back as an empty text.
  config.folders["/a/b"] = Folder{Folder::Kind::project, "", at(7)};
  // Two asks with the same coder and folder, the later one first: the list must keep both, in this
  // order.
  config.asks = {Ask{"a", "/x", at(2)}, Ask{"a", "/x", at(1)}};
  const std::optional<std::string> text = Config::encoded(config);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Config::decoded(std::string_view(*text)), config);

  Config fraction = config;
  // Replaces at(2) with at(2.75). Cutting the fraction restores the original value, whereas
  // rounding would give 3 and fail the last check.
  fraction.asks[0].at = at(2.75);
  const std::optional<std::string> fractionText = Config::encoded(fraction);
  ASSERT_TRUE(fractionText.has_value());
  const Config back = Config::decoded(std::string_view(*fractionText));
  EXPECT_NE(back, fraction);
  EXPECT_EQ(back, config);  // 2.75 seconds came back as 2
}

TEST(BridgeConfigTest, KeysAndTextsCompareCanonically) {
  Config composed, decomposed;
  composed.coders["Caf\u00e9"] = {Answer::allowed, at()};
  decomposed.coders["Cafe\u0301"] = {Answer::allowed, at()};
  EXPECT_EQ(composed, decomposed);
  // The entry already exists under this spelling, so only its date changes; equality must still
  // look at the values behind matching keys.
  decomposed.coders["Cafe\u0301"].at = at(1);
  EXPECT_NE(composed, decomposed);

  // Two spellings of one key in the stored text make one entry, the later value.
  const Config read = Config::decoded(std::string_view(
      R"({"coders": {"Caf\u00e9": {"answer": "allowed", "at": "2024-01-02T03:04:05Z"},)"
      R"("Cafe\u0301": {"answer": "asked", "at": "2024-01-02T03:04:05Z"}}})"));
  ASSERT_EQ(read.coders.size(), 1u);
  EXPECT_EQ(read.coders.begin()->second.answer, Answer::asked);
}

TEST(BridgeConfigTest, AskedCodersOldestFirst) {
  Config config;
  config.coders["amp"] = {Answer::asked, at(2 * 3600)};   // 10:00
  config.coders["cursor"] = {Answer::allowed, at(3600)};  // 09:00
  config.coders["zed"] = {Answer::asked, at()};           // 08:00
  config.coders["codex"] = {Answer::notNow, at(-3600)};
  // By key, amp would come before zed, so this order can only come from the dates. The codex entry
  // is the oldest of all but is left out, as its answer is notNow.
  EXPECT_EQ(Config::askedCoders(config), (std::vector<std::string>{"zed", "amp"}));
  EXPECT_TRUE(Config::askedCoders(Config::empty()).empty());
}

TEST(BridgeConfigTest, AskKeyJoinsCoderAndFolderWithAUnitSeparator) {
  // The literal is split because b is a hex digit: written together, \x1Fb would be read as one
  // longer escape.
  EXPECT_EQ(Ask::key(Ask{"a", "b/c", at()}),
            "a\x1F"
            "b/c");
  // The date is no part of the key, so asking again a minute later gives the same key.
  EXPECT_EQ(Ask::key(Ask{"a", "b/c", at()}), Ask::key(Ask{"a", "b/c", at(60)}));
  // Joined with a slash, both would read a/b/c; the separator keeps the two pairs apart.
  EXPECT_NE(Ask::key(Ask{"a", "b/c", at()}), Ask::key(Ask{"a/b", "c", at()}));
}

// The text functions give what the JSON carries, for every case.
TEST(BridgeConfigTest, AnswersAndFolderKindsHaveTheirJsonTexts) {
  const std::pair<Answer, std::string_view> answers[] = {
      {Answer::allowed, "allowed"}, {Answer::notNow, "notNow"}, {Answer::asked, "asked"}};
  for (const auto& [answer, text] : answers) {
    EXPECT_EQ(Bridge::rawText(answer), text);
    // The stored form must be the same text in quotes, so the function and the JSON cannot drift
    // apart.
    EXPECT_EQ(*Json::encode(answer, {}), "\"" + std::string(text) + "\"");
  }
  const std::pair<Folder::Kind, std::string_view> kinds[] = {{Folder::Kind::project, "project"},
                                                             {Folder::Kind::all, "all"},
                                                             {Folder::Kind::notNow, "notNow"}};
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(Folder::kindName(kind), text);
    EXPECT_EQ(*Json::encode(kind, {}), "\"" + std::string(text) + "\"");
  }
}

}  // namespace
}  // namespace tracemark
