// How long the app waits before asking the sharing service again: a doubling
// schedule by attempt with a jitter band and a cap, raised to the service's
// retry-after value, and two waits scaled by a fraction. The app passes the
// attempt number, the reply's retry-after text and the fractions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tracemark::Backoff {

// Seconds of the first attempt's delay, the longest delay, and the half-width
// of the band around the schedule that jitter spreads a delay over.
inline constexpr double base = 20;
inline constexpr double cap = 600;
inline constexpr double jitter = 0.2;

// Seconds of the schedule without jitter: base × 2^(k − 1), capped, with the
// attempt k clamped into 1...10 (0 and negatives count as 1): 20, 40, 80,
// 160, 320, then 600.
double baseDelay(int64_t attempt);

// baseDelay(attempt) × (1 − jitter + 2 × jitter × u), with u clamped into
// 0...1 (NaN counts as 0), then raised to `retryAfter` when that is greater
// than 0, and capped: attempt 1 waits 16 to 24 s, a retry-after of 900 gives
// 600, one of 0 (or NaN) is ignored.
double delay(int64_t attempt, std::optional<double> retryAfter, double u);

// Seconds from a retry-after text: trimmed of blanks (spaces, tabs and the
// other space separators, not line breaks), then read whole as strtod reads
// it in the C locale ("90", "1.5", "2e1", "0x10"). Absent for absent, empty
// or blank text, a line break at either end, anything after the number, a
// value out of the double range, infinities, NaN, negative values and the
// HTTP-date form.
[[nodiscard]] std::optional<double> retryAfter(std::optional<std::string_view> text);

// True for 429 and for 500...599.
bool isRetryable(int64_t status);

// 30 × f seconds for f in 0...1: 0 for f <= 0 or NaN, 30 for f >= 1.
double shortWait(double f);

// 1800 + 1800 × f seconds for f in 0...1: 1800 for f <= 0 or NaN, 3600 for
// f >= 1.
double longWait(double f);

}  // namespace tracemark::Backoff
