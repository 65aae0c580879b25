#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateMerge.h"
#include "bench/BenchDocuments.h"
#include "tests/state/StateMergeReference.h"

namespace tracemark {
namespace {

using Json::Value;

// "é" precomposed and decomposed: the same text under canonical equivalence,
// different bytes.
#define E_NFC "\xC3\xA9"
#define E_NFD "e\xCC\x81"

// A document from its text; absent for nullptr.
std::optional<Value> doc(const char* text) {
  if (text == nullptr) return std::nullopt;
  Outcome<Value> parsed = Json::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? std::optional<Value>(std::move(parsed).value()) : std::nullopt;
}

const Value* ptr(const std::optional<Value>& v) { return v ? &*v : nullptr; }

// Compact text with keys in the order the merge left them; "absent" for none.
std::string text(const std::optional<Value>& v) {
  if (!v) return "absent";
  Json::EncodeOptions options;
  options.escapeSlashes = false;
  Outcome<std::string> out = Json::write(*v, options);
  return out.ok() ? *out : "unwritable";
}

struct MergeCase {
  const char* name;
  const char* base;  // nullptr: absent
  const char* mine;
  const char* theirs;
  const char* expected;  // nullptr: absent (deleted)
};

void expectMerges(const std::vector<MergeCase>& cases) {
  for (const MergeCase& c : cases) {
    const std::optional<Value> base = doc(c.base), mine = doc(c.mine), theirs = doc(c.theirs);
    EXPECT_EQ(text(StateMerge::merge(ptr(base), ptr(mine), ptr(theirs))),
              c.expected ? c.expected : "absent")
        << c.name;
  }
}

TEST(StateMergeTest, TheFirstRuleThatAppliesDecides) {
  expectMerges({
      {"nobody changed anything", R"({"a":1})", R"({"a":1})", R"({"a":1})", R"({"a":1})"},
      {"only theirs changed", R"({"a":1})", R"({"a":1})", R"({"a":2,"b":3})", R"({"a":2,"b":3})"},
      {"only mine changed", R"({"a":1})", R"({"a":5})", R"({"a":1})", R"({"a":5})"},
      {"the same change on both sides", R"({"a":1})", R"({"b":2})", R"({"b":2})", R"({"b":2})"},
      // Rule 4 at the top: a change on one side beats a deletion on the other.
      {"mine deleted the document, theirs changed it", "[1]", nullptr, "[2]", "[2]"},
      {"theirs deleted the document, mine changed it", "[1]", "[3]", nullptr, "[3]"},
      {"both deleted the document", "[1]", nullptr, nullptr, nullptr},
      {"the document deleted on one side, untouched on the other", "[1]", nullptr, "[1]", nullptr},
      // Rule 7: mine wherever two changes cannot be combined.
      {"two different numbers", "1", "2", "3", "2"},
      // Mine changed a number beyond 64 bits by one, which its double cannot
      // show; the change stands and is written as it was read.
      {"a change beyond 64 bits", R"({"n":123456789012345678901234567890})",
       R"({"n":123456789012345678901234567891})", R"({"n":123456789012345678901234567890})",
       R"({"n":123456789012345678901234567891})"},
      {"null against a string", "1", "null", R"("s")", "null"},
      {"an object against an array", "1", "{}", "[]", "{}"},
      {"a string against a number", "null", R"("1")", "1", R"("1")"},
  });
}

TEST(StateMergeTest, ObjectsMergeKeyByKey) {
  expectMerges({
      // Each case changes one more key on both sides, so that neither side
      // equals base and the objects merge key by key.
      {"deleted by mine, unchanged by theirs", R"({"a":1,"b":2})", R"({"b":2,"c":1})",
       R"({"a":1,"b":3})", R"({"b":3,"c":1})"},
      {"deleted by theirs, unchanged by mine", R"({"a":1,"b":2})", R"({"a":1,"b":2,"c":1})",
       R"({"b":3})", R"({"b":3,"c":1})"},
      {"deleted by both", R"({"a":1,"b":2})", R"({"b":2,"c":1})", R"({"b":3})", R"({"b":3,"c":1})"},
      {"deleted by mine, changed by theirs", R"({"a":1,"c":0})", R"({"c":1})", R"({"a":5,"c":0})",
       R"({"c":1,"a":5})"},
      {"deleted by theirs, changed by mine", R"({"a":1,"c":0})", R"({"a":7,"c":0})", R"({"c":1})",
       R"({"a":7,"c":1})"},
      {"added on both sides as numbers", "{}", R"({"a":1})", R"({"a":2})", R"({"a":1})"},
      {"added on both sides as strings", "{}", R"({"a":"x"})", R"({"a":"y"})", R"({"a":"x"})"},
      {"added on both sides as booleans", "{}", R"({"a":false})", R"({"a":true})",
       R"({"a":false})"},
      {"added on both sides as objects: merged against {}", "{}", R"({"o":{"x":1,"z":1}})",
       R"({"o":{"y":2,"z":2}})", R"({"o":{"x":1,"z":1,"y":2}})"},
      {"added on both sides as string arrays: merged against []", "{}", R"({"l":["a","b"]})",
       R"({"l":["b","c"]})", R"({"l":["a","b","c"]})"},
      // Mine's keys in mine's order, then theirs' others in theirs' order.
      {"no base: every key an addition", nullptr, R"({"c":1,"a":1})", R"({"b":2,"a":2,"d":2})",
       R"({"c":1,"a":1,"b":2,"d":2})"},
      {"a base that is not an object counts as {}", "[1]", R"({"a":1,"b":1})", R"({"b":2,"c":2})",
       R"({"a":1,"b":1,"c":2})"},
      {"nested edits in different keys", R"({"o":{"x":1,"y":1}})", R"({"o":{"x":2,"y":1}})",
       R"({"o":{"x":1,"y":3}})", R"({"o":{"x":2,"y":3}})"},
      // Each level asks again of what the level above it compared: a deep
      // "t" that both sides changed alike, with members in another order on
      // each side, is mine's by step 3, though it differs from base.
      {"the same deep change on both sides, members in another order",
       R"({"t":{"x":{"y":{"z":0}},"p":0},"w":0})", R"({"t":{"x":{"y":{"z":0}},"p":1},"w":1})",
       R"({"t":{"p":1,"x":{"y":{"z":0}}},"w":2})", R"({"t":{"x":{"y":{"z":0}},"p":1},"w":1})"},
      // Step 3 with the merge's equality: true is 1, 2 is 2.0.
      {"true against 1 with another base", R"({"a":0,"k":0})", R"({"a":true,"k":1})",
       R"({"a":1,"k":2})", R"({"a":true,"k":1})"},
      {"2 against 2.0 with another base", R"({"a":1,"k":0})", R"({"a":2,"k":1})",
       R"({"a":2.0,"k":2})", R"({"a":2,"k":1})"},
  });
}

TEST(StateMergeTest, ArraysOfObjectsMergeByID) {
  expectMerges({
      {"an element edited in different keys on both sides sits at mine's position",
       R"([{"id":"a","x":1,"y":1},{"id":"b"}])", R"([{"id":"b"},{"id":"a","x":2,"y":1}])",
       R"([{"id":"a","x":1,"y":2},{"id":"b"}])", R"([{"id":"b"},{"id":"a","x":2,"y":2}])"},
      {"deleted on one side and unchanged on the other: dropped",
       R"([{"id":"a"},{"id":"b"},{"id":"c","v":0}])", R"([{"id":"b"},{"id":"c","v":1}])",
       R"([{"id":"a"},{"id":"b"},{"id":"c","v":0},{"id":"d"}])",
       R"([{"id":"b"},{"id":"c","v":1},{"id":"d"}])"},
      {"deleted on one side and changed on the other: kept with the change",
       R"([{"id":"a","v":0},{"id":"b"}])", R"([{"id":"b","w":1}])",
       R"([{"id":"a","v":1},{"id":"b"}])", R"([{"id":"b","w":1},{"id":"a","v":1}])"},
      {"additions on both sides: mine's ids, then theirs' new ones", R"([{"id":"a"}])",
       R"([{"id":"m"},{"id":"a"}])", R"([{"id":"a"},{"id":"t"}])",
       R"([{"id":"m"},{"id":"a"},{"id":"t"}])"},
      {"an empty array against ids, no base", nullptr, "[]", R"([{"id":"x"}])", R"([{"id":"x"}])"},
      {"an empty array against ids, base []", "[]", "[]", R"([{"id":"x"}])", R"([{"id":"x"}])"},
      {"mine emptied it, theirs added one", R"([{"id":"x"}])", "[]", R"([{"id":"x"},{"id":"y"}])",
       R"([{"id":"y"}])"},
      // Not id arrays and not string arrays: mine's whole array.
      {"two elements share an id", "[]", R"([{"id":"a","v":1},{"id":"a","v":2}])",
       R"([{"id":"b"}])", R"([{"id":"a","v":1},{"id":"a","v":2}])"},
      {"an element lacks its id", "[]", R"([{"id":"a"},{"v":1}])", R"([{"id":"b"}])",
       R"([{"id":"a"},{"v":1}])"},
      {"an id is a number", "[]", R"([{"id":1}])", R"([{"id":"b"}])", R"([{"id":1}])"},
      {"base has a duplicate id", R"([{"id":"a"},{"id":"a"}])", R"([{"id":"m"}])",
       R"([{"id":"t"}])", R"([{"id":"m"}])"},
      {"numbers changed on both sides", "[1,2]", "[1,2,3]", "[0,1,2]", "[1,2,3]"},
  });
}

TEST(StateMergeTest, StringArraysMergeAsAUnion) {
  expectMerges({
      {"removals on either side win, additions on both survive", R"(["a","b","c"])",
       R"(["a","c","d"])", R"(["b","c","e"])", R"(["c","d","e"])"},
      {"duplicates collapse to their first place", "[]", R"(["x","y","x"])", R"(["y","z","z"])",
       R"(["x","y","z"])"},
      {"a base that is not an array counts as []", R"({"a":1})", R"(["a"])", R"(["b"])",
       R"(["a","b"])"},
      {"a string array against one with a number", R"([])", R"(["a"])", R"(["b",1])", R"(["a"])"},
  });
}

// Keys, ids and string elements match under canonical equivalence, keeping
// the first spelling; string values compare byte for byte.
TEST(StateMergeTest, TextsMatchAsTheirRules) {
  expectMerges({
      {"a key spelled differently on each side is one key", R"({")" E_NFC R"(":1,"z":0})",
       R"({")" E_NFC R"(":1,"z":1})", R"({")" E_NFD R"(":2,"z":0})", R"({")" E_NFC R"(":2,"z":1})"},
      {"an id spelled differently on each side is one element", R"([{"id":")" E_NFC R"(","v":1}])",
       R"([{"id":")" E_NFC R"(","v":1},{"id":"n"}])", R"([{"id":")" E_NFD R"(","v":2}])",
       R"([{"id":")" E_NFD R"(","v":2},{"id":"n"}])"},
      {"a string element spelled differently is one element", R"([")" E_NFC R"("])",
       R"([")" E_NFC R"(","x"])", R"([")" E_NFD R"("])", R"([")" E_NFC R"(","x"])"},
      // Were values canonical, mine would equal base and theirs would win.
      {"a string value respelled is a change", R"({"s":")" E_NFC R"("})", R"({"s":")" E_NFD R"("})",
       R"({"s":"x"})", R"({"s":")" E_NFD R"("})"},
  });
}

TEST(StateMergeTest, EqualityIsTheMergesOwn) {
  struct Case {
    const char* name;
    const char* a;  // nullptr: absent
    const char* b;
    bool equal;
  } cases[] = {
      {"both absent", nullptr, nullptr, true},
      {"absent against null", nullptr, "null", false},
      {"null against null", "null", "null", true},
      {"true is 1", "true", "1", true},
      {"true is 1.0", "true", "1.0", true},
      {"false is 0", "false", "-0.0", true},
      {"true is not 2", "true", "2", false},
      {"1 is 1.0", "1", "1.0", true},
      {"a digit in a string is not the number", R"("1")", "1", false},
      {"null is not 0", "null", "0", false},
      // 2^53 + 1 has no double: the double nearest it is 2^53.
      {"an integer against the double nearest it", "9007199254740993", "9007199254740992.0", false},
      {"2^63 as an unsigned integer and as a double", "9223372036854775808",
       "9223372036854775808.0", true},
      // Integers beyond 64 bits by their exact values, not by their doubles.
      {"integers beyond 64 bits that share a double", "123456789012345678901234567890",
       "123456789012345678901234567891", false},
      {"the same integer beyond 64 bits", "123456789012345678901234567890",
       "123456789012345678901234567890", true},
      {"-2^63 - 1 and -2^63", "-9223372036854775809", "-9223372036854775808", false},
      {"2^64 as an integer and as a double", "18446744073709551616", "1.8446744073709552e19", true},
      {"strings byte for byte", R"(")" E_NFC R"(")", R"(")" E_NFD R"(")", false},
      {"keys in another order", R"({"a":1,"b":[true]})", R"({"b":[1],"a":1.0})", true},
      {"keys canonically equivalent", R"({")" E_NFC R"(":1})", R"({")" E_NFD R"(":1})", true},
      // One object holding both spellings: the one last in byte order (NFC's
      // 0xC3 after NFD's "e") stands, wherever it sits.
      {"both spellings in one object, NFD first", R"({")" E_NFD R"(":1,")" E_NFC R"(":2})",
       R"({")" E_NFC R"(":2})", true},
      {"both spellings in one object, NFC first", R"({")" E_NFC R"(":2,")" E_NFD R"(":1})",
       R"({")" E_NFC R"(":2})", true},
      {"a key only one side holds", R"({"a":1})", R"({"a":1,"b":null})", false},
      {"arrays in order", "[1,2]", "[2,1]", false},
      {"an empty object and an empty array", "{}", "[]", false},
  };
  for (const Case& c : cases) {
    const std::optional<Value> a = doc(c.a), b = doc(c.b);
    EXPECT_EQ(StateMerge::equal(ptr(a), ptr(b)), c.equal) << c.name;
    EXPECT_EQ(StateMerge::equal(ptr(b), ptr(a)), c.equal) << c.name << ", swapped";
  }
  // Many keys in another order take the indexed path.
  Value wide = Value::object(), reversed = Value::object();
  for (int i = 0; i < 40; ++i) wide.set("k" + std::to_string(i), i);
  for (int i = 39; i >= 0; --i)
    reversed.set("k" + std::to_string(i), i == 7 ? Value(7.0) : Value(i));
  EXPECT_TRUE(StateMerge::equal(&wide, &reversed));
  reversed.set("k7", 8);
  EXPECT_FALSE(StateMerge::equal(&wide, &reversed));
}

TEST(StateMergeTest, IdsOfAnArray) {
  struct Case {
    const char* name;
    const char* array;
    std::optional<std::vector<std::string>> ids;
  } cases[] = {
      {"empty", "[]", std::vector<std::string>{}},
      {"in order, as spelled", R"([{"id":"b","v":1},{"id":")" E_NFD R"("}])",
       std::vector<std::string>{"b", E_NFD}},
      {"an element that is not an object", R"([{"id":"a"},"b"])", std::nullopt},
      {"no id", R"([{"ID":"a"}])", std::nullopt},
      {"a null id", R"([{"id":null}])", std::nullopt},
      {"a numeric id", R"([{"id":1}])", std::nullopt},
      {"the same id twice", R"([{"id":"a"},{"id":"a"}])", std::nullopt},
      {"canonically equivalent ids", R"([{"id":")" E_NFC R"("},{"id":")" E_NFD R"("}])",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Value> array = doc(c.array);
    EXPECT_EQ(StateMerge::ids(*array->asArray()), c.ids) << c.name;
  }
}

TEST(StateMergeTest, MergeArraysAnswersOnlyForIdArrays) {
  const std::optional<Value> base = doc(R"([{"id":"a","v":0}])");
  const std::optional<Value> mine = doc(R"([{"id":"a","v":1}])");
  const std::optional<Value> theirs = doc(R"([{"id":"a","v":0},{"id":"b"}])");
  const std::optional<Value::Array> merged =
      StateMerge::mergeArrays(*base->asArray(), *mine->asArray(), *theirs->asArray());
  ASSERT_TRUE(merged);
  EXPECT_EQ(text(Value(*merged)), R"([{"id":"a","v":1},{"id":"b"}])");
  const std::optional<Value> strings = doc(R"(["a"])");
  EXPECT_FALSE(StateMerge::mergeArrays(*base->asArray(), *strings->asArray(), *theirs->asArray()));
}

// `levels` arrays nested in one another around `leaf`.
Value nested(int levels, Value leaf) {
  Value v = std::move(leaf);
  for (int i = 0; i < levels; ++i) {
    Value::Array around;
    around.push_back(std::move(v));
    v = Value(std::move(around));
  }
  return v;
}

// The reader accepts 512 levels; a tree built deeper in memory is refused
// without being walked, and the merge keeps mine as it stands.
TEST(StateMergeTest, TreesDeeperThanTheReaderAcceptsAreRefused) {
  const Value base = nested(Json::maxDepth, 1), mine = nested(Json::maxDepth, 2);
  EXPECT_TRUE(
      Json::parse(std::string(Json::maxDepth, '[') + std::string(Json::maxDepth, ']')).ok());
  EXPECT_EQ(StateMerge::merge(&base, &mine, &base), mine);
  EXPECT_EQ(StateMerge::merge(&base, &base, &mine), mine);
  EXPECT_TRUE(StateMerge::equal(&mine, &mine));

  const Value deep = nested(Json::maxDepth + 1, 3);
  EXPECT_FALSE(StateMerge::equal(&deep, &deep));
  // Within the cap, mine equal to base would give theirs.
  EXPECT_EQ(StateMerge::merge(&base, &base, &deep), base);
  EXPECT_EQ(StateMerge::merge(&deep, &mine, &base), mine);
  EXPECT_EQ(StateMerge::merge(&base, &deep, &mine), deep);
  EXPECT_FALSE(StateMerge::merge(&deep, nullptr, &mine).has_value());
  const Value::Array deepArray{deep};
  EXPECT_FALSE(StateMerge::mergeArrays({}, deepArray, {}));

  // Far deeper than the stack would allow a recursive walk to go.
  Value abyss = nested(200000, 0);
  EXPECT_FALSE(StateMerge::equal(&abyss, &abyss));
  std::optional<Value> kept = StateMerge::merge(nullptr, &abyss, &base);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 1u);
  // Value's own destructor recurses: take the trees apart from the top.
  for (Value* v : {&abyss, &*kept}) {
    while (v->isArray() && v->size() > 0) {
      Value inner = std::move((*v->asArray())[0]);
      *v = std::move(inner);
    }
  }
}

// ---- Random trees against the plain reading of the rules

// Random documents nesting up to 40 levels, and sides edited from them:
// leaves changed, members and elements added, deleted and reordered, keys and
// ids respelled, and numbers traded for their equals of other kinds. Draws
// come from small pools, so that subtrees often stay equal on two sides. Now
// and then a container is wide, past the members that the merge finds by
// scanning, and keys run past eight bytes with their one non-ASCII letter
// last.
class RandomTrees {
 public:
  explicit RandomTrees(uint64_t seed) : random_(seed) {}

  std::optional<Value> document() {
    if (random_.below(20) == 0) return std::nullopt;
    return tree(static_cast<int>(random_.below(41)));
  }

  bool oneIn(size_t n) { return random_.below(n) == 0; }

  // `v` as one side left it; now and then the side deleted it or left it alone.
  std::optional<Value> edited(const std::optional<Value>& v) {
    if (!v || random_.below(6) == 0) return random_.below(3) == 0 ? document() : v;
    return edit(*v, 2 + random_.below(40));
  }

 private:
  std::string key() {
    static const char* const keys[] = {"a",
                                       "b",
                                       "id",
                                       "v",
                                       E_NFC,
                                       E_NFD,
                                       "K",
                                       "\xE2\x84\xAA",
                                       "a_long_key",
                                       "a_long_key_" E_NFC,
                                       "a_long_key_" E_NFD,
                                       "a_longer_key_K"};
    return keys[random_.below(std::size(keys))];
  }
  // A key of a wide object: one of 200, a few of them in two spellings.
  std::string wideKey() {
    std::string name = "member_" + std::to_string(random_.below(200));
    if (random_.below(4) == 0) name += random_.below(2) == 0 ? E_NFC : E_NFD;
    return name;
  }
  // Another spelling of `text` under canonical equivalence (U+212A KELVIN
  // SIGN is "K"); `text` itself when it has none.
  std::string respelled(const std::string& text) {
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>(E_NFC, E_NFD),
                                   {E_NFD, E_NFC},
                                   {"\xE2\x84\xAA", "K"},
                                   {"K", "\xE2\x84\xAA"}}) {
      if (const size_t at = text.find(from); at != std::string::npos) {
        return std::string(text).replace(at, from.size(), to);
      }
    }
    return text;
  }
  std::string idText(bool wide = false) {
    if (wide)
      return "item_" + std::to_string(random_.below(1000)) + (random_.below(4) ? "" : E_NFD);
    static const char* const ids[] = {"a", "b", "c", E_NFC, E_NFD};
    return ids[random_.below(std::size(ids))];
  }

  Value scalar() {
    switch (random_.below(14)) {
      case 0:
        return Value();
      case 1:
        return Value(random_.below(2) == 0);
      case 2:
        return Value(int64_t{0});
      case 3:
        return Value(-0.0);
      case 4:
        return Value(int64_t{1});
      case 5:
        return Value(1.0);
      case 6:
        return Value(uint64_t{1});
      case 7:
        return Value(std::numeric_limits<double>::quiet_NaN());
      case 8:
        return Value(uint64_t{1} << 63);
      case 9:
        return Value(9223372036854775808.0);
      case 10:
        return *Json::parse("123456789012345678901234567890");
      default:
        return Value(random_.below(2) == 0 ? key() : std::string("x"));
    }
  }

  // A tree `depth` levels deep along one path, shallow beside it.
  Value tree(int depth) {
    if (depth <= 0) return scalar();
    const auto child = [&](bool deep) { return tree(deep ? depth - 1 : std::min(depth - 1, 1)); };
    const bool wide = random_.below(10) == 0;
    const size_t count = wide ? 20 + random_.below(16) : random_.below(4);
    const size_t deepAt = random_.below(count + 1);
    // Lists of strings end a path, so only shallow trees draw them.
    switch (random_.below(depth > 1 ? 4 : 5)) {
      case 0:
      case 1: {
        Value::Object members;
        for (size_t i = 0; i <= count; ++i) {
          members.emplace_back(wide ? wideKey() : key(), child(i == deepAt));
        }
        return Value(std::move(members));
      }
      case 2: {
        Value::Array elements;
        for (size_t i = 0; i <= count; ++i) elements.push_back(element(child(i == deepAt), wide));
        return Value(std::move(elements));
      }
      case 4: {
        Value::Array strings;
        for (size_t i = 0; i < count; ++i) strings.push_back(Value(idText(wide)));
        return Value(std::move(strings));
      }
      default: {
        Value::Array elements;
        for (size_t i = 0; i <= count; ++i) elements.push_back(child(i == deepAt));
        return Value(std::move(elements));
      }
    }
  }

  // An element of an array of ids: now and then without one, or with a
  // number there.
  Value element(Value inside, bool wide = false) {
    Value::Object members;
    if (random_.below(wide ? 200 : 10) == 0) {
      members.emplace_back("id", Value(int64_t{1}));
    } else if (random_.below(wide ? 200 : 12) != 0) {
      members.emplace_back("id", Value(idText(wide)));
    }
    members.emplace_back(key(), std::move(inside));
    if (random_.below(2) == 0) std::swap(members.front(), members.back());
    return Value(std::move(members));
  }

  // One in `oneIn` nodes changed; the rest edited below.
  Value edit(const Value& v, size_t oneIn) {
    if (random_.below(oneIn) == 0) {
      switch (random_.below(3)) {
        case 0:
          return tree(static_cast<int>(random_.below(3)));
        case 1:
          // Another scalar, often the same number as another kind.
          if (v.isNumber() || v.isBool()) return scalar();
          break;
        default:
          break;
      }
    }
    if (const Value::Object* members = v.asObject()) {
      Value::Object out;
      for (const Value::Member& member : *members) {
        if (random_.below(oneIn * 2) == 0) continue;
        const std::string name = random_.below(oneIn) == 0 ? respelled(member.first) : member.first;
        out.emplace_back(name, edit(member.second, oneIn));
        // Another spelling of the same key beside it.
        if (random_.below(oneIn * 3) == 0) out.emplace_back(respelled(name), scalar());
      }
      if (random_.below(oneIn) == 0) out.emplace_back(key(), tree(1));
      reorder(out, oneIn);
      return Value(std::move(out));
    }
    if (const Value::Array* elements = v.asArray()) {
      Value::Array out;
      for (const Value& element : *elements) {
        if (random_.below(oneIn * 2) == 0) continue;
        if (const Value* id = element.find("id");
            id && id->isString() && random_.below(oneIn) == 0) {
          Value respelledElement = edit(element, oneIn);
          respelledElement.set(
              "id", Value(random_.below(2) == 0 ? respelled(*id->asString()) : idText()));
          out.push_back(std::move(respelledElement));
        } else {
          out.push_back(edit(element, oneIn));
        }
      }
      if (random_.below(oneIn) == 0) {
        out.push_back(elements->empty() || (*elements)[0].isObject() ? element(tree(1))
                                                                     : Value(idText()));
      }
      reorder(out, oneIn);
      return Value(std::move(out));
    }
    return v;
  }

  template <class Items>
  void reorder(Items& items, size_t oneIn) {
    if (items.size() < 2 || random_.below(oneIn) != 0) return;
    for (size_t i = items.size() - 1; i > 0; --i) std::swap(items[i], items[random_.below(i + 1)]);
  }

  BenchDocuments::Random random_;
};

TEST(StateMergeTest, AnswersAsThePlainReadingOfItsRulesOnRandomTrees) {
  using StateMergeReference::dump;
  RandomTrees random(0x5EED1);
  int merged = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::optional<Value> base = random.document();
    // Now and then theirs goes on from mine, so that the two share changes.
    const std::optional<Value> mine = random.edited(base);
    const std::optional<Value> theirs = random.edited(random.oneIn(3) ? mine : base);
    const std::optional<Value> got = StateMerge::merge(ptr(base), ptr(mine), ptr(theirs));
    const std::optional<Value> want = StateMergeReference::merge(ptr(base), ptr(mine), ptr(theirs));
    ASSERT_EQ(dump(got), dump(want)) << "round " << round << "\nbase " << dump(base) << "\nmine "
                                     << dump(mine) << "\ntheirs " << dump(theirs);
    merged += got && mine && theirs && !StateMergeReference::same(ptr(mine), ptr(base)) &&
              !StateMergeReference::same(ptr(theirs), ptr(base));
    for (const auto& [a, b] : {std::pair(&mine, &theirs), std::pair(&mine, &base)}) {
      ASSERT_EQ(StateMerge::equal(ptr(*a), ptr(*b)), StateMergeReference::same(ptr(*a), ptr(*b)))
          << "round " << round << "\n"
          << dump(*a) << "\n"
          << dump(*b);
    }
  }
  // Most rounds reach past the first two rules.
  EXPECT_GT(merged, 2000);
}

}  // namespace
}  // namespace tracemark
