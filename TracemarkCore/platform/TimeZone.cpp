#include "TracemarkCore/platform/TimeZone.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tracemark {

namespace {

// ICU's calendar covers about ±5.8 million years around 1970; dates past it
// would format as nonsense.
constexpr double kMaxMillis = 183882168921600000.0;

// No zone identifier or date pattern comes near this; ICU measures in int32_t.
constexpr size_t kMaxText = 4096;

// The ICU zone of `identifier`, or null when ICU does not know it (ICU would
// otherwise quietly give its "Etc/Unknown" zone, which runs on GMT).
std::unique_ptr<icu::TimeZone> icuZone(std::string_view identifier) {
  if (identifier.size() > kMaxText) return nullptr;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
      icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

}  // namespace

bool TimeZone::isKnown() const { return icuZone(identifier) != nullptr; }

namespace DateFormat {

std::optional<std::string> posixText(Date date, std::string_view pattern, const TimeZone& zone) {
  const double millis = date.unixSeconds() * 1000.0;
  if (!std::isfinite(millis) || std::fabs(millis) > kMaxMillis) return std::nullopt;
  std::unique_ptr<icu::TimeZone> icuTz = icuZone(zone.identifier);
  if (!icuTz || pattern.size() > kMaxText) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                   pattern.data(), static_cast<int32_t>(pattern.size()))),
                               icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return std::nullopt;
  format.adoptTimeZone(icuTz.release());
  icu::UnicodeString text;
  icu::FieldPosition position;
  format.format(static_cast<UDate>(millis), text, position, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace DateFormat
}  // namespace tracemark
