// The keyed hash behind every hash table whose keys come from outside: ids of
// shared documents, row hashes of captured frames, identities of synced
// records, and every table keyed by text (JSON keys, names, addresses, tags,
// list entries). An unkeyed hash such as the standard library's string hash
// can be inverted, so a teammate's document could hold any number of keys in
// one bucket; under a key drawn once per process from the secure random source
// an input cannot tell which of its keys share a slot, while within one
// process equal keys always hash alike. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tracemark {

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

// The hasher of tables keyed by text: SipHash-1-3 of the bytes under the
// process key. Transparent, so a table of strings is probed with a view.
// Tables that treat canonically equivalent texts as one hash their NFC form
// instead (Text::CanonicalHash), under the same key. Not noexcept on purpose:
// libstdc++ then keeps each key's hash in its node, as it does for its own
// string hash, so growing a table or walking a bucket hashes no text again.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    return static_cast<size_t>(ofBytes(text));
  }
};

// Maps and sets keyed by text byte for byte, placed by TextHash. Their walking
// order changes from one process to the next: nothing may be computed from it.
template <class Value, class Key = std::string>
using TextMap = std::unordered_map<Key, Value, TextHash, std::equal_to<>>;
template <class Key = std::string>
using TextSet = std::unordered_set<Key, TextHash, std::equal_to<>>;

}  // namespace KeyedHash
}  // namespace tracemark
