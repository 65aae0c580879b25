// The system's own hot keys (screenshots, Spotlight, input sources), read from
// its symbolic hot-key dictionary, so that the app can tell when a capture
// shortcut clashes with one and can switch one off. The dictionary maps each
// hot-key id in decimal to an entry with "enabled" and a "value" whose
// "parameters" are [character code, key code, event modifier flags]. The app
// reads and writes the preferences; these functions only work on the values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/input/Shortcut.h"
#include "TracemarkCore/platform/PropertyList.h"

namespace tracemark::SystemShortcuts {

// One active system hot key.
struct Entry {
  int64_t id = 0;
  std::string name;  // from `known`, else "macOS shortcut <id>"
  int64_t keyCode = 0;
  Shortcut::Modifiers modifiers{};

  // Member-wise; names by canonical equivalence.
  friend bool operator==(const Entry& a, const Entry& b);
};

// A system hot key known by name, with its default binding.
struct Known {
  int64_t id;
  std::string_view name;
  int64_t keyCode;
  int64_t eventFlags;  // the default modifiers as event modifier flags
};

// The nine hot keys known by name, by id: 28 to 31 and 184 (screenshots),
// 64 and 65 (Spotlight), 60 and 61 (input sources).
std::span<const Known> known();

// The known hot key with this id; null for any other id.
const Known* knownHotKey(int64_t id);

// The active system hot keys, sorted by id: every entry of `dictionary` whose
// key is a decimal integer (optional sign), whose value is a dictionary with
// "enabled" true (a boolean, or a number other than 0) and a readable key
// other than 65535; then every known hot key the dictionary does not mention
// (no dictionary under a key reading as its id), with its default binding.
// A number counts only through its integer value: a real with none (NaN,
// infinite, beyond int64) is unreadable, as is a boolean where a number is
// due. One id written twice ("28" and "028") lists twice, in the byte order
// of the keys. Pass an empty dictionary when the system has none.
std::vector<Entry> entries(const PropertyList::Dictionary& dictionary);

// The key a hot key uses: the bound key code and modifiers from the entry
// under the id's decimal key, whether enabled or not, when it holds a
// readable key other than 65535; else the known default. Absent for an
// unknown id without a readable binding.
[[nodiscard]] std::optional<Shortcut::Combination> binding(
    int64_t id, const PropertyList::Dictionary& dictionary);

// The first entry, in list order, with the shortcut's key code and exactly
// its modifier raw value (`key` texts are not compared); absent when none.
[[nodiscard]] std::optional<Entry> conflict(const Shortcut& shortcut,
                                            std::span<const Entry> entries);

// `dictionary` with the hot key `id` switched on or off: an existing entry
// dictionary gets "enabled" set and keeps every other field; otherwise a known
// id gets a new entry ("enabled", and "value" with "parameters" [65535, default
// key code, default flags] and "type" "standard"), and an unknown id leaves
// the dictionary unchanged. Other entries are untouched.
PropertyList::Dictionary setting(int64_t id, bool on, PropertyList::Dictionary dictionary);

}  // namespace tracemark::SystemShortcuts
