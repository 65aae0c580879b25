/*
 * Checks the reading and editing of the system's own shortcut table, a property list dictionary
 * keyed by id in decimal text. That dictionary is merged with nine built-in defaults into a list
 * sorted by id, which is then searched for a shortcut that clashes. Other calls look up the key of
 * one id, or return a dictionary with one id switched on or off. In the list, an id whose value is
 * a dictionary displaces its default, even when the entry is disabled or unreadable. The helpers
 * at the top build entries with one part varied at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/input/SystemShortcuts.h"

namespace tracemark {
namespace {

using Dictionary = PropertyList::Dictionary;
using Ids = std::vector<int64_t>;
using M = Shortcut::Modifiers;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// One more than the largest int64_t, and exact as a double, so it is the smallest positive real
// that is too large for an int64_t.
constexpr double kTwo63 = 9223372036854775808.0;

// Event flag bits as they stand in the third parameter: 0x100000 is command, and 0x20000 for shift
// makes 0x120000.
constexpr int64_t kCommand = 0x100000;
constexpr int64_t kShiftCommand = 0x120000;

PropertyList integer(int64_t v) { return PropertyList{v}; }
PropertyList real(double v) { return PropertyList{v}; }
// The std::string is made explicitly so that the value is built from text and not from a bare
// pointer.
PropertyList text(const char* v) { return PropertyList{std::string(v)}; }
PropertyList dict(Dictionary d) { return PropertyList{std::move(d)}; }

// An entry as the system writes it.
PropertyList entry(PropertyList enabled, PropertyList parameters) {
  // The key code and flags sit under value, then parameters, while enabled stands beside value.
  // Both arguments are property lists, so a test can put a wrong type in either place.
  return dict(
      {{"enabled", std::move(enabled)},
       {"value", dict({{"parameters", std::move(parameters)}, {"type", text("standard")}})}});
}

PropertyList params(PropertyList::Array elements) { return PropertyList{std::move(elements)}; }

PropertyList enabledWith(PropertyList enabled) {
  // The parameters are readable, key code 5 and no flags, so only the enabled field decides
  // whether the entry is listed.
  return entry(std::move(enabled), params({integer(65535), integer(5), integer(0)}));
}

// Parameters are read by position: the key code is second and the flags third. The first is a
// filler, as its value is not read.
PropertyList bound(PropertyList keyCode, PropertyList flags) {
  return entry(PropertyList{true}, params({integer(65535), std::move(keyCode), std::move(flags)}));
}

// The usual case with plain integers; bound is called directly where a real or a boolean is
// wanted.
PropertyList on(int64_t keyCode, int64_t flags) { return bound(integer(keyCode), integer(flags)); }

// Keeps the list order and repeated ids, so comparing the result checks sorting as well as
// membership.
Ids idsOf(const std::vector<SystemShortcuts::Entry>& entries) {
  Ids out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

TEST(SystemShortcutsTest, EmptyDictionaryGivesEveryKnownDefault) {
  const std::vector<SystemShortcuts::Entry> entries = SystemShortcuts::entries({});
  EXPECT_EQ(idsOf(entries), (Ids{28, 29, 30, 31, 60, 61, 64, 65, 184}));
  // Ends the test if the size is off, because the indexes up to 8 below depend on it.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0], (SystemShortcuts::Entry{.id = 28,
                                                .name = "Save picture of screen as a file",
                                                .keyCode = 20,
                                                .modifiers = M::of({M::shift, M::command})}));
  // Index 1 is id 29, which adds control to the modifiers of id 28.
  EXPECT_EQ(entries[1].modifiers, M::of({M::control, M::shift, M::command}));
  // Index 5 is id 61 and index 8 is id 184, by their places in the id list above.
  EXPECT_EQ(entries[5].name, "Select next source in Input menu");
  EXPECT_EQ(entries[5].keyCode, 49);
  EXPECT_EQ(entries[5].modifiers, M::of({M::control, M::option}));
  EXPECT_EQ(entries[8].name, "Screenshot and recording options");
  EXPECT_EQ(entries[8].keyCode, 23);
}

// Only ids are compared here. A known id missing from the expected list means that its entry was
// rejected and the default was not put back; an id still present comes from a usable entry or from
// a default that no entry displaced.
TEST(SystemShortcutsTest, WhichEntriesAreActive) {
  struct Case {
    const char* name;
    // The enabled field may be a boolean or a number, where anything but 0 after truncation is on:
    // 0.5 becomes 0 and is off, -1.5 becomes -1 and is on. The key code is stricter and refuses a
    // boolean. A dictionary key must be a signed 64-bit integer as a whole, so "+7" is id 7, while
    // "2 8" and a number too large are skipped.
    Dictionary dictionary;
    Ids expected;
  } cases[] = {
      {"disabled known id adds no default either",
       {{"28", enabledWith(PropertyList{false})}},
       {29, 30, 31, 60, 61, 64, 65, 184}},
      {"key code 65535", {{"29", on(65535, 0)}}, {28, 30, 31, 60, 61, 64, 65, 184}},
      {"value is not a dictionary",
       {{"30", dict({{"enabled", PropertyList{true}}, {"value", text("x")}})}},
       {28, 29, 31, 60, 61, 64, 65, 184}},
      {"no enabled",
       {{"31", dict({{"value", dict({{"parameters", integer(3)}})}})}},
       {28, 29, 30, 60, 61, 64, 65, 184}},
      {"enabled 1 is on", {{"28", enabledWith(integer(1))}}, {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      {"enabled 0 is off", {{"28", enabledWith(integer(0))}}, {29, 30, 31, 60, 61, 64, 65, 184}},
      {"enabled as text skips",
       {{"28", enabledWith(text("1"))}},
       {29, 30, 31, 60, 61, 64, 65, 184}},
      // A real counts through its integer value, truncated.
      {"enabled 0.5 reads as 0",
       {{"28", enabledWith(real(0.5))}},
       {29, 30, 31, 60, 61, 64, 65, 184}},
      {"enabled -1.5 reads as -1",
       {{"28", enabledWith(real(-1.5))}},
       {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      // A real without an integer value is unreadable, so the entry is skipped.
      {"enabled NaN", {{"28", enabledWith(real(kNaN))}}, {29, 30, 31, 60, 61, 64, 65, 184}},
      {"enabled infinite", {{"28", enabledWith(real(kInf))}}, {29, 30, 31, 60, 61, 64, 65, 184}},
      {"enabled 2^63", {{"28", enabledWith(real(kTwo63))}}, {29, 30, 31, 60, 61, 64, 65, 184}},
      {"key code NaN",
       {{"64", bound(real(kNaN), integer(kCommand))}},
       {28, 29, 30, 31, 60, 61, 65, 184}},
      {"flags -infinity",
       {{"64", bound(integer(49), real(-kInf))}},
       {28, 29, 30, 31, 60, 61, 65, 184}},
      {"two parameters",
       {{"64", entry(PropertyList{true}, params({integer(0), integer(49)}))}},
       {28, 29, 30, 31, 60, 61, 65, 184}},
      {"parameters not an array",
       {{"64", entry(PropertyList{true}, integer(3))}},
       {28, 29, 30, 31, 60, 61, 65, 184}},
      {"boolean where a number is due",
       {{"64", bound(PropertyList{true}, integer(0))}},
       {28, 29, 30, 31, 60, 61, 65, 184}},
      {"first element is not read",
       {{"64", entry(PropertyList{true}, params({text("x"), integer(49), integer(kCommand)}))}},
       {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      {"key that is no number",
       {{"abc", on(36, 0)}, {"", on(36, 0)}, {"2 8", on(36, 0)}},
       {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      {"key beyond int64",
       {{"99999999999999999999", on(36, 0)}},
       {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      // The id is mentioned only when its value is a dictionary.
      {"value not a dictionary keeps the default",
       {{"28", integer(1)}},
       {28, 29, 30, 31, 60, 61, 64, 65, 184}},
      {"unknown id", {{"999", on(36, kCommand)}}, {28, 29, 30, 31, 60, 61, 64, 65, 184, 999}},
      {"signed ids",
       {{"+7", on(36, 0)}, {"-5", on(37, 0)}},
       {-5, 7, 28, 29, 30, 31, 60, 61, 64, 65, 184}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idsOf(SystemShortcuts::entries(c.dictionary)), c.expected) << c.name;
  }
}

// Dictionary entries take the place of the defaults with the same id, so 28 and 64 keep their
// usual positions 0 and 6, and 999 comes last.
TEST(SystemShortcutsTest, EntriesCarryTheirBinding) {
  const Dictionary d = {
      {"999", on(36, kCommand)},
      {"64", bound(real(36.9), real(0x1A0000 + 0.75))},  // reals truncate: 36, 0x1A0000
      {"28", on(21, 0x40000 | 0x10000)},                 // caps lock ignored
  };
  const std::vector<SystemShortcuts::Entry> entries = SystemShortcuts::entries(d);
  // The nine known ones (28 and 64 from the dictionary) and 999.
  ASSERT_EQ(entries.size(), 10u);
  // Only the binding comes from the dictionary; the name is still the built-in one. Of the flags
  // 0x50000, the 0x40000 part is control and is all that remains.
  EXPECT_EQ(entries[0], (SystemShortcuts::Entry{.id = 28,
                                                .name = "Save picture of screen as a file",
                                                .keyCode = 21,
                                                .modifiers = M::control}));
  // Once the .75 is cut off, 0x1A0000 is command, option and shift, 8 + 2 + 4 = 14.
  EXPECT_EQ(entries[6],
            (SystemShortcuts::Entry{
                .id = 64, .name = "Show Spotlight search", .keyCode = 36, .modifiers = M{14}}));
  // An id without a built-in name gets one made from its number.
  EXPECT_EQ(entries[9],
            (SystemShortcuts::Entry{
                .id = 999, .name = "macOS shortcut 999", .keyCode = 36, .modifiers = M::command}));
}

TEST(SystemShortcutsTest, OneIdWrittenTwiceListsInKeyOrder) {
  // "028" sorts before "28" byte by byte; both name id 28.
  const Dictionary d = {{"28", on(1, 0)}, {"028", on(2, 0)}};
  const std::vector<SystemShortcuts::Entry> entries = SystemShortcuts::entries(d);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, 28);
  // Key code 2 belongs to "028", so equal ids are not merged but stay side by side in the key
  // order of the dictionary.
  EXPECT_EQ(entries[0].keyCode, 2);
  EXPECT_EQ(entries[1].id, 28);
  EXPECT_EQ(entries[1].keyCode, 1);
  EXPECT_EQ(entries[2].id, 29);
  // A second call gives the same list, so the order of the two equal ids is repeatable.
  EXPECT_EQ(SystemShortcuts::entries(d), entries);
}

// The enabled field is ignored here: a switched-off entry still gives its key. An entry whose key
// code is unreadable or 65535 falls back to the built-in default, and an unknown id without an
// entry gives nothing. This differs from the list, where a known id with such an entry is left out
// and does not get its default.
TEST(SystemShortcutsTest, Binding) {
  using Combination = Shortcut::Combination;
  struct Case {
    const char* name;
    int64_t id;
    Dictionary dictionary;
    std::optional<Combination> expected;
  } cases[] = {
      {"known default", 28, {}, Combination{20, M::of({M::shift, M::command})}},
      {"disabled but bound gives its key",
       64,
       {{"64", entry(PropertyList{false}, params({integer(0), integer(3), integer(kCommand)}))}},
       Combination{3, M::command}},
      {"65535 gives the default", 64, {{"64", on(65535, 0)}}, Combination{49, M::command}},
      {"unreadable key code gives the default",
       64,
       {{"64", bound(real(kNaN), integer(0))}},
       Combination{49, M::command}},
      {"unknown id without entry", 999, {}, std::nullopt},
      {"unknown id with entry",
       999,
       {{"999", on(36, kShiftCommand)}},
       Combination{36, M::of({M::shift, M::command})}},
      // Only the id's own decimal text is looked up.
      {"leading zero is another key",
       28,
       {{"028", on(1, 0)}},
       Combination{20, M::of({M::shift, M::command})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemShortcuts::binding(c.id, c.dictionary), c.expected) << c.name;
  }
}

// A match needs the same key code and the same raw modifiers. The key text plays no part, as an
// entry carries none.
TEST(SystemShortcutsTest, Conflict) {
  const std::vector<SystemShortcuts::Entry> defaults = SystemShortcuts::entries({});
  const Shortcut shiftCommand3{
      .keyCode = 20, .modifiers = M::of({M::shift, M::command}), .key = "#"};
  const std::optional<SystemShortcuts::Entry> hit =
      SystemShortcuts::conflict(shiftCommand3, defaults);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, 28);

  Shortcut extraBit = shiftCommand3;
  // 12 + 16 = 28 has the same members as 12 but another raw value, so it does not match.
  extraBit.modifiers = M{12 | 16};
  EXPECT_FALSE(SystemShortcuts::conflict(extraBit, defaults).has_value());
  Shortcut otherKey = shiftCommand3;
  otherKey.keyCode = 22;
  EXPECT_FALSE(SystemShortcuts::conflict(otherKey, defaults).has_value());

  // The first match in list order wins.
  const std::vector<SystemShortcuts::Entry> twice = {
      {.id = 5, .name = "b", .keyCode = 20, .modifiers = shiftCommand3.modifiers},
      {.id = 1, .name = "a", .keyCode = 20, .modifiers = shiftCommand3.modifiers}};
  // Id 5 stands first although 1 is lower, so the position decides and not the id.
  EXPECT_EQ(SystemShortcuts::conflict(shiftCommand3, twice)->id, 5);
}

// The change appears in the returned dictionary, and several inputs here are const, so a caller
// has to keep the result.
TEST(SystemShortcutsTest, Setting) {
  // A known id without an entry gets a whole one built from its default: key code 49 and flags
  // 1048576, which is 0x100000, command. The binding is written along with enabled, so the entry
  // can be read by itself.
  const Dictionary off = SystemShortcuts::setting(64, false, {});
  const Dictionary expected = {
      {"64", dict({{"enabled", PropertyList{false}},
                   {"value",
                    dict({{"parameters", params({integer(65535), integer(49), integer(1048576)})},
                          {"type", text("standard")}})}})}};
  EXPECT_EQ(off, expected);

  // Switching on again changes only "enabled", also in an entry with extra fields.
  Dictionary custom = off;
  (*custom["64"].dictionary())["extra"] = integer(7);
  // Building the entry anew from the default would lose the added field, so an entry that is
  // already a dictionary must have only its one field replaced.
  const Dictionary back = SystemShortcuts::setting(64, true, custom);
  Dictionary wanted = custom;
  (*wanted["64"].dictionary())["enabled"] = PropertyList{true};
  EXPECT_EQ(back, wanted);

  // Other entries stay as they are.
  const Dictionary others = {{"28", integer(3)}, {"abc", text("x")}};
  // Id 30 is known and absent, so one entry joins the two that are there, 2 + 1 = 3. The key "abc"
  // is no id but is carried over as well.
  Dictionary withNew = SystemShortcuts::setting(30, true, others);
  EXPECT_EQ(withNew.size(), 3u);
  EXPECT_EQ(withNew.at("28"), integer(3));
  EXPECT_EQ(withNew.at("abc"), text("x"));
  EXPECT_EQ(withNew.at("30").find("enabled")->boolean(), true);

  // A known id whose entry is not a dictionary gets a new entry.
  const Dictionary replaced = SystemShortcuts::setting(28, true, others);
  // The integer 3 has no fields to edit, so it is replaced; finding the type text shows that the
  // nested part was built too.
  EXPECT_EQ(replaced.at("28").find("value")->find("type")->string() != nullptr, true);

  // An unknown id without an entry leaves the dictionary unchanged.
  EXPECT_EQ(SystemShortcuts::setting(999, false, others), others);
  // There is no default to take a key from, so no entry can be built and an empty dictionary stays
  // empty.
  EXPECT_EQ(SystemShortcuts::setting(999, false, {}), Dictionary{});
  // An unknown id with an entry dictionary is switched.
  const Dictionary unknownOn = {{"999", on(36, 0)}};
  // An existing entry is enough to switch an id that has no default, because its binding is
  // already there.
  EXPECT_EQ(SystemShortcuts::setting(999, false, unknownOn).at("999").find("enabled")->boolean(),
            false);

  // The result reads back as the list without 64.
  const std::vector<SystemShortcuts::Entry> entries = SystemShortcuts::entries(off);
  // Shows that writing and reading fit together: the disabled entry makes the list drop 64 and not
  // fall back to its default.
  EXPECT_EQ(idsOf(entries), (Ids{28, 29, 30, 31, 60, 61, 65, 184}));
}

}  // namespace
}  // namespace tracemark
