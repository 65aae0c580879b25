// A keyboard shortcut the user records to start a capture: the key, the
// modifier keys held with it and the name shown for the key. The app registers
// it with the system as a hot key, so the modifier set converts to the
// system's event flags and Carbon masks; the record also says which
// combinations may be used, how one is shown, and proposes a free neighbour
// when a combination is taken.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark {

struct Shortcut {
  // A set of modifier keys as a bit set. Bits other than the four members
  // (from stored JSON) are kept and take part in equality, but have no
  // symbol, flag or mask.
  struct Modifiers {
    int64_t rawValue = 0;

    static const Modifiers control;  // 1
    static const Modifiers option;   // 2
    static const Modifiers shift;    // 4
    static const Modifiers command;  // 8

    // The union of `members`.
    static constexpr Modifiers of(std::initializer_list<Modifiers> members) {
      Modifiers out;
      for (Modifiers m : members) out.rawValue |= m.rawValue;
      return out;
    }

    // True when every bit of `m` is in the set (the empty set is in every set).
    constexpr bool contains(Modifiers m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isSubset(Modifiers of) const { return of.contains(*this); }
    constexpr bool isDisjoint(Modifiers other) const { return (rawValue & other.rawValue) == 0; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr Modifiers subtracting(Modifiers m) const { return {rawValue & ~m.rawValue}; }

    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
      return {a.rawValue | b.rawValue};
    }
    friend constexpr Modifiers operator&(Modifiers a, Modifiers b) {
      return {a.rawValue & b.rawValue};
    }
    friend constexpr Modifiers operator^(Modifiers a, Modifiers b) {
      return {a.rawValue ^ b.rawValue};
    }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;
  };

  // A key code with a modifier set: a combination that is taken, or the
  // binding of a system hot key.
  struct Combination {
    int64_t keyCode = 0;
    Modifiers modifiers{};

    friend constexpr bool operator==(const Combination&, const Combination&) = default;
  };

  // A row of the function-key or named-key table.
  struct KeyName {
    int64_t keyCode;
    std::string_view name;
  };

  int64_t keyCode = 0;  // macOS virtual key code
  Modifiers modifiers{};
  std::string key{};  // the key's display name, as keyName() gives it

  // F1 to F20 by key code, 20 rows.
  static std::span<const KeyName> functionKeys();
  // The 15 keys shown by a name or sign rather than their character: "Space",
  // "↩", "⌤", "⇥", "⌫", "⌦", "⎋", the four arrows, "↖", "↘", "⇞", "⇟".
  static std::span<const KeyName> namedKeys();

  // The symbols of the members present, always in the order ⌃⌥⇧⌘, then `key`
  // exactly as stored ("⇧⌘4"; "F5" without modifiers).
  std::string text() const;

  // The OR of the members' Carbon hot-key masks (768 for shift and command).
  int64_t carbonModifiers() const;

  // The OR of the members' event modifier flags.
  int64_t eventFlags() const;

  // The members whose event flags are set in `flags`; every other bit (caps
  // lock, the function key, the left and right bits) is ignored.
  static Modifiers modifiersFromEventFlags(int64_t flags);

  // The name recorded for a pressed key: its function-key name, else its
  // named-key name, else `characters` upper-cased by the full Unicode mapping
  // ("a" gives "A", "" gives ""); "?" when `characters` is absent.
  static std::string keyName(int64_t keyCode, const std::optional<std::string>& characters);

  // True when `keyCode` is in the function-key table.
  static bool isFunctionKey(int64_t keyCode);

  // True for a function key with any modifiers or none, and for any other key
  // held with at least one of control, option and command. Shift alone, or
  // no modifier, leaves such a key unusable.
  bool isValid() const;

  // This shortcut with one more modifier that makes a combination absent from
  // `taken` (same key code and exactly the same modifier raw value): shift,
  // else option, else control, each tried only when not already held. Never
  // adds command. Absent when every candidate is taken or none applies.
  [[nodiscard]] std::optional<Shortcut> suggestion(std::span<const Combination> taken) const;

  // Equal key codes and modifier raw values, `key` texts canonically equal.
  friend bool operator==(const Shortcut& a, const Shortcut& b);
};

inline constexpr Shortcut::Modifiers Shortcut::Modifiers::control{1};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::option{2};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::shift{4};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::command{8};

// The raw value as a JSON integer; any integer reads.
template <>
struct Json::Codec<Shortcut::Modifiers> {
  static Value encode(Shortcut::Modifiers m, const EncodeOptions& options) {
    return Codec<int64_t>::encode(m.rawValue, options);
  }
  static bool write(Writer& writer, Shortcut::Modifiers m) {
    return Codec<int64_t>::write(writer, m.rawValue);
  }
  static Outcome<Shortcut::Modifiers> decode(View value, const DecodeOptions& options);
};

// Keys "keyCode", "modifiers" and "key", each required and always written; a
// missing key or another type fails the whole record, other keys are ignored.
template <>
struct Json::Codec<Shortcut> : Json::RecordCodec<Shortcut> {
  template <class Io, class Record>
  static void fields(Io& io, Record& shortcut) {
    io.required("keyCode", shortcut.keyCode);
    io.required("modifiers", shortcut.modifiers);
    io.required("key", shortcut.key);
  }
};

}  // namespace tracemark
