// The numbers the app exchanges with the system about keys: macOS virtual key
// codes, the device-independent modifier flags of key events, the Carbon
// hot-key modifier masks and the device-dependent left and right modifier
// bits. They are the system's own values, kept here once so that every rule
// over shortcuts and held keys speaks the same numbers.
#pragma once

#include <cstdint>

namespace tracemark::Keys {

// ---- Virtual key codes (positions on the ANSI keyboard) ----------------------

inline constexpr uint16_t a = 0;
inline constexpr uint16_t digit3 = 20;
inline constexpr uint16_t digit4 = 21;
inline constexpr uint16_t digit5 = 23;
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t tab = 48;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t deleteKey = 51;  // backspace
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t rightCommand = 54;
inline constexpr uint16_t control = 59;  // the left Control key
inline constexpr uint16_t rightOption = 61;
inline constexpr uint16_t rightControl = 62;
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t home = 115;
inline constexpr uint16_t pageUp = 116;
inline constexpr uint16_t forwardDelete = 117;
inline constexpr uint16_t end = 119;
inline constexpr uint16_t pageDown = 121;
inline constexpr uint16_t leftArrow = 123;
inline constexpr uint16_t rightArrow = 124;
inline constexpr uint16_t downArrow = 125;
inline constexpr uint16_t upArrow = 126;

inline constexpr uint16_t f1 = 122;
inline constexpr uint16_t f2 = 120;
inline constexpr uint16_t f3 = 99;
inline constexpr uint16_t f4 = 118;
inline constexpr uint16_t f5 = 96;
inline constexpr uint16_t f6 = 97;
inline constexpr uint16_t f7 = 98;
inline constexpr uint16_t f8 = 100;
inline constexpr uint16_t f9 = 101;
inline constexpr uint16_t f10 = 109;
inline constexpr uint16_t f11 = 103;
inline constexpr uint16_t f12 = 111;
inline constexpr uint16_t f13 = 105;
inline constexpr uint16_t f14 = 107;
inline constexpr uint16_t f15 = 113;
inline constexpr uint16_t f16 = 106;
inline constexpr uint16_t f17 = 64;
inline constexpr uint16_t f18 = 79;
inline constexpr uint16_t f19 = 80;
inline constexpr uint16_t f20 = 90;

// The key code of a system hot key that has no key.
inline constexpr uint16_t none = 65535;

}  // namespace tracemark::Keys

// Device-independent modifier flags of a key event.
namespace tracemark::Keys::EventFlag {
inline constexpr int64_t capsLock = 1 << 16;
inline constexpr int64_t shift = 1 << 17;
inline constexpr int64_t control = 1 << 18;
inline constexpr int64_t option = 1 << 19;
inline constexpr int64_t command = 1 << 20;
}  // namespace tracemark::Keys::EventFlag

// Modifier masks of a Carbon hot-key registration.
namespace tracemark::Keys::CarbonMask {
inline constexpr int64_t command = 256;
inline constexpr int64_t shift = 512;
inline constexpr int64_t option = 2048;
inline constexpr int64_t control = 4096;
}  // namespace tracemark::Keys::CarbonMask

// Device-dependent bits of a key event's modifier flags: which of the left
// and right keys is down.
namespace tracemark::Keys::DeviceMask {
inline constexpr uint64_t leftControl = 0x1;
inline constexpr uint64_t rightCommand = 0x10;
inline constexpr uint64_t rightOption = 0x40;
inline constexpr uint64_t rightControl = 0x2000;
}  // namespace tracemark::Keys::DeviceMask
