#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {
namespace {

TEST(UuidTest, ParsesOnlyTheStandardTextInEitherCase) {
  const Uuid expected{{0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A, 0x93, 0xFC, 0x0C, 0x24, 0x7A,
                       0x3E, 0x6E, 0x5F}};
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
      {"e621E1F8-c36C-495a-93Fc-0c247A3E6e5f", true},
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},    // 35 characters
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", false},  // 37 characters
      {"E621E1F8C36C-495A-93FC-0C247A3E6E5F0", false},   // hyphen moved
      {"E621E1F8-C36C-495A-93FC0-C247A3E6E5F", false},
      {"E621E1F8C36C495A93FC0C247A3E6E5F", false},      // no hyphens
      {"{E621E1F8-C36C-495A-93FC-0C247A3E6E}", false},  // braces
      {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5 ", false},
      {"E621E1F8-+36C-495A-93FC-0C247A3E6E5F", false},
      {"E621E1F8_C36C_495A_93FC_0C247A3E6E5F", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<Uuid> id = Uuid::parse(c.text);
    ASSERT_EQ(id.has_value(), c.ok) << c.text;
    if (id) {
      EXPECT_EQ(*id, expected) << c.text;
    }
  }
  EXPECT_EQ(expected.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(Uuid{}.string(), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidTest, RandomValuesAreVersion4Variant1AndDistinct) {
  std::set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid id = Uuid::random();
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    const std::string text = id.string();
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(SecureRandomTest, FillsBuffersLargerThanOneKernelRead) {
  // The kernel hands out at most 32 MiB - 1 per call; the tail shows the loop
  // went on after a short read.
  std::vector<unsigned char> buffer((32u << 20) + 4096, 0);
  SecureRandom::fill(buffer.data(), buffer.size());
  EXPECT_TRUE(std::any_of(buffer.end() - 64, buffer.end(), [](unsigned char b) { return b != 0; }));
  EXPECT_NE(SecureRandom::next64(), SecureRandom::next64());
}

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

TEST(KeyedHashTest, IdsHashUnderOneKeyForTheWholeProcess) {
  const KeyedHash::Key& key = KeyedHash::processKey();
  EXPECT_EQ(&key, &KeyedHash::processKey());
  EXPECT_FALSE(key.k0 == 0 && key.k1 == 0) << "drawn from the secure random source";
  const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const uint64_t first = 0x5A496CC3F8E121E6;  // bytes 0-7 as a little-endian word
  const uint64_t second = 0x5F6E3E7A240CFC93;
  EXPECT_EQ(std::hash<Uuid>()(id), KeyedHash::of(first, second, key));
  EXPECT_EQ(std::hash<Uuid>()(id), std::hash<Uuid>()(Uuid(id)));
  // Another key places the same id elsewhere.
  const KeyedHash::Key other{.k0 = key.k0 ^ 1, .k1 = key.k1};
  EXPECT_NE(KeyedHash::of(first, second, other), KeyedHash::of(first, second, key));
}

}  // namespace
}  // namespace tracemark
