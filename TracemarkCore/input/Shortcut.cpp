/*
 * Translates a shortcut between its stored modifier bits, the system's flags and masks, and the
 * text shown for it. One table of modifiers drives every such conversion, and two key tables
 * supply names and decide what counts as a function key. For a key press,
 * modifiersFromEventFlags() and keyName() yield the parts of a record; isValid() then judges it,
 * and suggestion() looks for a free neighbour by adding one modifier.
 */
#include "TracemarkCore/input/Shortcut.h"

#include <array>
#include <utility>

#include "TracemarkCore/input/Keys.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// One modifier key in each of its forms, in the order texts show them.
struct Member {
  Shortcut::Modifiers modifier;
  std::string_view symbol;
  int64_t eventFlag;
  int64_t carbonMask;
};

// Row order is the display order, since text() appends symbols as it walks the table. A modifier
// without a row here would be dropped by the text and by both conversions.
constexpr std::array<Member, 4> kMembers = {{
    {Shortcut::Modifiers::control, "\u2303", Keys::EventFlag::control, Keys::CarbonMask::control},
    {Shortcut::Modifiers::option, "\u2325", Keys::EventFlag::option, Keys::CarbonMask::option},
    {Shortcut::Modifiers::shift, "\u21E7", Keys::EventFlag::shift, Keys::CarbonMask::shift},
    {Shortcut::Modifiers::command, "\u2318", Keys::EventFlag::command, Keys::CarbonMask::command},
}};

constexpr Shortcut::KeyName kFunctionKeys[] = {
    {Keys::f1, "F1"},   {Keys::f2, "F2"},   {Keys::f3, "F3"},   {Keys::f4, "F4"},
    {Keys::f5, "F5"},   {Keys::f6, "F6"},   {Keys::f7, "F7"},   {Keys::f8, "F8"},
    {Keys::f9, "F9"},   {Keys::f10, "F10"}, {Keys::f11, "F11"}, {Keys::f12, "F12"},
    {Keys::f13, "F13"}, {Keys::f14, "F14"}, {Keys::f15, "F15"}, {Keys::f16, "F16"},
    {Keys::f17, "F17"}, {Keys::f18, "F18"}, {Keys::f19, "F19"}, {Keys::f20, "F20"},
};

constexpr Shortcut::KeyName kNamedKeys[] = {
    {Keys::space, "Space"},      {Keys::returnKey, "\u21A9"}, {Keys::keypadEnter, "\u2324"},
    {Keys::tab, "\u21E5"},       {Keys::deleteKey, "\u232B"}, {Keys::forwardDelete, "\u2326"},
    {Keys::escape, "\u238B"},    {Keys::leftArrow, "\u2190"}, {Keys::rightArrow, "\u2192"},
    {Keys::downArrow, "\u2193"}, {Keys::upArrow, "\u2191"},   {Keys::home, "\u2196"},
    {Keys::end, "\u2198"},       {Keys::pageUp, "\u21DE"},    {Keys::pageDown, "\u21DF"},
};

// Returns a pointer into the table, or null when no row has the code, so the table must outlive
// the result; both tables here have static storage.
const Shortcut::KeyName* findKey(std::span<const Shortcut::KeyName> table, int64_t keyCode) {
  for (const Shortcut::KeyName& row : table) {
    if (row.keyCode == keyCode) return &row;
  }
  return nullptr;
}

// The members' values of one column OR-ed together.
int64_t combined(Shortcut::Modifiers set, int64_t Member::*column) {
  int64_t out = 0;
  for (const Member& m : kMembers) {
    if (set.contains(m.modifier)) out |= m.*column;
  }
  return out;
}

}  // namespace

std::span<const Shortcut::KeyName> Shortcut::functionKeys() { return kFunctionKeys; }

std::span<const Shortcut::KeyName> Shortcut::namedKeys() { return kNamedKeys; }

std::string Shortcut::text() const {
  std::string out;
  for (const Member& m : kMembers) {
    if (modifiers.contains(m.modifier)) out += m.symbol;
  }
  out += key;
  return out;
}

int64_t Shortcut::carbonModifiers() const { return combined(modifiers, &Member::carbonMask); }

int64_t Shortcut::eventFlags() const { return combined(modifiers, &Member::eventFlag); }

Shortcut::Modifiers Shortcut::modifiersFromEventFlags(int64_t flags) {
  Modifiers out;
  // Starting from the empty set and adding only known members drops the rest: caps lock with shift
  // (65536 + 131072) gives just shift, raw value 4.
  for (const Member& m : kMembers) {
    if ((flags & m.eventFlag) != 0) out = out | m.modifier;
  }
  return out;
}

std::string Shortcut::keyName(int64_t keyCode, const std::optional<std::string>& characters) {
  // The tables come before the characters, so the space bar reads "Space" even when its character
  // is a blank.
  if (const KeyName* row = findKey(kFunctionKeys, keyCode)) return std::string(row->name);
  if (const KeyName* row = findKey(kNamedKeys, keyCode)) return std::string(row->name);
  if (!characters) return "?";
  return Text::upper(*characters);
}

bool Shortcut::isFunctionKey(int64_t keyCode) { return findKey(kFunctionKeys, keyCode) != nullptr; }

bool Shortcut::isValid() const {
  const Modifiers nonShift =
      Modifiers::of({Modifiers::control, Modifiers::option, Modifiers::command});
  // The mask is 1 + 2 + 8 = 11. Control with shift (5) leaves 1 and passes; shift alone (4) leaves
  // 0 and passes only for a function key. Unknown stored bits are masked out too, so they cannot
  // make a key valid.
  return isFunctionKey(keyCode) || !(modifiers & nonShift).isEmpty();
}

std::optional<Shortcut> Shortcut::suggestion(std::span<const Combination> taken) const {
  // The order is the preference. For shift and command (12), shift is skipped as held, option
  // gives 14, and control gives 13 if 14 is taken.
  for (Modifiers extra : {Modifiers::shift, Modifiers::option, Modifiers::control}) {
    if (modifiers.contains(extra)) continue;
    const Combination candidate{.keyCode = keyCode, .modifiers = modifiers | extra};
    bool isTaken = false;
    for (const Combination& t : taken) isTaken = isTaken || t == candidate;
    if (isTaken) continue;
    // Copying the whole record keeps the key code and display name; only the modifiers change.
    Shortcut out = *this;
    out.modifiers = candidate.modifiers;
    return out;
  }
  return std::nullopt;
}

bool operator==(const Shortcut& a, const Shortcut& b) {
  // Canonical comparison lets an accented letter match whether it is stored as one code point or
  // as a letter plus a combining mark.
  return a.keyCode == b.keyCode && a.modifiers == b.modifiers &&
         Text::canonicallyEqual(a.key, b.key);
}

Outcome<Shortcut::Modifiers> Json::Codec<Shortcut::Modifiers>::decode(
    View value, const DecodeOptions& options) {
  Outcome<int64_t> raw = Codec<int64_t>::decode(value, options);
  if (!raw.ok()) return raw.error();
  // The integer is taken as it is, without masking, so unknown bits survive reading and writing
  // back.
  return Shortcut::Modifiers{*raw};
}

}  // namespace tracemark
