// The usage ping: its body (an install id, the app's version and build, the
// system version and a capture count), how that body is encoded, when the
// next ping is due and in which regions none is sent. The app supplies every
// input and does the storing and sending.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Date.h"

namespace tracemark::UsageStats {

struct Payload {
  std::string id{};      // the install identifier, lower case
  std::string v{};       // the app's version text
  int64_t build = 0;     // the app's build number
  std::string os{};      // "major.minor", see osVersion
  int64_t captures = 0;  // never below 0

  // A payload with `id` lower-cased (full Unicode mapping, whatever the
  // locale) and a negative `captures` stored as 0; the rest as given.
  static Payload make(std::string_view id, std::string_view v, int64_t build, std::string_view os,
                      int64_t captures);

  // All five fields, texts under canonical equivalence.
  static bool equals(const Payload& a, const Payload& b);
  friend bool operator==(const Payload& a, const Payload& b) { return equals(a, b); }
};

// Seconds between pings, and after a new build.
inline constexpr double interval = 86400.0;
inline constexpr double newBuildInterval = 21600.0;

// Regions (upper-case codes) where no ping is sent: the European Union, the
// rest of the European Economic Area, the United Kingdom under both of its
// codes, and Switzerland.
inline constexpr std::array<std::string_view, 33> excludedRegions = {
    "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
    "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
    "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "UK", "CH"};

// The ping body as one line of JSON with the keys sorted ("build",
// "captures", "id", "os", "v"), no white space and "/" written as "\/".
// Empty when it cannot be encoded (a text that is not valid UTF-8).
std::string encode(const Payload& payload);

// "major.minor": 14 and 5 give "14.5".
std::string osVersion(int64_t major, int64_t minor);

// True when a ping is due at `now`: when none was sent (`last` absent), when
// `last` lies in the future (the clock was set back), when at least
// `interval` seconds have passed, or at least `newBuildInterval` seconds
// with `build` differing from `lastBuild`. Both bounds count as passed when
// met exactly. A NaN time is never due unless `last` is absent.
bool shouldSend(Date now, std::optional<Date> last, int64_t build, int64_t lastBuild);

// False only when `region`, upper-cased, is one of excludedRegions (under
// canonical equivalence);
// true for an absent or empty region and for anything else ("DEU", "de-DE",
// " DE").
bool allowed(std::optional<std::string_view> region);

}  // namespace tracemark::UsageStats

namespace tracemark {

// The five keys, each required with its JSON type.
template <>
struct Json::Codec<UsageStats::Payload> : Json::RecordCodec<UsageStats::Payload> {
  template <class Io, class Payload>
  static void fields(Io& io, Payload& p) {
    io.required("id", p.id);
    io.required("v", p.v);
    io.required("build", p.build);
    io.required("os", p.os);
    io.required("captures", p.captures);
  }
};

}  // namespace tracemark
