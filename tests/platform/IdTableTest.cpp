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

}  // namespace
}  // namespace tracemark
