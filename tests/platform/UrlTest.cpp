#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/platform/Url.h"

namespace tracemark {
namespace {

TEST(UrlTest, SchemeAndDecodedPath) {
  struct Case {
    const char* text;
    bool parses;
    std::string scheme, path;
  } cases[] = {
      {"file:///Users/me/My%20App/", true, "file", "/Users/me/My App"},
      {"FILE:///x", true, "file", "/x"},
      {"file:///", true, "file", "/"},
      {"file://", true, "file", ""},
      {"file://host", true, "file", ""},
      {"file://localhost/srv/x", true, "file", "/srv/x"},
      {"file:/a/b", true, "file", "/a/b"},
      {"file:///Caf%C3%A9", true, "file", "/Caf\u00e9"},
      {"file:///a%FF", true, "file", ""},  // decodes to ill-formed UTF-8
      {"https://example.com/a/b?q=1#f", true, "https", "/a/b"},
      {"/just/a/path", true, "", "/just/a/path"},
      {"not a url", false, "", ""},
      {"file:///a%2", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parse(c.text);
    ASSERT_EQ(url.has_value(), c.parses) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
  }
}

}  // namespace
}  // namespace tracemark
