/*
 * Builds, compares and encodes the ping body, and decides from the caller's values alone whether a
 * ping is due and whether the region permits it. Nothing is remembered between calls, so the
 * caller has to keep the time and build of the last ping and ask both shouldSend and allowed.
 */
#include "TracemarkCore/diagnostics/UsageStats.h"

#include <algorithm>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::UsageStats {

Payload Payload::make(std::string_view id, std::string_view v, int64_t build, std::string_view os,
                      int64_t captures) {
  return Payload{.id = Text::lower(id),
                 .v = std::string(v),
                 .build = build,
                 .os = std::string(os),
                 .captures = std::max<int64_t>(captures, 0)};
}

bool Payload::equals(const Payload& a, const Payload& b) { return Json::fieldsEqual(a, b); }

std::string encode(const Payload& payload) {
  Json::EncodeOptions options;
  options.sortedKeys = true;
  options.escapeSlashes = true;
  Outcome<std::string> json = Json::encode(payload, options);
  // An encoded payload has at least its braces, so an empty text can only mean failure.
  return json.ok() ? std::move(json).value() : std::string();
}

std::string osVersion(int64_t major, int64_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

bool shouldSend(Date now, std::optional<Date> last, int64_t build, int64_t lastBuild) {
  if (!last) return true;
  const double elapsed = now.secondsSinceReference - last->secondsSinceReference;
  // Without this, a clock set back would hold pings off until it had caught up.
  if (elapsed < 0) return true;
  if (elapsed >= interval) return true;
  // After 30000 seconds a change from build 41 to 42 is enough; an unchanged build waits for
  // 86400.
  return elapsed >= newBuildInterval && build != lastBuild;
}

bool allowed(std::optional<std::string_view> region) {
  if (!region || region->empty()) return true;
  // Canonically composed, so that a code spelled with the Kelvin sign is
  // still the code it reads as.
  const std::string code = Text::nfc(Text::upper(*region));
  return std::find(excludedRegions.begin(), excludedRegions.end(), code) == excludedRegions.end();
}

}  // namespace tracemark::UsageStats
