#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "TracemarkCore/document/JSONValue.h"

namespace tracemark {
namespace {

// "é" precomposed (NFC) and as "e" plus a combining acute accent (NFD).
constexpr const char* kNfc = "caf\u00e9";
constexpr const char* kNfd = "cafe\u0301";

JSONValue read(std::string_view text) {
  Outcome<JSONValue> value = Json::decode<JSONValue>(text, Json::DecodeOptions{});
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : JSONValue();
}

std::string write(const JSONValue& value) {
  Outcome<std::string> text = Json::encode(value, Json::EncodeOptions{});
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

TEST(JSONValueTest, ReadsEveryCaseAndWritesItBack) {
  const JSONValue value = read(R"([1, "a", null, true, {"k": []}])");
  const JSONValue::Array* elements = value.asArray();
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

  EXPECT_EQ(write(value), R"([1,"a",null,true,{"k":[]}])");
}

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
    EXPECT_EQ(JSONValue::equals(b, a), c.equal) << c.name << " (swapped)";
  }
}

TEST(JSONValueTest, NaNEqualsNothingNotEvenItself) {
  const JSONValue nan = JSONValue::number(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(JSONValue::equals(nan, nan));
  const JSONValue list = JSONValue::array({JSONValue::number(1), nan});
  EXPECT_FALSE(JSONValue::equals(list, list));
  const JSONValue object = JSONValue::object({{"x", nan}});
  EXPECT_FALSE(JSONValue::equals(object, object));
}

TEST(JSONValueTest, MemberAndAsStringAnswerOnlyForTheirCase) {
  const JSONValue object = read(std::string(R"({"a": null, "n": 3, ")") + kNfc + R"(": "x"})");
  ASSERT_TRUE(object.member("a").has_value());
  EXPECT_TRUE(object.member("a")->isNull());
  EXPECT_FALSE(object.member("b").has_value());
  ASSERT_TRUE(object.member(kNfd).has_value()) << "keys match under canonical equivalence";
  EXPECT_EQ(object.member(kNfd)->asString(), "x");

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
  EXPECT_EQ(write(merged), std::string("{\"") + kNfc + "\":3,\"b\":2}");

  const JSONValue built = JSONValue::object(
      {{"a", JSONValue::number(1)}, {"b", JSONValue::null()}, {"a", JSONValue::number(2)}});
  ASSERT_EQ(built.asObject()->size(), 2u);
  EXPECT_EQ(built.member("a")->asNumber(), 2.0);
  EXPECT_EQ(write(built), R"({"a":2,"b":null})");
}

}  // namespace
}  // namespace tracemark
