/*
 * Checks that an id survives the trip between its 16 bytes and its hyphenated text, that random
 * ids carry their fixed bits, that the random source fills large buffers, and that an id's hash is
 * a keyed function of its bytes. The parse test and the hash test use the same known id, once as
 * bytes and once as two 64-bit words.
 */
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
    // Checked first, so that a row which should be refused is never compared as an id.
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
    // The variant is the top two bits of byte 8, binary 10, so the shift leaves 2 whatever the
    // lower six bits hold.
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    const std::string text = id.string();
    // Bytes 0 to 5 take 12 digits and two hyphens, so index 14 is the high digit of byte 6, the
    // version.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), id);
    // The set drops duplicates, so a repeated id would leave its size below 1000.
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(SecureRandomTest, FillsBuffersLargerThanOneKernelRead) {
  // The kernel hands out at most 32 MiB - 1 per call; the tail shows the loop
  // went on after a short read.
  std::vector<unsigned char> buffer((32u << 20) + 4096, 0);
  SecureRandom::fill(buffer.data(), buffer.size());
  // Only the last 64 bytes are examined. The buffer started as zeros, and 64 random bytes are all
  // zero with a chance of 1 in 2^512, so a tail of zeros means the fill stopped early.
  EXPECT_TRUE(std::any_of(buffer.end() - 64, buffer.end(), [](unsigned char b) { return b != 0; }));
  EXPECT_NE(SecureRandom::next64(), SecureRandom::next64());
}

TEST(KeyedHashTest, IdsHashUnderOneKeyForTheWholeProcess) {
  const KeyedHash::Key& key = KeyedHash::processKey();
  // Compares addresses, not values: both calls must hand out the same key object, or equal ids
  // could hash differently within one run.
  EXPECT_EQ(&key, &KeyedHash::processKey());
  EXPECT_FALSE(key.k0 == 0 && key.k1 == 0) << "drawn from the secure random source";
  const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const uint64_t first = 0x5A496CC3F8E121E6;  // bytes 0-7 as a little-endian word
  const uint64_t second = 0x5F6E3E7A240CFC93;
  EXPECT_EQ(std::hash<Uuid>()(id), KeyedHash::of(first, second, key));
  // The hash depends on the bytes alone, so a copy at another address hashes the same.
  EXPECT_EQ(std::hash<Uuid>()(id), std::hash<Uuid>()(Uuid(id)));
  // Another key places the same id elsewhere.
  const KeyedHash::Key other{.k0 = key.k0 ^ 1, .k1 = key.k1};
  EXPECT_NE(KeyedHash::of(first, second, other), KeyedHash::of(first, second, key));
}

}  // namespace
}  // namespace tracemark
