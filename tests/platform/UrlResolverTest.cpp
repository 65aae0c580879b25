// UrlResolver gives what Url::resolve gives, for every shape of base and
// reference: the dot segments of both, the "." put in front of a path that
// would read as an authority, bases without an authority, IP literals, empty
// queries and fragments.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TracemarkCore/platform/Url.h"

namespace tracemark {
namespace {

constexpr size_t unlimited = std::numeric_limits<size_t>::max();

TEST(UrlResolverTest, RefusesWhatUrlResolveRefuses) {
  for (const char* base : {"", "b/c", "//host/a", "http://a b/", "/\u00e9", "?q"}) {
    EXPECT_FALSE(UrlResolver::of(base).has_value()) << base;
  }
  const std::optional<UrlResolver> resolver = UrlResolver::of("http://a/b/c/d;p?q");
  ASSERT_TRUE(resolver);
  for (const char* reference : {"a b", "/\u00e9", "%zz", "http://[::1"}) {
    EXPECT_EQ(resolver->resolve(reference, unlimited), std::nullopt) << reference;
  }
}

// Each pair answers as Url::resolve does, and only up to its answer's length.
TEST(UrlResolverTest, AnswersAsUrlResolveUpToTheLongest) {
  struct Case {
    const char* reference;
    const char* base;
  };
  const Case cases[] = {
      {"g", "http://a/b/c/d;p?q"},
      {"../../../g", "http://a/b/c/d;p?q"},
      {"./g/.", "http://a/b/c/d;p?q"},
      {"g;x=1/../y", "http://a/b/c/d;p?q"},
      {"", "http://a/b/c/d;p?q#f"},
      {"#s", "http://a/b/c/d;p?q"},
      {"?y", "http://a/b/c/d;p?q"},
      {"//g/./x", "http://a/b/c/d;p?q"},
      {"/./g/..", "http://a/b"},
      {"HTTP:../g", "http://a/b"},
      // Without an authority a path that would begin with "//" gets "." in
      // front, rooted or not.
      {"..//x", "http:/a/b"},
      {"..//", "http:a/b"},
      {"..", "http:/a/b"},
      {"..//x", "http:a/b"},
      {"x", "http:/.//a/b"},
      {"x", "http:.//a/b"},
      {"..///x", "http://h/a/b"},
      {".", "http:"},
      {"..", "http:"},
      {"x", "http://"},
      {"x", "https://u:p@[::1]:8/a"},
      {"x", "http://[v1.x]:/a"},
      {"/.//x", "http:a"},
      {"a/./b/../../..", "http://h/p/q/r"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> expected = Url::resolve(c.reference, c.base);
    const std::optional<UrlResolver> resolver = UrlResolver::of(c.base);
    ASSERT_TRUE(resolver) << c.base;
    EXPECT_EQ(resolver->resolve(c.reference, unlimited), expected) << c.reference << " " << c.base;
    if (!expected) continue;
    EXPECT_EQ(resolver->resolve(c.reference, expected->size()), expected) << c.reference;
    if (!expected->empty()) {
      EXPECT_EQ(resolver->resolve(c.reference, expected->size() - 1), std::nullopt) << c.reference;
    }
  }
}

// Random bases and references built from the pieces that resolution treats
// apart, compared with Url::resolve, with and without a length limit.
TEST(UrlResolverTest, RandomPairsAnswerAsUrlResolve) {
  const std::vector<std::string> baseStarts = {
      "http://h", "https://u@h:8", "http:", "HTTP://[::1]", "http://[v1.x]:", "http://", "a:"};
  const std::vector<std::string> referenceStarts = {
      "", "", "", "/", "//", "//h2", "//[::2]/", "http:", "https://g", "x:", ".", "..", "?", "#"};
  const std::vector<std::string> segments = {"", ".", "..", "a", "b:c", "%2E", ".a", "..a"};
  const std::vector<std::string> ends = {"", "?", "?q", "#", "#f", "?q#f", "?a/../b"};
  std::mt19937 rng(3986);
  const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const auto pick = [&](const std::vector<std::string>& list) { return list[below(list.size())]; };
  for (int round = 0; round < 20000; ++round) {
    std::string base = pick(baseStarts);
    const bool authority = base.find("//") != std::string::npos;
    const bool rooted = authority || below(2) == 0;
    for (size_t i = 0, n = below(8); i < n; ++i) {
      if (i > 0 || rooted) base += '/';
      base += pick(segments);
    }
    base += pick(ends);
    std::string reference = pick(referenceStarts);
    for (size_t i = 0, n = below(8); i < n; ++i) {
      if (i > 0 || below(3) == 0) reference += '/';
      reference += pick(segments);
    }
    if (below(3) == 0) reference += pick(ends);

    const std::optional<std::string> expected = Url::resolve(reference, base);
    const std::optional<UrlResolver> resolver = UrlResolver::of(base);
    if (!resolver) {
      ASSERT_EQ(expected, std::nullopt) << "[" << reference << "] against [" << base << "]";
      continue;
    }
    // No limit, a short one, or the answer's length or one byte less.
    size_t longest = below(2) == 0 ? below(40) : unlimited;
    if (expected && !expected->empty() && below(2) == 0) longest = expected->size() - below(2);
    const std::optional<std::string> within =
        expected && expected->size() <= longest ? expected : std::nullopt;
    ASSERT_EQ(resolver->resolve(reference, longest), within)
        << "[" << reference << "] against [" << base << "], longest " << longest;
  }
}

}  // namespace
}  // namespace tracemark
