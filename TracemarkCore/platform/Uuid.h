// 128-bit identifiers of items and shots: the standard 36-character text form
// (written upper case, read in either case) and fresh version-4 values from
// the kernel's secure random source, and the hash of ids in tables: documents
// come from teammates and the server, so where an id lands in a table must not
// be something a document can choose.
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

#include "TracemarkCore/platform/KeyedHash.h"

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

namespace KeyedHash {

// SipHash-1-3 under `key` of the id's 16 bytes.
inline uint64_t of(const Uuid& id, const Key& key = processKey()) {
  uint64_t first, second;
  std::memcpy(&first, id.bytes.data(), 8);
  std::memcpy(&second, id.bytes.data() + 8, 8);
  return of(first, second, key);
}

}  // namespace KeyedHash
}  // namespace tracemark

// Every byte of the id counts, under the process key: ids that differ in any
// bytes, however chosen, spread over a table as random ids do. The value
// differs from one process to the next.
template <>
struct std::hash<tracemark::Uuid> {
  size_t operator()(const tracemark::Uuid& id) const noexcept {
    return static_cast<size_t>(tracemark::KeyedHash::of(id));
  }
};
