#include "TracemarkCore/sharing/Backoff.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Backoff {

namespace {

// `f` clamped into 0...1. NaN would otherwise pass both bounds and come out
// as a NaN wait, which no caller can sleep for.
double unitFraction(double f) {
  if (!(f > 0)) return 0;
  return std::min(f, 1.0);
}

}  // namespace

double baseDelay(int64_t attempt) {
  const int64_t k = std::clamp<int64_t>(attempt, 1, 10);
  return std::min(base * std::ldexp(1.0, static_cast<int>(k - 1)), cap);
}

double delay(int64_t attempt, std::optional<double> retryAfter, double u) {
  // 1 - 0.2 and 2 × 0.2 are exactly the doubles 0.8 and 0.4.
  const double d = baseDelay(attempt) * ((1 - jitter) + 2 * jitter * unitFraction(u));
  if (retryAfter && *retryAfter > 0) return std::min(std::max(d, *retryAfter), cap);
  return std::min(d, cap);
}

std::optional<double> retryAfter(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::optional<double> seconds = Numbers::parseCDoubleInRange(Text::trimBlanks(*text));
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
  return seconds;
}

bool isRetryable(int64_t status) { return status == 429 || (status >= 500 && status <= 599); }

double shortWait(double f) { return 30 * unitFraction(f); }

double longWait(double f) { return 1800 + 1800 * unitFraction(f); }

}  // namespace tracemark::Backoff
