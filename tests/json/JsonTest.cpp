/*
 * Pins the JSON library to exact output bytes, error messages and error paths, both from values to
 * text and from text to values. Writer tests build their input with the oracle's parser, while
 * reader tests run the library's own and, for refusals, compare its wording with the oracle's.
 * Typed tests go through codecs defined midway down, which sit outside the unnamed namespace
 * because a specialization has to be declared in a namespace enclosing the template. The same
 * value is often taken by two routes, straight between text and type and through a tree, and both
 * must agree. Tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "tests/json/JsonOracle.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark {
namespace {

using Json::Tree;

// NaN compares unequal even to itself, so checks on a NaN result go through std::isnan or the
// written text, not EXPECT_EQ.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Trees for the writer come from nlohmann's own parser, so that a fault in
// ours cannot hide one in the writer.
Tree tree(std::string_view text) { return JsonOracle::toValue(JsonOracle::Tree::parse(text)); }

// The three flags are positional bools, so a swapped pair at a call still compiles; the order is
// pretty, sorted, escapeSlashes. Dates and non-finite substitutes keep the library's defaults, and
// tests that need those set them on the returned options.
Json::EncodeOptions encodeOptions(bool pretty, bool sorted, bool escapeSlashes) {
  Json::EncodeOptions options;
  options.pretty = pretty;
  options.sortedKeys = sorted;
  options.escapeSlashes = escapeSlashes;
  return options;
}

// The sample lists "b" before "a" and, one level down, "z" before "y", so a writer that sorted
// just the top level would miss the sorted rows. It also holds an empty object and an empty array,
// which the pretty layout must keep closed on one line.
TEST(JsonWriteTest, FormattingOptionsGiveExactBytes) {
  const Tree doc = tree(R"({"b":1,"a":[1,true,null,{}],"c":{"z":[],"y":"x/y"}})");
  struct Case {
    const char* name;
    bool pretty, sorted, escapeSlashes;
    const char* expected;
  } cases[] = {
      {"compact, given order, slashes escaped", false, false, true,
       R"({"b":1,"a":[1,true,null,{}],"c":{"z":[],"y":"x\/y"}})"},
      {"compact, sorted at every level", false, true, true,
       R"({"a":[1,true,null,{}],"b":1,"c":{"y":"x\/y","z":[]}})"},
      {"plain slashes", false, false, false,
       R"({"b":1,"a":[1,true,null,{}],"c":{"z":[],"y":"x/y"}})"},
      {"pretty, sorted", true, true, true,
       "{\n"
       "  \"a\" : [\n"
       "    1,\n"
       "    true,\n"
       "    null,\n"
       "    {}\n"
       "  ],\n"
       "  \"b\" : 1,\n"
       "  \"c\" : {\n"
       "    \"y\" : \"x\\/y\",\n"
       "    \"z\" : []\n"
       "  }\n"
       "}"},
  };
  // Whole texts are compared, so indentation, the spaces around the colon and the lack of a final
  // newline are part of the contract.
  for (const Case& c : cases) {
    Outcome<std::string> out = Json::write(doc, encodeOptions(c.pretty, c.sorted, c.escapeSlashes));
    ASSERT_TRUE(out.ok()) << c.name;
    EXPECT_EQ(*out, c.expected) << c.name;
  }
  // A lone value is a document too.
  EXPECT_EQ(*Json::write(Tree("a/b"), encodeOptions(true, true, true)), "\"a\\/b\"");
  // Pretty output does not open an empty root onto several lines either.
  EXPECT_EQ(*Json::write(Tree::array(), encodeOptions(true, false, true)), "[]");
}

TEST(JsonWriteTest, SortedKeysFollowUtf8BytesNotUtf16Units) {
  // U+FF5E sorts before U+1F600 by UTF-8 bytes (EF.. < F0..), after it by UTF-16
  // units (FF5E > D83D); upper case sorts before lower case, a prefix first.
  const Tree doc =
      tree("{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBD\x9E\":2,\"z\":3,\"ab\":4,\"a\":5,\"Z\":6}");
  // Expected order by first byte: Z is 5A, a is 61, z is 7A, then EF and F0. "a" comes before "ab"
  // because it is a prefix of it.
  EXPECT_EQ(*Json::write(doc, encodeOptions(false, true, true)),
            "{\"Z\":6,\"a\":5,\"ab\":4,\"z\":3,\"\xEF\xBD\x9E\":2,\"\xF0\x9F\x98\x80\":1}");
}

TEST(JsonWriteTest, StringsEscapeOnlyWhatJsonRequires) {
  // The 22 counts bytes, not characters: e acute takes two and U+2028 three. A change to the
  // literal needs a new count, or the text is cut short or read past its end.
  const Tree text = std::string("q\" b\\ \b\f\n\r\t \x01\x1F\x7F \xC3\xA9 \xE2\x80\xA8", 22);
  EXPECT_EQ(*Json::write(text, {}),
            "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\x7F \xC3\xA9 \xE2\x80\xA8\"");
  // The length is needed because building from a plain C string would stop at the NUL and leave
  // just "a".
  const Tree withNul = std::string("a\0b", 3);
  EXPECT_EQ(*Json::write(withNul, {}), "\"a\\u0000b\"");
}

// Long plain runs are scanned several bytes at a time: a byte that needs
// escaping, or a broken sequence, must be caught wherever it falls in a run.
TEST(JsonWriteTest, EscapesAreFoundAtEveryPlaceInALongRun) {
  // The expected text is empty for pieces that are not valid UTF-8. An empty string can serve as
  // that mark because no accepted piece is written as nothing.
  struct Case {
    const char* name;
    std::string inner;    // the odd piece, put at each place of a plain run
    std::string written;  // how the piece is written, "" when the text fails
  } cases[] = {
      {"NUL", std::string("\0", 1), "\\u0000"},
      {"unit separator", "\x1F", "\\u001f"},
      {"line feed", "\n", "\\n"},
      {"quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"slash", "/", "\\/"},
      {"DEL stays", "\x7F", "\x7F"},
      {"space stays", " ", " "},
      {"e acute stays", "\xC3\xA9", "\xC3\xA9"},
      {"lone continuation byte", "\x80", ""},
      {"truncated sequence", "\xE2\x80", ""},
  };
  for (const Case& c : cases) {
    // Eighteen places around 17 plain bytes put the piece at the start, at the end and on both
    // sides of the 8 and 16 byte marks, where a scan by blocks changes over to its next block or
    // to the leftover bytes.
    for (size_t at = 0; at <= 17; ++at) {
      // With at = 5 this gives five a's, the piece and twelve b's. At 17 nothing follows the
      // piece, so a truncated sequence is met at the very end of the text as well as before a
      // plain letter.
      const std::string text = std::string(at, 'a') + c.inner + std::string(17 - at, 'b');
      const Outcome<std::string> out = Json::write(Tree(text), encodeOptions(false, false, true));
      // A refused text has no output to compare, so the loop moves on to the next place.
      if (c.written.empty()) {
        EXPECT_FALSE(out.ok()) << c.name << " at " << at;
        continue;
      }
      ASSERT_TRUE(out.ok()) << c.name << " at " << at;
      EXPECT_EQ(*out, '"' + std::string(at, 'a') + c.written + std::string(17 - at, 'b') + '"')
          << c.name << " at " << at;
    }
  }
}

// The rows sit on both sides of the switch to exponent form: 0.0001 is plain but 1e-05 is not, and
// 2^54 is plain but 2^55 is not. A double with a whole value loses its ".0", and negative zero
// keeps its sign. The extreme 64-bit integers must print exactly, which a detour through double
// would spoil.
TEST(JsonWriteTest, NumbersPrintInShortestRoundTripForm) {
  struct Case {
    Tree value;
    const char* expected;
  } cases[] = {
      {1.0, "1"},
      {100000.0, "100000"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-05, "1e-05"},
      {-0.0, "-0"},
      {0.0, "0"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {123456.789, "123456.789"},
      {1e20, "1e+20"},
      {18014398509481984.0, "18014398509481984"},  // 2^54, the last decimal one
      {36028797018963968.0, "3.602879701896397e+16"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {Tree(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Tree(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Tree(int64_t{-7}), "-7"},
  };
  for (const Case& c : cases) {
    Outcome<std::string> out = Json::write(c.value, {});
    ASSERT_TRUE(out.ok()) << c.expected;
    EXPECT_EQ(*out, c.expected);
  }
}

// JSON has no notation for infinity or NaN, so writing one is an error unless the options name
// strings to stand in for them.
TEST(JsonWriteTest, NonFiniteNumbersFailUnlessSubstituted) {
  // Three values here cannot be written; the error must name the first one met, which is the
  // second element of "a".
  const Tree doc = Tree::object({{"a", Tree::array({1, kInf})}, {"b", -kInf}, {"c", kNaN}});
  Outcome<std::string> refused = Json::write(doc, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().path, "a[1]");
  EXPECT_EQ(refused.error().message, "cannot encode a non-finite number");

  Json::EncodeOptions options;
  // The names are given in the order positive infinity, negative infinity, NaN, and come out as
  // quoted JSON strings.
  options.nonFinite = Json::NonFiniteStrings{"+Inf", "-Inf", "NaN"};
  EXPECT_EQ(*Json::write(doc, options), R"({"a":[1,"+Inf"],"b":"-Inf","c":"NaN"})");
}

// Each byte sequence is tried as a string value and then as a key, since the two give different
// messages and paths.
TEST(JsonWriteTest, InvalidUtf8IsAnErrorNamingThePlace) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated two-byte", "a\xC3"},       {"lone continuation", "\x80"},
      {"overlong slash", "\xC0\xAF"},        {"overlong three-byte", "\xE0\x80\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"}, {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"truncated three-byte", "\xE2\x82"},  {"byte FF", "\xFF"},
  };
  for (const Case& c : cases) {
    // The valid "ok" in front moves the bad string to index 1, so a path that merely named the
    // first element would be noticed.
    Outcome<std::string> value = Json::write(Tree::array({"ok", c.bytes}), {});
    ASSERT_FALSE(value.ok()) << c.name;
    EXPECT_EQ(value.error().path, "[1]") << c.name;
    EXPECT_EQ(value.error().message, "invalid UTF-8 in string") << c.name;
    // For a bad key the path stops at the object that holds it, "x", and does not include the
    // key's own broken bytes.
    Tree object = Tree::object();
    object.set("x", Tree::object({{c.bytes, 1}}));
    // Sorted keys are asked for here, so the check must also hold when the writer orders the
    // members first.
    Outcome<std::string> key = Json::write(object, encodeOptions(false, true, true));
    ASSERT_FALSE(key.ok()) << c.name;
    EXPECT_EQ(key.error().path, "x") << c.name;
    EXPECT_EQ(key.error().message, "invalid UTF-8 in key") << c.name;
  }
}

// The writer shares the reader's limit of 512 levels; otherwise it could produce text that the
// library then refuses to read.
TEST(JsonWriteTest, TreesDeeperThanTheParserAcceptsAreRefused) {
  Tree deep = Tree::array();
  // Starting from one empty array, 600 wrappings make 601 levels, well past the limit.
  for (int i = 0; i < 600; ++i) deep = Tree::array({std::move(deep)});
  EXPECT_FALSE(Json::write(deep, {}).ok());
}

// A caller keeps the text it is handed: a small document written after a
// large one must not carry the large one's buffer with it.
TEST(JsonWriteTest, ASmallDocumentAfterALargeOneHoldsNoLargeBuffer) {
  // Four megabytes of plain text, so a buffer reused from this write would stand out against the
  // 64 KB bound below.
  const Tree large = Tree(std::string(4 << 20, 'x'));
  const Outcome<std::string> first = Json::write(large, {});
  ASSERT_TRUE(first.ok());
  const Outcome<std::string> tree = Json::write(Tree(std::string("small")), {});
  ASSERT_TRUE(tree.ok());
  // The text is seven bytes with its quotes. The check is on capacity, since the size would be
  // right even in an oversized buffer.
  EXPECT_LT(tree->capacity(), 64u << 10);
  // Typed encoding of a vector is checked separately because it can go straight to text without
  // building a tree.
  const Outcome<std::string> direct = Json::encode(std::vector<int64_t>{1, 2, 3}, {});
  ASSERT_TRUE(direct.ok());
  EXPECT_LT(direct->capacity(), 64u << 10);
}

// Depth is judged before syntax: 100000 open brackets are also unclosed, yet the error is about
// nesting. Brackets within strings do not count, and an escaped quote must not be taken for the
// end of the string.
TEST(JsonParseTest, AcceptsAndRefusesWholeDocuments) {
  // The two texts stand on either side of the limit: 512 levels read, 513 do not.
  const std::string deep512 = std::string(512, '[') + std::string(512, ']');
  const std::string deep513 = std::string(513, '[') + std::string(513, ']');
  // Objects must count towards the same limit as arrays, so this nests 513 of them around the
  // number 1.
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 513; ++i) s += "{\"a\":";
    return s + "1" + std::string(513, '}');
  }();
  // The message is a beginning, not the whole text, because most messages go on with a byte
  // position. Accepted rows leave it empty.
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* message;  // start of the error message
  } cases[] = {
      {"white space around", " \n{\"a\":[1,2]}\t ", true, ""},
      {"lone scalar", "12", true, ""},
      {"512 levels", deep512, true, ""},
      {"513 levels", deep513, false, "nesting deeper than 512 levels"},
      {"513 object levels", deepObjects, false, "nesting deeper than 512 levels"},
      {"100000 open brackets", std::string(100000, '['), false, "nesting deeper than 512 levels"},
      {"brackets inside a string do not nest", "\"" + std::string(100000, '[') + "\"", true, ""},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(600, '[') + "\"]", true, ""},
      {"empty", "", false, "malformed JSON"},
      {"trailing garbage", "[1,2] x", false, "malformed JSON"},
      {"second value", "{} {}", false, "malformed JSON"},
      {"trailing comma", "{\"a\":1,}", false, "malformed JSON"},
      {"unclosed", "[1", false, "malformed JSON"},
      {"comment", "[1 /* no */]", false, "malformed JSON"},
      {"raw control in string", "\"a\nb\"", false, "malformed JSON"},
      {"number beyond double", "1e999", false, "number out of range"},
      {"invalid UTF-8 in string", "[\"\xC3\"]", false, "invalid UTF-8"},
      {"overlong in string", "\"\xC0\xAF\"", false, "invalid UTF-8"},
      {"overlong three-byte", "\"\xE0\x80\xAF\"", false, "invalid UTF-8"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", false, "invalid UTF-8"},
      {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", false, "invalid UTF-8"},
      {"invalid UTF-8 in key", "{\"\xFF\":1}", false, "invalid UTF-8"},
      {"invalid UTF-8 after the value", "[1] \xC3", false, "invalid UTF-8"},
      {"unpaired high surrogate escape", R"("\ud800")", false, "malformed JSON"},
      {"high surrogate escape then text", R"("\ud800x")", false, "malformed JSON"},
      {"unpaired low surrogate escape", R"("\udc00")", false, "malformed JSON"},
      {"reversed surrogate pair", R"("\udc00\ud800")", false, "malformed JSON"},
  };
  for (const Case& c : cases) {
    Outcome<Tree> result = Json::parse(c.text);
    ASSERT_EQ(result.ok(), c.ok) << c.name;
    if (!c.ok) {
      // rfind with start 0 can match at position 0 alone, so this asks whether the message begins
      // with the expected words.
      EXPECT_EQ(result.error().message.rfind(c.message, 0), 0u)
          << c.name << ": " << result.error().message;
    }
  }
}

// The number kind follows from how it is written and how large it is: -1 is an integer, 2^64 - 1
// exceeds the signed range and becomes unsigned, and 1.0 is floating because of its fraction.
TEST(JsonParseTest, KeepsValueKindsKeyOrderAndTheLaterOfRepeatedKeys) {
  Outcome<Tree> doc = Json::parse(
      R"({"z":1,"a":-1,"big":18446744073709551615,"f":1.0,"b":true,"z":"later","s":"\ud83d\ude00\u00e9"})");
  ASSERT_TRUE(doc.ok());
  // The keys are gathered into a list because comparing trees would not show their order: equality
  // holds between differently ordered objects, as the sorted rewrites further down rely on.
  std::vector<std::string> keys;
  for (const auto& [key, value] : *doc->asObject()) keys.push_back(key);
  // "z" stays first although the value it holds came from its second appearance near the end.
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "big", "f", "b", "s"}));
  EXPECT_EQ(*doc->find("z"), Tree("later"));
  EXPECT_EQ(doc->find("a")->kind(), Tree::Kind::integer);
  EXPECT_EQ(doc->find("big")->kind(), Tree::Kind::unsignedInteger);
  EXPECT_EQ(doc->find("f")->kind(), Tree::Kind::floating);
  EXPECT_EQ(doc->find("b")->kind(), Tree::Kind::boolean);
  // A paired surrogate escape becomes one four-byte scalar.
  EXPECT_EQ(*doc->find("s"), Tree("\xF0\x9F\x98\x80\xC3\xA9"));
}

// Member names made to share one standard hash value, every third of them
// repeated later with another value: each name stays once, at its first
// place, with its last value.
TEST(JsonParseTest, NamesSharingOneStandardHashFoldAsAnyOthers) {
  // The names are pasted between quotes below without escaping, so they must contain no quote,
  // backslash or control byte.
  const std::vector<std::string> names = CraftedKeys::colliding(3000, CraftedKeys::jsonPlain());
  std::string text = "{";
  // The expected members in reading order; placeOf maps a name to its index here, so a repeat can
  // change the value without moving the entry.
  std::vector<std::pair<std::string, int64_t>> expected;
  std::map<std::string, size_t> placeOf;
  // Extends the text and the expected result together, so the two cannot drift apart.
  const auto add = [&](const std::string& name, int64_t value) {
    // The text is just "{" before the first member, so a length above 1 means a comma is due.
    text += (text.size() > 1 ? ",\"" : "\"") + name + "\":" + std::to_string(value);
    // try_emplace leaves an existing entry alone and says whether it added one. A new name records
    // the index its entry is about to take; for a known name the iterator leads to the earlier
    // index.
    const auto [at, added] = placeOf.try_emplace(name, expected.size());
    if (added) {
      expected.emplace_back(name, value);
    } else {
      expected[at->second].second = value;
    }
  };
  for (size_t i = 0; i < names.size(); ++i) {
    add(names[i], static_cast<int64_t>(i));
    // At i = 2 the name from i = 0 comes again with -2, at i = 5 the one from i = 3 with -5. Two
    // other names lie between the first use and the repeat, so folding just neighbouring members
    // would not pass. The 3000 names give 1000 repeats.
    if (i % 3 == 2) add(names[i - 2], -static_cast<int64_t>(i));
  }
  text += "}";
  const Outcome<Tree> doc = Json::parse(text);
  ASSERT_TRUE(doc.ok());
  std::vector<std::pair<std::string, int64_t>> read;
  for (const auto& [key, value] : *doc->asObject()) read.emplace_back(key, *value.asInt64());
  // Comparing lists of pairs checks names, values and order at once.
  EXPECT_EQ(read, expected);
}

TEST(JsonParseTest, WrittenTextReadsBackAsTheSameTree) {
  const char* texts[] = {
      R"({"a":[1,-2,3.5,1e-05,1e+300,"x/y\n\u0001",null,true,false],"b":{"c":{}}})",
      R"([18446744073709551615,-9223372036854775808,0.1,"\u00e9\ud83d\ude00"])",
  };
  for (const char* text : texts) {
    // The starting tree comes from the oracle, so the library's reader is compared with something
    // it did not produce itself.
    const Tree original = tree(text);
    for (bool pretty : {false, true}) {
      for (bool escapeSlashes : {false, true}) {
        // Layout and slash escaping change the bytes but must not change what is read back.
        Outcome<std::string> out =
            Json::write(original, encodeOptions(pretty, false, escapeSlashes));
        ASSERT_TRUE(out.ok());
        Outcome<Tree> back = Json::parse(*out);
        ASSERT_TRUE(back.ok()) << *out;
        EXPECT_EQ(*back, original) << *out;
      }
    }
  }
}

// Whole numbers beyond the 64-bit ranges, which the fast parser refuses, read
// as the nearest doubles as they always have, and keep their digits besides;
// "-0" stays an integer.
TEST(JsonParseTest, NumbersKeepTheirKindsWhateverTheirSize) {
  // The value column holds the nearest double even for integer kinds: 18446744073709551615 is 2^64
  // - 1, whose nearest double is 2^64. The last column tells whether the original digits stay
  // available.
  struct Case {
    const char* text;
    Tree::Kind kind;
    double value;
    bool keepsDigits;
  } cases[] = {
      {"18446744073709551615", Tree::Kind::unsignedInteger, 18446744073709551615.0, false},
      {"18446744073709551616", Tree::Kind::floating, 18446744073709551616.0, true},
      {"-9223372036854775808", Tree::Kind::integer, -9223372036854775808.0, false},
      // The nearest double to -2^63 - 1 is -2^63.
      {"-9223372036854775809", Tree::Kind::floating, -9223372036854775808.0, true},
      {"123456789012345678901234567890", Tree::Kind::floating, 1.2345678901234568e29, true},
      {"-0", Tree::Kind::integer, 0, false},
      {"1", Tree::Kind::integer, 1, false},
      {"1.0", Tree::Kind::floating, 1, false},
      {"1E2", Tree::Kind::floating, 100, false},
      {"1e-400", Tree::Kind::floating, 0, false},
      {"10000000000000000000.0", Tree::Kind::floating, 1e19, false},
  };
  for (const Case& c : cases) {
    // A number alone in the text ends at the end of the input, one in an array at the bracket, so
    // both endings are read.
    for (const std::string& text : {std::string(c.text), "[" + std::string(c.text) + "]"}) {
      Outcome<Tree> doc = Json::parse(text);
      ASSERT_TRUE(doc.ok()) << text;
      // Takes the number out of its array where there is one, so the checks below serve both
      // forms.
      const Tree& number = doc->isArray() ? *doc->at(0) : *doc;
      EXPECT_EQ(number.kind(), c.kind) << text;
      // Zero and negative zero compare equal, so this line cannot tell them apart; the sign is
      // checked separately after the loop.
      EXPECT_EQ(number.asDouble(), c.value) << text;
      // Digits are kept for whole numbers outside the 64-bit ranges. 10000000000000000000.0 is
      // just as large as some of these, but it is written with a fraction and so keeps none.
      EXPECT_EQ(number.bigIntegerText(),
                c.keepsDigits ? std::optional<std::string_view>(c.text) : std::nullopt)
          << text;
    }
  }
  // With a fraction the text is a double and keeps its sign, unlike "-0", which is the integer 0.
  EXPECT_TRUE(std::signbit(*Json::parse("-0.0")->asDouble()));
  // Typed reading takes the same way for such documents.
  EXPECT_EQ(*Json::decode<std::vector<double>>("[18446744073709551616, -0]", {}),
            (std::vector<double>{18446744073709551616.0, 0}));
}

// A whole number beyond 64 bits is written back with the digits it was read
// with, wherever it stands and however the text is laid out, so a document
// read and written again keeps every number's value; its nearest double
// (1.2345678901234568e+29) would not. Past the double range it is refused as
// before.
TEST(JsonParseTest, IntegersBeyond64BitsGoBackAsTheyWereRead) {
  // 309 digits, about the largest power of ten a double can hold. One more zero, as at the end of
  // this test, is out of range.
  const std::string largest308 = "1" + std::string(308, '0');  // 10^308 < DBL_MAX
  const std::string numbers[] = {
      "123456789012345678901234567890",
      "-123456789012345678901234567890",
      "18446744073709551616",   // 2^64
      "-9223372036854775809",   // -2^63 - 1
      "-18446744073709551616",  // -2^64
      largest308,
      "-" + largest308,
  };
  for (const std::string& number : numbers) {
    // The number stands alone, first in an array, and as a member at two depths of an object, so
    // it is followed in turn by the end of the text, a comma and a bracket.
    const std::string texts[] = {
        number,
        "[" + number + ",1,-0,1.5]",
        R"({"z":)" + number + R"(,"a":{"b":[)" + number + "]}}",
    };
    for (const std::string& text : texts) {
      Outcome<Tree> doc = Json::parse(text);
      ASSERT_TRUE(doc.ok()) << text;
      Outcome<std::string> again = Json::write(*doc, {});
      ASSERT_TRUE(again.ok()) << text;
      // Compact output writes "-0" as 0; everything else comes back byte for byte.
      std::string expected = text;
      // Of the three texts the array alone contains ",-0,". For the others find gives npos and the
      // text is expected back unchanged.
      if (const size_t zero = expected.find(",-0,"); zero != std::string::npos) {
        expected.replace(zero, 4, ",0,");
      }
      EXPECT_EQ(*again, expected);
      // Bit 0 of the variant chooses pretty and bit 1 sorted keys, so 0 to 3 run through the four
      // combinations.
      for (int variant = 0; variant < 4; ++variant) {
        Outcome<std::string> laidOut =
            Json::write(*doc, encodeOptions(variant & 1, variant & 2, true));
        ASSERT_TRUE(laidOut.ok());
        // White space and key order differ between the variants, so the digits are searched for
        // and not compared at a fixed place.
        EXPECT_NE(laidOut->find(number), std::string::npos) << *laidOut;
        // The object lists "z" before "a", and sorted output turns them round. The trees must
        // still be equal, so equality here does not depend on member order.
        EXPECT_EQ(*Json::parse(*laidOut), *doc) << *laidOut;
      }
    }
  }
  // 10^309 is above the largest double, about 1.8 x 10^308. Such a number has no nearest finite
  // double, so keeping its digits does not save it.
  EXPECT_EQ(Json::parse("1" + std::string(309, '0')).error().message, "number out of range");
  EXPECT_EQ(Json::parse("[-1" + std::string(309, '0') + "]").error().message,
            "number out of range");
}

// Every refusal names the byte where reading stopped: the byte that broke a
// token (the length at the end of the text), else the last byte of the token
// that does not belong there.
TEST(JsonParseTest, RefusalsNameTheByteWhereReadingStopped) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "malformed JSON at byte 0"},
      {"only white space", "  ", "malformed JSON at byte 2"},
      {"trailing comma: the bracket", "[1,]", "malformed JSON at byte 3"},
      {"cut literal: its end", "tru", "malformed JSON at byte 3"},
      {"wrong literal letter", "[trux]", "malformed JSON at byte 4"},
      {"leading zero: the second number", "01", "malformed JSON at byte 1"},
      {"lone minus: its end", "-", "malformed JSON at byte 1"},
      {"exponent without digits", "1.5e", "malformed JSON at byte 4"},
      {"missing comma: the second number", "[1 22]", "malformed JSON at byte 4"},
      {"key not a string: the whole number", "{12:1}", "malformed JSON at byte 2"},
      {"high surrogate then a quote", R"(["\ud800"])", "malformed JSON at byte 8"},
      {"low surrogate first: its last digit", R"(["\udc00"])", "malformed JSON at byte 7"},
      {"high surrogate then a non-surrogate", R"(["\ud800\u0041"])", "malformed JSON at byte 13"},
      {"bad hex digit", R"("\u12x4")", "malformed JSON at byte 5"},
      {"a NUL byte for a value", std::string("[\0]", 3), "malformed JSON at byte 1"},
      {"number beyond double", "[1, 1e400]", "number out of range"},
      {"beyond double before bad bytes", "[1e400, \"\xFF\"]", "number out of range"},
      {"bad bytes before a number beyond double", "[\"\xFF\", 1e400]", "invalid UTF-8 at byte 2"},
      {"bad bytes anywhere win over the syntax", "[1,] \xC3", "invalid UTF-8 at byte 5"},
      {"half a byte order mark", "\xEF\xBB[1]", "invalid UTF-8 at byte 0"},
      {"513 levels: the 513th bracket", std::string(513, '[') + std::string(513, ']'),
       "nesting deeper than 512 levels at byte 512"},
  };
  for (const Case& c : cases) {
    Outcome<Tree> result = Json::parse(c.text);
    ASSERT_FALSE(result.ok()) << c.name;
    // Text that did not parse has no tree to point into, so the place is in the message and the
    // path stays empty.
    EXPECT_EQ(result.error().path, "") << c.name;
    // The whole message is compared here, position included, where the earlier acceptance test
    // looks just at its beginning.
    EXPECT_EQ(result.error().message, c.message) << c.name;
    // The old reader said the same.
    const Outcome<JsonOracle::Tree> old = JsonOracle::parse(c.text);
    // Running the same rows through the oracle shows that the expected messages are its wording
    // too, not just the library's.
    ASSERT_FALSE(old.ok()) << c.name;
    EXPECT_EQ(old.error().message, c.message) << c.name;
  }
  // A byte order mark before the value is skipped, as before.
  EXPECT_EQ(*Json::parse("\xEF\xBB\xBF[1]"), Tree::array({1}));
  // An empty view with no address at all is just empty text.
  const Outcome<Tree> none = Json::parse(std::string_view());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "malformed JSON at byte 0");
}

// The old reader took a NUL byte where a token could start for the end of the
// text and accepted anything after it. Text after the value is refused, a NUL
// byte included.
TEST(JsonParseTest, ANulByteAfterTheValueIsRefused) {
  // The texts carry explicit lengths since they contain a NUL: "123", NUL and "x" make 5 bytes,
  // and the two small documents with a NUL between them make 7 + 1 + 7 = 15.
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"a number then NUL and a letter", std::string("123\0x", 5), "malformed JSON at byte 3"},
      {"a second document", std::string("{\"a\":1}\0{\"b\":2}", 15), "malformed JSON at byte 7"},
      {"white space then NUL", std::string("[1] \0", 5), "malformed JSON at byte 4"},
      {"NUL then bad bytes", std::string("1\0\xFF", 3), "invalid UTF-8 at byte 2"},
  };
  for (const Case& c : cases) {
    // This documents the one deliberate difference from the oracle. If the oracle began to refuse
    // these texts too, the assertion would show that the difference is gone.
    ASSERT_TRUE(JsonOracle::parse(c.text).ok()) << c.name << ": the old reader's fault";
    Outcome<Tree> result = Json::parse(c.text);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
    // Typed reading must refuse the same texts, even when the type asked for is the tree itself.
    EXPECT_FALSE(Json::decode<Tree>(c.text, {}).ok()) << c.name;
  }
}

// ---- Typed reading --------------------------------------------------------------

template <class T>
Error decodeError(std::string_view text, const Json::DecodeOptions& options = {}) {
  // The type cannot be deduced from the arguments, so callers name it. Use this helper where
  // decoding must fail and the error is what matters.
  Outcome<T> result = Json::decode<T>(text, options);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // give. After an unexpected success the empty Error below also fails the caller's comparison.
  EXPECT_FALSE(result.ok()) << text;
  return result.ok() ? Error{} : result.error();
}

// Nothing is converted between kinds: 1 and 0 are not booleans, and the string "2" is not a
// number. The message names the kind wanted and the kind found.
TEST(JsonDecodeTest, BooleansAndStringsAreNotNumbers) {
  EXPECT_EQ(*Json::decode<bool>("true", {}), true);
  EXPECT_EQ(decodeError<bool>("1").message, "expected a boolean, found number");
  EXPECT_EQ(decodeError<bool>("0").message, "expected a boolean, found number");
  EXPECT_EQ(decodeError<double>("true").message, "expected a number, found boolean");
  EXPECT_EQ(decodeError<int>("\"2\"").message, "expected a number, found string");
  EXPECT_EQ(decodeError<std::string>("2").message, "expected a string, found number");
  EXPECT_EQ(decodeError<std::string>("null").message, "expected a string, found null");
}

// A number with a fraction part or an exponent is accepted when its value is whole, so 2.0 reads
// as 2. The limits are uneven: -2^63 fits in the signed range but 2^63 does not, in either
// notation.
TEST(JsonDecodeTest, IntegersMustBeWholeAndInRange) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
    const char* message;
  } cases[] = {
      {"2", 2, ""},
      {"2.0", 2, ""},
      {"-0.0", 0, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"-9.223372036854775808e18", INT64_MIN, ""},  // -2^63 as a double
      {"1.5", std::nullopt, "expected a whole number"},
      {"-0.5", std::nullopt, "expected a whole number"},
      {"9223372036854775808", std::nullopt, "number out of range"},  // 2^63
      {"9.223372036854775808e18", std::nullopt, "number out of range"},
      {"9.3e18", std::nullopt, "number out of range"},
      {"-9.3e18", std::nullopt, "number out of range"},
  };
  for (const Case& c : cases) {
    Outcome<int64_t> result = Json::decode<int64_t>(c.text, {});
    // This asks whether a result is expected, not whether it is nonzero; the "-0.0" row expects 0
    // and still takes this branch.
    if (c.expected) {
      ASSERT_TRUE(result.ok()) << c.text << ": " << result.error().message;
      EXPECT_EQ(*result, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(result.ok()) << c.text;
      EXPECT_EQ(result.error().message, c.message) << c.text;
    }
  }
  // Narrower types have their own limits: -2^31 fits an int and 2^31 does not, and 256 is one past
  // the largest uint8_t.
  EXPECT_EQ(*Json::decode<int>("-2147483648", {}), INT32_MIN);
  EXPECT_EQ(decodeError<int>("2147483648").message, "number out of range");
  EXPECT_EQ(decodeError<uint8_t>("256").message, "number out of range");
}

// A number written as an integer that lies outside a field's range fails the
// field whatever double it rounds to: -2^63 - 1 and -2^63 - 1024 round to
// -2^63, 2^64 + 1 to 2^64. Numbers written with a fraction or an exponent
// read by their double, as they always have. Each text is read straight from
// the parser and from a parsed value.
TEST(JsonDecodeTest, IntegerFieldsTakeOnlyIntegersWrittenInTheirRange) {
  constexpr std::nullopt_t no = std::nullopt;
  // One column per field type, with no value where the field must refuse the text. 4294967296 is
  // 2^32, so it fits both 64-bit types and neither 32-bit one.
  struct Case {
    const char* text;
    std::optional<int64_t> int64;
    std::optional<uint64_t> uint64;
    std::optional<int32_t> int32;
    std::optional<uint32_t> uint32;
  } cases[] = {
      {"9223372036854775807", INT64_MAX, uint64_t{INT64_MAX}, no, no},
      {"9223372036854775808", no, uint64_t{1} << 63, no, no},
      {"-9223372036854775808", INT64_MIN, no, no, no},
      {"-9223372036854775809", no, no, no, no},
      {"-9223372036854776832", no, no, no, no},  // -2^63 - 1024
      {"-9223372036854776833", no, no, no, no},
      {"18446744073709551615", no, UINT64_MAX, no, no},
      {"18446744073709551616", no, no, no, no},  // 2^64
      {"18446744073709551617", no, no, no, no},
      {"-18446744073709551616", no, no, no, no},
      {"123456789012345678901234567890", no, no, no, no},
      {"10000000000000000000", no, 10000000000000000000u, no, no},  // 1e19 as an integer
      {"1e19", no, 10000000000000000000u, no, no},                  // and as a double
      {"2147483647", INT32_MAX, 2147483647u, INT32_MAX, 2147483647u},
      {"-2147483649", -2147483649, no, no, no},
      {"4294967296", 4294967296, 4294967296u, no, no},
      {"-0", 0, 0u, 0, 0u},
      {"-0.0", 0, 0u, 0, 0u},
      {"3.0", 3, 3u, 3, 3u},
      {"1e3", 1000, 1000u, 1000, 1000u},
      {"-9.223372036854775808e18", INT64_MIN, no, no, no},
      // Written with a fraction, so read as a double: -2^63.
      {"-9223372036854775809.0", INT64_MIN, no, no, no},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    // Parsing to a tree has to accept all of these texts; it is the typed step that judges the
    // range.
    Outcome<Tree> parsed = Json::parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    // The parameters are auto because the column types differ. Turning each outcome into an
    // optional lets one comparison cover both success and value.
    const auto expect = [&](auto expected, auto direct, auto viaValue, const char* type) {
      EXPECT_EQ(direct.optional(), expected) << text << " as " << type;
      EXPECT_EQ(viaValue.optional(), expected) << text << " as " << type << ", from a value";
      // The wording is checked for the direct route when it refuses as expected; if it accepts
      // wrongly, the comparison above has already reported it.
      if (!expected && !direct.ok()) {
        EXPECT_EQ(direct.error().message, "number out of range") << text << " as " << type;
      }
    };
    // For -9223372036854775809 both routes must refuse. Its nearest double is -2^63, which would
    // fit, so the double alone cannot decide the matter.
    expect(c.int64, Json::decode<int64_t>(text, {}), Json::fromTree<int64_t>(*parsed, {}), "int64");
    expect(c.uint64, Json::decode<uint64_t>(text, {}), Json::fromTree<uint64_t>(*parsed, {}),
           "uint64");
    expect(c.int32, Json::decode<int32_t>(text, {}), Json::fromTree<int32_t>(*parsed, {}), "int32");
    expect(c.uint32, Json::decode<uint32_t>(text, {}), Json::fromTree<uint32_t>(*parsed, {}),
           "uint32");
    // Inside a record the field fails it, naming the key.
    Outcome<std::map<std::string, int64_t>> record =
        Json::decode<std::map<std::string, int64_t>>(R"({"n":)" + text + "}", {});
    // The int64 column also tells whether a map of such values can be read, and a refusal must
    // carry the member's key as its path.
    EXPECT_EQ(record.ok(), c.int64.has_value()) << text;
    if (!record.ok()) {
      EXPECT_EQ(record.error().path, "n") << text;
    }
  }
}

// Doubles just below 2^64 are 2048 apart, so 18446744073709549568 is the last one that fits; the
// next is 2^64 itself. Negative zero counts as 0, while -1 is refused with or without a fraction.
TEST(JsonDecodeTest, UnsignedIntegersMustBeWholeAndInRange) {
  struct Case {
    const char* text;
    std::optional<uint64_t> expected;
  } cases[] = {
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709549568.0", 18446744073709549568ull},  // largest double below 2^64
      {"3.0", 3},
      {"-0.0", 0},
      {"0", 0},
      {"-1", std::nullopt},
      {"1.8446744073709552e19", std::nullopt},  // 2^64
      {"2.5", std::nullopt},
      {"-1.0", std::nullopt},
  };
  for (const Case& c : cases) {
    Outcome<uint64_t> result = Json::decode<uint64_t>(c.text, {});
    // An absent expected value matches a failed read, so this line covers the accepted and the
    // refused rows alike.
    EXPECT_EQ(result.optional(), c.expected) << c.text;
  }
}

// Reading into a double accepts integers that it cannot hold exactly and rounds them: 2^64 - 1
// becomes 2^64.
TEST(JsonDecodeTest, DoublesReadEveryNumberAndAdmittedSubstitutes) {
  EXPECT_EQ(*Json::decode<double>("3", {}), 3.0);
  EXPECT_EQ(*Json::decode<double>("-3", {}), -3.0);
  EXPECT_EQ(*Json::decode<double>("18446744073709551615", {}), 18446744073709551616.0);
  EXPECT_EQ(*Json::decode<double>("0.1", {}), 0.1);
  EXPECT_EQ(decodeError<double>("\"NaN\"").message, "expected a number, found string");

  Json::DecodeOptions options;
  // Strings are read as numbers just where the options admit them, and by exact spelling: "NaN" is
  // taken and "nan" is still refused as a string.
  options.nonFinite = Json::NonFiniteStrings{"+Inf", "-Inf", "NaN"};
  EXPECT_EQ(*Json::decode<double>("\"+Inf\"", options), kInf);
  EXPECT_EQ(*Json::decode<double>("\"-Inf\"", options), -kInf);
  EXPECT_TRUE(std::isnan(*Json::decode<double>("\"NaN\"", options)));
  EXPECT_EQ(decodeError<double>("\"nan\"", options).message, "expected a number, found string");
}

TEST(JsonDecodeTest, GeometryAndIdentifierForms) {
  // A third element is ignored, but fewer than two are an error.
  const Point p = *Json::decode<Point>("[1, 2.5, 99]", {});
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2.5);
  const Size s = *Json::decode<Size>("[3, 4]", {});
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 4);
  // The rectangle keeps the origin and size it was given, negative width included.
  const Rect r = *Json::decode<Rect>("[[1, 2], [-3, 4]]", {});
  EXPECT_EQ(r.origin.x, 1);
  EXPECT_EQ(r.origin.y, 2);
  EXPECT_EQ(r.size.width, -3);
  EXPECT_EQ(r.size.height, 4);
  // A rectangle is written as two pairs, origin then size, and its negative width goes out as it
  // was given.
  EXPECT_EQ(*Json::encode(Rect(1, 2, -3, 4.5), {}), "[[1,2],[-3,4.5]]");

  struct Case {
    const char* name;
    Error error;
  } failures[] = {
      {"one number", decodeError<Point>("[1]")},
      {"not an array", decodeError<Point>("{\"x\":1,\"y\":2}")},
      {"text element", decodeError<Size>("[1,\"2\"]")},
      {"short size", decodeError<Rect>("[[1,2],[3]]")},
      {"bad origin element", decodeError<Rect>("[[1,null],[3,4]]")},
      {"lone rectangle", decodeError<Rect>("[[1,2]]")},
  };
  // Matched with the table above by index, so a row added to one must be added at the same place
  // in the other; the loop takes its length from the failures. The paths show how far reading got:
  // "[0][1]" is the second number of the origin.
  const Error expected[] = {
      {"", "expected 2 numbers, found 1"},
      {"", "expected an array, found object"},
      {"[1]", "expected a number, found string"},
      {"[1]", "expected 2 numbers, found 1"},
      {"[0][1]", "expected a number, found null"},
      {"", "expected an origin and a size, found 1 elements"},
  };
  for (size_t i = 0; i < std::size(failures); ++i) {
    EXPECT_EQ(failures[i].error.path, expected[i].path) << failures[i].name;
    EXPECT_EQ(failures[i].error.message, expected[i].message) << failures[i].name;
  }

  // Lower-case hex is accepted and upper case is written. The same digits without dashes are
  // refused.
  const Uuid id = *Json::decode<Uuid>("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"", {});
  EXPECT_EQ(*Json::encode(id, {}), "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"");
  EXPECT_EQ(decodeError<Uuid>("\"E621E1F8C36C495A93FC0C247A3E6E5F\"").message, "expected a UUID");
}

// A small record that reads like the library's records do.
struct Entry {
  // "tail" must be present when read, while "name" may be missing or null.
  double tail = 0;
  std::optional<std::string> name;
};

// Nests records in a list and numbers in a map, so error paths gain an index or a key on the way
// up.
struct Doc {
  std::vector<Entry> items;
  std::map<std::string, int> counts;
};

}  // namespace

// The Entry codec works through trees alone, with no direct write to text. The Mark tests further
// down depend on that to cover a record that mixes both ways.
template <>
struct Json::Codec<Entry> {
  // The order of these calls is the order of keys in unsorted output, and an absent name adds no
  // key.
  static Tree encode(const Entry& e, const EncodeOptions& options) {
    ObjectWriter w(options);
    w.required("tail", e.tail);
    w.optional("name", e.name);
    return w.take();
  }
  // The calls need no check in between: a failed field is remembered by the reader, and finish
  // gives back either the record or the error.
  static Outcome<Entry> decode(const Tree& value, const DecodeOptions& options) {
    ObjectReader r(value, options);
    Entry e;
    r.required("tail", e.tail);
    r.optional("name", e.name);
    return r.finish(e);
  }
};

// The list and the map are handed on to the codecs of their elements, so a bad "tail" in the
// fourth item comes back as "items[3].tail".
template <>
struct Json::Codec<Doc> {
  static Tree encode(const Doc& d, const EncodeOptions& options) {
    ObjectWriter w(options);
    w.required("items", d.items);
    w.required("counts", d.counts);
    return w.take();
  }
  // The order of the calls decides which error is reported when several fields are bad: "items"
  // comes before "counts" whatever order the text has.
  static Outcome<Doc> decode(const Tree& value, const DecodeOptions& options) {
    ObjectReader r(value, options);
    Doc d;
    r.required("items", d.items);
    r.required("counts", d.counts);
    return r.finish(d);
  }
};

namespace {}  // namespace

// A record with a field list.
struct Listed {
  // One field for each way a key can be treated: "a" must be there, "b" may be absent, and "c"
  // keeps its initial value when the key is missing or null.
  int a = 0;
  std::optional<std::string> b;
  std::string c = "default";
};

// The base class supplies reading, writing and tree conversion from the single field list below,
// so a new field is added in one place and cannot be read but forgotten in writing.
template <>
struct Json::Codec<Listed> : Json::RecordCodec<Listed> {
  // The record type is a parameter so that the same list can take a const record to write from and
  // a mutable one to fill.
  template <class Io, class Record>
  static void fields(Io& io, Record& r) {
    io.required("a", r.a);
    io.optional("b", r.b);
    io.defaulted("c", r.c);
  }
};

namespace {

// Read straight from the text and from a parsed value alike: a repeated key
// reads as its last value, for records and maps.
TEST(JsonDecodeTest, ARepeatedKeyReadsAsItsLastValue) {
  // The values a, b and c count for accepted rows and the path for refused ones; the other columns
  // are fillers.
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    int a;
    std::optional<std::string> b;
    std::string c;
    const char* path;
  } cases[] = {
      {"a bad value given again", R"({"a":"x","a":2})", true, 2, std::nullopt, "default", ""},
      {"a good value spoilt later", R"({"a":2,"a":"x"})", false, 0, std::nullopt, "", "a"},
      {"null given last", R"({"a":1,"b":"x","b":null,"c":"y"})", true, 1, std::nullopt, "y", ""},
      {"members in any order", R"({"c":null,"b":"x","a":3})", true, 3, "x", "default", ""},
      {"a required key missing", R"({"b":"x"})", false, 0, std::nullopt, "", "a"},
  };
  for (const Case& c : cases) {
    const Outcome<Listed> direct = Json::decode<Listed>(c.text, {});
    // The parse result is used unchecked because the texts are valid JSON throughout; what fails
    // in some rows is the typed step.
    const Outcome<Listed> viaValue = Json::fromTree<Listed>(*Json::parse(c.text), {});
    // Both outcomes go through the same checks, so a difference between the two routes shows as a
    // failure in one of them.
    for (const Outcome<Listed>* result : {&direct, &viaValue}) {
      ASSERT_EQ(result->ok(), c.ok) << c.name;
      if (c.ok) {
        EXPECT_EQ((*result)->a, c.a) << c.name;
        EXPECT_EQ((*result)->b, c.b) << c.name;
        EXPECT_EQ((*result)->c, c.c) << c.name;
      } else {
        EXPECT_EQ(result->error().path, c.path) << c.name;
      }
    }
  }
  using Counts = std::map<std::string, int>;
  // The early "bad" for "x" must not fail the map, since a later member replaces it. In the next
  // text the order is reversed and the failure stands.
  EXPECT_EQ(*Json::decode<Counts>(R"({"x":"bad","y":1,"x":2})", {}), (Counts{{"x", 2}, {"y", 1}}));
  const Outcome<Counts> spoilt = Json::decode<Counts>(R"({"x":1,"y":1,"x":"bad"})", {});
  ASSERT_FALSE(spoilt.ok());
  EXPECT_EQ(spoilt.error().path, "x");
}

// One field list drives equality too: texts by canonical equivalence.
TEST(JsonDecodeTest, FieldListsDriveEquality) {
  // Both spell e acute: the first as the single scalar U+00E9, the second as the letter e followed
  // by the combining accent U+0301. Their bytes differ, so a plain string comparison would call
  // the records unequal.
  const Listed composed{1, "\xC3\xA9", "x"};
  const Listed decomposed{1, "e\xCC\x81", "x"};
  EXPECT_TRUE(Json::fieldsEqual(composed, decomposed));
  // An absent text differs from a present one, and a difference in a number is enough by itself.
  EXPECT_FALSE(Json::fieldsEqual(composed, Listed{1, std::nullopt, "x"}));
  EXPECT_FALSE(Json::fieldsEqual(composed, Listed{2, "\xC3\xA9", "x"}));
  // Every key written, the absent optional left out; read back whole.
  EXPECT_EQ(*Json::encode(Listed{4, std::nullopt, "z"}, {}), R"({"a":4,"c":"z"})");
  // The same field list also has to produce the tree, here with the optional present.
  EXPECT_EQ(Json::write(Json::toTree(Listed{4, "q", "z"}, {}), {}).value(),
            R"({"a":4,"b":"q","c":"z"})");
}

// In the first row the items at index 3 and 4 are both bad, and the error names index 3. A
// required key that is null is reported like one that is missing.
TEST(JsonDecodeTest, RecordsReportTheFirstFailingKeyPath) {
  struct Case {
    const char* name;
    const char* text;
    const char* path;
    const char* message;
  } cases[] = {
      {"nested element field",
       R"({"items":[{"tail":1},{"tail":2},{"tail":3},{"tail":"x"},{"tail":true}],"counts":{}})",
       "items[3].tail", "expected a number, found string"},
      {"missing required key", R"({"items":[{"name":"a"}],"counts":{}})", "items[0].tail",
       "missing key"},
      {"null required key", R"({"items":[{"tail":null}],"counts":{}})", "items[0].tail",
       "missing key"},
      {"element not an object", R"({"items":[{"tail":1},[]],"counts":{}})", "items[1]",
       "expected an object, found array"},
      {"caller's order decides the first", R"({"counts":{"a":"x"},"items":"no"})", "items",
       "expected an array, found string"},
      {"map member", R"({"items":[],"counts":{"a":1,"b":2.5}})", "counts.b",
       "expected a whole number"},
      {"missing map", R"({"items":[]})", "counts", "missing key"},
      {"not an object", "[]", "", "expected an object, found array"},
  };
  for (const Case& c : cases) {
    Outcome<Doc> result = Json::decode<Doc>(c.text, {});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().path, c.path) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
}

TEST(JsonDecodeTest, RecordsIgnoreUnknownKeysAndRoundTrip) {
  // Unknown keys stand both in the outer record and in one of the items, so they must be skipped
  // at either level.
  Outcome<Doc> doc = Json::decode<Doc>(
      R"({"extra":[1],"items":[{"tail":2.0,"name":null,"more":1},{"tail":-1.5,"name":"b/c"}],"counts":{"z":1,"a":2}})",
      {});
  ASSERT_TRUE(doc.ok()) << doc.error().describe();
  ASSERT_EQ(doc->items.size(), 2u);
  EXPECT_EQ(doc->items[0].tail, 2.0);
  EXPECT_FALSE(doc->items[0].name.has_value());
  EXPECT_EQ(doc->items[1].name, "b/c");
  // The text gives "z" before "a"; the map holds them sorted, which is also the order it is
  // written in, even without the sorted option.
  EXPECT_EQ(doc->counts, (std::map<std::string, int>{{"a", 2}, {"z", 1}}));
  // The absent name leaves no key; the map writes in its own order.
  EXPECT_EQ(*Json::encode(*doc, {}),
            R"({"items":[{"tail":2},{"tail":-1.5,"name":"b\/c"}],"counts":{"a":2,"z":1}})");
}

TEST(JsonDecodeTest, OptionalsInArraysReadNullAsAbsent) {
  using List = std::vector<std::optional<int>>;
  // An array has to keep its length, so an absent element is written as null and not left out as
  // an absent record field is.
  EXPECT_EQ(*Json::decode<List>("[1,null,3]", {}), (List{1, std::nullopt, 3}));
  EXPECT_EQ(*Json::encode(List{1, std::nullopt}, {}), "[1,null]");
  const Error error = decodeError<List>("[1,null,\"x\"]");
  // The null counts as an element, so the bad string is at index 2.
  EXPECT_EQ(error.path, "[2]");
}

// One instant, half a second after the start of 1970, is taken through each strategy. In reference
// seconds it is 0.5 - 978307200 = -978307199.5, and in milliseconds it is 500.
TEST(JsonDecodeTest, DatesTravelInTheCallersStrategy) {
  struct Case {
    Json::DateStrategy strategy;
    const char* text;
  } cases[] = {
      {Json::DateStrategy::referenceSeconds, "-978307199.5"},
      {Json::DateStrategy::secondsSince1970, "0.5"},
      {Json::DateStrategy::millisecondsSince1970, "500"},
      {Json::DateStrategy::iso8601, "\"1970-01-01T00:00:00Z\""},
  };
  const Date date = Date::fromUnixSeconds(0.5);
  for (const Case& c : cases) {
    Json::EncodeOptions encode;
    encode.dates = c.strategy;
    EXPECT_EQ(*Json::encode(date, encode), c.text);
    // Reading needs the same strategy as writing: the text does not say which one was used, and a
    // bare number would be taken for another instant.
    Json::DecodeOptions decode;
    decode.dates = c.strategy;
    Outcome<Date> back = Json::decode<Date>(c.text, decode);
    ASSERT_TRUE(back.ok()) << c.text;
    // ISO 8601 keeps whole seconds only.
    const double expected = c.strategy == Json::DateStrategy::iso8601 ? 0 : 0.5;
    EXPECT_EQ(back->unixSeconds(), expected) << c.text;
  }
  Json::DecodeOptions iso;
  iso.dates = Json::DateStrategy::iso8601;
  // The two failures differ: a number is the wrong kind of value, while a string without a time of
  // day is the right kind but not a full date.
  EXPECT_EQ(decodeError<Date>("0", iso).message, "expected an ISO 8601 date string, found number");
  EXPECT_EQ(decodeError<Date>("\"1970-01-01\"", iso).message, "expected an ISO 8601 date");
  // A date with no four-digit year cannot be written as text.
  Json::EncodeOptions isoOut;
  isoOut.dates = Json::DateStrategy::iso8601;
  // 253402300800 seconds after 1970 is the first second of the year 10000.
  EXPECT_FALSE(Json::encode(Date::fromUnixSeconds(253402300800.0), isoOut).ok());
}

// A record written both ways: through a tree (encode) and straight to text
// (write), from one list of fields given out of key order.
struct Mark {
  // The field types are chosen to reach different writers: a number, text, a point, identifiers, a
  // large integer, a boolean, and a list that may itself be absent or have absent elements.
  double tail = 0;
  std::optional<std::string> name;
  Point at;
  std::vector<Uuid> ids;
  std::optional<int64_t> z;
  bool flag = false;
  std::optional<std::vector<std::optional<double>>> samples;
  std::vector<Entry> entries;  // a codec with no write(): goes through its tree
};

// The list is a template so that the tree writer and the direct writer can both be driven by it,
// and so cannot disagree on keys or order. Sorted by bytes the keys run Z, a/b, at, entries, ids,
// name, tail, e acute, which is far from the order given. The slash in one key makes escaping
// matter for keys too.
template <class Io, class MarkRef>
void markFields(Io& io, MarkRef& mark) {
  io.required("tail", mark.tail);
  io.optional("name", mark.name);
  io.required("at", mark.at);
  io.required("ids", mark.ids);
  io.optional("Z", mark.z);
  io.required("\u00e9", mark.flag);
  io.optional("a/b", mark.samples);
  io.required("entries", mark.entries);
}

// Lists "b" only when asked: a record that breaks writeRecord's rule of the
// same keys on every call.
struct Varying {
  // Two objects of this type can have different sets of keys, so nothing worked out from the first
  // may be taken for granted with the second.
  bool withB = false;
  int a = 1;
  int b = 2;
};

}  // namespace

// Offers a tree and a direct write; the comparison test below holds the second to the first.
template <>
struct Json::Codec<Mark> {
  static Tree encode(const Mark& mark, const EncodeOptions& options) {
    ObjectWriter w(options);
    markFields(w, mark);
    return w.take();
  }
  // The lambda starts the field list afresh whenever it is called, so it must have no side effects
  // and give the same keys for the same mark. The bool result is passed straight on to the caller.
  static bool write(Writer& writer, const Mark& mark) {
    return writeRecord<Mark>(writer, [&](auto& io) { markFields(io, mark); });
  }
};

template <>
struct Json::Codec<Varying> {
  template <class Io>
  static void fields(Io& io, const Varying& v) {
    // "b" is listed ahead of "a", so sorted output has to put the optional key after the one that
    // is always present.
    if (v.withB) io.required("b", v.b);
    io.required("a", v.a);
  }
  static Tree encode(const Varying& v, const EncodeOptions& options) {
    ObjectWriter w(options);
    fields(w, v);
    return w.take();
  }
  // Hands over the very list that encode uses, so the varying key varies in the same way on both
  // routes.
  static bool write(Writer& writer, const Varying& v) {
    return writeRecord<Varying>(writer, [&](auto& io) { fields(io, v); });
  }
};

namespace {

// encode() goes straight to text where a codec can; write() of the codec's
// tree is the reference it must match, in bytes and in failures, under every
// formatting option.
TEST(JsonWriteTest, DirectTextMatchesTheWrittenTree) {
  // std::function hides the type of the value, which lets records, numbers, dates and trees share
  // one table.
  struct Case {
    std::string name;
    std::function<Outcome<std::string>(const Json::EncodeOptions&)> direct, viaTree;
  };
  // Both lambdas keep their own copy of the value, so the table does not depend on the locals it
  // was built from.
  auto both = [](std::string name, auto value) {
    return Case{
        name, [value](const Json::EncodeOptions& o) { return Json::encode(value, o); },
        [value](const Json::EncodeOptions& o) { return Json::write(Json::toTree(value, o), o); }};
  };
  // A record with every optional present and awkward content in each field; the failing variants
  // below are copies of it with one or two fields changed.
  Mark full;
  full.tail = -0.0;
  static constexpr char kEscapes[] = "q\" \\ \b\f\n\r\t \x01\x7F a/b \xC3\xA9 \xE2\x80\xA8 \0!";
  // The text has a NUL inside, so its length comes from the array. Taking one off drops the
  // terminator and keeps the embedded NUL and the "!" after it.
  full.name = std::string(kEscapes, sizeof kEscapes - 1);
  full.at = {1e300, 0.1};
  full.ids = {*Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), Uuid{}};
  full.z = std::numeric_limits<int64_t>::min();
  full.flag = true;
  // The smallest positive double, an absent element, and a literal halfway between two doubles,
  // which rounds to 2^54, the last power of two written without an exponent.
  full.samples = std::vector<std::optional<double>>{5e-324, std::nullopt, 18014398509481986.0};
  full.entries = {Entry{1e-5, "x/y"}, Entry{123456.789, std::nullopt}};
  Mark refused = full;
  // With two bad numbers in one record, the first one met changes with the key order, so the
  // direct route has to report failures in the order of output and not in that of the field list.
  refused.at.y = kNaN;
  (*refused.samples)[1] = kInf;  // after "at" in field order, before it in key order
  Mark badText = full;
  badText.name = "a\xC3";
  Tree nested = Tree::array();
  // 601 levels again: the direct route must apply the depth limit to a tree it is given.
  for (int i = 0; i < 600; ++i) nested = Tree::array({std::move(nested)});

  // Unsorted keys at two levels and an empty key, which has to sort before the others.
  const Tree parsed = tree(R"({"b":[1,2.5,{"y":null,"x":"\u00e9/"}],"a":{},"":[]})");
  const Case cases[] = {
      both("record with every field", full),
      both("record with no optional field", Mark{}),
      both("non-finite numbers", refused),
      both("invalid UTF-8", badText),
      both("records in an array", std::vector<Mark>{full, Mark{}, full}),
      both("records in a map", std::map<std::string, Mark>{{"z", full}, {"a", Mark{}}}),
      both("optional record", std::optional<Mark>(full)),
      both("rectangle", Rect(-0.0, 1e21, 1e-7, 100000)),
      both("optional rectangle", std::optional<Rect>(Rect(1, 2, kInf, 4))),
      both("largest unsigned", std::numeric_limits<uint64_t>::max()),
      both("small unsigned", uint8_t{7}),
      both("date", Date::fromUnixSeconds(0.5)),
      both("tree", parsed),
      both("tree too deep", nested),
      both("record without the varying key", Varying{}),
      both("record with it", Varying{true}),
  };
  // Counts the cases that both routes refuse. Without it, two routes that wrongly failed alike
  // would agree and pass unnoticed.
  int refusals = 0;
  // The four flags make 16 settings, and the 16 cases run in each, giving 256 comparisons.
  for (const bool pretty : {false, true}) {
    for (const bool sorted : {false, true}) {
      for (const bool escapeSlashes : {false, true}) {
        for (const bool substitute : {false, true}) {
          Json::EncodeOptions options = encodeOptions(pretty, sorted, escapeSlashes);
          if (substitute) options.nonFinite = Json::NonFiniteStrings{"+Inf", "-Inf", "NaN"};
          for (const Case& c : cases) {
            // The label lists the flags that are on, so a failure names its setting without a
            // debugger.
            const std::string label = c.name + (pretty ? ", pretty" : "") +
                                      (sorted ? ", sorted" : "") + (escapeSlashes ? ", \\/" : "") +
                                      (substitute ? ", substituted" : "");
            const Outcome<std::string> direct = c.direct(options);
            const Outcome<std::string> viaTree = c.viaTree(options);
            // Stops at the first disagreement on success, since the lines below read either the
            // text or the error from both outcomes.
            ASSERT_EQ(direct.ok(), viaTree.ok()) << label;
            if (direct.ok()) {
              EXPECT_EQ(*direct, *viaTree) << label;
            } else {
              ++refusals;
              // Failures have to match as closely as text does, in the place they name and in
              // their wording.
              EXPECT_EQ(direct.error().path, viaTree.error().path) << label;
              EXPECT_EQ(direct.error().message, viaTree.error().message) << label;
            }
          }
        }
      }
    }
  }
  // Two cases of non-finite numbers (refused in 8 settings each), one of
  // invalid UTF-8 and one of deep nesting (refused in all 16).
  EXPECT_EQ(refusals, 2 * 8 + 2 * 16);
}

}  // namespace
}  // namespace tracemark
