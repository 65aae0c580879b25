#include "TracemarkCore/diagnostics/VersionLine.h"

#include <string>

#include "TracemarkCore/platform/Date.h"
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
  // never moves with the user's zone. Read by our own strict reader rather
  // than ICU's: ICU takes other digit counts and scripts, and moves the days
  // its calendar skipped in 1582 ten days on.
  if (buildDate->size() != 10 || (*buildDate)[4] != '-' || (*buildDate)[7] != '-') return line;
  const std::optional<Date> built =
      DateFormat::parseIso8601(std::string(*buildDate) + "T00:00:00Z");
  if (!built) return line;
  const std::optional<std::string> day = DateFormat::longDate(*built, locale, TimeZone::utc());
  if (!day) return line;
  line += " \u00B7 ";
  if (!isRelease) line += "built ";
  line += *day;
  return line;
}

}  // namespace tracemark::VersionLine
