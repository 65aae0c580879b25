#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/web/ProjectURL.h"

namespace tracemark {
namespace {

using Text = std::optional<std::string>;
constexpr std::nullopt_t none = std::nullopt;

TEST(ProjectURLTest, Normalize) {
  struct Case {
    const char* typed;
    Text expected;
  } cases[] = {
      {"", none},
      {" \t\n\u2028\u00a0", none},
      {"local host", none},
      {"localhost:3000", "https://localhost:3000"},
      {"HTTP://LOCALHOST/", "http://localhost"},
      {"//localhost/a/", "https://localhost/a"},
      {"localhost/a/b/", "https://localhost/a/b"},
      {"localhost/?q", "https://localhost?q"},  // the lone "/" goes even before a query
      {"localhost/a?b=/", "https://localhost/a?b=/"},
      {"ftp://localhost", none},
      {"http:localhost", none},
      {"https:/localhost", none},
      {"  Example.COM/Path/  \n", "https://example.com/Path"},
      // User, password and fragment go; port, path and query keep their case.
      {"https://me:secret@Shop.Example.com:8443/A/b?X=1#top",
       "https://shop.example.com:8443/A/b?X=1"},
      {"https://example.com:0443", "https://example.com:443"},
      {"https://example.com//", "https://example.com/"},  // one trailing "/" only
      {"https://example.com/a/?", "https://example.com/a/?"},
      {"server", none},        // one label
      {"192.168.1.10", none},  // last label is not letters
      {"example.c", none},     // last label of one letter
      {"exa_mple.com", none},
      {"https://[::1]/", none},
      {"caf\u00e9.fr", none},  // outside ASCII: refused, not encoded
      {"https://ex%41mple.com", "https://example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectURL::normalize(c.typed), c.expected) << c.typed;
}

TEST(ProjectURLTest, Origin) {
  struct Case {
    const char* address;
    Text expected;
  } cases[] = {
      {"https://localhost:8080/a?b", "https://localhost:8080"},
      {"HTTP://LOCALHOST", "http://localhost"},
      {"https://example.com:443/", "https://example.com:443"},
      {"https://u:p@Example.com/x#f", "https://example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080"},  // brackets kept: still an address
      {"localhost", none},
      {"ftp://example.com", none},
      {"https:///path", none},
      {"https://exa mple.com", none},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectURL::origin(c.address), c.expected) << c.address;
}

TEST(ProjectURLTest, DisplayText) {
  struct Case {
    const char* address;
    const char* expected;
  } cases[] = {
      {"HTTPS://WWW.Example.com/Path/", "Example.com/Path/"},
      {"www.example.com", "example.com"},
      {"https://http://x", "x"},
      {"http://www.x.org?q#f", "x.org?q#f"},
      {"example.com/", "example.com/"},
      {"wwwx.com", "wwwx.com"},
      {" https://x", " https://x"},  // no trimming
      // A prefix followed by a combining mark is not a prefix.
      {"www.\u0301x", "www.\u0301x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectURL::displayText(c.address), c.expected);
}

TEST(ProjectURLTest, PlausibleHost) {
  const std::string label63(63, 'a');
  struct Case {
    std::string host;
    bool plausible;
  } cases[] = {
      {"example.com", true},
      {label63 + ".com", true},
      {label63 + "a.com", false},
      {"-a.com", false},
      {"a-.com", false},
      {"a-b.com", true},
      {"a_b.com", false},
      {"a..com", false},
      {"example.com.", false},
      {".example.com", false},
      {"localhost", false},
      {"10.0.0.1", false},
      {"example.c", false},
      {"example.c0", false},
      {"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", true},  // Cyrillic labels
      {"\u4f8b\u5b50.\u4e2d\u56fd", true},
      {"x\u0661.com", true},  // an Arabic-Indic digit is a number
      {"a\u00bd.com", true},  // so is a vulgar fraction
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectURL::isPlausibleHost(c.host), c.plausible) << c.host;
}

}  // namespace
}  // namespace tracemark
