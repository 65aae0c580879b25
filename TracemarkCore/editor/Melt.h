// The melt rule's integer step: the tens digit of a count, with the divisor
// and modulus that define it. Negative counts read as zero.
#pragma once

#include <cstdint>

namespace tracemark::Melt {

inline constexpr int64_t divisor = 10;
inline constexpr int64_t modulus = 10;

// (max(n, 0) / divisor, rounded down) modulo `modulus`: 0...9; 0 for negatives.
constexpr int64_t tensDigit(int64_t n) { return (n < 0 ? 0 : n) / divisor % modulus; }

}  // namespace tracemark::Melt
