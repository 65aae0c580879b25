// Number rules shared by every subsystem: rounding halves away from zero,
// conversions to integers that never reach an undefined cast, the fused
// multiply-add stride, and strict readers of decimal text in the C locale.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tracemark::Numbers {

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3). NaN and
// infinities pass through.
inline double roundHalfAway(double v) { return std::round(v); }

// `v` as int64 when it is finite, whole-valued after truncation toward zero,
// and inside [-2^63, 2^63); absent otherwise (NaN, infinities, out of range).
[[nodiscard]] std::optional<int64_t> toInt64(double v);

// roundHalfAway(v) as int64; absent when NaN, infinite or out of range.
[[nodiscard]] std::optional<int64_t> roundToInt64(double v);

// `v` as an exact int64: absent unless `v` is finite, has no fractional part
// and lies in range (1.5 and 2^63 are refused).
[[nodiscard]] std::optional<int64_t> exactInt64(double v);

// `v` truncated toward zero and clamped into [lo, hi]; NaN gives `lo`.
int64_t clampToInt64(double v, int64_t lo, int64_t hi);

// a + b, held at the nearer end of the int64 range when the sum leaves it.
int64_t saturatingAdd(int64_t a, int64_t b);

// The stride from `start` towards `end` by `step`: start + k*step, each value
// computed as std::fma(k, step, start), for k = 0, 1, ... while the value is
// below `end`, then `end` itself once if some value equals it exactly. A value
// that rounding puts just above `end` is not produced. Empty when `step` is
// not positive and finite, or either bound is not finite. `limit` caps the
// number of values so that a tiny step cannot allocate without bound.
std::vector<double> stride(double start, double end, double step, size_t limit = 1 << 20);

// How many values stride() would produce (same rules, no allocation).
size_t strideCount(double start, double end, double step, size_t limit = 1 << 20);

// A decimal integer: optional '+' or '-', then one or more ASCII digits and
// nothing else. Absent on any other character, on empty text, or on overflow.
[[nodiscard]] std::optional<int64_t> parseInteger(std::string_view text);

// Decimal floating-point text read as the C library's strtod does in the C
// locale ("1.5", "-2e3", "inf", "nan", "0x1p4"), but only when the whole text
// is consumed and it does not begin with white space. Overflow reads as
// +-infinity, as strtod gives it. Absent for empty or partly read text.
[[nodiscard]] std::optional<double> parseCDouble(std::string_view text);

// parseCDouble, but absent also when strtod reports the value out of the
// double range: overflow, and underflow to zero or a subnormal ("1e-400").
// Infinity and NaN written as words still read.
std::optional<double> parseCDoubleInRange(std::string_view text);

}  // namespace tracemark::Numbers
