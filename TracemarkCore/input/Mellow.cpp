#include "TracemarkCore/input/Mellow.h"

#include <utility>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::Mellow {
namespace {

constexpr double kSecondsPerDay = 86400;

// Whether `name` is one or more dot-separated labels of ASCII letters, digits
// and hyphens: what a host name can put before a domain to name a subdomain of
// it. A host's escapes decode to any byte, and "x@" or "evil.com/" before the
// domain would be another host wearing its name.
bool isSubdomainLabels(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  char previous = '\0';
  for (char c : name) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '-' && !(c == '.' && previous != '.')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

std::string amountText(int64_t amount) { return Text::concat({"$", std::to_string(amount)}); }

Date snoozeEnd(Date date) {
  return Date{date.secondsSinceReference + static_cast<double>(snoozeDays) * kSecondsPerDay};
}

bool isSnoozed(std::optional<Date> until, Date now) { return until && now < *until; }

TapCount countTap(std::vector<double> taps, double time) {
  if (!taps.empty() && time - taps.back() > tapWindow) taps.clear();
  taps.push_back(time);
  if (taps.size() >= 3) return TapCount{.taps = {}, .fired = true};
  return TapCount{.taps = std::move(taps), .fired = false};
}

std::string tipURL(int64_t amount, std::string_view version, std::string_view base) {
  std::optional<std::string> url = Url::withQuery(
      base, {{"amount", std::to_string(amount)}, {"app", "1"}, {"v", std::string(version)}});
  return url ? std::move(*url) : std::string(base);
}

Place placeFor(std::string_view url) {
  const std::optional<Url> parsed = Url::parse(url);
  if (!parsed || parsed->scheme.empty() || !parsed->host) return Place::nowhere;
  if (parsed->scheme == "http") return Place::browser;
  if (parsed->scheme != "https") return Place::nowhere;
  const std::string h = Text::lower(*parsed->host);
  const std::string dotDomain = Text::concat({".", checkoutDomain});
  const bool inside =
      h == host || h == checkoutDomain ||
      (Text::hasSuffix(h, dotDomain) &&
       isSubdomainLabels(std::string_view(h).substr(0, h.size() - dotDomain.size())));
  return inside ? Place::inside : Place::browser;
}

}  // namespace tracemark::Mellow
