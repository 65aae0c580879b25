/*
 * Checks how an address is reduced to its site and how a place's name is compared with that site.
 * An address first yields a host, which is then cut down to a registrable domain; siteOfURL covers
 * both steps. The suffix table is compared with the system's Public Suffix List, so that test
 * needs the list installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "TracemarkCore/web/SiteRoute.h"

namespace tracemark {
namespace {

using Text = std::optional<std::string>;
constexpr std::nullopt_t none = std::nullopt;

TEST(SiteRouteTest, Host) {
  struct Case {
    const char* address;
    Text expected;
  } cases[] = {
      {"example.com/page", "example.com"},  // "https://" assumed
      {"HTTPS://Shop.Example.COM./x", "shop.example.com"},
      {" \texample.com\n ", "example.com"},
      {"https://user:pw@Example.com:8080/p?q=1#f", "example.com"},
      {"example.com..", "example.com."},  // only one trailing dot goes
      {"https://./", ""},                 // a lone dot is a present, empty host
      {"http://localhost:3000/x", "localhost"},
      {"ftp://example.com", none},
      {"https://exa mple.com", none},
      {"", none},
      {"example.com/?next=https://x", none},  // holds "://", so no scheme is put in front
      {"https:///path", none},
      // Without "://" the scheme is put in front, so "mailto:someone" reads as a user.
      {"mailto:someone@example.com", "example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteRoute::host(c.address), c.expected) << c.address;
}

TEST(SiteRouteTest, Site) {
  struct Case {
    const char* host;
    Text expected;
  } cases[] = {
      {"shop.example.com", "example.com"},
      {"news.example.co.uk", "example.co.uk"},
      {"example.co.uk", "example.co.uk"},
      {"co.uk", "co.uk"},
      {"a.b.example.com.au", "example.com.au"},
      {"Example.COM", "example.com"},
      {"me.github.io", "me.github.io"},  // a hosting customer is a site of its own
      {"docs.me.github.io", "me.github.io"},
      {"192.168.1.10", none},
      {"localhost", none},
      {"example.c", none},
      {"a..example.com", none},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteRoute::site(c.host), c.expected) << c.host;
  EXPECT_EQ(SiteRoute::siteOfURL("https://docs.example.co.uk/guide"), "example.co.uk");
  EXPECT_EQ(SiteRoute::siteOfURL("http://localhost:3000"), none);
}

// The rules of Debian's copy of the Public Suffix List, by section.
struct SuffixList {
  std::set<std::string> icann;
  std::set<std::string> hosting;  // the private-domains section
};

// A file that cannot be opened gives two empty sets and no error, so the caller has to check the
// sizes.
SuffixList readSuffixList(const char* path) {
  SuffixList list;
  std::ifstream in(path);
  std::set<std::string>* section = nullptr;
  for (std::string line; std::getline(in, line);) {
    // The section markers sit inside comment lines, so they must be looked for before the comment
    // skip below, or no section would ever open.
    if (line.find("===BEGIN ICANN DOMAINS===") != std::string::npos) section = &list.icann;
    if (line.find("===BEGIN PRIVATE DOMAINS===") != std::string::npos) section = &list.hosting;
    if (line.find("===END") != std::string::npos) section = nullptr;
    if (section == nullptr || line.empty() || line.rfind("//", 0) == 0) continue;
    // A rule ends at the first white space; without any, find_first_of returns npos and substr
    // takes the whole line.
    section->insert(line.substr(0, line.find_first_of(" \t\r")));
  }
  return list;
}

// Whether `rules` make `suffix` a public suffix: a rule of its own, or a
// wildcard rule over it ("*.sch.uk" for "sch.uk").
bool listed(const std::set<std::string>& rules, const std::string& suffix) {
  return rules.count(suffix) != 0 || rules.count("*." + suffix) != 0;
}

TEST(SiteRouteTest, SuffixesAreTwoLabelRulesOfThePublicSuffixList) {
  const char* path = "/usr/share/publicsuffix/public_suffix_list.dat";
  const SuffixList list = readSuffixList(path);
  // Stops the test here, since empty sets would make each suffix below look unlisted.
  ASSERT_GT(list.icann.size(), 1000u) << path << " is missing: install Debian's publicsuffix";
  ASSERT_GT(list.hosting.size(), 1000u);

  const auto& suffixes = SiteRoute::multiLabelSuffixes();
  EXPECT_EQ(suffixes.size(), 95u);  // a set, so 95 distinct entries
  size_t country = 0;
  size_t hosting = 0;
  for (std::string_view entry : suffixes) {
    const std::string suffix(entry);
    const size_t dot = suffix.find('.');
    // For "co.uk" the dot is at 2, 3 is below the size of 5, and no second dot follows. Testing
    // for npos first keeps npos + 1 from wrapping to 0.
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && dot + 1 < suffix.size() &&
                suffix.find('.', dot + 1) == std::string::npos)
        << suffix << " is not two labels";
    EXPECT_EQ(suffix.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos)
        << suffix << " is not lower case";
    // An entry found in both sections counts once, as a country suffix, so the totals below add
    // up: 65 + 30 = 95.
    if (listed(list.icann, suffix)) {
      ++country;
    } else if (listed(list.hosting, suffix)) {
      ++hosting;
    } else {
      ADD_FAILURE() << suffix << " is no public suffix";
    }
  }
  EXPECT_EQ(country, 65u);
  EXPECT_EQ(hosting, 30u);
}

TEST(SiteRouteTest, AlphanumericKey) {
  // Characters outside ASCII are dropped, not converted to a near letter, and case is kept.
  EXPECT_EQ(SiteRoute::alphanumericKey("Caf\u00e9 N\u00ba 9-x_y.z"), "CafN9xyz");
  EXPECT_EQ(SiteRoute::alphanumericKey("\u0661\u00bd"), "");
}

TEST(SiteRouteTest, PlaceNamedAfterSite) {
  using SiteRoute::Place;
  const auto named = [](Text name, Text url = none) {
    return Place{.id = "p", .url = std::move(url), .canAdd = true, .name = std::move(name)};
  };
  struct Case {
    const char* what;
    Place place;
    const char* site;
    bool matches;
  } cases[] = {
      {"stem", named("Example"), "example.com", true},
      {"whole site", named("example.com"), "example.com", true},
      {"more than the stem", named("Example Shop"), "example.com", false},
      {"suffix labels dropped", named("EXAMPLE"), "example.co.uk", true},
      {"whole site with suffix", named("example.co.uk"), "example.co.uk", true},
      {"subdomain labels join the stem", named("Docs Example"), "docs.example.com", true},
      {"address with a site wins", named("Example", "https://example.org"), "example.com", false},
      {"even its own site", named("Example", "https://example.com"), "example.com", false},
      {"address without a site", named("Example", "localhost:3000"), "example.com", true},
      {"unreadable address", named("Example", "not an address"), "example.com", true},
      {"key too short", named("Ex"), "ex.example", false},
      {"punctuation does not count", named("E-X"), "ex.example", false},
      {"letters outside ASCII drop", named("Caf\u00e9"), "cafe.example", false},
      {"no name", named(none), "example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteRoute::matches(c.place, c.site), c.matches) << c.what;
}

}  // namespace
}  // namespace tracemark
