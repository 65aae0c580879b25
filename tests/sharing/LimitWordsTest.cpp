/*
 * Checks how a service's refusal becomes a limit and how a limit becomes a sentence for the user.
 * A status and a JSON body go into Limit::parse, and the answer is compared with limits made by
 * the named makers. The same makers feed the tests of sentences, room offers and equality, which
 * therefore need no JSON. Reading numbers, grouping digits and naming sizes are tested by
 * themselves, since the sentences show their results. The parse test leans on the equality of
 * limits, whose rules the last test sets out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/sharing/LimitWords.h"

namespace tracemark {
namespace {

using LimitWords::Limit;
// Converts to an empty optional of whatever type a table column has.
constexpr std::nullopt_t none = std::nullopt;

// Turns a row's JSON into a tree. Malformed text is reported as a failure, and an empty tree is
// returned in its place, so that a failed outcome is not dereferenced and the remaining rows still
// run.
Json::Tree body(std::string_view json) {
  Outcome<Json::Tree> tree = Json::parse(json);
  EXPECT_TRUE(tree.ok()) << json;
  return tree.ok() ? *tree : Json::Tree();
}

TEST(LimitWordsTest, ReadsTheServiceRefusals) {
  // The status decides which words count: "daily" is a refusal under 429 but not under 200, and
  // "full" under 413 but not under 500. Words match in either case but only as the whole text, so
  // "daily limit" is not "daily".
  struct Case {
    const char* name;
    int64_t status;
    // Fields of the wrong type do not spoil a refusal that is otherwise recognized. An owner given
    // as 1 counts as false and a plan given as 3 as absent, while a limit may come as a string of
    // digits.
    const char* body;
    // An empty column means no refusal was recognized. That differs from a limit made with none
    // inside, which is a known refusal that names no number.
    std::optional<Limit> limit;
  } cases[] = {
      {"invites today in capitals", 429, R"({"error":"TOO MANY INVITES TODAY","limit":25})",
       Limit::invitesToday(25)},
      {"invites today without a limit", 429, R"({"error":"too many invites today"})",
       Limit::invitesToday(none)},
      {"invites paused", 429, R"({"error":"invites paused","limit":3})", Limit::invitesPaused()},
      {"daily", 429, R"({"error":"Daily"})", Limit::shareDaily()},
      {"429 without error", 429, R"({"limit":25})", none},
      {"429 with a number for error", 429, R"({"error":429})", none},
      {"429 with another word", 429, R"({"error":"slow down"})", none},
      {"429 with a word inside a longer text", 429, R"({"error":"daily limit"})", none},
      {"full, owner on a pro plan", 413,
       R"({"error":"full","limit":"2000000000","used":1999999999,"plan":"PRO","owner":true})",
       Limit::storageFull(2'000'000'000, 1'999'999'999, "PRO", true)},
      {"full without owner", 413, R"({"error":"full","limit":5})",
       Limit::storageFull(5, none, none, false)},
      {"full with owner as a number", 413, R"({"error":"full","owner":1})",
       Limit::storageFull(none, none, none, false)},
      {"full with plan as a number", 413, R"({"error":"full","plan":3,"owner":false})",
       Limit::storageFull(none, none, none, false)},
      {"413 not full", 413, R"({"error":"too large"})", none},
      {"projects without a limit", 403, R"({"error":"too many projects"})",
       Limit::ownedProjects(none)},
      {"403 otherwise", 403, R"({"error":"forbidden"})", none},
      {"500", 500, R"({"error":"full","limit":5})", none},
      {"200 daily", 200, R"({"error":"daily"})", none},
      {"body not an object", 429, R"(["daily"])", none},
      {"body null", 413, "null", none},
      // A status is a whole 64-bit number: one that only ends in 429's bits is
      // no refusal.
      {"2^32 + 429", (int64_t{1} << 32) + 429, R"({"error":"daily"})", none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Limit::parse(c.status, body(c.body)), c.limit) << c.name;
  }
}

TEST(LimitWordsTest, ReadsNumbersFromTheBody) {
  // JSON integers must fit 64 bits exactly. JSON fractions are cut toward zero, so 12.9 gives 12
  // and -7.9 gives -7. Strings are held to a stricter form, an optional sign and then digits to
  // the end, so "42.0" is refused although the number 12.9 is taken. Values out of range give
  // nothing; they are neither clamped nor wrapped.
  struct Case {
    const char* name;
    const char* body;
    std::optional<int64_t> value;
  } cases[] = {
      {"integer", R"({"limit":25})", 25},
      {"negative integer", R"({"limit":-25})", -25},
      {"largest int64", R"({"limit":9223372036854775807})", INT64_MAX},
      {"smallest int64", R"({"limit":-9223372036854775808})", INT64_MIN},
      {"2^63 as an integer", R"({"limit":9223372036854775808})", none},
      // Below the range, though -2^63 is the nearest double of both.
      {"-2^63 - 1 as an integer", R"({"limit":-9223372036854775809})", none},
      {"-2^63 - 1024 as an integer", R"({"limit":-9223372036854776832})", none},
      {"fraction truncated", R"({"limit":12.9})", 12},
      {"negative fraction truncated", R"({"limit":-7.9})", -7},
      {"whole double", R"({"limit":5e3})", 5000},
      {"too large for 64 bits", R"({"limit":1e19})", none},
      {"too small for 64 bits", R"({"limit":-1e19})", none},
      {"digits", R"({"limit":"2000000000"})", 2'000'000'000},
      {"plus sign", R"({"limit":"+42"})", 42},
      {"minus sign", R"({"limit":"-42"})", -42},
      {"string with a space", R"({"limit":" 42"})", none},
      {"string with a point", R"({"limit":"42.0"})", none},
      {"string with a comma", R"({"limit":"4,200"})", none},
      {"empty string", R"({"limit":""})", none},
      {"sign alone", R"({"limit":"-"})", none},
      {"string beyond 64 bits", R"({"limit":"9223372036854775808"})", none},
      {"true is no number", R"({"limit":true})", none},
      {"null", R"({"limit":null})", none},
      {"array", R"({"limit":[1]})", none},
      {"object", R"({"limit":{"n":1}})", none},
      {"missing", R"({"used":1})", none},
  };
  for (const Case& c : cases) {
    // The tree is passed whole and the key picks the member, so a body with only "used" answers
    // nothing.
    EXPECT_EQ(LimitWords::intValue("limit", body(c.body)), c.value) << c.name;
  }
}

TEST(LimitWordsTest, Sentences) {
  // An absent number falls back to a default: 200 projects, 40 invitations or 5,000 shots. Only
  // absence does so, hence 0 and -5 shots are shown as they are. Storage has no default: without a
  // size, or with 0, the sentence leaves out the parentheses.
  struct Case {
    const char* name;
    Limit limit;
    const char* sentence;
  } cases[] = {
      {"owned projects, default", Limit::ownedProjects(none),
       "You have 200 projects, the most an account can own. Delete one to make another."},
      {"owned projects, grouped", Limit::ownedProjects(1500),
       "You have 1,500 projects, the most an account can own. Delete one to make another."},
      {"storage with a size", Limit::storageFull(2'000'000'000, none, none, true),
       "This project\u2019s cloud is full (2 GB). New shots stay on your computer."},
      {"storage of a fraction of a GB", Limit::storageFull(1'250'000'000, 7, "pro", false),
       "This project\u2019s cloud is full (1.3 GB). New shots stay on your computer."},
      {"storage of 1 byte", Limit::storageFull(1, none, none, false),
       "This project\u2019s cloud is full (1 MB). New shots stay on your computer."},
      {"storage of 0 names no size", Limit::storageFull(0, none, none, true),
       "This project\u2019s cloud is full. New shots stay on your computer."},
      {"storage without a size", Limit::storageFull(none, none, none, true),
       "This project\u2019s cloud is full. New shots stay on your computer."},
      {"invites today, given", Limit::invitesToday(25),
       "You\u2019ve sent today\u2019s 25 invitations. Send more tomorrow, or share the invite "
       "link."},
      {"invites today, default", Limit::invitesToday(none),
       "You\u2019ve sent today\u2019s 40 invitations. Send more tomorrow, or share the invite "
       "link."},
      {"shots, default", Limit::shotsFull(none),
       "This project is full (5,000 shots). This shot stays on your computer."},
      {"shots, zero shown as it is", Limit::shotsFull(0),
       "This project is full (0 shots). This shot stays on your computer."},
      {"shots, negative shown as it is", Limit::shotsFull(-5),
       "This project is full (-5 shots). This shot stays on your computer."},
      {"invites paused", Limit::invitesPaused(),
       "Invitations by email are paused for a moment. Share the invite link for now."},
      {"share daily", Limit::shareDaily(), "The link will be ready shortly"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.limit.message(), c.sentence) << c.name;
  // The free functions must word the limit just as the Limit itself does, so that both routes show
  // the user one sentence.
  EXPECT_EQ(LimitWords::shotsFullText(12), Limit::shotsFull(12).message());
  // Here the used bytes, the plan and the owner are all set on one side, which shows that none of
  // them changes the storage sentence.
  EXPECT_EQ(LimitWords::storageFullText(none), Limit::storageFull(none, 1, "x", true).message());
}

TEST(LimitWordsTest, Counts) {
  // Commas part the digits in threes from the right, so 1234567 becomes "1,234,567"; three digits
  // or fewer get none, and a minus sign stays in front.
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {{5000, "5,000"}, {1234567, "1,234,567"}, {-5, "-5"}, {0, "0"}, {999, "999"}};
  for (const Case& c : cases) EXPECT_EQ(LimitWords::count(c.value), c.text) << c.value;
}

TEST(LimitWordsTest, Sizes) {
  // Units are decimal. The unit is chosen before rounding, which is why 999,999,999 bytes read
  // "1000 MB" and not "1 GB". Below 10^9 the count is in whole MB, and from there in tenths of a
  // GB with a zero tenth left out.
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {999'999'999, "1000 MB"},  // below 10^9: 999.999999 MB rounds to 1000
      {1'000'000'000, "1 GB"},
      {1'960'000'000, "2 GB"},    // 19.6 tenths round to 20: no fraction left
      {1'250'000'000, "1.3 GB"},  // 12.5 tenths, half away from zero
      {1'240'000'000, "1.2 GB"},
      {12'345'678'901, "12.3 GB"},
      {2'500'000, "3 MB"},  // 2.5 MB, half away from zero
      {1'499'999, "1 MB"},
      {400'000, "1 MB"},  // never below 1 MB
      {0, "1 MB"},
      {-3'000'000'000, "1 MB"},
      // 9223372036.854775807 GB: 92233720368.5 tenths round up.
      {INT64_MAX, "9223372036.9 GB"},
      {INT64_MIN, "1 MB"},
      {999'500'000, "1000 MB"},  // 999.5 MB, half away from zero
      // 100,000,000.49999999 tenths: below the half, so no tenth to show. A
      // double cannot hold these counts and rounded both up to the half.
      {10'000'000'049'999'999, "10000000 GB"},
      {1'000'000'000'049'999'999, "1000000000 GB"},
      {10'000'000'050'000'000, "10000000.1 GB"},  // exactly the half
  };
  // INT64_MAX guards the rounding as well: adding half a tenth of a GB, 50,000,000 bytes, to it
  // before dividing would overflow.
  for (const Case& c : cases) EXPECT_EQ(LimitWords::bytes(c.bytes), c.text) << c.bytes;
}

TEST(LimitWordsTest, MoreRoomOnlyForOwnersOfSmallPlans) {
  // More room is offered when three things hold: the limit is about full storage, the user is the
  // owner, and the plan is absent or one of free, personal and pro in either case. The plan is
  // compared as it stands, so " pro" with a space does not match, and an empty plan is not an
  // absent one.
  struct Case {
    const char* name;
    Limit limit;
    bool offers;
  } cases[] = {
      {"owner without a plan", Limit::storageFull(5, none, none, true), true},
      {"owner on free", Limit::storageFull(5, none, "free", true), true},
      {"owner on Personal", Limit::storageFull(5, none, "Personal", true), true},
      {"owner on PRO", Limit::storageFull(5, none, "PRO", true), true},
      {"owner on team", Limit::storageFull(5, none, "team", true), false},
      {"owner on an empty plan", Limit::storageFull(5, none, "", true), false},
      {"owner on a padded plan", Limit::storageFull(5, none, " pro", true), false},
      {"not the owner", Limit::storageFull(5, none, "pro", false), false},
      {"another kind", Limit::ownedProjects(5), false},
      {"another kind with owner set", Limit{.kind = Limit::Kind::shotsFull, .owner = true}, false},
  };
  // The row with the owner set on a shots limit is built field by field, because the maker for
  // that kind takes no owner. It shows that the kind is checked and not just the owner.
  for (const Case& c : cases) EXPECT_EQ(c.limit.offersMoreRoom(), c.offers) << c.name;
}

TEST(LimitWordsTest, AskOwner) {
  // The sentence shared by the rows that leave no name to show.
  const char* nobody = "Ask the project\u2019s owner to make room or upgrade.";
  struct Case {
    // Blanks are trimmed from both ends and kept inside, so " \tDana Lee  " gives "Dana Lee". A
    // name of blanks alone then counts as no name.
    std::optional<std::string> name;
    const char* sentence;
  } cases[] = {
      {"Dana", "Ask Dana to make room or upgrade."},
      {" \tDana Lee  ", "Ask Dana Lee to make room or upgrade."},
      {"   ", nobody},
      {"", nobody},
      {none, nobody},
  };
  for (const Case& c : cases) {
    // The name is optional, so the failure message needs a text of its own for the absent one.
    EXPECT_EQ(LimitWords::askOwner(c.name), c.sentence) << c.name.value_or("(none)");
  }
}

TEST(LimitWordsTest, EqualityComparesTheKindsOwnPayload) {
  // Kinds are compared first, then only the fields that the kind uses: a stray limit of 3 on
  // shareDaily does not make it differ. Plans compare by canonical equivalence, so "é" as one code
  // point equals "e" followed by the combining accent U+0301. An absent plan differs from an empty
  // one, which fits offersMoreRoom, where the two get different answers.
  struct Case {
    const char* name;
    Limit a, b;
    bool equal;
  } cases[] = {
      {"same limit", Limit::invitesToday(25), Limit::invitesToday(25), true},
      {"other limit", Limit::invitesToday(25), Limit::invitesToday(26), false},
      {"absent and present", Limit::shotsFull(none), Limit::shotsFull(0), false},
      {"other kind, same limit", Limit::invitesToday(25), Limit::ownedProjects(25), false},
      {"plans canonically", Limit::storageFull(5, 1, "caf\u00e9", true),
       Limit::storageFull(5, 1, "cafe\u0301", true), true},
      {"plan absent and empty", Limit::storageFull(5, 1, none, true),
       Limit::storageFull(5, 1, "", true), false},
      {"other used", Limit::storageFull(5, 1, none, true), Limit::storageFull(5, 2, none, true),
       false},
      {"other owner", Limit::storageFull(5, 1, none, true), Limit::storageFull(5, 1, none, false),
       false},
      {"no payload", Limit::shareDaily(), Limit{.kind = Limit::Kind::shareDaily, .limit = 3}, true},
  };
  // The operator's result is compared with the column, since rows that must differ are tested as
  // well as rows that must match.
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

}  // namespace
}  // namespace tracemark
