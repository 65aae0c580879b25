// 128-bit identifiers of items and shots: the standard 36-character text form
// (written upper case, read in either case) and fresh version-4 values from
// the kernel's secure random source.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tracemark {

struct Uuid {
  std::array<uint8_t, 16> bytes{};

  // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in either letter case; absent
  // for any other length, layout or character.
  [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

  // A fresh random (version 4, variant 1) UUID from the secure random source.
  static Uuid random();

  // The upper-case text form, 36 characters.
  std::string string() const;
  // The same characters without an allocation, for writers of many ids.
  std::array<char, 36> chars() const;

  // Two word compares: ids are compared in every table probe, and the
  // defaulted form calls out to memcmp.
  friend bool operator==(const Uuid& a, const Uuid& b) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.bytes.data(), 8);
    std::memcpy(&a1, a.bytes.data() + 8, 8);
    std::memcpy(&b0, b.bytes.data(), 8);
    std::memcpy(&b1, b.bytes.data() + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

namespace SecureRandom {

// Fills `size` bytes from the kernel's secure random source (getrandom,
// retried on EINTR and short reads). Aborts the process if the source is
// unavailable: identifiers must never fall back to a guessable generator.
void fill(void* data, size_t size);

// Eight random bytes as one integer.
uint64_t next64();

}  // namespace SecureRandom
}  // namespace tracemark

template <>
struct std::hash<tracemark::Uuid> {
  size_t operator()(const tracemark::Uuid& id) const noexcept {
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) a = (a << 8) | id.bytes[i];
    for (int i = 8; i < 16; ++i) b = (b << 8) | id.bytes[i];
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};
