/*
 * Looks the code of a failed update up in the set that belongs to its domain, first for the error
 * itself and then for the one it wraps.
 */
#include "TracemarkCore/diagnostics/UpdateFailure.h"

#include <algorithm>

namespace tracemark::UpdateFailure {
namespace {

template <size_t N>
bool holds(const std::array<int64_t, N>& codes, int64_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool shouldReport(std::string_view domain, int64_t code,
                  std::optional<std::string_view> underlyingDomain,
                  std::optional<int64_t> underlyingCode) {
  if (domain == updateErrorDomain && holds(ignoredUpdateCodes, code)) return false;
  if (domain == urlErrorDomain && holds(offlineCodes, code)) return false;
  // Update codes are ignored only on the outer error: -1009 wrapped in update error 2001 is
  // dropped, 4007 wrapped in another domain's error is reported.
  if (!underlyingDomain || *underlyingDomain != urlErrorDomain || !underlyingCode) return true;
  return !holds(offlineCodes, *underlyingCode);
}

}  // namespace tracemark::UpdateFailure
