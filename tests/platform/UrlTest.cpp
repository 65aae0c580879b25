/*
 * Runs tables of literal addresses through the URL parser, the reference resolver and the
 * component parser, each row carrying its expected answer. Two readings of an address are held
 * apart: Url gives a lowercased scheme and a percent-decoded path, while UrlParts keeps the
 * scheme's case and the path's escapes and tells an absent component from an empty one. The last
 * two tests go the other way, from components to text and back, so that parsing and composing stay
 * in step. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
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
    // ASSERT ends the test at the first row that parses when it should not, or the reverse; the
    // streamed text tells which row it was.
    ASSERT_EQ(url.has_value(), c.parses) << c.text;
    // A row that is meant to be refused has no components to compare.
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
  }
}

// The reference resolution examples of RFC 3986 section 5.4, against its
// base "http://a/b/c/d;p?q".
TEST(UrlTest, ResolvesTheRfcExamples) {
  // Worked row: for "../g" the base path "/b/c/d;p" loses its last segment, giving "/b/c/", then
  // ".." removes "c", which leaves "/b/g". Dot segments are removed from the path only, so
  // "g?y/./x" keeps them in its query. An empty reference or a lone fragment keeps the base's
  // query, while "?y" replaces it.
  struct Case {
    const char* reference;
    const char* resolved;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples: more ".." than segments stop at the root.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"http:g", "http:g"},  // strict: a scheme of its own makes it absolute
  };
  for (const Case& c : cases) {
    // The optional answer is compared with the text directly, so a refused reference fails its own
    // row and the loop goes on.
    EXPECT_EQ(Url::resolve(c.reference, "http://a/b/c/d;p?q"), c.resolved) << c.reference;
  }
}

TEST(UrlTest, ResolveRefusesWhatCannotBeRead) {
  EXPECT_EQ(Url::resolve("g", "b/c"), std::nullopt);          // relative base
  EXPECT_EQ(Url::resolve("a b", "http://a/"), std::nullopt);  // space in the reference
  EXPECT_EQ(Url::resolve("g", "http://a b/"), std::nullopt);
  // A raw non-ASCII character is refused here, not escaped on the caller's behalf.
  EXPECT_EQ(Url::resolve("/\u00e9", "http://a/"), std::nullopt);
  // An IPv6 host is written back as it was, in its brackets.
  EXPECT_EQ(Url::resolve("i.png", "https://[::1]:8080/a/"), "https://[::1]:8080/a/i.png");
}

TEST(UrlTest, PartsKeepAbsentAndEmptyApart) {
  struct Case {
    const char* text;
    std::optional<std::string> scheme, user, password, host;
    // A colon with no digits after it, as in "A.com:/x", counts as no port. The type ends at
    // 65535, so 65536 has to be refused below, not wrapped to 0.
    std::optional<uint16_t> port;
    std::string path;
    std::optional<std::string> query, fragment;
  } cases[] = {
      {"https://a.com", "https", {}, {}, "a.com", {}, "", {}, {}},
      {"https://a.com/", "https", {}, {}, "a.com", {}, "/", {}, {}},
      {"https://a.com?", "https", {}, {}, "a.com", {}, "", "", {}},
      {"https://a.com/#", "https", {}, {}, "a.com", {}, "/", {}, ""},
      {"HTTPS://u:p@A.com:/x", "HTTPS", "u", "p", "A.com", {}, "/x", {}, {}},
      {"http://u@h:8080/a/b/?q=1#f", "http", "u", {}, "h", 8080, "/a/b/", "q=1", "f"},
      {"http:///x", "http", {}, {}, "", {}, "/x", {}, {}},
      {"http://ex%41mple.com/%41", "http", {}, {}, "exAmple.com", {}, "/%41", {}, {}},
      {"http://[::1]:80/", "http", {}, {}, "[::1]", 80, "/", {}, {}},
      {"example.com/?next=https://x", {}, {}, {}, {}, {}, "example.com/", "next=https://x", {}},
      {"localhost:3000", "localhost", {}, {}, {}, {}, "3000", {}, {}},
      {"//h/a", {}, {}, {}, "h", {}, "/a", {}, {}},
      {"", {}, {}, {}, {}, {}, "", {}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<UrlParts> parts = UrlParts::parse(c.text);
    ASSERT_TRUE(parts) << c.text;
    EXPECT_EQ(parts->scheme, c.scheme) << c.text;
    EXPECT_EQ(parts->user, c.user) << c.text;
    EXPECT_EQ(parts->password, c.password) << c.text;
    EXPECT_EQ(parts->host, c.host) << c.text;
    EXPECT_EQ(parts->port, c.port) << c.text;
    EXPECT_EQ(parts->path, c.path) << c.text;
    EXPECT_EQ(parts->query, c.query) << c.text;
    EXPECT_EQ(parts->fragment, c.fragment) << c.text;
  }
  // Refused are a raw non-ASCII host, a space, a cut-off escape, two ports out of range and a host
  // whose escapes decode to ill-formed UTF-8. Unlike a bad byte in the path of Url, one in the
  // host fails the whole parse.
  for (const char* refused : {"https://\u00e9.com", "a b", "https://a.com/a%2", "http://h:65536/",
                              "http://h:99999999999999999999/", "http://%FF.com/"}) {
    EXPECT_EQ(UrlParts::parse(refused), std::nullopt) << refused;
  }
}

TEST(UrlTest, PartsComposeBackIntoAnAddress) {
  // Sets only the three components that most cases vary; the rest keep their defaults, and a test
  // adds what it needs.
  const auto parts = [](std::optional<std::string> scheme, std::optional<std::string> host,
                        std::string path) {
    UrlParts p;
    p.scheme = std::move(scheme);
    p.host = std::move(host);
    p.path = std::move(path);
    return p;
  };
  UrlParts full = parts("https", "a.com", "/x");
  full.port = 8080;
  // A query that is present but empty must still write its "?", or it would read back as absent.
  full.query = "";
  EXPECT_EQ(full.composed(), "https://a.com:8080/x?");

  UrlParts login = parts("http", "h", "");
  login.user = "u";
  login.password = "p";
  login.fragment = "f";
  EXPECT_EQ(login.composed(), "http://u:p@h#f");
  // Without a password the colon before it goes too, while the user and its "@" stay.
  login.password.reset();
  EXPECT_EQ(login.composed(), "http://u@h#f");

  // A decoded host is escaped again where a registered name needs it.
  EXPECT_EQ(parts("https", "a b\u00e9.com", "").composed(), "https://a%20b%C3%A9.com");
  UrlParts literal = parts("https", "[::1]", "/");
  // The flag, not the look of the host, decides whether brackets are written as they are; the same
  // host without it is escaped below.
  literal.ipLiteral = true;
  EXPECT_EQ(literal.composed(), "https://[::1]/");
  // Brackets belong to an IP literal only: a name that holds them has them
  // escaped, and a literal that is none composes to nothing.
  EXPECT_EQ(parts("https", "[::1]", "/").composed(), "https://%5B%3A%3A1%5D/");
  literal.host = "[x]";
  EXPECT_EQ(literal.composed(), std::nullopt);
  // This host starts with "[" and ends with "]", so a check of the two ends alone would let a
  // port, a path and a fragment slip into the address.
  literal.host = "[::1]:80/x#]";
  EXPECT_EQ(literal.composed(), std::nullopt);
  EXPECT_EQ(parts("mailto", std::nullopt, "x@y").composed(), "mailto:x@y");
  // Texts that would read back with other components.
  EXPECT_EQ(parts("https", "h", "x").composed(), std::nullopt);
  EXPECT_EQ(parts("https", std::nullopt, "//x").composed(), std::nullopt);
}

TEST(UrlTest, PartsReadBackFromTheirComposedText) {
  struct Case {
    const char* text;
    // Composing normalizes some escapes, so this can differ from the input: "%3a" becomes "%3A"
    // and "%41" in a host becomes "A", but "%41" in a path stays.
    const char* composed;
    // The decoded host cannot tell the two kinds apart: "%5Bx%5D" decodes to "[x]", which looks
    // like a literal. The flag has to carry the difference through a round trip.
    bool ipLiteral;
  } cases[] = {
      {"http://%5Bx%5D/", "http://%5Bx%5D/", false},
      {"http://%5B%3a%3A1%5D:8080/a", "http://%5B%3A%3A1%5D:8080/a", false},
      {"http://[::1]:8080/a?q#f", "http://[::1]:8080/a?q#f", true},
      {"http://[v1.x]/", "http://[v1.x]/", true},
      {"https://u:p@ex%41mple.com/%41", "https://u:p@exAmple.com/%41", false},
      {"http://a%20b%5D/", "http://a%20b%5D/", false},
      {"//h/a", "//h/a", false},
  };
  for (const Case& c : cases) {
    const std::optional<UrlParts> parts = UrlParts::parse(c.text);
    ASSERT_TRUE(parts) << c.text;
    EXPECT_EQ(parts->ipLiteral, c.ipLiteral) << c.text;
    const std::optional<std::string> text = parts->composed();
    // Must hold before the text is dereferenced for the second parse.
    ASSERT_EQ(text, c.composed) << c.text;
    const std::optional<UrlParts> again = UrlParts::parse(*text);
    ASSERT_TRUE(again) << *text;
    EXPECT_EQ(again->host, parts->host) << c.text;
    EXPECT_EQ(again->ipLiteral, parts->ipLiteral) << c.text;
    // One pass is enough to settle the text: composing the reparsed parts changes nothing more.
    EXPECT_EQ(again->composed(), text) << c.text;
  }
}

}  // namespace
}  // namespace tracemark
