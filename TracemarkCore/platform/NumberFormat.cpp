#include "TracemarkCore/platform/NumberFormat.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "TracemarkCore/platform/Immortal.h"

namespace tracemark::NumberFormat {

namespace {

std::string plainDigits(int64_t value) {
  std::array<char, 24> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// Built once; formatting through a const formatter is safe from any thread.
const icu::number::LocalizedNumberFormatter& enUSFormatter() {
  static const Immortal<icu::number::LocalizedNumberFormatter> formatter(
      icu::number::NumberFormatter::withLocale(icu::Locale("en_US")));
  return *formatter;
}

}  // namespace

std::string groupedEnUS(int64_t value) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = enUSFormatter().formatInt(value, status).toString(status);
  if (U_FAILURE(status) || text.isEmpty()) return plainDigits(value);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 30);
  // The largest double has 309 integer digits; a sign, a point and the
  // decimals come on top.
  std::array<char, 352> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace tracemark::NumberFormat
