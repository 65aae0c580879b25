#include "TracemarkCore/input/Mellow.h"

#include <utility>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::Mellow {
namespace {

constexpr double kSecondsPerDay = 86400;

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
  const bool inside =
      h == host || h == checkoutDomain || Text::hasSuffix(h, Text::concat({".", checkoutDomain}));
  return inside ? Place::inside : Place::browser;
}

}  // namespace tracemark::Mellow
