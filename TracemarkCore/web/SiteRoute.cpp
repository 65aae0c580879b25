#include "TracemarkCore/web/SiteRoute.h"

#include <array>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/platform/Url.h"
#include "TracemarkCore/web/ProjectURL.h"

namespace tracemark::SiteRoute {

namespace {

// Public suffixes of two labels, all on the Public Suffix List. The first 65
// are country second-level domains. The last 30 are the list's private
// domains under which a hosting service gives each customer a name of their
// own, so that two customers' pages are two sites:
// static sites and code hosting: github.io, gitlab.io, bitbucket.io,
//   codeberg.page, readthedocs.io, pages.dev, netlify.app;
// serverless and application platforms: vercel.app, herokuapp.com, fly.dev,
//   onrender.com, workers.dev, deno.dev, glitch.me, repl.co, pythonanywhere.com;
// content delivery and cloud application hosts: cloudfront.net,
//   azurewebsites.net, azurestaticapps.net, appspot.com, firebaseapp.com, web.app;
// tunnels to a developer's machine: ngrok.io, trycloudflare.com;
// blogs and shops: blogspot.com, ghost.io, myshopify.com;
// site builders: wixsite.com, carrd.co, framer.app.
// Only two-label entries can work: the lookup joins exactly the last two.
constexpr std::array<std::string_view, 95> kMultiLabelSuffixes = {
    "co.uk",
    "org.uk",
    "ac.uk",
    "gov.uk",
    "me.uk",
    "ltd.uk",
    "plc.uk",
    "net.uk",
    "sch.uk",
    "com.au",
    "net.au",
    "org.au",
    "edu.au",
    "gov.au",
    "co.nz",
    "org.nz",
    "net.nz",
    "co.il",
    "org.il",
    "ac.il",
    "gov.il",
    "net.il",
    "co.jp",
    "ne.jp",
    "or.jp",
    "ac.jp",
    "go.jp",
    "co.kr",
    "or.kr",
    "com.br",
    "net.br",
    "org.br",
    "com.mx",
    "org.mx",
    "com.ar",
    "com.co",
    "co.in",
    "net.in",
    "org.in",
    "firm.in",
    "gen.in",
    "co.za",
    "org.za",
    "com.cn",
    "net.cn",
    "org.cn",
    "com.hk",
    "com.sg",
    "com.tw",
    "com.tr",
    "com.ua",
    "com.pl",
    "com.my",
    "com.ph",
    "com.vn",
    "com.sa",
    "com.eg",
    "co.id",
    "or.id",
    "co.th",
    "in.th",
    "com.pe",
    "com.pk",
    "com.ng",
    "co.ke",
    "github.io",
    "gitlab.io",
    "bitbucket.io",
    "codeberg.page",
    "readthedocs.io",
    "pages.dev",
    "netlify.app",
    "vercel.app",
    "herokuapp.com",
    "fly.dev",
    "onrender.com",
    "workers.dev",
    "deno.dev",
    "glitch.me",
    "repl.co",
    "pythonanywhere.com",
    "cloudfront.net",
    "azurewebsites.net",
    "azurestaticapps.net",
    "appspot.com",
    "firebaseapp.com",
    "web.app",
    "ngrok.io",
    "trycloudflare.com",
    "blogspot.com",
    "ghost.io",
    "myshopify.com",
    "wixsite.com",
    "carrd.co",
    "framer.app",
};

// Whether the last two of `labels` (at least three) form a multi-label suffix.
bool endsInMultiLabelSuffix(const std::vector<std::string_view>& labels) {
  if (labels.size() < 3) return false;
  const std::string lastTwo =
      Text::concat({labels[labels.size() - 2], ".", labels[labels.size() - 1]});
  return multiLabelSuffixes().count(lastTwo) != 0;
}

}  // namespace

const KeyedHash::TextSet<std::string_view>& multiLabelSuffixes() {
  static const Immortal<KeyedHash::TextSet<std::string_view>> set(kMultiLabelSuffixes.begin(),
                                                                  kMultiLabelSuffixes.end());
  return *set;
}

std::optional<std::string> host(std::string_view address) {
  std::optional<std::string> text = ProjectURL::trimmedAddress(address);
  if (!text) return std::nullopt;
  if (text->find("://") == std::string::npos) text = Text::concat({"https://", *text});
  const std::optional<UrlParts> parts = UrlParts::parse(*text);
  if (!parts || !parts->scheme || !parts->host) return std::nullopt;
  const std::string scheme = Text::lower(*parts->scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string lowered = Text::lower(*parts->host);
  if (lowered.empty()) return std::nullopt;
  if (Text::hasSuffix(lowered, ".")) lowered.pop_back();
  return lowered;
}

std::optional<std::string> site(std::string_view host) {
  const std::string lowered = Text::lower(host);
  if (!ProjectURL::isPlausibleHost(lowered)) return std::nullopt;
  const std::vector<std::string_view> labels = Text::split(lowered, ".");
  const size_t count = endsInMultiLabelSuffix(labels) ? 3 : 2;
  std::string out;
  for (size_t i = labels.size() - count; i < labels.size(); ++i) {
    if (!out.empty()) out += '.';
    out += labels[i];
  }
  return out;
}

std::optional<std::string> siteOfURL(std::string_view address) {
  const std::optional<std::string> h = host(address);
  return h ? site(*h) : std::nullopt;
}

std::string alphanumericKey(std::string_view text) {
  // Bytes of multi-byte UTF-8 sequences are all above 127, so a byte filter
  // keeps exactly the ASCII letters and digits.
  std::string out;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

bool matches(const Place& place, std::string_view site) {
  if (place.url && siteOfURL(*place.url)) return false;
  const std::optional<std::string>& name = place.name;
  if (!name) return false;
  const std::string key = alphanumericKey(Text::lower(*name));
  if (key.size() < 3) return false;
  const std::vector<std::string_view> labels = Text::splitNonEmpty(site, ".");
  const size_t dropped = endsInMultiLabelSuffix(labels) ? 2 : 1;
  std::string stem;
  for (size_t i = 0; i + dropped < labels.size(); ++i) stem += labels[i];
  if (key == alphanumericKey(Text::lower(stem))) return true;
  return key == alphanumericKey(Text::lower(site));
}

}  // namespace tracemark::SiteRoute
