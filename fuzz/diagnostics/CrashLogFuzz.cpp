// Feeds arbitrary bytes to the crash-report reader: it must give either no
// record or a record whose reason, headline and scrubbed copy are sound,
// never crash or run away on hostile nesting, numbers or text, nor keep a copy
// out of all proportion to the report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "TracemarkCore/platform/Text.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<CrashLog> log = CrashLog::parse(text, "/Users/ab", "ab");
  if (!log) return 0;
  // The reason is the exception type as written, so it is empty only when
  // the report names an empty type; it always leads the headline.
  check(!log->reason.empty() || text.find("\"type\"") != std::string_view::npos);
  check(log->headline().compare(0, log->reason.size(), log->reason) == 0);
  // The kept copy is JSON written again: valid UTF-8, two parts.
  check(Text::isValidUtf8(log->scrubbed));
  check(log->scrubbed.find('\n') != std::string::npos);
  // A body read nests at most CrashLog::maxBodyDepth levels, so no line of
  // the kept copy carries more than 32 spaces of indentation; the worst
  // bytes ("[[0]]," at the deepest levels) grow some 27 times.
  check(log->scrubbed.size() <= 32 * text.size());
  check(CrashLog::equals(*log, *log));
  return 0;
}
