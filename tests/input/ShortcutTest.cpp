/*
 * Checks how a shortcut, made of a key code, a modifier set and a key text, is shown, compared,
 * validated, converted to system modifier numbers and stored as JSON. Most tests are tables: a
 * local struct holds input and expected result, and a loop runs the rows and prints a name or
 * input on failure. The modifier set is an integer bit mask, and several tests ask what happens to
 * bits outside its four members: they count in equality and JSON, but not in symbols, system forms
 * or validity. The tests share only constants and one builder function.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/input/Keys.h"
#include "TracemarkCore/input/Shortcut.h"

namespace tracemark {
namespace {

using M = Shortcut::Modifiers;

// The raw bits are control 1, option 2, shift 4 and command 8, so the literals 12, 14 and 15 in
// the tests are sums of these. Renumbering a member would break them and the stored JSON, which
// holds the raw value.
constexpr M control = M::control;
constexpr M option = M::option;
constexpr M shift = M::shift;
constexpr M command = M::command;

// Each field is set independently, so a test can pair a key code with a text that the key would
// not produce. Passing key by value lets it be moved into the result.
Shortcut shortcut(int64_t keyCode, M modifiers, std::string key) {
  return Shortcut{.keyCode = keyCode, .modifiers = modifiers, .key = std::move(key)};
}

TEST(ShortcutTest, ModifierSetOperations) {
  const M shiftCommand = M::of({shift, command});
  EXPECT_EQ(shiftCommand.rawValue, 12);
  EXPECT_EQ((shiftCommand | option).rawValue, 14);
  // Shift and command is 4 + 8 = 12, command and control is 8 + 1 = 9; 12 & 9 keeps only the
  // shared command, 8.
  EXPECT_EQ((shiftCommand & M::of({command, control})).rawValue, 8);
  // 12 ^ 9 drops the shared command and leaves shift and control, 4 + 1 = 5.
  EXPECT_EQ((shiftCommand ^ M::of({command, control})).rawValue, 5);
  EXPECT_EQ(shiftCommand.subtracting(command), shift);
  EXPECT_TRUE(shiftCommand.contains(shift));
  // The whole argument has to be present: shift is there but option is not, so a partial overlap
  // gives false.
  EXPECT_FALSE(shiftCommand.contains(M::of({shift, option})));
  EXPECT_TRUE(shift.isSubset(shiftCommand));
  EXPECT_FALSE(shiftCommand.isSubset(shift));
  EXPECT_TRUE(shiftCommand.isDisjoint(M::of({control, option})));
  EXPECT_TRUE(M{}.isEmpty());
  // Bits outside the four members take part in equality.
  EXPECT_NE((M{16} | shift), shift);
}

// Symbols follow the order control, option, shift, command, however the set was built, since a bit
// mask keeps no insertion order. In the literals an escape with a small u takes exactly four hex
// digits, so 23184 reads as the command symbol 2318 followed by the digit 4.
TEST(ShortcutTest, TextShowsSymbolsInFixedOrderThenTheKey) {
  struct Case {
    const char* name;
    M modifiers;
    std::string key;
    std::string expected;
  } cases[] = {
      {"shift and command", M::of({shift, command}), "4", "\u21E7\u23184"},
      {"no modifiers", {}, "F5", "F5"},
      // Added in reverse; shown as ⌃⌥⇧⌘ all the same.
      {"all four", M::of({command, shift, option, control}), "K", "\u2303\u2325\u21E7\u2318K"},
      {"unknown bit has no symbol", M{16}, "K", "K"},
      {"unknown bit beside a member", M{16 | 2}, "K", "\u2325K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut(0, c.modifiers, c.key).text(), c.expected) << c.name;
  }
}

// The two system forms use different bits for the same members: the carbon form has command 256,
// shift 512, option 2048 and control 4096, while event flags have shift 0x20000, control 0x40000,
// option 0x80000 and command 0x100000. All four flags add up to 0x1E0000. Bits 16 and 32 match no
// member and add nothing to either number.
TEST(ShortcutTest, SystemModifierForms) {
  struct Case {
    const char* name;
    M modifiers;
    int64_t carbon;
    int64_t flags;
  } cases[] = {
      {"none", {}, 0, 0},
      {"shift and command", M::of({shift, command}), 512 + 256, 0x20000 | 0x100000},
      {"control", control, 4096, 0x40000},
      {"option", option, 2048, 0x80000},
      {"all four", M::of({control, option, shift, command}), 4096 + 2048 + 512 + 256, 0x1E0000},
      {"unknown bit only", M{16 | 32}, 0, 0},
  };
  for (const Case& c : cases) {
    const Shortcut s = shortcut(0, c.modifiers, "A");
    EXPECT_EQ(s.carbonModifiers(), c.carbon) << c.name;
    EXPECT_EQ(s.eventFlags(), c.flags) << c.name;
  }
}

// The reverse of eventFlags for the four members: 0x1A0000 is 0x100000 + 0x80000 + 0x20000, which
// gives command 8, option 2 and shift 4, 14 in all. Other bits must be dropped here, or a shortcut
// pressed with caps lock on would not equal the stored one.
TEST(ShortcutTest, ModifiersFromEventFlagsIgnoreOtherBits) {
  struct Case {
    int64_t flags;
    int64_t raw;
  } cases[] = {
      {0x1A0000, 14},            // shift, option, command
      {0x1A0000 | 0x10000, 14},  // caps lock ignored
      {0x800000 | 0x2001, 0},    // the function key and the device-dependent control bits
      {0x40000, 1},
      {-1, 15},  // every bit set: the four members, nothing else
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shortcut::modifiersFromEventFlags(c.flags).rawValue, c.raw) << c.flags;
  }
}

// Names come from the fixed tables first; only a key code outside them uses the characters,
// upper-cased. Absent characters give a question mark while empty ones give an empty name, so the
// two cases must be kept apart.
TEST(ShortcutTest, KeyName) {
  struct Case {
    int64_t keyCode;
    std::optional<std::string> characters;
    std::string expected;
  } cases[] = {
      {Keys::space, "x", "Space"},  // the table wins over the characters
      {Keys::a, "a", "A"},
      {Keys::a, std::nullopt, "?"},
      {Keys::a, "", ""},
      {Keys::f1, std::nullopt, "F1"},
      {Keys::f20, "z", "F20"},
      {Keys::returnKey, "\r", "\u21A9"},
      {Keys::pageDown, std::nullopt, "\u21DF"},
      {Keys::home, std::nullopt, "\u2196"},
      {1, "\u00DF", "SS"},      // full upper-casing of ß
      {1, "\u00E9", "\u00C9"},  // é
      {1, "i", "I"},            // the root locale, never a dotted İ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shortcut::keyName(c.keyCode, c.characters), c.expected) << c.keyCode;
  }
  // The sizes pin the tables: a key added or removed makes this fail even when no row above names
  // it.
  EXPECT_EQ(Shortcut::functionKeys().size(), 20u);
  EXPECT_EQ(Shortcut::namedKeys().size(), 15u);
}

// A function key is valid by itself; another key needs control, option or command. Shift alone is
// not enough, since shift with a letter is ordinary typing, and a bit outside the four members
// does not count as a modifier.
TEST(ShortcutTest, Validity) {
  struct Case {
    const char* name;
    int64_t keyCode;
    M modifiers;
    bool valid;
  } cases[] = {
      {"F13 alone", Keys::f13, {}, true},
      {"F13 with shift", Keys::f13, shift, true},
      {"A with shift alone", Keys::a, shift, false},
      {"A with option alone", Keys::a, option, true},
      {"A with control", Keys::a, control, true},
      {"A with command and shift", Keys::a, M::of({shift, command}), true},
      {"A alone", Keys::a, {}, false},
      {"space alone", Keys::space, {}, false},
      {"unknown bit alone", Keys::a, M{16}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut(c.keyCode, c.modifiers, "X").isValid(), c.valid) << c.name;
  }
  EXPECT_TRUE(Shortcut::isFunctionKey(Keys::f13));
  // Space has a fixed name like the function keys but is not one of them, which is why it is not
  // valid alone.
  EXPECT_FALSE(Shortcut::isFunctionKey(Keys::space));
}

// The suggestion adds one missing modifier, tried in the order shift, option, control, and returns
// the first result whose key code and raw modifiers are not taken. With shift and command, 12, it
// tries 12 + 2 = 14, then 12 + 1 = 13, then gives up. Command is not offered: a shortcut holding
// the other three gets nothing.
TEST(ShortcutTest, SuggestionAddsOneFreeModifier) {
  using Taken = std::vector<Shortcut::Combination>;
  const M shiftCommand = M::of({shift, command});
  struct Case {
    const char* name;
    M own;
    Taken taken;
    std::optional<M> expected;
  } cases[] = {
      {"shift present, so option", shiftCommand, {}, M::of({shift, option, command})},
      {"option taken, so control",
       shiftCommand,
       {{21, M::of({shift, option, command})}},
       M::of({control, shift, command})},
      {"both taken",
       shiftCommand,
       {{21, M::of({shift, option, command})}, {21, M::of({control, shift, command})}},
       std::nullopt},
      {"shift first when absent", command, {}, shiftCommand},
      {"a taken pair on another key does not count", command, {{22, shiftCommand}}, shiftCommand},
      {"shift, option and control held", M::of({control, option, shift}), {}, std::nullopt},
      // The taken pair carries an extra bit, so the raw values differ.
      {"raw values compared exactly", command, {{21, M{12 | 16}}}, shiftCommand},
  };
  for (const Case& c : cases) {
    const Shortcut own = shortcut(21, c.own, "4");
    const std::optional<Shortcut> result = own.suggestion(c.taken);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
    // The assertion above has matched both sides, so the expected value is empty here too and must
    // not be dereferenced.
    if (!result) continue;
    // The key code and key text are carried over; only the modifiers change.
    EXPECT_EQ(*result, shortcut(21, *c.expected, "4")) << c.name;
  }
}

// Key texts are equal when they are canonically equivalent in Unicode: the single code point 00E9
// matches e followed by the combining acute 0301. Case, key code and raw modifiers still have to
// match.
TEST(ShortcutTest, EqualityComparesKeyTextsCanonically) {
  EXPECT_EQ(shortcut(1, shift, "\u00E9"), shortcut(1, shift, "e\u0301"));
  EXPECT_NE(shortcut(1, shift, "E"), shortcut(1, shift, "e"));
  EXPECT_NE(shortcut(1, shift, "E"), shortcut(2, shift, "E"));
  // 4 and 4 + 16 = 20 have the same known member, shift, yet differ because raw values are
  // compared.
  EXPECT_NE(shortcut(1, shift, "E"), shortcut(1, M{4 | 16}, "E"));
}

// All three fields are required for reading, and the two numbers must be whole and fit in a signed
// 64-bit integer.
TEST(ShortcutTest, JsonForm) {
  const Shortcut s = shortcut(21, M::of({shift, command}), "4");
  const Outcome<std::string> text = Json::encode(s, {});
  ASSERT_TRUE(text.ok());
  // The comparison is exact, so the field order and the absence of spaces are part of the format.
  EXPECT_EQ(*text, R"({"keyCode":21,"modifiers":12,"key":"4"})");
  // The tree path writes the same bytes as the direct one.
  const Outcome<std::string> viaTree = Json::write(Json::toTree(s, {}), {});
  ASSERT_TRUE(viaTree.ok());
  EXPECT_EQ(*viaTree, *text);

  struct Case {
    const char* name;
    const char* json;
    std::optional<Shortcut> expected;
    // Compared only for rows that expect failure; for a bad or missing field it is that field's
    // name.
    const char* errorPath;
  } cases[] = {
      {"round trip", R"({"keyCode":21,"modifiers":12,"key":"4"})", s, ""},
      {"other keys ignored, order free", R"({"key":"4","extra":[1],"modifiers":12,"keyCode":21})",
       s, ""},
      // Bits without a member survive reading.
      {"unknown bits kept", R"({"keyCode":0,"modifiers":16,"key":"A"})", shortcut(0, M{16}, "A"),
       ""},
      {"negative raw value", R"({"keyCode":0,"modifiers":-1,"key":"A"})", shortcut(0, M{-1}, "A"),
       ""},
      {"modifiers as a string", R"({"keyCode":21,"modifiers":"12","key":"4"})", std::nullopt,
       "modifiers"},
      {"missing key", R"({"keyCode":21,"modifiers":12})", std::nullopt, "key"},
      {"fractional key code", R"({"keyCode":21.5,"modifiers":12,"key":"4"})", std::nullopt,
       "keyCode"},
      // Integers beyond 64 bits, though -2^63 - 1 has -2^63 as its double.
      {"modifiers below -2^63", R"({"keyCode":1,"modifiers":-9223372036854775809,"key":"A"})",
       std::nullopt, "modifiers"},
      {"modifiers of 2^63", R"({"keyCode":1,"modifiers":9223372036854775808,"key":"A"})",
       std::nullopt, "modifiers"},
      {"key code below -2^63", R"({"keyCode":-9223372036854775809,"modifiers":0,"key":"A"})",
       std::nullopt, "keyCode"},
      {"not an object", "[21]", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const Outcome<Shortcut> read = Json::decode<Shortcut>(c.json, {});
    // Ends the test on a mismatch, because the branches below dereference the expected value or
    // take the error on the strength of read.ok() alone.
    ASSERT_EQ(read.ok(), c.expected.has_value()) << c.name;
    if (read.ok()) {
      EXPECT_EQ(*read, *c.expected) << c.name;
    } else {
      EXPECT_EQ(read.error().path, c.errorPath) << c.name;
    }
  }

  // A stored value with extra bits writes back the same raw value.
  const Outcome<std::string> extra = Json::encode(shortcut(0, M{16 | 8}, "A"), {});
  ASSERT_TRUE(extra.ok());
  // 24 is 16 + 8, the extra bit and command.
  EXPECT_EQ(*extra, R"({"keyCode":0,"modifiers":24,"key":"A"})");
}

}  // namespace
}  // namespace tracemark
