/*
 * Turns canvas geometry into whole image pixels, compares the records handed to an agent, and
 * settles how they are written as JSON. Placement's methods share pixelOf, so positions and sizes
 * round by one rule. For JSON text, jsonTextOptions sets up the encoder and textOrEmptyObject
 * takes its outcome.
 */
#include "TracemarkCore/bridge/ShotFacts.h"

#include <cmath>
#include <limits>
#include <utility>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {
namespace {

// Half away from zero; NaN gives 0 and values past the 64-bit range stop at
// its ends, so no input reaches an undefined conversion.
int64_t pixelOf(double value) {
  if (std::isnan(value)) return 0;
  return Numbers::clampToInt64(Numbers::roundHalfAway(value), std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max());
}

}  // namespace

std::vector<int64_t> Placement::pixel(Point point) const {
  // With origin (10, 20) and ratio 2, the point (12.25, 19.75) gives 4.5 and -0.5, so [5, -1].
  return {pixelOf((point.x - origin.x) * ratio), pixelOf((point.y - origin.y) * ratio)};
}

std::vector<int64_t> Placement::pixelRect(const Rect& rect) const {
  std::vector<int64_t> out = pixel(rect.origin);
  // At ratio 1, x 0.4 and width 1.2 give 0 and 1; the difference of rounded edges would be 2.
  out.push_back(pixelOf(ratio * rect.width()));
  out.push_back(pixelOf(ratio * rect.height()));
  return out;
}

bool operator==(const Mark& a, const Mark& b) { return Json::fieldsEqual(a, b); }

bool operator==(const ShotFacts::Source& a, const ShotFacts::Source& b) {
  return Json::fieldsEqual(a, b);
}

bool operator==(const ShotFacts::Image& a, const ShotFacts::Image& b) {
  return Json::fieldsEqual(a, b);
}

bool operator==(const ShotFacts& a, const ShotFacts& b) { return Json::fieldsEqual(a, b); }

Json::EncodeOptions jsonTextOptions() {
  Json::EncodeOptions options;
  options.sortedKeys = true;
  options.escapeSlashes = false;
  options.dates = Json::DateStrategy::iso8601;
  return options;
}

std::string detail::textOrEmptyObject(Outcome<std::string> encoded) {
  // Success is tested first, since a failed outcome has no text to check.
  if (!encoded.ok() || !Text::isValidUtf8(*encoded)) return "{}";
  return std::move(encoded).value();
}

}  // namespace tracemark::Bridge
