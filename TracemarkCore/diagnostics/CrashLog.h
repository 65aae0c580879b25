// Reads the system's JSON crash report (one line of header JSON, a line feed,
// then the body JSON) into the facts that identify a crash, a one-line reason,
// the place in the app's own code where it happened, and a copy of the report
// without its private keys and with the user's identity scrubbed. Lenient:
// beyond the two JSON parts themselves, every key may be missing or of
// another type and falls back to a default.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct CrashLog {
  std::string bundleID{};      // header "bundleID", else body bundleInfo.CFBundleIdentifier
  std::string version{};       // header "app_version"
  std::string build{};         // header "build_version"
  std::string incident{};      // header "incident_id"
  std::optional<Date> date{};  // header "timestamp" read by parseDate
  std::string reason{};        // exception type (else "Crash"), then " (signal)" when given
  std::string place{};         // the crashing frame of the app's own code; may be empty
  std::string scrubbed{};      // the kept report text, scrubbed

  // Top-level body keys left out of the kept text: they identify the Mac,
  // the user or the session rather than the crash.
  static constexpr std::array<std::string_view, 12> droppedKeys = {
      "crashReporterKey", "storeInfo", "sleepWakeUUID",
      "bootSessionUUID",  "userID",    "coalitionID",
      "coalitionName",    "parentPid", "pid",
      "wakeTime",         "trialInfo", "codeSigningAuxiliaryInfo"};
  // The header key left out of the kept text.
  static constexpr std::string_view droppedHeaderKey = "share_with_app_devs";

  // How the language runtime names the pseudo-frame it reports for a failed
  // run-time check (a trap); such frames are never the place.
  static constexpr std::string_view trapPrefix = "Swift runtime failure:";

  // How deep a body may nest. The body object is level 1, and each object
  // or array inside a container is one level deeper than it; other values
  // add none. The system's reports nest 5 or 6 levels (the body, "threads",
  // a thread, "threadState", a register list, a register). A deeper body is
  // no report the system writes, and its kept copy would be the danger: two
  // spaces of indentation a level put a kilobyte on every line of a body
  // nested 505 levels, so a 100 KB report would keep 51 MB. Within this cap
  // no line carries more than 32 spaces.
  static constexpr int maxBodyDepth = 16;

  // The report `text` read, with its kept copy scrubbed of `home` (the
  // user's home folder) and `user` (the account name). Absent only when the
  // text holds no line feed (a CR LF pair does not count), when the header
  // line or the rest is not valid JSON or not an object (nesting deeper than
  // the JSON reader's cap included), when the rest nests deeper than
  // maxBodyDepth levels (refused before either part is parsed, whatever its
  // size; the header line has no such cap), or when either cannot be written
  // again.
  //
  // The crashed thread is threads[faultingThread] when that index is in
  // range, else the first non-empty thread whose "triggered" is true. The
  // place is the first frame of that thread in the app's own image (the used
  // image named as the header's "app_name", else "name") whose label (its
  // "symbol", else "Mellowcap + <imageOffset>") neither begins with
  // trapPrefix nor comes from a "compiler-generated" source file; when every
  // own frame is passed over, the first own frame's label. The kept text is
  // the header without droppedHeaderKey as one compact line with sorted keys,
  // a line feed, and the body without droppedKeys (top level only) pretty
  // printed with sorted keys; both write "/" as "\/" and keep every number's
  // value, unsigned 64-bit register values included.
  [[nodiscard]] static std::optional<CrashLog> parse(std::string_view text, std::string_view home,
                                                     std::string_view user);

  // reason + " in " + place, or reason alone when place is empty.
  std::string headline() const;

  // The crash time of a header "timestamp": "yyyy-MM-dd HH:mm:ss.SS Z", then
  // with four fraction digits, then without a fraction, each with the zone
  // offset from the text ("+0100"). Absent when none reads the whole text,
  // and for any text not laid out as the system writes it: ASCII digits in
  // the fixed widths, a fraction of one to nine digits or none, and a zone of
  // at most 12 ASCII characters with no more than four digits in a row (ICU
  // also reads "+01:00", "GMT+01:00" and "Z" there).
  [[nodiscard]] static std::optional<Date> parseDate(std::string_view text);

  // All eight fields: texts under canonical equivalence, the date as an
  // instant (absent only equal to absent).
  static bool equals(const CrashLog& a, const CrashLog& b);
  friend bool operator==(const CrashLog& a, const CrashLog& b) { return equals(a, b); }
};

}  // namespace tracemark
