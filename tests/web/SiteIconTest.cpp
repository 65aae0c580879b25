#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/web/SiteIcon.h"

namespace tracemark {
namespace {

using SiteIcon::Candidate;
using Candidates = std::vector<Candidate>;

constexpr const char* page = "https://example.com/blog/post/index.html";

Candidate fallback(const char* path, const char* rel) {
  return Candidate{.url = std::string("https://example.com/") + path,
                   .size = 0,
                   .rel = std::string(rel) + " fallback"};
}

const Candidate touchFallback = fallback("apple-touch-icon.png", "apple-touch-icon");  // 180 - 8
const Candidate faviconFallback = fallback("favicon.ico", "icon");                     // 32 - 8

// The icon paths on example.com that `html` declares, in page order.
std::vector<std::string> declaredPaths(const std::string& html) {
  std::vector<std::string> declared;
  for (const Candidate& found : SiteIcon::candidates(html, "https://example.com/")) {
    if (found.rel.find("fallback") == std::string::npos) {
      declared.push_back(found.url.substr(std::string("https://example.com").size()));
    }
  }
  return declared;
}

// A page and the icon paths it declares.
struct PageCase {
  const char* what;
  std::string html;
  std::vector<std::string> declared;  // paths on example.com, in page order
};

void expectDeclared(std::initializer_list<PageCase> cases) {
  for (const PageCase& c : cases) EXPECT_EQ(declaredPaths(c.html), c.declared) << c.what;
}

// A call of SiteIcon::attribute and the value it must give.
struct AttributeCase {
  const char* name;
  const char* tag;
  std::optional<std::string> value;
};

void expectAttributes(std::initializer_list<AttributeCase> cases) {
  for (const AttributeCase& c : cases) {
    EXPECT_EQ(SiteIcon::attribute(c.name, c.tag), c.value) << c.tag;
  }
}

TEST(SiteIconTest, PageWithoutLinksGetsBothFallbacks) {
  EXPECT_EQ(SiteIcon::candidates("<html><head><title>x</title></head></html>", page),
            (Candidates{touchFallback, faviconFallback}));
}

TEST(SiteIconTest, ReadsTheDeclaredIconsAndRanksThem) {
  const char* html = R"(<!doctype html><html><head>
<!-- <link rel="icon" href="/commented.png" sizes="512x512"> -->
<link rel="stylesheet" href="/style.css">
<LINK REL=icon HREF=favicon-32.png sizes=32x32>
<link rel="apple-touch-icon" href=" ../touch.png ">
<link rel="icon" type="image/svg+xml" href="/icon.svg">
<link rel="mask-icon" href="/mask.svg">
<link rel="apple-touch-icon-precomposed" href="/pre.png">
<link rel="icon" href="data:image/png;base64,AAAA">
<link rel="icon" href="">
<link rel="" href="/empty-rel.png">
<link rel="icon">
<link data-rel="icon" href="/data-rel.png">
<link rel="icon" href="/big.png?v=1&amp;s=2" sizes="192x192">
<link rel="shortcut icon" href="https://cdn.example.net/f.ico">
</head><body></body></html>)";
  const Candidates expected = {
      {.url = "https://example.com/big.png?v=1&s=2", .size = 192, .rel = "icon"},
      {.url = "https://example.com/blog/touch.png", .size = 0, .rel = "apple-touch-icon"},  // 180
      touchFallback,                                                                        // 172
      {.url = "https://example.com/icon.svg", .size = 0, .rel = "icon"},                    // 150
      // Equal scores of 32 keep the page's order.
      {.url = "https://example.com/blog/post/favicon-32.png", .size = 32, .rel = "icon"},
      {.url = "https://cdn.example.net/f.ico", .size = 0, .rel = "shortcut icon"},
      faviconFallback,  // 24
  };
  EXPECT_EQ(SiteIcon::candidates(html, page), expected);
}

TEST(SiteIconTest, ADeclaredRootFaviconTakesThePlaceOfItsFallback) {
  EXPECT_EQ(SiteIcon::candidates(R"(<link rel=icon href="/favicon.ico">)", page),
            (Candidates{touchFallback,
                        {.url = "https://example.com/favicon.ico", .size = 0, .rel = "icon"}}));
}

TEST(SiteIconTest, PagesOffTheWebGiveNothing) {
  const char* html =
      R"(<link rel="icon" href="/a.png"><link rel="icon" href="https://x.org/b.png">)";
  // An absolute web address still counts; the file's root gives no fallback.
  EXPECT_EQ(SiteIcon::candidates(html, "file:///Users/me/page.html"),
            (Candidates{{.url = "https://x.org/b.png", .size = 0, .rel = "icon"}}));
  EXPECT_EQ(SiteIcon::candidates("", "ftp://example.com/pub/"), Candidates{});
  EXPECT_EQ(SiteIcon::candidates(html, "not an address"), Candidates{});
  EXPECT_EQ(SiteIcon::candidates(html, "/relative/page"), Candidates{});
}

TEST(SiteIconTest, CommentsHoldNoLiveLinks) {
  struct Case {
    const char* what;
    const char* html;
    size_t declared;
  } cases[] = {
      {"closed comment", "<!-- <link rel=icon href=/a.png> --><link rel=icon href=/b.png>", 1},
      {"comment closed with --!>", "<!-- x --!><link rel=icon href=/b.png>", 1},
      {"empty comment <!-->", "<!--><link rel=icon href=/b.png>", 1},
      {"empty comment <!--->", "<!---><link rel=icon href=/b.png>", 1},
      {"a comment that never closes", "<!-- <link rel=icon href=/a.png>", 0},
      {"conditional comment", "<!--[if IE]><link rel=icon href=/ie.ico><![endif]-->", 0},
      {"comment opening inside a link tag",
       "<link rel=icon href=/a.png <!--><link rel=icon "
       "href=/b.png>",
       2},
  };
  for (const Case& c : cases) {
    const Candidates found = SiteIcon::candidates(c.html, page);
    EXPECT_EQ(found.size(), c.declared + 2) << c.what;  // the two fallbacks always come
  }
}

TEST(SiteIconTest, AStrayCommentOpenerInAScriptHidesNoLaterIcon) {
  const char* html =
      "<script>var s='<!--';</script><link rel=\"icon\" href=\"/real.png\" sizes=\"64x64\">";
  EXPECT_EQ(SiteIcon::candidates(html, "https://example.com/"),
            (Candidates{touchFallback,  // 172
                        {.url = "https://example.com/real.png", .size = 64, .rel = "icon"},
                        faviconFallback}));  // 24
}

// Pages read as HTML reads them: a comment opens only in the page's text, a
// quoted attribute value runs across ">" and "<!--", and a script or style
// element holds text up to its end tag, "<link" included.
TEST(SiteIconTest, LinksCountOnlyWhereHtmlReadsATag) {
  expectDeclared({
      {"script with <!-- in a string",
       "<html><head><script>if (html.indexOf('<!--') >= 0) strip();</script>\n"
       "<link rel=\"icon\" href=\"/a.png\"></head>",
       {"/a.png"}},
      {"style with <!--",
       "<head><style>/* <!-- old browsers */ body { margin: 0 }</style>"
       "<link rel=\"shortcut icon\" href=\"/a.png\"></head>",
       {"/a.png"}},
      {"quoted attribute values holding <!--",
       "<meta name=\"description\" content=\"Use <!-- to start a comment\">"
       "<a title='<!--' href=\"#\">x</a><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"quoted attribute value holding > and a link tag",
       "<div data-template=\"<link rel=icon href=/fake.png>\"></div>"
       "<link rel=\"icon\" title=\"a > b\" href=\"/a.png\">",
       {"/a.png"}},
      {"real comment hiding a link",
       "<head><!-- <link rel=\"icon\" href=\"/old.png\"> --><link rel=icon href=/a.png></head>",
       {"/a.png"}},
      {"link tag inside a script",
       "<script>document.write('<link rel=\"icon\" href=\"/js.png\">');</script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"link tag inside a style", "<style>/* <link rel=icon href=/css.png> */</style>", {}},
      {"upper-case end tag",
       "<SCRIPT type=\"text/javascript\">var c = \"<!--\";</SCRIPT >"
       "<link rel=icon href=/a.png><STYLE>p{}</Style/><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
      {"</script followed by a name character ends nothing",
       "<script>var t = '</scripts>', u = '<!--';</script\n><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a self-closed script still holds raw text",
       "<script src=\"/app.js\"/><link rel=icon href=/in.png></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"unclosed script",
       "<link rel=icon href=/a.png><script>var s = 1;<link rel=icon href=/never.png>",
       {"/a.png"}},
      {"unclosed quote in a tag", "<div title=\"oops><link rel=icon href=/never.png>", {}},
      {"tag names that only begin like script and link",
       "<scripty><link rel=icon href=/a.png></scripty><linkx rel=icon href=/no.png>",
       {"/a.png"}},
      {"declarations and a < in text",
       "<!DOCTYPE html><?xml version=\"1.0\"?><p>1 < 2 </ p></><link rel=icon href=/a.png>",
       {"/a.png"}},
  });
}

// `pattern` with every "{e}" replaced by `name` and every "{E}" by `upperName`.
std::string withElement(std::string pattern, const std::string& name,
                        const std::string& upperName) {
  for (const auto& [placeholder, text] : {std::pair{"{e}", name}, std::pair{"{E}", upperName}}) {
    for (size_t at; (at = pattern.find(placeholder)) != std::string::npos;) {
      pattern.replace(at, 3, text);
    }
  }
  return pattern;
}

// HTML reads the content of these elements as text up to their end tag, so a
// link or a "<!--" there is text; a browser neither loads that link nor opens
// a comment that could hide a later one.
TEST(SiteIconTest, ElementsWhoseContentIsTextHoldNoTags) {
  const std::pair<const char*, const char*> elements[] = {
      {"script", "SCRIPT"},     {"style", "STYLE"},       {"title", "TITLE"},
      {"textarea", "TEXTAREA"}, {"xmp", "XMP"},           {"iframe", "IFRAME"},
      {"noembed", "NOEMBED"},   {"noframes", "NOFRAMES"}, {"noscript", "NOSCRIPT"},
  };
  struct Case {
    const char* what;
    const char* html;  // {e} the element's name, {E} the same in capitals
    std::vector<std::string> declared;
  } cases[] = {
      {"a link inside is text, one after the end tag is a tag",
       "<{e}><link rel=icon href=/in.png></{e}><link rel=icon href=/after.png>",
       {"/after.png"}},
      {"<!-- inside opens no comment",
       "<{e}><!--</{e}><link rel=icon href=/after.png>-->",
       {"/after.png"}},
      {"an end tag in capitals, closed by white space or a slash",
       "<{E} lang=en><link rel=icon href=/in.png></{E}\n><link rel=icon href=/a.png>"
       "<{e}><link rel=icon href=/in.png></{E}/><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
      {"an end tag whose name runs on ends nothing",
       "<{e}></{e}x><link rel=icon href=/in.png></{e}-><link rel=icon href=/in.png>"
       "</{e}><link rel=icon href=/after.png>",
       {"/after.png"}},
      {"another element's end tag ends nothing",
       "<{e}></p></div></textareas><link rel=icon href=/in.png></{e}>"
       "<link rel=icon href=/after.png>",
       {"/after.png"}},
      {"a self-closed start tag still opens its text",
       "<{e}/><link rel=icon href=/in.png></{e}><link rel=icon href=/after.png>",
       {"/after.png"}},
      {"text that never ends holds the rest of the page",
       "<link rel=icon href=/before.png><{e}><link rel=icon href=/in.png></{e}",
       {"/before.png"}},
      {"a start tag that only begins with the name opens no text",
       "<{e}x><link rel=icon href=/a.png></{e}x><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
  };
  for (const auto& [name, upperName] : elements) {
    for (const Case& c : cases) {
      const std::string html = withElement(c.html, name, upperName);
      EXPECT_EQ(declaredPaths(html), c.declared) << name << ": " << c.what << "\n" << html;
    }
  }
}

TEST(SiteIconTest, EverythingAfterPlaintextIsText) {
  expectDeclared({
      {"a link after it",
       "<link rel=icon href=/a.png><plaintext><link rel=icon href=/in.png>",
       {"/a.png"}},
      {"its own end tag ends nothing",
       "<PlainText class=x></plaintext><link rel=icon href=/in.png>",
       {}},
      {"a comment opener and a script end tag are text",
       "<plaintext><!--</script>--><link rel=icon href=/in.png>",
       {}},
      {"a name that only begins like it", "<plaintexts><link rel=icon href=/a.png>", {"/a.png"}},
  });
}

// After "<!--" in a script, HTML reads a "<script" start as the opening of a
// nested script, whose "</script>" is text, up to "-->": old pages hid
// document.write calls that way. A browser loads no link in that text; once
// the nested part has ended, the next "</script>" ends the script.
TEST(SiteIconTest, ScriptTextAfterACommentOpenerHoldsNestedScripts) {
  expectDeclared({
      {"a nested script start keeps the next end tag as text",
       "<script><!--<script></script><link rel=icon href=/L.png>--></script>",
       {}},
      {"the document.write pattern",
       "<script><!-- document.write('<script src=a.js></script><link rel=icon href=/L.png>'); "
       "//--></script><link rel=icon href=/after.png>",
       {"/after.png"}},
      {"after the nested end tag, the next end tag ends the script",
       "<script><!--<script></script><!--x</script><link rel=icon href=/L.png>",
       {"/L.png"}},
      {"--> ends the escape, so a script start after it is text",
       "<script><!--<script></script><link rel=icon href=/in.png>--><script></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"--> in a nested part ends it and the escape at once",
       "<script><!--<script></script><link rel=icon href=/in.png><script>--></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"dashes apart from each other or from > end nothing",
       "<script><!--x- -> --!> -<-><script></script><link rel=icon href=/in.png>--></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"--!> ends no nested part",
       "<script><!--<script>--!></script><link rel=icon href=/in.png></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"<!----> and <!--> close at once, and a script start after them is text",
       "<script><!--<script></script><link rel=icon href=/in.png>--></script>"
       "<script><!----><script></script><link rel=icon href=/a.png>"
       "<script><!--><script></script><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
      {"a nested start closed by white space or a slash",
       "<script><!--<script\n></script><link rel=icon href=/in1.png></script>"
       "<script><!--<script/></script><link rel=icon href=/in2.png></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a nested name that runs on starts nothing",
       "<script><!--<script></script><link rel=icon href=/in.png><scripts></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a nested end tag whose name runs on ends nothing",
       "<script><!--<script></scripts><link rel=icon href=/in1.png></script/>"
       "<link rel=icon href=/in2.png></script><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"names in any letter case",
       "<SCRIPT><!--<ScRiPt></sCrIpT><link rel=icon href=/in.png>--></SCRIPT>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a no-break space ends no nested end tag",
       "<script><!--<script></script\u00a0><link rel=icon href=/in1.png></script>"
       "<link rel=icon href=/in2.png>--></script><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a no-break space ends no nested start",
       "<script><!--<script></script><link rel=icon href=/in.png><script\u00a0></script>"
       "<link rel=icon href=/a.png>",
       {"/a.png"}},
      {"a nested part that never ends holds the rest of the page",
       "<link rel=icon href=/a.png><script><!--<script></script><link rel=icon href=/in.png>",
       {"/a.png"}},
  });
}

// Only tab, line feed, form feed, carriage return and space separate a tag's
// name and attributes. Any other space, such as U+00A0, U+2003, U+2028 or
// U+3000, belongs to the name or value it stands in, as it does in a browser.
TEST(SiteIconTest, OnlyAsciiWhiteSpaceSeparatesATagsParts) {
  expectDeclared({
      {"after a quoted value: an attribute named \"\u00a0href\"",
       "<link rel=\"icon\"\u00a0href=\"/nb.png\">",
       {}},
      {"after an unquoted value: the rel \"icon\u00a0href=/nb.png\"",
       "<link rel=icon\u00a0href=/nb.png>",
       {}},
      {"other Unicode spaces",
       "<link rel=icon\u3000href=/a.png><link rel=\"icon\"\u2028href=\"/b.png\">",
       {}},
      {"after a tag name: no link tag", "<link\u00a0rel=icon href=/x.png>", {}},
      {"no title element, and no title end tag",
       "<title\u00a0><link rel=icon href=/a.png><title>x</title\u00a0>"
       "<link rel=icon href=/in.png></title><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
      {"no script element", "<script\u2003><link rel=icon href=/a.png></script>", {"/a.png"}},
  });

  expectAttributes({
      {"href", "<link rel=\"icon\"\u00a0href=\"/nb.png\">", std::nullopt},
      {"rel", "<link rel=icon\u00a0href=/nb.png>", "icon\u00a0href=/nb.png"},
      {"href", "<link rel=icon\u00a0href=/nb.png>", std::nullopt},
      {"rel", "<link\u00a0rel=icon>", std::nullopt},
      {"rel", "<link rel\u3000=icon>", std::nullopt},
      {"rel", "<link rel=\u2003icon>", "\u2003icon"},
      {"sizes", "<link title=x\u2028sizes=16x16 sizes=64x64>", "64x64"},
  });
}

// An end tag's name runs from after "</" to white space, "/" or ">", and an
// "=" or a quote in it is part of the name: it opens no attribute value that
// could hide a ">". Attributes after the name are read as in a start tag.
TEST(SiteIconTest, AnEndTagsNameHoldsEqualsAndQuotes) {
  using namespace std::string_literals;
  expectDeclared({
      {"a single quote in the name", "</c='><link rel=icon href=/x.png>", {"/x.png"}},
      {"a double quote in the name", "</x=\"><link rel=icon href=/x.png>\">", {"/x.png"}},
      {"\"=\" after white space begins an attribute's name",
       "</X\t=\"><link rel=icon href=/x.png>\">",
       {"/x.png"}},
      {"a NUL in the name", "</a\0=\"><link rel=icon href=/x.png>\">"s, {"/x.png"}},
      {"the title after it holds the link", "</c=\"><title>\"><link rel=icon href=/x.png>", {}},
      {"an attribute after the name opens a quote that never closes",
       "</a=/a='><link rel=\"icon\"href=\"/x.png\">",
       {}},
      {"an end tag's quoted value still hides \">\"",
       "</a href='><link rel=icon href=/in.png>'><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"and so does one with white space before it",
       "</div class=\"a>b <link rel=icon href=/in.png>\"><link rel=icon href=/a.png>",
       {"/a.png"}},
      {"\"</\" and no letter is a comment to the next \">\", quotes or not",
       "</='><link rel=icon href=/a.png>'></ ><link rel=icon href=/b.png>",
       {"/a.png", "/b.png"}},
  });

  expectAttributes({
      {"c", "</c='x'>", std::nullopt},
      {"x", "</x=\"1\" x=\"2\">", "2"},
      {"href", "</a href='/a.png'>", "/a.png"},
  });
}

TEST(SiteIconTest, Attribute) {
  expectAttributes({
      {"rel", R"(<link rel="icon" href="/a.png">)", "icon"},
      {"rel", R"(<link rel='shortcut icon'>)", "shortcut icon"},
      {"rel", "<LINK REL=ICON>", "ICON"},
      {"rel", "<link rel \n=\t\"icon\" >", "icon"},
      {"rel", R"(<link rel="">)", ""},
      {"rel", "<link rel>", std::nullopt},
      {"rel", "<link rel=>", std::nullopt},
      {"rel", "<link rel href=x>", std::nullopt},
      {"rel", R"(<link rel="icon>)", "\"icon"},  // an unclosed quote reads as an unquoted value
      {"rel", R"(<link/rel=icon/>)", "icon/"},
      // A name counts only where an attribute begins.
      {"rel", R"(<link data-rel="x" rel="icon">)", "icon"},
      {"rel", R"(<link href="/i.png?rel=x" rel="icon">)", "icon"},
      {"sizes", R"(<link href="/i.png?sizes=16x16" rel=icon>)", std::nullopt},
      {"href", R"(<link xlink:href="/a.png">)", std::nullopt},
      {"href", R"(<link title="href=/t.png" href="/a.png">)", "/a.png"},
      {"href", R"(<link rel="icon"href="/x.png">)", "/x.png"},
      // The first attribute of the name with a value wins.
      {"href", R"(<link href="/1.png" href="/2.png">)", "/1.png"},
      // Character references are decoded; unknown ones stay as written.
      {"href", R"(<link href="a?x=1&amp;y=2">)", "a?x=1&y=2"},
      {"title", R"(<link title="&#60;&#x3E;&lt;&bogus;&amp &#0;&#xD800;&#x110000;">)",
       "<><&bogus;&amp \ufffd\ufffd\ufffd"},
      {"title", R"(<link title='caf&eacute; &quot;x&quot; &apos;&nbsp;'>)",
       "caf&eacute; \"x\" '\u00a0"},
  });
}

TEST(SiteIconTest, LargestSize) {
  struct Case {
    std::optional<std::string> sizes;
    int64_t expected;
  } cases[] = {
      {"16x16 32x32", 32}, {"ANY", 512},
      {"48X48", 48},       {"big", 0},
      {std::nullopt, 0},   {"", 0},
      {"x16", 16},  // the first non-empty part is the width
      {"  8x8   4x4 ", 8}, {"-5x-5", -5},
      {"+7", 7},           {"99999999999999999999x1 2x2", 2},  // beyond 64 bits reads as nothing
      {"company", 512},                                        // "any" anywhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SiteIcon::largestSize(c.sizes), c.expected) << c.sizes.value_or("(absent)");
  }
}

TEST(SiteIconTest, Score) {
  struct Case {
    Candidate candidate;
    int64_t score;
  } cases[] = {
      {{.url = "https://e.com/a.png", .size = 32, .rel = "icon"}, 32},
      {{.url = "https://e.com/a.svg", .size = 0, .rel = "icon"}, 150},
      {{.url = "https://e.com/a.svg", .size = 512, .rel = "icon"}, 150},  // declared "any"
      {{.url = "https://e.com/a.png", .size = 512, .rel = "icon"}, 512},
      {{.url = "https://e.com/a.png", .size = 0, .rel = "apple-touch-icon"}, 180},
      {{.url = "https://e.com/A.ICO", .size = 0, .rel = "icon"}, 32},
      {{.url = "https://e.com/a", .size = 0, .rel = "icon"}, 24},
      {touchFallback, 172},
      {faviconFallback, 24},
      {{.url = "https://e.com/a.svg", .size = 16, .rel = "icon"}, 16},
      {{.url = "https://e.com/a.png", .size = 4096, .rel = "icon"}, 512},
      {{.url = "https://e.com/a.png", .size = -3, .rel = "icon"}, -3},
      // The least declared size minus the fallback's 8 would overflow.
      {{.url = "https://e.com/a.png",
        .size = std::numeric_limits<int64_t>::min(),
        .rel = "icon fallback"},
       std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteIcon::score(c.candidate), c.score) << c.candidate.url;
}

TEST(SiteIconTest, SvgRanksBetweenLargeAndSmallPngs) {
  const Candidate svg{.url = "https://e.com/i.svg", .size = 0, .rel = "icon"};
  const Candidate png192{.url = "https://e.com/192.png", .size = 192, .rel = "icon"};
  const Candidate png128{.url = "https://e.com/128.png", .size = 128, .rel = "icon"};
  EXPECT_EQ(SiteIcon::ranked({png128, svg, png192}), (Candidates{png192, svg, png128}));
}

TEST(SiteIconTest, HugeNegativeSizesRankLast) {
  const char* html = R"(<link rel="icon fallback" href="/a.png" sizes="-9223372036854775808">)";
  const Candidates found = SiteIcon::candidates(html, page);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.back().size, std::numeric_limits<int64_t>::min());
}

TEST(SiteIconTest, UnclosedOpeningsEndTheScanWithoutLosingEarlierLinks) {
  std::string html = "<link rel=icon href=/first.png>";
  for (int i = 0; i < 1000; ++i) html += "<link rel=icon href=/never.png ";
  const Candidate first{.url = "https://example.com/first.png", .size = 0, .rel = "icon"};  // 24
  EXPECT_EQ(SiteIcon::candidates(html, page), (Candidates{touchFallback, first, faviconFallback}));
}

}  // namespace
}  // namespace tracemark
