/*
 * Builds a fresh run record, judges from an earlier one how that run ended, and turns the verdict
 * into the count of launch deaths in a row.
 */
#include "TracemarkCore/diagnostics/RunRecord.h"

#include <limits>

namespace tracemark {

RunRecord RunRecord::make(Date launched, std::string_view version, std::string_view build) {
  return RunRecord{
      .launched = launched, .version = std::string(version), .build = std::string(build)};
}

RunRecord::Ending RunRecord::endingFrom(const std::optional<RunRecord>& previous) {
  if (!previous) return Ending::none;
  if (previous->clean) return Ending::clean;
  // Reached only when clean is unset, so a deliberate quit before settling is no launch death.
  if (!previous->settled) return Ending::diedAtLaunch;
  return Ending::unexpected;
}

int64_t RunRecord::launchDeaths(int64_t count, Ending ending) {
  if (ending != Ending::diedAtLaunch) return 0;
  // Signed overflow is undefined, so the largest count stays put; 2 becomes 3.
  return count == std::numeric_limits<int64_t>::max() ? count : count + 1;
}

bool RunRecord::equals(const RunRecord& a, const RunRecord& b) { return Json::fieldsEqual(a, b); }

}  // namespace tracemark
