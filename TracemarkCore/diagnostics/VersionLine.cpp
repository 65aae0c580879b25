#include "TracemarkCore/diagnostics/VersionLine.h"

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/TimeZone.h"

namespace tracemark::VersionLine {

std::string make(std::string_view version, std::optional<std::string_view> buildDate,
                 bool isRelease, std::string_view locale) {
  std::string line = isRelease ? "Version " : "Development build (after ";
  line += version;
  if (!isRelease) line += ")";
  if (!buildDate) return line;
  // Midnight UTC of the day written, and shown in UTC again, so the day
  // never moves with the user's zone.
  const std::optional<Date> built =
      DateFormat::posixDate(*buildDate, "yyyy-MM-dd", TimeZone::utc());
  if (!built) return line;
  const std::optional<std::string> day = DateFormat::longDate(*built, locale, TimeZone::utc());
  if (!day) return line;
  line += " \u00B7 ";
  if (!isRelease) line += "built ";
  line += *day;
  return line;
}

}  // namespace tracemark::VersionLine
