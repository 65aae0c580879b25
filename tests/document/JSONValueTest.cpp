/*
 * Checks how JSONValue is decoded, encoded, compared, searched and built, partly with hand-written
 * tables and partly against slow reference answers. Values enter through read or the JSONValue
 * factories, and the results are held against literals, testing::plainEquals, a linear scan or
 * plainFromTree. The random tests construct their generator with a fixed number, and they print
 * the round or the text when a comparison fails. The anonymous namespace closes and reopens around
 * the Json::Codec specialization, which has to stand in the namespace that encloses Json.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "TracemarkCore/document/JSONValue.h"
#include "document/JSONValueModel.h"

namespace tracemark {
namespace {

// "é" precomposed (NFC) and as "e" plus a combining acute accent (NFD).
constexpr const char* kNfc = "caf\u00e9";
// In UTF-8 the two spellings differ in length as well as in bytes, five against six, so a
// comparison of bytes or sizes can't take them for equal.
constexpr const char* kNfd = "cafe\u0301";

// A failed decode records a non-fatal failure with the text and yields a default JSONValue, so the
// caller runs on; what it reports after that is only a consequence.
JSONValue read(std::string_view text) {
  Outcome<JSONValue> value = Json::decode<JSONValue>(text, Json::DecodeOptions{});
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : JSONValue();
}

// As in read, failure is non-fatal: the caller gets an empty string, which then also fails its
// comparison with the expected text.
std::string write(const JSONValue& value) {
  Outcome<std::string> text = Json::encode(value, Json::EncodeOptions{});
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

TEST(JSONValueTest, ReadsEveryCaseAndWritesItBack) {
  const JSONValue value = read(R"([1, "a", null, true, {"k": []}])");
  const JSONValue::Array* elements = value.asArray();
  // The pointer and size checks are ASSERTs because the lines below dereference the pointer and
  // index up to element 4.
  ASSERT_NE(elements, nullptr);
  ASSERT_EQ(elements->size(), 5u);
  EXPECT_EQ((*elements)[0].kind(), JSONValue::Case::number);
  EXPECT_EQ((*elements)[0].asNumber(), 1.0);
  EXPECT_EQ((*elements)[1].asString(), "a");
  EXPECT_TRUE((*elements)[2].isNull());
  EXPECT_EQ((*elements)[3].asBool(), true);
  const JSONValue::Object* object = (*elements)[4].asObject();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->size(), 1u);
  EXPECT_EQ((*object)[0].first, "k");
  ASSERT_NE((*object)[0].second.asArray(), nullptr);
  EXPECT_TRUE((*object)[0].second.asArray()->empty());

  // The input has spaces after its commas and colon and the expected output has none, so this pins
  // the compact form as well as the order of the elements.
  EXPECT_EQ(write(value), R"([1,"a",null,true,{"k":[]}])");
}

// The kind must follow the token and not the value: 0 and 1 stay numbers, and a quoted 1 stays a
// string. The longest number is 2^64 - 1, too large for a signed 64-bit integer, and must still
// read as a number.
TEST(JSONValueTest, NumbersNeverReadAsBooleans) {
  struct Case {
    const char* json;
    JSONValue::Case kind;
  } cases[] = {
      {"0", JSONValue::Case::number},
      {"1", JSONValue::Case::number},
      {"1.5", JSONValue::Case::number},
      {"-7", JSONValue::Case::number},
      {"true", JSONValue::Case::boolean},
      {"false", JSONValue::Case::boolean},
      {"\"1\"", JSONValue::Case::string},
      {"null", JSONValue::Case::null},
      {"18446744073709551615", JSONValue::Case::number},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json).kind(), c.kind) << c.json;
}

// Numbers compare as doubles, so 2^53 + 1 rounds to 2^53 and equals it, and -0.0 equals 0. Strings
// and keys compare under canonical equivalence, which joins the Kelvin sign with K but never folds
// case. Order counts in arrays and not in objects.
TEST(JSONValueTest, EqualityIsByCaseAndCanonicalText) {
  struct Case {
    const char* name;
    std::string a, b;
    bool equal;
  } cases[] = {
      {"integer and double", R"({"a": 1})", R"({"a": 1.0})", true},
      {"number and boolean", R"({"a": 1})", R"({"a": true})", false},
      {"true is not 1", "true", "1", false},
      {"false is not 0", "false", "0", false},
      {"empty object and array", "{}", "[]", false},
      {"null and null", "null", "null", true},
      {"null and empty object", "null", "{}", false},
      {"null and false", "null", "false", false},
      {"minus zero", "-0.0", "0", true},
      {"beyond 2^53 as doubles", "9007199254740993", "9007199254740992", true},
      {"NFC and NFD strings", std::string("\"") + kNfc + "\"", std::string("\"") + kNfd + "\"",
       true},
      {"Kelvin sign is K", "\"\u212a\"", "\"K\"", true},
      {"case matters", "\"a\"", "\"A\"", false},
      {"NFC and NFD keys", std::string("{\"") + kNfc + "\": 1}",
       std::string("{\"") + kNfd + "\": 1}", true},
      {"key order is no difference", R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
      {"extra key", R"({"a": 1})", R"({"a": 1, "b": 2})", false},
      {"other key", R"({"a": 1, "b": 2})", R"({"a": 1, "c": 2})", false},
      {"other value", R"({"a": 1, "b": 2})", R"({"a": 1, "b": 3})", false},
      {"array order", "[1, 2]", "[2, 1]", false},
      {"array length", "[1]", "[1, 1]", false},
      {"nested canonical text", std::string("[{\"x\": [\"") + kNfc + "\"]}]",
       std::string("[{\"x\": [\"") + kNfd + "\"]}]", true},
  };
  for (const Case& c : cases) {
    const JSONValue a = read(c.a), b = read(c.b);
    EXPECT_EQ(JSONValue::equals(a, b), c.equal) << c.name;
    // Each pair is asked both ways round, since an extra or differing member may sit on either
    // side.
    EXPECT_EQ(JSONValue::equals(b, a), c.equal) << c.name << " (swapped)";
  }
}

// Objects whose keys stand in other orders are matched by their sorted
// composed keys; these cases sit where that sorting could go wrong.
TEST(JSONValueTest, ObjectsWithKeysInOtherOrders) {
  using Object = JSONValue::Object;
  const auto n = [](double d) { return JSONValue::number(d); };
  // The explicit length 2 keeps the NUL; built from the pointer alone, the string would end before
  // it and be plain "a".
  const std::string nul("a\0", 2);  // sorts right after "a", with the same first bytes
  struct Case {
    const char* name;
    Object a, b;
    bool equal;
  } cases[] = {
      {"reversed",
       {{"a", n(1)}, {"b", n(2)}, {"c", n(3)}},
       {{"c", n(3)}, {"b", n(2)}, {"a", n(1)}},
       true},
      {"same first key, rest swapped",
       {{"a", n(1)}, {"b", n(2)}, {"c", n(3)}},
       {{"a", n(1)}, {"c", n(3)}, {"b", n(2)}},
       true},
      {"swapped and spelled decomposed",
       {{"\u00e9", n(1)}, {"b", n(2)}},
       {{"b", n(2)}, {"e\u0301", n(1)}},
       true},
      {"Angstrom sign, letter and decomposed",
       {{"\u212b", n(1)}, {"x", n(2)}, {"\u00e9", n(3)}},
       {{"e\u0301", n(3)}, {"A\u030a", n(1)}, {"x", n(2)}},
       true},
      {"marks in either order",
       {{"e\u0301\u0323", n(1)}, {"a", n(2)}},
       {{"a", n(2)}, {"\u1eb9\u0301", n(1)}},
       true},
      {"swapped, one value differs", {{"a", n(1)}, {"b", n(2)}}, {{"b", n(2)}, {"a", n(9)}}, false},
      {"swapped, a neighbouring key in place of one",
       {{"a", n(1)}, {"b", n(2)}},
       {{"b", n(2)}, {"ab", n(1)}},
       false},
      {"swapped, the accent only on one side",
       {{"e", n(1)}, {"b", n(2)}},
       {{"b", n(2)}, {"e\u0301", n(1)}},
       false},
      {"long keys that differ past their eighth byte",
       {{"abcdefgh1", n(1)}, {"abcdefgh2", n(2)}},
       {{"abcdefgh2", n(2)}, {"abcdefgh3", n(1)}},
       false},
      {"long keys swapped",
       {{"abcdefgh1", n(1)}, {"abcdefgh2", n(2)}},
       {{"abcdefgh2", n(2)}, {"abcdefgh1", n(1)}},
       true},
      {"a key and itself with a NUL", {{"a", n(1)}, {nul, n(2)}}, {{nul, n(2)}, {"a", n(1)}}, true},
      {"a NUL in place of nothing", {{"a", n(1)}, {"b", n(2)}}, {{"b", n(2)}, {nul, n(1)}}, false},
      {"nested, each level reordered",
       {{"x",
         JSONValue::object({{"p", n(1)}, {"q", JSONValue::object({{"r", n(1)}, {"s", n(2)}})}})},
        {"y", n(0)}},
       {{"y", n(0)},
        {"x",
         JSONValue::object({{"q", JSONValue::object({{"s", n(2)}, {"r", n(1)}})}, {"p", n(1)}})}},
       true},
      {"nested, reordered, differing at the bottom",
       {{"x",
         JSONValue::object({{"p", n(1)}, {"q", JSONValue::object({{"r", n(1)}, {"s", n(2)}})}})},
        {"y", n(0)}},
       {{"y", n(0)},
        {"x",
         JSONValue::object({{"q", JSONValue::object({{"s", n(2)}, {"r", n(3)}})}, {"p", n(1)}})}},
       false},
  };
  for (const Case& c : cases) {
    // The entries go straight to object(), so the order written in the table reaches the
    // comparison without passing through the reader.
    const JSONValue a = JSONValue::object(c.a), b = JSONValue::object(c.b);
    EXPECT_EQ(JSONValue::equals(a, b), c.equal) << c.name;
    EXPECT_EQ(JSONValue::equals(b, a), c.equal) << c.name << " (swapped)";
  }
}

// Objects large enough to be sorted by their keys' first bytes, with keys
// that tie on those (long keys alike in their first eight bytes, a key and
// itself with a NUL added) and keys spelled differently on the two sides.
TEST(JSONValueTest, LargeObjectsWithKeysInOtherOrders) {
  // The index picks one of four key shapes and is also part of the key, so the 1000 keys are
  // distinct. For example 401 % 4 is 1 and gives "longer key 401", which shares its first eight
  // bytes, "longer k", with the 249 other keys of that shape. Only shape 2 depends on decomposed.
  const auto keyOf = [](size_t i, bool decomposed) {
    switch (i % 4) {
      case 0:
        return "k" + std::to_string(i);
      case 1:
        return "longer key " + std::to_string(i);
      case 2:
        return (decomposed ? "cafe\u0301" : "caf\u00e9") + std::to_string(i);
      default:
        // The NUL is appended as a counted string, because appending the literal "\0" would add
        // nothing.
        return "n" + std::to_string(i) + std::string(1, '\0');
    }
  };
  // Builds 1000 entries in index order, with at most one key and one value altered. The value is
  // the index itself, so a key matched to the wrong member shows up as unequal; the altered value
  // is -1, which no index produces.
  const auto build = [&](bool decomposed, size_t changedKey, size_t changedValue) {
    JSONValue::Object entries;
    for (size_t i = 0; i < 1000; ++i) {
      // A key changed to a neighbour that shares its first eight bytes.
      std::string key = i == changedKey ? keyOf(i, decomposed) + "x" : keyOf(i, decomposed);
      entries.emplace_back(std::move(key), JSONValue::number(i == changedValue ? -1.0 : i));
    }
    return entries;
  };
  // The loop in build stops at 999, so this index is never met and leaves the key or value
  // unchanged.
  constexpr size_t kNone = SIZE_MAX;
  struct Case {
    const char* name;
    // The indices choose the key shape by their remainder: 401 becomes "longer key 401x",
    // different only at byte 15, 400 becomes "k400x", and 403 gets its extra byte after the NUL.
    size_t changedKey, changedValue;
    bool equal;
  } cases[] = {
      {"same members", kNone, kNone, true},
      {"a long key changed past its eighth byte", 401, kNone, false},
      {"a short key given one more byte", 400, kNone, false},
      {"a key with a NUL given one more byte", 403, kNone, false},
      {"one value changed", kNone, 402, false},
  };
  for (const Case& c : cases) {
    JSONValue::Object reordered = build(true, c.changedKey, c.changedValue);
    // Every member moved: the halves swapped, each one reversed.
    std::reverse(reordered.begin(), reordered.begin() + 500);
    std::reverse(reordered.begin() + 500, reordered.end());
    // The two reversals give 499 to 0 and then 999 to 500; the rotation puts the second half
    // first. Key i ends at position 999 - i, which is never i.
    std::rotate(reordered.begin(), reordered.begin() + 500, reordered.end());
    const JSONValue a = JSONValue::object(build(false, kNone, kNone));
    const JSONValue b = JSONValue::object(std::move(reordered));
    // The table's own expectation is checked against the reference first, so a failure in the next
    // two lines points at equals and not at the data.
    ASSERT_EQ(testing::plainEquals(a, b), c.equal) << c.name;
    EXPECT_EQ(JSONValue::equals(a, b), c.equal) << c.name;
    EXPECT_EQ(JSONValue::equals(b, a), c.equal) << c.name << " (swapped)";
  }
}

// Random values against their twins (reordered, respelled, sometimes changed)
// and against unrelated values: the answer is the plain definition's.
TEST(JSONValueTest, EqualityAgreesWithThePlainDefinition) {
  testing::RandomJSON random(41);
  size_t equal = 0, unequal = 0;
  for (int round = 0; round < 20000; ++round) {
    const JSONValue a = random.value(4);
    // Every fifth round, 4000 of the 20000, draws an unrelated value. The other rounds derive b
    // from a, with 0 as the second argument in odd rounds and 12 in even ones.
    const JSONValue b = round % 5 == 0 ? random.value(4) : random.twin(a, round % 2 ? 0 : 12);
    const bool expected = testing::plainEquals(a, b);
    ASSERT_EQ(JSONValue::equals(a, b), expected) << "round " << round;
    // The swapped call is compared with a swapped reference call and not with expected, so
    // symmetry of the reference isn't taken for granted.
    ASSERT_EQ(JSONValue::equals(b, a), testing::plainEquals(b, a)) << "round " << round;
    // The conditional yields the counter itself, not a copy, so exactly one of the two goes up
    // each round.
    ++(expected ? equal : unequal);
  }
  // Both answers are common, so neither path went untried.
  EXPECT_GT(equal, 5000u);
  // Each floor is a quarter of the rounds. If a change to the generator made nearly all pairs
  // alike or nearly all different, these lines would fail although every comparison agreed.
  EXPECT_GT(unequal, 5000u);
}

// member finds the same entry as a scan of canonical comparisons.
TEST(JSONValueTest, MemberAgreesWithAPlainScan) {
  testing::RandomJSON random(42);
  for (int round = 0; round < 5000; ++round) {
    const JSONValue object = random.object(2);
    const std::string key = random.text();
    // Points into the storage of object, which lives until the end of the round; null means the
    // scan found no match.
    const JSONValue* expected = nullptr;
    for (const auto& [k, v] : *object.asObject()) {
      if (Text::canonicallyEqual(k, key)) {
        expected = &v;
        // The scan takes the first equivalent key, so the reference answer is defined by entry
        // order.
        break;
      }
    }
    const std::optional<JSONValue> found = object.member(key);
    // Presence is settled first and fatally, so the dereference of expected below happens only
    // when it is not null.
    ASSERT_EQ(found.has_value(), expected != nullptr) << "round " << round;
    if (found) {
      ASSERT_TRUE(testing::identical(*found, *expected)) << "round " << round;
    }
  }
}

TEST(JSONValueTest, NaNEqualsNothingNotEvenItself) {
  const JSONValue nan = JSONValue::number(std::numeric_limits<double>::quiet_NaN());
  // The same object is passed on both sides, so a shortcut that answers true for identical
  // operands would fail here. The array and object below check the same for shortcuts on
  // containers.
  EXPECT_FALSE(JSONValue::equals(nan, nan));
  const JSONValue list = JSONValue::array({JSONValue::number(1), nan});
  EXPECT_FALSE(JSONValue::equals(list, list));
  const JSONValue object = JSONValue::object({{"x", nan}});
  EXPECT_FALSE(JSONValue::equals(object, object));
}

TEST(JSONValueTest, MemberAndAsStringAnswerOnlyForTheirCase) {
  const JSONValue object = read(std::string(R"({"a": null, "n": 3, ")") + kNfc + R"(": "x"})");
  // A member whose value is null is still present: the optional holds a JSONValue that is null,
  // while the missing key "b" gives an empty optional.
  ASSERT_TRUE(object.member("a").has_value());
  EXPECT_TRUE(object.member("a")->isNull());
  EXPECT_FALSE(object.member("b").has_value());
  // The key was written precomposed and is looked up decomposed. The check is fatal because the
  // next line dereferences the result of the same lookup.
  ASSERT_TRUE(object.member(kNfd).has_value()) << "keys match under canonical equivalence";
  EXPECT_EQ(object.member(kNfd)->asString(), "x");

  // An array or a string that contains "a" has no member "a": the lookup answers with an empty
  // optional instead of failing.
  EXPECT_FALSE(read(R"(["a"])").member("a").has_value());
  EXPECT_FALSE(read(R"("a")").member("a").has_value());
  EXPECT_FALSE(object.member("n")->asString().has_value());
  EXPECT_FALSE(JSONValue().asString().has_value());
  EXPECT_FALSE(JSONValue::boolean(true).asNumber().has_value());
}

// Keys that are canonically equivalent are one key: the later value wins and
// only one member is written back.
TEST(JSONValueTest, EquivalentKeysMergeKeepingTheLaterValue) {
  const JSONValue merged =
      read(std::string("{\"") + kNfc + "\": 1, \"b\": 2, \"" + kNfd + "\": 3}");
  ASSERT_NE(merged.asObject(), nullptr);
  ASSERT_EQ(merged.asObject()->size(), 2u);
  EXPECT_EQ(merged.member(kNfc)->asNumber(), 3.0);
  // The merged member keeps the place and spelling of the first occurrence and takes the value of
  // the last, so the precomposed key comes first with 3.
  EXPECT_EQ(write(merged), std::string("{\"") + kNfc + "\":3,\"b\":2}");

  // The same rule holds when object() is given byte-identical keys directly: "a" stays ahead of
  // "b" and ends with 2.
  const JSONValue built = JSONValue::object(
      {{"a", JSONValue::number(1)}, {"b", JSONValue::null()}, {"a", JSONValue::number(2)}});
  ASSERT_EQ(built.asObject()->size(), 2u);
  EXPECT_EQ(built.member("a")->asNumber(), 2.0);
  EXPECT_EQ(write(built), R"({"a":2,"b":null})");
}

// fromTree as the plain recursion reads it: each container built from its
// members' values, then folded by object().
JSONValue plainFromTree(Json::View tree) {
  switch (tree.kind()) {
    case Json::Value::Kind::object: {
      JSONValue::Object entries;
      for (const auto& [key, value] : tree.members()) {
        // Children are finished before their parent, and repeated keys are kept in entries for
        // now; object() merges them once the whole list is there.
        entries.emplace_back(std::string(key), plainFromTree(value));
      }
      return JSONValue::object(std::move(entries));
    }
    case Json::Value::Kind::array: {
      JSONValue::Array elements;
      for (Json::View element : tree.elements()) elements.push_back(plainFromTree(element));
      return JSONValue::array(std::move(elements));
    }
    case Json::Value::Kind::boolean:
      return JSONValue::boolean(*tree.asBool());
    case Json::Value::Kind::string:
      return JSONValue::string(std::string(*tree.asString()));
    case Json::Value::Kind::null:
      return JSONValue::null();
    // Whatever is not one of the kinds above is read as a number, and asDouble is dereferenced on
    // that assumption.
    default:
      return JSONValue::number(*tree.asDouble());
  }
}

// JSON text whose objects repeat keys, byte for byte and under canonical
// equivalence, nesting up to `depth` levels.
std::string randomText(testing::RandomJSON& random, int depth) {
  // With five keys, two of them canonically equivalent, objects of a few members often repeat a
  // key in one sense or the other.
  static const char* const keys[] = {"a", "b", kNfc, kNfd, "id"};
  static const char* const leaves[] = {"0",    "-0.0", "1.5",  "18446744073709551615",
                                       "true", "null", "\"\"", "\"caf\u00e9\""};
  // 0 makes an object, 1 an array and 2 a leaf. At depth 0 the leaf is forced, which ends the
  // recursion.
  const size_t pick = depth > 0 ? random.below(3) : 2;
  if (pick == 2) return leaves[random.below(std::size(leaves))];
  const size_t count = random.below(5);
  std::string text = pick == 0 ? "{" : "[";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    // Keys are drawn independently for each member, so nothing prevents repeats. The quotes are
    // added here, whereas the string leaves carry their own.
    if (pick == 0) text += std::string("\"") + keys[random.below(std::size(keys))] + "\":";
    text += randomText(random, depth - 1);
  }
  return text + (pick == 0 ? "}" : "]");
}

// What the reader gives a codec straight from the text, built both ways.
struct BothWays {
  JSONValue built, plain;
};

}  // namespace

template <>
struct Json::Codec<BothWays> {
  // A codec is the way to get hold of the View that the reader passes while decoding text. Both
  // builders run on that same View within one call, so any difference comes from the builders.
  static Outcome<BothWays> decode(View value, const DecodeOptions&) {
    return BothWays{JSONValue::fromTree(value), plainFromTree(value)};
  }
};

namespace {

// Whether the reader hands over its text or a tree, fromTree builds what the
// plain recursion builds, spelling and order included.
TEST(JSONValueTest, BuildsFromTextAndTreesAsThePlainRecursion) {
  testing::RandomJSON random(43);
  for (int round = 0; round < 3000; ++round) {
    // The depth runs from 1 to 6, so the outermost value may be a container in every round.
    const std::string text = randomText(random, 1 + static_cast<int>(random.below(6)));
    const Outcome<BothWays> fromText = Json::decode<BothWays>(text, Json::DecodeOptions{});
    ASSERT_TRUE(fromText.ok()) << text;
    ASSERT_TRUE(testing::identical(fromText->built, fromText->plain)) << text;
    const Outcome<Json::Value> tree = Json::parse(text);
    ASSERT_TRUE(tree.ok()) << text;
    // The same text is now parsed into a Json::Value first, so fromTree and the reference walk a
    // finished tree instead of what the reader hands over.
    ASSERT_TRUE(testing::identical(JSONValue::fromTree(*tree), plainFromTree(*tree))) << text;
  }
}

}  // namespace
}  // namespace tracemark
