// Texts that all share one value of the standard library's string hash, as a
// hostile document would hold them: libstdc++'s std::hash of a string is a
// 64-bit Murmur variant under a fixed seed, and each of its 8-byte steps can
// be inverted. Two different 16-byte blocks that bring the hash state to one
// value are found by choosing the first block of each and solving for the
// last; t such pairs in a row give 2^t texts of one length and one state, and
// so one hash value, whatever follows them. Tests feed them to the library's
// tables; benchmarks time the library on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::CraftedKeys {

namespace detail {

inline constexpr uint64_t kMul = 0xc6a4a7935bd1e995ull;
inline constexpr uint64_t kSeed = 0xc70f6907ull;

// The multiplicative inverse of an odd number modulo 2^64 (Newton's step
// doubles the correct low bits each time).
constexpr uint64_t inverse(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
inline constexpr uint64_t kMulInverse = inverse(kMul);

// v ^ (v >> 47) undoes itself: the shifted part lies wholly in the bits it
// leaves alone.
constexpr uint64_t shiftMix(uint64_t v) { return v ^ (v >> 47); }

// What one 8-byte block (read little-endian) mixes into the state, and back.
constexpr uint64_t mixed(uint64_t block) { return shiftMix(block * kMul) * kMul; }
constexpr uint64_t unmixed(uint64_t value) { return shiftMix(value * kMulInverse) * kMulInverse; }

// The state after `blocks` (whole 8-byte blocks) from `state`.
inline uint64_t afterBlocks(uint64_t state, std::string_view blocks) {
  for (size_t at = 0; at + 8 <= blocks.size(); at += 8) {
    uint64_t block;
    std::memcpy(&block, blocks.data() + at, 8);
    state = (state ^ mixed(block)) * kMul;
  }
  return state;
}

}  // namespace detail

// `count` distinct texts, each `prefix` (padded to whole blocks with the
// first letter of `alphabet`), then blocks of letters of `alphabet`, then
// `suffix`, all of one length and all sharing one value of
// std::hash<std::string_view>. The same arguments give the same texts. The
// alphabet should hold 40 or more of the 256 byte values: each pair of
// blocks costs about (256 / size)^8 tries.
inline std::vector<std::string> colliding(size_t count, std::string_view alphabet,
                                          std::string_view prefix = "",
                                          std::string_view suffix = "") {
  size_t stages = 0;
  while ((size_t{1} << stages) < count) ++stages;
  std::string head(prefix);
  while (head.size() % 8 != 0) head += alphabet.front();
  const size_t length = head.size() + 16 * stages + suffix.size();

  std::mt19937_64 random(0x5eed);
  // A block of 8 letters drawn from one random word, a byte of it each.
  const auto block = [&] {
    uint64_t bits = random();
    uint64_t out = 0;
    for (int k = 0; k < 8; ++k, bits >>= 8) {
      const auto letter = static_cast<unsigned char>(alphabet[((bits & 0xff) * alphabet.size()) >> 8]);
      out |= uint64_t{letter} << (8 * k);
    }
    return out;
  };
  std::vector<bool> allowed(256, false);
  for (const char c : alphabet) allowed[static_cast<unsigned char>(c)] = true;
  const auto inAlphabet = [&](uint64_t b) {
    for (int k = 0; k < 8; ++k, b >>= 8) {
      if (!allowed[b & 0xff]) return false;
    }
    return true;
  };
  const auto text = [](uint64_t b) {
    std::string out(8, ' ');
    std::memcpy(out.data(), &b, 8);
    return out;
  };

  uint64_t state = detail::afterBlocks(detail::kSeed ^ (length * detail::kMul), head);
  std::vector<std::string> pairs[2];  // the two 16-byte choices of each stage
  for (size_t stage = 0; stage < stages; ++stage) {
    const uint64_t first = block();
    uint64_t otherFirst = block();
    while (otherFirst == first) otherFirst = block();
    const uint64_t a = (state ^ detail::mixed(first)) * detail::kMul;
    const uint64_t b = (state ^ detail::mixed(otherFirst)) * detail::kMul;
    // The second block of the other choice is whatever brings b to where the
    // first choice's second block brings a; it must be letters too.
    uint64_t second, otherSecond;
    do {
      second = block();
      otherSecond = detail::unmixed(a ^ b ^ detail::mixed(second));
    } while (!inAlphabet(otherSecond));
    pairs[0].push_back(text(first) + text(second));
    pairs[1].push_back(text(otherFirst) + text(otherSecond));
    state = (a ^ detail::mixed(second)) * detail::kMul;
  }

  std::vector<std::string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string key = head;
    for (size_t stage = 0; stage < stages; ++stage) key += pairs[(i >> stage) & 1][stage];
    key += suffix;
    keys.push_back(std::move(key));
  }
  return keys;
}

// Printable ASCII: letters, digits and punctuation.
inline std::string printable() {
  std::string out;
  for (char c = '!'; c <= '~'; ++c) out += c;
  return out;
}

// Printable ASCII that a JSON string holds unescaped: no quote, no backslash.
inline std::string jsonPlain() {
  std::string out;
  for (const char c : printable()) {
    if (c != '"' && c != '\\') out += c;
  }
  return out;
}

}  // namespace tracemark::CraftedKeys
