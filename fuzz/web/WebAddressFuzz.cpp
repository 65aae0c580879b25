// Feeds arbitrary text to the readers of web addresses that projects keep and
// share: the typed project address, the host and site of a captured page, and
// the address cleaned before it goes to the team. The first byte picks the
// reader; the rest is the text. No input may crash a reader, and each result
// must keep the shape its reader promises.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/sync/SharedMerge.h"
#include "TracemarkCore/web/ProjectURL.h"
#include "TracemarkCore/web/SiteRoute.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

using namespace tracemark;

void projectAddress(std::string_view text) {
  (void)ProjectURL::trimmedAddress(text);
  (void)ProjectURL::origin(text);
  (void)ProjectURL::displayText(text);
  (void)ProjectURL::isPlausibleHost(text);
  const std::optional<std::string> normal = ProjectURL::normalize(text);
  if (!normal) return;
  // The canonical form is itself acceptable and has an origin. It need not
  // read back as itself: "a.com//" gives "https://a.com/", whose lone "/"
  // then goes too.
  check(ProjectURL::normalize(*normal).has_value());
  check(ProjectURL::origin(*normal).has_value());
}

void pageSite(std::string_view text) {
  const std::optional<std::string> host = SiteRoute::host(text);
  // A lone "." is a present host that loses its trailing dot, so a host may
  // be empty; it is always lower case.
  if (host) check(Text::lower(*host) == *host);
  const std::optional<std::string> site = SiteRoute::site(text);
  if (site) {
    // A site is the tail of its host and its own site.
    check(Text::hasSuffix(Text::lower(text), *site));
    check(SiteRoute::site(*site) == site);
  }
  check(SiteRoute::siteOfURL(text) == (host ? SiteRoute::site(*host) : std::nullopt));
  (void)SiteRoute::alphanumericKey(text);
}

void sharedAddress(std::string_view text) {
  const std::optional<std::string> clean = SharedMerge::cleanURL(std::string(text));
  if (!clean) return;
  check(!clean->empty() && clean->find_first_of("?#") == std::string::npos);
  // Cleaning twice may differ: blanks before a "?" stay at the end of the
  // first result and are trimmed by the second.
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      projectAddress(text);
      break;
    case 1:
      pageSite(text);
      break;
    default:
      sharedAddress(text);
      break;
  }
  return 0;
}
