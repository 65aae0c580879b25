// 128-bit identifiers of items and shots: the standard 36-character text form
// (written upper case, read in either case) and fresh version-4 values from
// the kernel's secure random source. Also the keyed hash behind every table of
// ids: documents come from teammates and the server, so where an id lands in a
// table must not be something a document can choose.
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

// SipHash-1-3 under a key drawn once per process from the secure random
// source, for hash tables whose keys come from outside: ids of shared
// documents, row hashes of captured frames, the identities of synced records.
// Without the key an input cannot
// tell which of its keys share a slot, so it cannot crowd one probe chain,
// while within one process equal keys always hash alike. Thread-safe.
namespace KeyedHash {

struct Key {
  uint64_t k0 = 0;
  uint64_t k1 = 0;
};

// This process's key: 16 bytes of SecureRandom::fill, taken on first use
// (never before main) and the same for the rest of the process.
const Key& processKey();

namespace detail {

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  uint64_t v0, v1, v2, v3;

  explicit State(const Key& key)
      : v0(key.k0 ^ 0x736f6d6570736575ull),
        v1(key.k1 ^ 0x646f72616e646f6dull),
        v2(key.k0 ^ 0x6c7967656e657261ull),
        v3(key.k1 ^ 0x7465646279746573ull) {}

  [[gnu::always_inline]] void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  template <int Rounds>
  void absorb(uint64_t word) {
    v3 ^= word;
    for (int i = 0; i < Rounds; ++i) round();
    v0 ^= word;
  }

  template <int Rounds>
  uint64_t finish() {
    v2 ^= 0xff;
    for (int i = 0; i < Rounds; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// SipHash-C-D of the 8 * N bytes held by `words`, each word read as eight
// little-endian bytes. Always inlined, since table probes run it for every key.
template <int C, int D, size_t N>
[[gnu::always_inline]] inline uint64_t sipHash(const Key& key, const uint64_t (&words)[N]) {
  State s(key);
  for (const uint64_t word : words) s.absorb<C>(word);
  s.absorb<C>(uint64_t{(8 * N) & 0xff} << 56);
  return s.finish<D>();
}

// SipHash-C-D of any run of bytes, read as little-endian words.
template <int C, int D>
inline uint64_t sipHashBytes(const Key& key, std::string_view bytes) {
  State s(key);
  const size_t whole = bytes.size() / 8 * 8;
  for (size_t at = 0; at < whole; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    s.absorb<C>(word);
  }
  uint64_t last = uint64_t{bytes.size() & 0xff} << 56;
  for (size_t k = whole; k < bytes.size(); ++k) {
    last |= uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * (k - whole));
  }
  s.absorb<C>(last);
  return s.finish<D>();
}

}  // namespace detail

// SipHash-1-3 under `key` of `bytes`: for tables keyed by texts from outside.
inline uint64_t ofBytes(std::string_view bytes, const Key& key = processKey()) {
  return detail::sipHashBytes<1, 3>(key, bytes);
}

// SipHash-1-3 under `key` of the 16 bytes whose little-endian words are
// `first` and `second`.
inline uint64_t of(uint64_t first, uint64_t second, const Key& key = processKey()) {
  return detail::sipHash<1, 3>(key, {first, second});
}

// SipHash-1-3 under `key` of the 8 bytes whose little-endian word is `word`.
inline uint64_t of(uint64_t word, const Key& key = processKey()) {
  return detail::sipHash<1, 3>(key, {word});
}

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
