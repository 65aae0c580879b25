#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/sync/SharedMerge.h"

namespace tracemark::SharedMerge {
namespace {

using Text = std::optional<std::string>;
constexpr std::nullopt_t none = std::nullopt;

TEST(SharedMergeTest, CleanURL) {
  struct Case {
    const char* name;
    Text text;
    Text expected;
  } cases[] = {
      {"absent", none, none},
      {"empty", "", none},
      {"white space and line breaks", " \t\n\u00a0\u2028", none},
      {"plain address", "https://example.com/a/b", "https://example.com/a/b"},
      {"trimmed", "  https://example.com/a \n", "https://example.com/a"},
      {"user, password, query and fragment",
       "https://ana:secret@example.com:8443/p%20q/?token=abc#top",
       "https://example.com:8443/p%20q/"},
      {"user only", "http://ana@example.com/", "http://example.com/"},
      {"empty user information", "https://@example.com/x", "https://example.com/x"},
      {"at sign in the path stays", "https://example.com/@ana/posts",
       "https://example.com/@ana/posts"},
      {"scheme-relative", "//ana:pw@example.com/x?y", "//example.com/x"},
      {"IPv6 host", "http://ana:pw@[::1]:8080/x", "http://[::1]:8080/x"},
      {"fragment only after the path", "https://example.com/a#b?c", "https://example.com/a"},
      {"no host: cut at the first ? or #", "mailto:ana@example.com?subject=hi",
       "mailto:ana@example.com"},
      {"file address", "file:///Users/ana/a.html#x", "file:///Users/ana/a.html"},
      {"starts with ?", "?q=1", none},
      {"starts with #", "#top", none},
      {"not an address", "just words here", "just words here"},
      // Addresses the parser refuses still lose their user information.
      {"space in the host", "https://ana:secret@exa mple.com/x?q", "https://exa mple.com/x"},
      {"space in the password", "https://ana:se cret@example.com/", "https://example.com/"},
      {"two at signs", "https://a@b:c@example.com/x", "https://example.com/x"},
      {"backslashes", "https:\\\\ana:pw@example.com\\x", "https:\\\\example.com\\x"},
      {"no path", "https://ana:pw@example.com", "https://example.com"},
      // Browsers sign in with these too, whatever the slashes after the colon.
      {"one slash", "https:/ana:pw@example.com/x", "https:/example.com/x"},
      {"no slash", "HTTP:ana:pw@example.com/x", "HTTP:example.com/x"},
      {"other schemes need two slashes", "news:ana@example.com", "news:ana@example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanURL(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace tracemark::SharedMerge
