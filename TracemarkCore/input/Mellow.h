// The rules of the menu-bar mascot: the tip jar (its amounts, their labels
// and the checkout link), how long a dismissed tip request stays snoozed, the
// triple tap on the mascot, and where a link opened from the mascot's pages
// goes. The app keeps the snooze date and the recent taps and passes them in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/ServiceSettings.h"

namespace tracemark::Mellow {

// The tip amounts offered, in whole dollars, in the order shown.
inline constexpr std::array<int64_t, 4> amounts = {3, 5, 10, 100};

// Days a dismissed tip request stays snoozed.
inline constexpr int64_t snoozeDays = 90;

// The longest gap, in seconds, between two taps of a triple tap.
inline constexpr double tapWindow = 0.8;

// The service's web host, whose pages the app keeps inside itself.
inline constexpr std::string_view host = ServiceSettings::webHost;

// The payment provider's checkout domain; its subdomains count too.
inline constexpr std::string_view checkoutDomain = "stripe.com";

// Where a link opened from the mascot's pages goes.
enum class Place {
  inside,   // the service's own web host or the payment checkout: kept in the app
  browser,  // any other web link: handed to the web browser
  nowhere,  // not a web link: not opened
};

// "$" and the amount in decimal, without separators ("$5", "$100").
std::string amountText(int64_t amount);

// `date` plus 90 days of exactly 86400 seconds each (no calendar).
Date snoozeEnd(Date date);

// True exactly when `until` is present and `now` is earlier than it.
bool isSnoozed(std::optional<Date> until, Date now);

// The taps to keep after one more, and whether it made a triple tap.
struct TapCount {
  std::vector<double> taps;
  bool fired = false;
};

// Appends `time` to `taps` (seconds), starting over when it comes more than
// tapWindow after the last tap (exactly tapWindow keeps the run). Three taps
// or more fire, and the list starts empty again.
TapCount countTap(std::vector<double> taps, double time);

// `base` with its query replaced by amount=<amount>&app=1&v=<version>, values
// percent-encoded as query items are; `base` unchanged when it is not a URI
// reference.
std::string tipURL(int64_t amount, std::string_view version, std::string_view base);

// inside for "https" to `host`, to `checkoutDomain` or to any of its
// subdomains (scheme and host compared in lower case, the host's escapes
// decoded; a subdomain's labels hold only ASCII letters, digits and hyphens,
// so "x%40.stripe.com" is another host); browser for any other
// "https" host and for every "http" link; nowhere for other schemes and for a
// link without a scheme or host (or that is no URI reference).
Place placeFor(std::string_view url);

}  // namespace tracemark::Mellow
