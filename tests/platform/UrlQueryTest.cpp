/*
 * Checks three Url operations against tables: reading the host of a parsed URL, percent-encoding
 * text for a query, and replacing a URL's query with a list of items. The replacement cases expect
 * names and values to be encoded the same way as single texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/platform/Url.h"

namespace tracemark {
namespace {

TEST(UrlQueryTest, Host) {
  struct Case {
    const char* text;
    std::optional<std::string> host;
  } cases[] = {
      {"https://Example.COM/a", "Example.COM"},  // as written
      {"https://user:pw@example.com:8443/x", "example.com"},
      {"http://[::1]:80/", "::1"},
      {"https://ex%41mple.com", "exAmple.com"},
      {"https://ex%FFmple.com", std::nullopt},  // decodes to ill-formed UTF-8
      {"https:///path", std::nullopt},
      {"file:///Users", std::nullopt},
      {"mailto:a@b.com", std::nullopt},
      {"/path", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parse(c.text);
    // Rows that expect no host must still parse: nullopt in the table means a missing host, not
    // refused text. Stopping here also keeps the next line from dereferencing an empty optional.
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
  }
}

TEST(UrlQueryTest, QueryEncoding) {
  struct Case {
    const char* text;
    // Escapes work on UTF-8 bytes, so U+00E9 becomes two, %C3%A9. "&" and "=" are escaped because
    // they separate items and names from values.
    const char* encoded;
  } cases[] = {
      {"plain-._~09AZaz", "plain-._~09AZaz"},
      {"+/?:@()!$'*,;", "+/?:@()!$'*,;"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"%#[]\"<>\\^`{|}", "%25%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\u00E9", "%C3%A9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Url::queryEncoded(c.text), c.encoded) << c.text;
  }
}

TEST(UrlQueryTest, WithQuery) {
  const std::vector<Url::QueryItem> items = {{"a", "1"}, {"b c", "x&y"}};
  struct Case {
    const char* text;
    std::vector<Url::QueryItem> items;
    // The old query goes whole and a fragment stays last. An empty list drops the "?" too, while
    // an empty value keeps its "=".
    std::optional<std::string> expected;
  } cases[] = {
      {"https://h.example/p?old=1", items, "https://h.example/p?a=1&b%20c=x%26y"},
      {"https://h.example/p#f", items, "https://h.example/p?a=1&b%20c=x%26y#f"},
      {"https://h.example", items, "https://h.example?a=1&b%20c=x%26y"},
      {"https://h.example/p?old=1#f", {}, "https://h.example/p#f"},
      {"relative/p?q", {{"k", ""}}, "relative/p?k="},
      {"not a url", items, std::nullopt},
      {"", items, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Url::withQuery(c.text, c.items), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tracemark
