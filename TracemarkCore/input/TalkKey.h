// The modifier key the user holds to dictate (push-to-talk): which keys can
// serve, their stored names, titles and symbols, and the hardware key codes
// and device-dependent modifier bits by which the app recognises them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark {

// Stored and coded in JSON as its raw value, which equals the case name.
enum class TalkKey { control, rightOption, rightCommand };

namespace TalkKeys {

// Every key, in the order the app lists them.
inline constexpr std::array<TalkKey, 3> all = {TalkKey::control, TalkKey::rightOption,
                                               TalkKey::rightCommand};

// "control", "rightOption" or "rightCommand".
std::string_view rawValue(TalkKey key);

// The key whose raw value is exactly `text` (case-sensitive); absent for any
// other text.
[[nodiscard]] std::optional<TalkKey> fromRawValue(std::string_view text);

// "Control", "Right Option", "Right Command".
std::string_view title(TalkKey key);

// "⌃", "right ⌥", "right ⌘".
std::string_view symbol(TalkKey key);

// The virtual key codes of the physical keys, ascending: 59 and 62 (left and
// right Control) for control, 61 for right Option, 54 for right Command.
std::span<const uint16_t> keyCodes(TalkKey key);

// The device-dependent bits of the event modifier flags that show the key
// down: 0x2001 (both Control bits), 0x40, 0x10.
uint64_t deviceMask(TalkKey key);

}  // namespace TalkKeys

template <>
struct Json::Codec<TalkKey> {
  static Value encode(TalkKey key, const EncodeOptions&) {
    return std::string(TalkKeys::rawValue(key));
  }
  static bool write(Writer& writer, TalkKey key) {
    writer.plainString(TalkKeys::rawValue(key));
    return true;
  }
  // A string naming no key, or another type, fails.
  static Outcome<TalkKey> decode(View value, const DecodeOptions& options);
};

}  // namespace tracemark
