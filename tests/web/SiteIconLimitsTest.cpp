// The two limits of SiteIcon::candidates (the first 256 declared icons, none
// longer than 8,000 bytes) and a comparison with a plain model of the reading
// before them: every href resolved against the page's address anew with
// Url::resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/platform/Url.h"
#include "TracemarkCore/web/SiteIcon.h"

namespace tracemark {
namespace {

using SiteIcon::Candidate;
using Candidates = std::vector<Candidate>;

constexpr std::string_view site = "https://example.com";  // 19 bytes

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

bool isHttp(std::string_view address) {
  const std::optional<Url> url = Url::parse(address);
  return url && (url->scheme == "http" || url->scheme == "https");
}

// The candidates of a page whose live link tags are `tags`, in page order, read
// as they were read before the limits: each tag's attributes through
// SiteIcon::attribute, each href resolved with Url::resolve against the page's
// address, then the fallbacks against the page's root. With `limited`, the two
// limits apply where a candidate is gathered.
Candidates model(const std::vector<std::string>& tags, std::string_view page, bool limited) {
  Candidates found;
  for (const std::string& tag : tags) {
    if (limited && found.size() == SiteIcon::mostDeclared) break;
    const std::optional<std::string> relValue = SiteIcon::attribute("rel", tag);
    const std::optional<std::string> href = SiteIcon::attribute("href", tag);
    if (!relValue || !href) continue;
    const std::string rel = Text::lower(*relValue);
    const std::vector<std::string_view> pieces = Text::splitNonEmpty(rel, " ");
    if (std::none_of(pieces.begin(), pieces.end(),
                     [](std::string_view piece) { return Text::hasSuffix(piece, "icon"); })) {
      continue;
    }
    if (rel.find("mask") != std::string::npos) continue;
    const std::string trimmed = Text::trimBlanks(*href);
    if (trimmed.empty()) continue;
    const std::optional<std::string> address = Url::resolve(trimmed, page);
    if (!address || !isHttp(*address)) continue;
    if (limited && address->size() > SiteIcon::longestAddress) continue;
    found.push_back(Candidate{.url = *address,
                              .size = SiteIcon::largestSize(SiteIcon::attribute("sizes", tag)),
                              .rel = rel});
  }
  if (const std::optional<std::string> root = Url::resolve("/", page)) {
    for (const SiteIcon::Fallback& fallback : SiteIcon::fallbacks) {
      const std::optional<std::string> address = Url::resolve(fallback.path, *root);
      if (!address || !isHttp(*address)) continue;
      if (std::any_of(found.begin(), found.end(),
                      [&](const Candidate& c) { return c.url == *address; })) {
        continue;
      }
      found.push_back(
          Candidate{.url = *address, .size = 0, .rel = std::string(fallback.rel) + " fallback"});
    }
  }
  return SiteIcon::ranked(std::move(found));
}

std::string join(const std::vector<std::string>& tags) {
  std::string html;
  for (const std::string& tag : tags) html += tag;
  return html;
}

// The addresses of the declared icons among `found`, in their ranked order.
std::vector<std::string> declared(const Candidates& found) {
  std::vector<std::string> urls;
  for (const Candidate& c : found) {
    if (c.rel.find("fallback") == std::string::npos) urls.push_back(c.url);
  }
  return urls;
}

std::vector<std::string> iconLinks(size_t first, size_t count) {
  std::vector<std::string> tags;
  for (size_t k = first; k < first + count; ++k) {
    tags.push_back("<link rel=icon href=/i" + std::to_string(k) + ".png>");
  }
  return tags;
}

std::vector<std::string> iconPaths(size_t first, size_t count) {
  std::vector<std::string> urls;
  for (size_t k = first; k < first + count; ++k) {
    urls.push_back(std::string(site) + "/i" + std::to_string(k) + ".png");
  }
  return urls;
}

// Every declared icon here scores 24 (no size, a .png path), as does the
// favicon fallback (32 - 8), so the declared ones keep their page order.
TEST(SiteIconLimitsTest, OnlyTheFirst256DeclaredIconsCount) {
  const std::string longIcon = "<link rel=icon href=/" + repeated("z", 8000) + ">";
  struct Case {
    const char* what;
    std::vector<std::string> tags;
    std::vector<std::string> declared;
  };
  const Case cases[] = {
      {"255 links", iconLinks(0, 255), iconPaths(0, 255)},
      {"256 links", iconLinks(0, 256), iconPaths(0, 256)},
      {"257 links: the last is left out", iconLinks(0, 257), iconPaths(0, 256)},
      {"1000 links", iconLinks(0, 1000), iconPaths(0, 256)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declared(SiteIcon::candidates(join(c.tags), "https://example.com/")), c.declared)
        << c.what;
  }

  // Links that give no candidate are not counted: 20 data addresses, 20
  // stylesheets and 20 addresses of 8,020 bytes before 300 icons leave room
  // for the first 256 icons.
  std::vector<std::string> tags;
  for (int i = 0; i < 20; ++i) {
    tags.push_back("<link rel=icon href=\"data:image/png;base64,AAAA\">");
    tags.push_back("<link rel=stylesheet href=/s.css>");
    tags.push_back(longIcon);
  }
  for (const std::string& tag : iconLinks(0, 300)) tags.push_back(tag);
  EXPECT_EQ(declared(SiteIcon::candidates(join(tags), "https://example.com/")), iconPaths(0, 256));
}

// The fallbacks come after the 256 and still give way to a declared address.
TEST(SiteIconLimitsTest, FallbacksStayBesideTheLimit) {
  std::vector<std::string> tags = iconLinks(0, 255);
  tags.push_back("<link rel=icon href=/favicon.ico>");  // the 256th: 32 as an .ico
  tags.push_back("<link rel=icon href=/late.png sizes=512x512>");
  const Candidates found = SiteIcon::candidates(join(tags), "https://example.com/");
  ASSERT_EQ(found.size(), 257u);  // 256 declared and the apple-touch-icon fallback
  EXPECT_EQ(found[0].url, "https://example.com/apple-touch-icon.png");  // 172
  EXPECT_EQ(found[1].url, "https://example.com/favicon.ico");           // 32
  EXPECT_EQ(found[2].url, "https://example.com/i0.png");                // 24
}

// A page whose address, and so whose root, is longer than the limit still
// gets both fallbacks: the limit is the declared icons'.
TEST(SiteIconLimitsTest, FallbacksAreNotHeldToTheAddressLimit) {
  const std::string host = repeated("h", 9000) + ".com";
  const std::string page = "https://" + host + "/index.html";
  const Candidates found = SiteIcon::candidates("<link rel=icon href=/i.png>", page);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].url, "https://" + host + "/apple-touch-icon.png");
  EXPECT_EQ(found[1].url, "https://" + host + "/favicon.ico");
}

// Each way an icon's address grows, at 8,000 bytes (kept) and 8,001 (left
// out). `length` is the address's length in bytes.
TEST(SiteIconLimitsTest, AnAddressOfMoreThan8000BytesIsLeftOut) {
  struct Case {
    const char* what;
    std::string page;
    std::string href;
  };
  const auto cases = [](size_t length) {
    // "https://example.com" is 19 bytes, "https://example.com/icon.png" 28.
    return std::vector<Case>{
        {"a long rooted path", "https://example.com/", "/" + repeated("a", length - 20)},
        {"a long relative path", "https://example.com/", repeated("a", length - 20)},
        {"an address of its own", "https://example.com/",
         "https://other.example/" + repeated("a", length - 22)},
        {"a scheme-relative address", "https://example.com/",
         "//other.example/" + repeated("a", length - 22)},
        {"a long page address", "https://example.com/" + repeated("p", length - 22) + "/x.html",
         "i"},
        {"a long query on the page's own path", "https://example.com/icon.png",
         "?" + repeated("q", length - 29)},
        {"the page's long query kept by a fragment",
         "https://example.com/icon.png?" + repeated("q", length - 31), "#f"},
        // 4,000 "a/" segments less 10 taken off by "../": 19 + 7,980 bytes,
        // then "/" or "/x".
        {"a chain of ../", "https://example.com/" + repeated("a/", 4000) + "page",
         repeated("../", 10) + repeated("x", length - 8000)},
        // Dot segments in a long href that come to nothing.
        {"dot segments that cancel", "https://example.com/",
         "/" + repeated("zz/../", 2000) + repeated("a", length - 20)},
    };
  };
  for (const Case& c : cases(8000)) {
    const Candidates found = SiteIcon::candidates("<link rel=icon href=" + c.href + ">", c.page);
    const std::vector<std::string> urls = declared(found);
    ASSERT_EQ(urls.size(), 1u) << c.what;
    EXPECT_EQ(urls[0].size(), 8000u) << c.what;
  }
  for (const Case& c : cases(8001)) {
    const Candidates found = SiteIcon::candidates("<link rel=icon href=" + c.href + ">", c.page);
    EXPECT_EQ(declared(found), std::vector<std::string>{}) << c.what;
  }
}

// Random ordinary pages: page addresses of every shape the resolver treats
// apart, link tags whose hrefs mix dot segments, roots, authorities, schemes,
// queries and fragments, and markup between them that holds no live link.
class PageMaker {
 public:
  explicit PageMaker(unsigned seed) : rng_(seed) {}

  std::string pageAddress() {
    static const char* const starts[] = {
        "https://example.com",
        "http://example.com:8080",
        "HTTPS://User@Example.com",
        "http://[::1]",
        "https://[v1.x]",
        "http:",
        "https:",
        "http://",
        "ftp://files.example",
        "file://",
        "not a url",
        "/relative",
        "https://example.com//x",
    };
    std::string page = pick(starts);
    const bool hasAuthority = page.find("//") != std::string::npos;
    const int segments = below(6);
    for (int i = 0; i < segments; ++i) {
      if (i > 0 || hasAuthority || below(2) == 0) page += '/';
      page += pick(segmentTexts());
    }
    if (below(4) == 0) page += "?q=1&r=" + pick(segmentTexts());
    if (below(5) == 0) page += "#top";
    return page;
  }

  std::string href() {
    static const char* const starts[] = {
        "",
        "",
        "",
        "/",
        "//cdn.example",
        "//[::2]",
        "https://other.example",
        "HTTP://X.example",
        "data:image/png;base64,AAAA",
        "javascript:",
        "mailto:a@b.c",
        ".",
        "..",
    };
    std::string href = pick(starts);
    const int segments = below(5);
    for (int i = 0; i < segments; ++i) {
      if (i > 0 || !href.empty() || below(3) == 0) href += '/';
      href += pick(segmentTexts());
    }
    if (below(4) == 0) href += "?v=" + std::to_string(below(100));
    if (below(5) == 0) href += "#" + pick(segmentTexts());
    if (below(8) == 0) href = " \t" + href + " ";
    return href;
  }

  std::string tag() {
    static const char* const rels[] = {
        "icon",
        "shortcut icon",
        "apple-touch-icon",
        "ICON",
        "Shortcut Icon",
        "mask-icon",
        "stylesheet",
        "apple-touch-icon-precomposed",
        "icon fallback",
        "",
    };
    static const char* const sizes[] = {"16x16", "32x32 192x192", "any", "ANY", "big", "48X48"};
    std::vector<std::string> attributes = {"rel=\"" + pick(rels) + "\""};
    if (below(12) != 0) attributes.push_back("href=\"" + href() + "\"");
    if (below(3) == 0) attributes.push_back("sizes='" + pick(sizes) + "'");
    if (below(4) == 0) attributes.push_back("type=\"image/png\"");
    std::shuffle(attributes.begin(), attributes.end(), rng_);
    std::string tag = below(6) == 0 ? "<LINK" : "<link";
    for (const std::string& attribute : attributes) tag += " " + attribute;
    return tag + (below(4) == 0 ? "/>" : ">");
  }

  // Markup that holds no live link.
  std::string filler() {
    static const char* const fillers[] = {
        "<p>Some <b>text</b> &amp; more</p>",
        "<!-- <link rel=icon href=/commented.png> -->",
        "<script>var s = '<link rel=icon href=/scripted.png>';</script>",
        "<style>a > b { color: red }</style>",
        "<a href=\"/next\">next</a>",
        "\n",
    };
    return pick(fillers);
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  static const std::vector<std::string>& segmentTexts() {
    static const std::vector<std::string> texts = {
        "", ".", "..", "a", "b", "icon.svg", "fav.ICO", "x.png", "%2E%2E", "%41", "c:d", "é%C3%A9",
    };
    return texts;
  }

  template <class List>
  std::string pick(const List& list) {
    return std::string(list[static_cast<size_t>(below(static_cast<int>(std::size(list))))]);
  }

  std::mt19937 rng_;
};

TEST(SiteIconLimitsTest, OrdinaryPagesReadAsBefore) {
  PageMaker maker(41);
  for (int round = 0; round < 4000; ++round) {
    const std::string page = maker.pageAddress();
    std::vector<std::string> tags;
    std::string html = "<html><head>";
    const int count = maker.below(12);
    for (int i = 0; i < count; ++i) {
      if (maker.below(2) == 0) html += maker.filler();
      tags.push_back(maker.tag());
      html += tags.back();
    }
    html += "</head></html>";
    const Candidates expected = model(tags, page, false);
    ASSERT_EQ(SiteIcon::candidates(html, page), expected) << page << "\n" << html;
  }
}

// Pages near the limits: up to 350 links, and page addresses of 7,500 to
// 11,000 bytes ("./" segments drop out) whose links come close to 8,000
// bytes or pass it.
TEST(SiteIconLimitsTest, LargePagesKeepTheFirstLinksWithinTheLimits) {
  PageMaker maker(2041);
  for (int round = 0; round < 8; ++round) {
    std::string page = "https://example.com/";
    const int segments = 2600 + maker.below(1000);
    for (int i = 0; i < segments; ++i) page += maker.below(8) == 0 ? "./" : "ab/";
    page += "page.html";
    if (maker.below(3) == 0) page += "?" + repeated("q", static_cast<size_t>(maker.below(9000)));
    std::vector<std::string> tags;
    const int count = 200 + maker.below(150);
    for (int i = 0; i < count; ++i) {
      std::string href = maker.below(2) == 0 ? maker.href() : "i" + std::to_string(i) + ".png";
      if (maker.below(3) == 0) href = repeated("../", static_cast<size_t>(maker.below(600))) + href;
      tags.push_back("<link rel=icon href=\"" + href + "\">");
    }
    const Candidates expected = model(tags, page, true);
    ASSERT_EQ(SiteIcon::candidates(join(tags), page), expected) << round;
  }
}

}  // namespace
}  // namespace tracemark
