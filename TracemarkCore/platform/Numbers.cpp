/*
 * Converts doubles and decimal text to numbers, refusing or clamping what does not fit before a
 * cast or negation could overflow. The conversions that may be absent end in toInt64(), while
 * clampToInt64() does its own bounds tests. stride() and strideCount() share walkStride(), so the
 * values and their count cannot disagree, and both double parsers share readCDouble(), differing
 * only in whether a range error counts as failure.
 */
#include "TracemarkCore/platform/Numbers.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace tracemark::Numbers {

namespace {

// 2^63 exactly; every double below it (and >= -2^63) fits in int64.
constexpr double kTwo63 = 9223372036854775808.0;

locale_t cLocale() {
  // Created once and kept for the process, so strtod_l takes '.' as the decimal point whatever
  // locale the program sets.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::optional<int64_t> toInt64(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  if (t < -kTwo63 || t >= kTwo63) return std::nullopt;
  return static_cast<int64_t>(t);
}

std::optional<int64_t> roundToInt64(double v) { return toInt64(roundHalfAway(v)); }

std::optional<int64_t> exactInt64(double v) {
  if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
  return toInt64(v);
}

int64_t clampToInt64(double v, int64_t lo, int64_t hi) {
  if (std::isnan(v)) return lo;
  if (v <= static_cast<double>(lo)) return lo;
  // With hi at the int64 maximum this bound rounds up to 2^63, so whatever gets past it still fits
  // the cast below.
  if (v >= static_cast<double>(hi)) return hi;
  const int64_t t = static_cast<int64_t>(std::trunc(v));
  return t < lo ? lo : (t > hi ? hi : t);
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs two operands of one sign, so the sign of b picks the end.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

namespace {

template <class Emit>
void walkStride(double start, double end, double step, size_t limit, Emit emit) {
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(start) || !std::isfinite(end)) {
    return;
  }
  size_t count = 0;
  for (double k = 0; count < limit; k += 1) {
    // Multiplying by k with one rounding keeps errors from piling up as repeated addition would.
    const double value = std::fma(k, step, start);
    if (value < end) {
      emit(value);
      ++count;
      continue;
    }
    if (value == end) emit(value);
    return;
  }
}

}  // namespace

std::vector<double> stride(double start, double end, double step, size_t limit) {
  std::vector<double> values;
  walkStride(start, end, step, limit, [&](double v) { values.push_back(v); });
  return values;
}

size_t strideCount(double start, double end, double step, size_t limit) {
  size_t n = 0;
  walkStride(start, end, step, limit, [&](double) { ++n; });
  return n;
}

std::optional<int64_t> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulate as a negative number so that INT64_MIN is reachable.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // The division truncates toward zero: after 922337203685477580 a digit 8 passes, but 9 would
    // go below INT64_MIN and is refused.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // INT64_MIN has no positive counterpart, so 9223372036854775808 is refused without a minus
    // sign.
    if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

namespace {

// strtod_l in the C locale over the whole of `text`; `outOfRange` tells
// whether it set ERANGE.
std::optional<double> readCDouble(std::string_view text, bool& outOfRange) {
  outOfRange = false;
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
  const std::string copy(text);  // strtod needs a terminated buffer
  char* end = nullptr;
  // strtod_l leaves errno alone on success, so an old ERANGE would be mistaken for this call's.
  errno = 0;
  const double value = strtod_l(copy.c_str(), &end, cLocale());
  outOfRange = errno == ERANGE;
  // A stop before the end, as in "1.5x" or at an embedded NUL, rejects the text.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseCDouble(std::string_view text) {
  bool outOfRange;
  return readCDouble(text, outOfRange);
}

std::optional<double> parseCDoubleInRange(std::string_view text) {
  bool outOfRange;
  std::optional<double> value = readCDouble(text, outOfRange);
  if (outOfRange) return std::nullopt;
  return value;
}

}  // namespace tracemark::Numbers
