// Feeds arbitrary page text and page address to the site-icon reader: the
// first line is the address, the rest the HTML. No input may crash it, every
// candidate must be an http or https address, and no page yields more
// candidates than it has tag openings plus the two fallbacks. Work beyond
// linear in the page's length shows as a slow unit (-report_slow_units); the
// SiteIcon benchmarks hold the same bound on a 2 MB page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Url.h"
#include "TracemarkCore/web/SiteIcon.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view address = input.substr(0, newline);
  const std::string_view html =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const std::vector<SiteIcon::Candidate> found = SiteIcon::candidates(html, address);
  size_t openings = 0;
  for (char c : html) openings += c == '<';
  check(found.size() <= openings + SiteIcon::fallbacks.size());
  for (const SiteIcon::Candidate& candidate : found) {
    const std::optional<Url> url = Url::parse(candidate.url);
    check(url && (url->scheme == "http" || url->scheme == "https"));
    SiteIcon::score(candidate);
  }
  for (std::string_view name : {"rel", "href", "sizes"}) {
    const std::optional<std::string> value = SiteIcon::attribute(name, html);
    if (value) SiteIcon::largestSize(value);
  }
  return 0;
}
