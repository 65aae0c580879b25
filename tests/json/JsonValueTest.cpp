/*
 * Exercises the JSON value type through its public calls: building values, reading them as C++
 * types, editing containers, folding repeated keys, and comparing. The tests share no state, and
 * several run a table of named cases, printing the name on failure so that one bad row does not
 * hide the others. Values come straight from constructors, or from parsed text where whole numbers
 * beyond 64 bits must keep their digits. Those digits matter twice: they can be read back as text,
 * and they decide equality where the nearest double is not precise enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonValue.h"

namespace tracemark {
namespace {

using Json::Value;
using Kind = Value::Kind;

// A number or document from JSON text, for the values only the reader makes.
Value read(const char* text) {
  Outcome<Value> value = Json::parse(text);
  // A non-fatal check, because the fatal assertions of the test library return without a value and
  // cannot be used in a function that returns one. A failed parse is reported with its text and
  // gives a null Value, so the failed outcome is not dereferenced.
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Value();
}

// Gives the keys in stored order, so a test can check the place of a member as well as its
// presence. The result of asObject() is dereferenced unchecked, so the argument must be an object.
std::vector<std::string> keysOf(const Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, member] : *object.asObject()) keys.push_back(key);
  return keys;
}

// The C++ type of the argument picks the kind, not its numeric value: int64_t 7, 7u and 7.0 give
// three different kinds. The literal row matters because a character pointer converts to bool more
// readily than to a string class.
TEST(JsonValueTest, ConstructorsGiveTheirKinds) {
  struct Case {
    const char* name;
    Value value;
    Kind kind;
  } cases[] = {
      {"default", Value(), Kind::null},
      {"nullptr", Value(nullptr), Kind::null},
      {"bool", Value(false), Kind::boolean},
      {"int", Value(-3), Kind::integer},
      {"int64", Value(int64_t{7}), Kind::integer},
      {"unsigned", Value(7u), Kind::unsignedInteger},
      {"double", Value(7.0), Kind::floating},
      {"literal", Value("7"), Kind::string},
      {"array", Value::array({1, "a"}), Kind::array},
      {"object", Value::object({{"a", 1}}), Kind::object},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << c.name;
}

TEST(JsonValueTest, TypedAccessorsAnswerOnlyForExactValues) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  constexpr uint64_t kMaxUnsigned = std::numeric_limits<uint64_t>::max();
  // An empty optional means the accessor must refuse. Integer accessors go by value, not kind, so
  // 2.0 gives 2 from both, while asDouble() may round: the largest unsigned, 2^64 - 1, comes back
  // as 2^64.
  struct Case {
    const char* name;
    Value value;
    std::optional<int64_t> int64;
    std::optional<uint64_t> uint64;
    std::optional<double> number;
  } cases[] = {
      {"whole double", Value(2.0), 2, 2u, 2.0},
      {"fraction", Value(1.5), std::nullopt, std::nullopt, 1.5},
      {"2^63 is past int64 but inside uint64", Value(kTwoTo63), std::nullopt, uint64_t{1} << 63,
       kTwoTo63},
      {"-0.0 reads as zero", Value(-0.0), 0, 0u, -0.0},
      {"negative integer", Value(-1), -1, std::nullopt, -1.0},
      {"largest unsigned", Value(kMaxUnsigned), std::nullopt, kMaxUnsigned, 18446744073709551616.0},
      // Whole numbers read beyond 64 bits are in no range, whatever double
      // they round to: -2^63 - 1 and -2^63 - 1024 round to -2^63.
      {"an integer read just below -2^63", read("-9223372036854775809"), std::nullopt, std::nullopt,
       -kTwoTo63},
      {"an integer read 1024 below -2^63", read("-9223372036854776832"), std::nullopt, std::nullopt,
       -kTwoTo63},
      {"an integer read at 2^64", read("18446744073709551616"), std::nullopt, std::nullopt,
       18446744073709551616.0},
      {"NaN", Value(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
      {"text", Value("1"), std::nullopt, std::nullopt, std::nullopt},
      {"boolean", Value(true), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.asInt64(), c.int64) << c.name;
    EXPECT_EQ(c.value.asUInt64(), c.uint64) << c.name;
    // NaN is unequal to itself, so comparing it would fail even for a correct result. The kind is
    // tested first because text and booleans give an empty optional, which must not be
    // dereferenced.
    if (c.value.kind() == Kind::floating && std::isnan(*c.value.asDouble())) continue;
    EXPECT_EQ(c.value.asDouble(), c.number) << c.name;
  }
  // No conversion between kinds: the integer 1 is not a boolean. Accessors that return pointers
  // signal a wrong kind with nullptr.
  EXPECT_EQ(Value(1).asBool(), std::nullopt);
  EXPECT_EQ(Value(1).asString(), nullptr);
  EXPECT_EQ(Value("a").asArray(), nullptr);
  EXPECT_EQ(*Value("a").asString(), "a");
}

TEST(JsonValueTest, BuildsAndEditsObjectsAndArrays) {
  Value doc;  // null turns into an object on the first set()
  doc.set("b", 1);
  doc.set("a", Value::array());
  // find() returns a pointer to the member itself, so the push changes the document and not a
  // copy.
  doc.find("a")->push("x");
  doc.set("b", "again");  // in place, not moved last
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(*doc.find("b"), Value("again"));
  EXPECT_EQ(doc.find("a")->size(), 1u);
  EXPECT_EQ(*doc.find("a")->at(0), Value("x"));
  // With one element, index 1 is the first one out of range.
  EXPECT_EQ(doc.find("a")->at(1), nullptr);
  EXPECT_EQ(doc.find("missing"), nullptr);
  EXPECT_TRUE(doc.contains("a"));
  EXPECT_TRUE(doc.erase("b"));
  // The result tells whether the key was there, so a second erase gives false.
  EXPECT_FALSE(doc.erase("b"));
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Value(3).size(), 0u);
  EXPECT_EQ(Value(3).find("a"), nullptr);
  // The old 3 is dropped and does not become an element: the result is [4], not [3, 4].
  Value list = 3;
  list.push(4);  // a non-array turns into an empty array first
  EXPECT_EQ(list, Value::array({4}));
}

// Small objects fold repeated keys by a scan, large ones through a table:
// both keep the first place and the later value.
TEST(JsonValueTest, ARepeatedKeyKeepsTheLaterValueAtThePlaceOfTheFirst) {
  const Value small = Value::object({{"a", 1}, {"b", 2}, {"a", 3}});
  EXPECT_EQ(keysOf(small), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*small.find("a"), Value(3));

  Value::Object members;
  std::vector<std::string> expectedKeys;
  for (int i = 0; i < 40; ++i) {
    members.emplace_back("k" + std::to_string(i), i);
    expectedKeys.push_back("k" + std::to_string(i));
  }
  // One repeat lies far from its first place and one close to it. The 42 members must fold to the
  // 40 expected keys, in their original order.
  members.emplace_back("k5", "later");
  members.emplace_back("k39", "last");
  const Value large(std::move(members));
  EXPECT_EQ(keysOf(large), expectedKeys);
  EXPECT_EQ(*large.find("k5"), Value("later"));
  EXPECT_EQ(*large.find("k39"), Value("last"));
  // A neighbour of the replaced k5 must keep its own value.
  EXPECT_EQ(*large.find("k6"), Value(6));
}

// Only a whole number that the reader found beyond both 64-bit ranges keeps
// its digits; the value is still a floating number to every other reader.
TEST(JsonValueTest, BigIntegerTextOnlyForWholeNumbersReadBeyond64Bits) {
  // The spelling counts as well as the size: 1e30 is whole but has an exponent, so it keeps no
  // digits. The rows for 2^64 - 1 and -2^63 are the last values that still fit 64 bits.
  struct Case {
    const char* name;
    Value value;
    std::optional<std::string_view> digits;
  } cases[] = {
      {"30 digits", read("123456789012345678901234567890"), "123456789012345678901234567890"},
      {"negative", read("-9223372036854775809"), "-9223372036854775809"},
      {"inside an array, copied", *read("[18446744073709551616]").at(0), "18446744073709551616"},
      {"the largest unsigned", read("18446744073709551615"), std::nullopt},
      {"the smallest signed", read("-9223372036854775808"), std::nullopt},
      {"an exponent", read("1e30"), std::nullopt},
      {"a fraction", read("123456789012345678901234567890.0"), std::nullopt},
      {"a double built in code", Value(1e30), std::nullopt},
      {"a string of digits", Value("123456789012345678901234567890"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.bigIntegerText(), c.digits) << c.name;
    // A failed parse would give null, which could pass for a value without digits; this check
    // rules that out.
    EXPECT_TRUE(c.value.isNumber() || c.value.isString()) << c.name;
  }
  EXPECT_EQ(read("123456789012345678901234567890").kind(), Kind::floating);
  EXPECT_EQ(read("123456789012345678901234567890").asDouble(), 1.2345678901234568e29);
}

TEST(JsonValueTest, EqualityComparesJsonValues) {
  // Numbers compare by value across kinds, without a lossy conversion: -1 cast to unsigned would
  // equal 2^64 - 1, and 2^64 - 1 cast to double would equal 2^64. Member order is ignored, array
  // order is not, and strings are not normalised, so two UTF-8 spellings of the same accented
  // letter differ.
  struct Case {
    const char* name;
    Value a, b;
    bool equal;
  } cases[] = {
      {"integer and double", Value(1), Value(1.0), true},
      {"integer and unsigned", Value(1), Value(1u), true},
      {"negative and unsigned", Value(-1), Value(~uint64_t{0}), false},
      {"2^64 - 1 and the double 2^64", Value(~uint64_t{0}), Value(18446744073709551616.0), false},
      {"fraction and integer", Value(1.5), Value(1), false},
      {"NaN", Value(std::nan("")), Value(std::nan("")), false},
      {"true and 1", Value(true), Value(1), false},
      {"null and null", Value(), Value(nullptr), true},
      {"texts byte for byte", Value("\xC3\xA9"), Value("e\xCC\x81"), false},
      {"members in another order", Value::object({{"a", 1}, {"b", Value::array({2})}}),
       Value::object({{"b", Value::array({2.0})}, {"a", 1}}), true},
      {"a different member", Value::object({{"a", 1}, {"b", 2}}),
       Value::object({{"a", 1}, {"c", 2}}), false},
      {"arrays keep their order", Value::array({1, 2}), Value::array({2, 1}), false},
      // Whole numbers read beyond 64 bits compare by their exact values: two
      // that share their nearest double differ, and a double equals one only
      // when it has exactly its value (1.2345678901234568e29 is
      // 123456789012345677877719597056).
      {"the same big integer", read("123456789012345678901234567890"),
       read("123456789012345678901234567890"), true},
      {"big integers sharing their double", read("123456789012345678901234567890"),
       read("123456789012345678901234567891"), false},
      {"a big integer and its nearest double", read("123456789012345678901234567890"),
       Value(1.2345678901234568e29), false},
      {"a big integer and the double of its exact value", read("18446744073709551616"),
       Value(18446744073709551616.0), true},
      {"-2^63 - 1 and -2^63", read("-9223372036854775809"),
       Value(std::numeric_limits<int64_t>::min()), false},
      {"-2^63 - 1 and the double -2^63", read("-9223372036854775809"),
       Value(-9223372036854775808.0), false},
      {"2^64 and the largest unsigned", read("18446744073709551616"),
       Value(std::numeric_limits<uint64_t>::max()), false},
      {"a big integer and a string of its digits", read("18446744073709551616"),
       Value("18446744073709551616"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    // Mixed kinds may take different paths depending on which side they are on, so each pair is
    // compared both ways.
    EXPECT_EQ(c.b == c.a, c.equal) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
