#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TracemarkCore/sharing/ShareLink.h"

namespace tracemark {
namespace {

using Bytes = std::array<uint8_t, 8>;

// r as the eight bytes that, read little-endian, give r back.
Bytes littleEndian(uint64_t r) {
  Bytes bytes;
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(r & 0xFF);
    r >>= 8;
  }
  return bytes;
}

// A random source that plays back fixed eight-byte blocks, counting them.
struct Script {
  std::vector<Bytes> blocks;
  size_t taken = 0;

  void operator()(void* data, size_t size) {
    EXPECT_EQ(size, 8u);
    if (taken == blocks.size()) {
      // Never rejected, so a draw that overruns the script still ends.
      ADD_FAILURE() << "the script ran out";
      std::memset(data, 0xFF, size);
      return;
    }
    std::memcpy(data, blocks[taken++].data(), std::min<size_t>(size, 8));
  }
};

Script script(std::vector<uint64_t> values) {
  Script s;
  for (uint64_t r : values) s.blocks.push_back(littleEndian(r));
  return s;
}

constexpr uint64_t kTop = UINT64_MAX;    // index n - 1, never rejected
constexpr uint64_t kHalf = 1ull << 63;   // r × n = (n/2) × 2^64: lower half 0
constexpr uint64_t kHalfUp = kHalf + 1;  // lower half n

// Each character is floor(r × n / 2^64), drawn again while the lower 64 bits
// of r × n fall below 2^64 mod n: 16 for the 62 id characters, 0 for the 64
// key characters (which never reject).
TEST(ShareLinkTest, DrawsByMultiplyAndReject) {
  const std::vector<uint64_t> values = {kHalf, 1, kTop, kHalfUp, 0, kHalf, 1, 1};
  struct Case {
    const char* name;
    std::string_view alphabet;
    const char* expected;
    size_t taken;
  } cases[] = {
      // 2^63 rejected (lower half 0 < 16), then 1 -> 'A'; 2^64-1 -> index 61,
      // '9'; 2^63+1 -> index 31, 'f'; 0 and 2^63 rejected, 1 -> 'A'; 1 -> 'A'.
      {"identifier", ShareLink::idAlphabet, "A9fAA", 8},
      // 2^63 -> index 32, 'g'; 1 -> 'A'; 2^64-1 -> 63, '_'; 2^63+1 -> 'g';
      // 0 -> 'A'. Nothing is drawn twice.
      {"key", ShareLink::keyAlphabet, "gA_gA", 5},
  };
  for (const Case& c : cases) {
    Script source = script(values);
    EXPECT_EQ(ShareLink::randomString(5, c.alphabet, source), c.expected) << c.name;
    EXPECT_EQ(source.taken, c.taken) << c.name;
  }
}

TEST(ShareLinkTest, ReadsEachBlockLittleEndian) {
  // Little-endian this is 2^63 (index 32 of 64, 'g'); read big-endian it would
  // be 128, index 0.
  Script source;
  source.blocks = {Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}};
  EXPECT_EQ(ShareLink::randomString(1, ShareLink::keyAlphabet, source), "g");
}

TEST(ShareLinkTest, MakeDrawsTheIdentifierThenTheKey) {
  // One rejected block, 14 identifier characters, 43 key characters.
  std::vector<uint64_t> values = {kHalf};
  values.insert(values.end(), 14, kTop);
  values.insert(values.end(), 43, 1);
  Script source = script(values);
  const ShareLink link = ShareLink::make(true, source);
  EXPECT_EQ(link.id, std::string(14, '9'));
  EXPECT_EQ(link.key, std::string(43, 'A'));
  EXPECT_TRUE(link.on);
  EXPECT_EQ(source.taken, values.size());
}

TEST(ShareLinkTest, AnEmptyAlphabetDrawsNothing) {
  Script source;
  EXPECT_EQ(ShareLink::randomString(3, "", source), "");
  EXPECT_EQ(source.taken, 0u);
}

// Real links from the system's source: well formed, and over many links every
// character of each alphabet turns up about equally often.
TEST(ShareLinkTest, RealLinksUseTheWholeAlphabets) {
  constexpr int kLinks = 3000;
  std::map<char, int> idCounts, keyCounts;
  for (int i = 0; i < kLinks; ++i) {
    const ShareLink link = ShareLink::make(i % 2 == 0);
    ASSERT_TRUE(ShareLink::isValidID(link.id)) << link.id;
    ASSERT_EQ(link.key.size(), ShareLink::keyLength);
    ASSERT_EQ(link.on, i % 2 == 0);
    for (char c : link.id) ++idCounts[c];
    for (char c : link.key) {
      ASSERT_NE(ShareLink::keyAlphabet.find(c), std::string_view::npos) << c;
      ++keyCounts[c];
    }
  }
  // Expected counts: 3000 × 14 / 62 ≈ 677 and 3000 × 43 / 64 ≈ 2016, with
  // standard deviations near 26 and 44; ±25% is beyond 6 of them.
  const struct {
    std::string_view alphabet;
    const std::map<char, int>& counts;
    double expected;
  } tallies[] = {
      {ShareLink::idAlphabet, idCounts, kLinks * 14.0 / 62},
      {ShareLink::keyAlphabet, keyCounts, kLinks * 43.0 / 64},
  };
  for (const auto& t : tallies) {
    ASSERT_EQ(t.counts.size(), t.alphabet.size());
    for (const auto& [c, n] : t.counts) {
      EXPECT_GT(n, t.expected * 0.75) << c;
      EXPECT_LT(n, t.expected * 1.25) << c;
    }
  }
}

TEST(ShareLinkTest, IdentifierCheck) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"letters and digits", "aZ09bY18cX27dW", true},
      {"13 characters", "aZ09bY18cX27d", false},
      {"15 characters", "aZ09bY18cX27dWv", false},
      {"empty", "", false},
      {"hyphen of the key alphabet", "aZ09bY18cX27d-", false},
      {"underscore of the key alphabet", "aZ09bY18cX27d_", false},
      {"space", "aZ09bY18cX27d ", false},
      {"non-ASCII letter", "aZ09bY18cX27d\u00e9", false},
      {"14 bytes but 13 characters", "aZ09bY18cX27\u00e9", false},
      // KELVIN SIGN is canonically "K", but would make no valid address.
      {"Kelvin sign", "aZ09bY18cX27d\u212a", false},
      {"NUL inside", std::string("aZ09bY18cX27d\0", 14), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ShareLink::isValidID(c.text), c.valid) << c.name;
}

TEST(ShareLinkTest, AddressAndDisplayText) {
  const ShareLink link{.id = "aZ09bY18cX27dW", .key = "secretKeyValue", .on = true};
  const std::string display = std::string(ShareLink::host) + "/s/aZ09bY18cX27dW";
  EXPECT_EQ(link.displayText(), display);
  EXPECT_EQ(link.url(), "https://" + display);
  EXPECT_EQ(link.displayText().find(link.key), std::string::npos);
}

TEST(ShareLinkTest, AnIdThatMakesNoAddressGivesNone) {
  for (const char* id : {"has space", "caf\u00e9", "50%zz", "a\"b"}) {
    const ShareLink link{.id = id, .key = "k", .on = false};
    EXPECT_EQ(link.url(), std::nullopt) << id;
    EXPECT_EQ(link.displayText(), std::string(ShareLink::host) + "/s/" + id);
  }
}

TEST(ShareLinkTest, EqualityComparesTextsCanonically) {
  const ShareLink composed{.id = "caf\u00e9", .key = "k", .on = true};
  const ShareLink decomposed{.id = "cafe\u0301", .key = "k", .on = true};
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, (ShareLink{.id = "caf\u00e9", .key = "k", .on = false}));
  EXPECT_NE(composed, (ShareLink{.id = "caf\u00e9", .key = "K", .on = true}));
}

TEST(ShareLinkTest, JsonNeedsAllThreeKeys) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<ShareLink> link;
    const char* failingKey;
  } cases[] = {
      {"all three", R"({"id":"abc","key":"xyz","on":true})",
       ShareLink{.id = "abc", .key = "xyz", .on = true}, ""},
      {"extra key ignored", R"({"on":false,"extra":[1],"key":"xyz","id":"abc"})",
       ShareLink{.id = "abc", .key = "xyz", .on = false}, ""},
      {"no on", R"({"id":"abc","key":"xyz"})", std::nullopt, "on"},
      {"on as a string", R"({"id":"abc","key":"xyz","on":"true"})", std::nullopt, "on"},
      {"on as a number", R"({"id":"abc","key":"xyz","on":1})", std::nullopt, "on"},
      {"id as a number", R"({"id":5,"key":"xyz","on":true})", std::nullopt, "id"},
      {"no key", R"({"id":"abc","on":true})", std::nullopt, "key"},
      {"not an object", R"(["abc","xyz",true])", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const Outcome<ShareLink> read = Json::decode<ShareLink>(c.json, {});
    if (c.link) {
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().describe();
      EXPECT_EQ(*read, *c.link) << c.name;
    } else {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_EQ(read.error().path, c.failingKey) << c.name;
    }
  }
}

TEST(ShareLinkTest, JsonWritesTheThreeKeys) {
  const ShareLink link{.id = "aZ09bY18cX27dW", .key = "k-_", .on = true};
  const Outcome<std::string> text = Json::encode(link, {});
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"id":"aZ09bY18cX27dW","key":"k-_","on":true})");
}

}  // namespace
}  // namespace tracemark
