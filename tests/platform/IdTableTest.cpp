#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "TracemarkCore/platform/IdTable.h"

namespace tracemark {
namespace {

// Ids that differ only in the bytes the hash mixes least, so that they crowd
// the same slots and the probing has to walk. Never the nil id.
Uuid crowded(uint32_t n) {
  Uuid id;
  const uint32_t bits = n + 1;
  std::memcpy(id.bytes.data(), &bits, sizeof bits);
  return id;
}

// Id n of a family whose members differ only in the five bytes from `first`
// on (n's bytes, lowest first); every other byte is 0xA5.
Uuid differingIn(size_t first, uint64_t n) {
  Uuid id;
  id.bytes.fill(0xA5);
  for (size_t k = 0; k < 5; ++k) id.bytes[first + k] = static_cast<uint8_t>(n >> (8 * k));
  return id;
}

TEST(IdTableTest, KeepsEveryIdWhenFarMoreArriveThanExpected) {
  for (size_t expected : {size_t{0}, size_t{1}, size_t{1000}}) {
    IdTable<ListIndex> table(expected);
    for (uint32_t n = 0; n < 1000; ++n) {
      ListIndex& index = table[crowded(n)];
      ASSERT_FALSE(index) << "fresh ids start unset, n=" << n;
      index.at = n;
    }
    for (uint32_t n = 0; n < 1000; ++n) {
      const ListIndex* found = table.find(crowded(n));
      ASSERT_NE(found, nullptr) << "expected=" << expected << " n=" << n;
      EXPECT_EQ(found->at, n);
    }
    EXPECT_EQ(table.find(crowded(1000)), nullptr);
    EXPECT_EQ(table.find(Uuid{}), nullptr) << "the nil id is an id like any other";
  }
}

TEST(IdTableTest, ARepeatedIdReachesTheSameValue) {
  IdTable<int> table(4);
  table[crowded(7)] = 1;
  table[crowded(7)] += 1;
  table[Uuid{}] = 5;
  EXPECT_EQ(*table.find(crowded(7)), 2);
  EXPECT_EQ(*table.find(Uuid{}), 5);
}

TEST(IdTableTest, LongestRunCountsOccupiedSlots) {
  IdTable<int> table(0);
  EXPECT_EQ(detail::longestRun(table), 0u);
  table[crowded(1)] = 1;
  EXPECT_EQ(detail::longestRun(table), 1u);
  table[crowded(1)] = 2;
  EXPECT_EQ(detail::longestRun(table), 1u) << "a repeated id takes no second slot";
  // Twelve ids fit the first 16 slots without growing; the 4 free slots split
  // them into at most 4 runs, so one run holds at least 3.
  for (uint32_t n = 2; n <= 12; ++n) table[crowded(n)] = 0;
  EXPECT_GE(detail::longestRun(table), 3u);
  EXPECT_LE(detail::longestRun(table), 12u);
}

// 100,000 ids that agree in all but five bytes, wherever those bytes lie, spread
// over the table like random ids. The table holds them in 262,144 slots (at
// most three quarters full, grown by doubling), a load of 0.38, where random
// placement makes a run of 100 occupied slots far less likely than one in a
// million, while ids that shared one chain would make a run of all 100,000.
TEST(IdTableTest, IdsDifferingInFewBytesKeepProbesShort) {
  constexpr uint64_t kIds = 100'000;
  constexpr size_t kLongestAllowed = 100;
  for (const size_t first : {size_t{0}, size_t{3}, size_t{5}, size_t{8}, size_t{11}}) {
    for (const size_t expected : {size_t{0}, size_t{kIds}}) {
      IdTable<ListIndex> table(expected);
      for (uint64_t n = 0; n < kIds; ++n) {
        ListIndex& index = table[differingIn(first, n)];
        ASSERT_FALSE(index) << "bytes from " << first << ", n=" << n;
        index.at = static_cast<ListPosition>(n);
      }
      EXPECT_LE(detail::longestRun(table), kLongestAllowed)
          << "bytes from " << first << ", expected " << expected;
      for (uint64_t n = 0; n < kIds; n += 997) {
        const ListIndex* found = table.find(differingIn(first, n));
        ASSERT_NE(found, nullptr) << "bytes from " << first << ", n=" << n;
        EXPECT_EQ(found->at, n);
      }
      EXPECT_EQ(table.find(differingIn(first, kIds)), nullptr);
    }
  }
}

}  // namespace
}  // namespace tracemark
