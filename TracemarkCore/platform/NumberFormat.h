// Numbers written for people and for fixed formats, the same on every machine:
// grouping through ICU in a locale named by the rule, and fixed decimals in
// the C library's form without consulting the process locale.
#pragma once

#include <cstdint>
#include <string>

namespace tracemark::NumberFormat {

// `value` in decimal style with the "en_US" grouping, through ICU whatever the
// process locale: 5000 -> "5,000", -1234567 -> "-1,234,567", 999 -> "999".
// The plain decimal digits should ICU give no text.
std::string groupedEnUS(int64_t value);

// `value` with exactly `decimals` digits after a point, as printf's "%.*f"
// writes it in the C locale (correctly rounded, ties to even on the binary
// value): fixed(1.25, 1) == "1.2", fixed(2, 1) == "2.0". `decimals` is
// clamped into 0...30. Non-finite values give "inf", "-inf" or "nan".
std::string fixed(double value, int decimals);

}  // namespace tracemark::NumberFormat
