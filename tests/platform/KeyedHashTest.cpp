#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/Text.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark {
namespace {

// The reference key and messages of SipHash's published test vectors: key
// bytes 00 01 ... 0F, message bytes 00 01 02 ... The SipHash-2-4 values are
// the published ones; the SipHash-1-3 values are those of OpenSSL's SIPHASH
// MAC with c-rounds 1 and d-rounds 3.
TEST(KeyedHashTest, MatchesSipHashReferenceValues) {
  const KeyedHash::Key key{.k0 = 0x0706050403020100, .k1 = 0x0F0E0D0C0B0A0908};
  const uint64_t low = 0x0706050403020100;
  const uint64_t high = 0x0F0E0D0C0B0A0908;
  EXPECT_EQ((KeyedHash::detail::sipHash<2, 4>(key, {low})), 0x93F5F5799A932462u);
  EXPECT_EQ((KeyedHash::detail::sipHash<2, 4>(key, {low, high})), 0x3F2ACC7F57C29BDBu);
  EXPECT_EQ(KeyedHash::of(low, key), 0x369095118D299A8Eu);
  EXPECT_EQ(KeyedHash::of(low, high, key), 0xCC4FDD1A7D908B66u);
}

// Texts of every length modulo 8 take the same padding: the published
// SipHash-2-4 values for messages 00, 00 01 ... of lengths 0 to 16, and the
// byte form agreeing with the word form on whole words.
TEST(KeyedHashTest, HashesTextsAsSipHashDoes) {
  const KeyedHash::Key key{.k0 = 0x0706050403020100, .k1 = 0x0F0E0D0C0B0A0908};
  std::string message;
  for (char c = 0; c < 16; ++c) message.push_back(c);
  const struct {
    size_t length;
    uint64_t expected;
  } cases[] = {
      {0, 0x726FDB47DD0E0E31u}, {1, 0x74F839C593DC67FDu},  {7, 0xAB0200F58B01D137u},
      {8, 0x93F5F5799A932462u}, {15, 0xA129CA6149BE45E5u}, {16, 0x3F2ACC7F57C29BDBu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        (KeyedHash::detail::sipHashBytes<2, 4>(key, std::string_view(message).substr(0, c.length))),
        c.expected)
        << c.length << " bytes";
  }
  EXPECT_EQ(KeyedHash::ofBytes(std::string_view(message).substr(0, 8), key),
            KeyedHash::of(0x0706050403020100, key));
  EXPECT_EQ(KeyedHash::ofBytes(message, key),
            KeyedHash::of(0x0706050403020100, 0x0F0E0D0C0B0A0908, key));
}

// The largest number of `keys` that `hash` puts in one of a prime number of
// buckets, as a node-based table of that size would hold them.
template <class Hash>
size_t largestBucket(const std::vector<std::string>& keys, Hash hash) {
  constexpr size_t kBuckets = 1009;
  std::vector<size_t> load(kBuckets, 0);
  for (const std::string& key : keys) ++load[hash(key) % kBuckets];
  return *std::max_element(load.begin(), load.end());
}

std::vector<std::string> randomKeys(size_t count, size_t length, std::string_view alphabet) {
  std::mt19937_64 random(7);
  std::vector<std::string> keys(count, std::string(length, ' '));
  for (std::string& key : keys) {
    for (char& c : key) c = alphabet[random() % alphabet.size()];
  }
  return keys;
}

// Keys made to share one standard hash value, in the shapes that reach the
// library's tables: JSON member names, e-mail addresses, mentions.
// The standard hash puts each set in one bucket; the keyed hashes spread them
// as they spread random keys of the same length (with 20,000 keys over 1,009
// buckets the mean load is about 20 and the largest about 35).
TEST(KeyedHashTest, KeysSharingOneStandardHashSpreadLikeRandomKeys) {
  const struct Case {
    const char* name;
    std::string alphabet;
    std::string prefix;
    std::string suffix;
  } cases[] = {
      {"JSON member names", CraftedKeys::jsonPlain(), "", ""},
      {"addresses", "abcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-/=?^_`{|}~.", "", "@example.com"},
      {"mentions after a common start",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-@", "team.", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> crafted =
        CraftedKeys::colliding(20000, c.alphabet, c.prefix, c.suffix);
    ASSERT_EQ(crafted.size(), 20000u);
    const std::hash<std::string_view> standard;
    const size_t shared = standard(crafted.front());
    for (const std::string& key : crafted) ASSERT_EQ(standard(key), shared) << key;
    ASSERT_EQ(std::set<std::string>(crafted.begin(), crafted.end()).size(), crafted.size());
    EXPECT_EQ(largestBucket(crafted, standard), crafted.size());

    const std::vector<std::string> random =
        randomKeys(crafted.size(), crafted.front().size(), c.alphabet);
    const size_t randomLargest = largestBucket(random, KeyedHash::TextHash{});
    for (const auto& [hasher, largest] :
         {std::pair{"TextHash", largestBucket(crafted, KeyedHash::TextHash{})},
          std::pair{"CanonicalHash", largestBucket(crafted, Text::CanonicalHash{})}}) {
      EXPECT_LE(largest, 2 * randomLargest) << hasher;
      EXPECT_LE(largest, 60u) << hasher;
    }
  }
}

// Tables probe with views of the texts they hold, so a view and a string of
// the same bytes must hash alike, and canonically equivalent texts must too
// under the canonical hash.
TEST(KeyedHashTest, EqualTextsHashAlike) {
  const KeyedHash::TextHash hash;
  EXPECT_EQ(hash(std::string("caf\u00e9")), hash(std::string_view("caf\u00e9")));
  EXPECT_NE(hash("cafe\u0301"), hash("caf\u00e9"));
  const Text::CanonicalHash canonical;
  EXPECT_EQ(canonical("cafe\u0301"), canonical("caf\u00e9"));
  EXPECT_EQ(canonical("\u212b"), canonical("\u00c5"));
  EXPECT_EQ(canonical("caf\u00e9"), static_cast<size_t>(KeyedHash::ofBytes("caf\u00e9")));

  KeyedHash::TextMap<int> map;
  map["key"] = 1;
  EXPECT_EQ(map.count(std::string_view("key")), 1u);
  EXPECT_EQ(map.find(std::string_view("kez")), map.end());
}

}  // namespace
}  // namespace tracemark
