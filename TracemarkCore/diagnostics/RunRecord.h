// The record of one run of the app (when it started, which version and
// build, and two marks the app sets as the run goes well), and the verdict
// on how an earlier run ended, with the count of runs in a row that died at
// launch. Storing the records and setting the marks are the app's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct RunRecord {
  Date launched{};
  std::string version{};
  std::string build{};
  bool clean = false;                  // set by the app when the run ended on purpose
  bool settled = false;                // set by the app once the run got past its start
  std::optional<std::string> stage{};  // the app's own note; read by no rule here

  // How an earlier run ended.
  enum class Ending { none, clean, unexpected, diedAtLaunch };

  // Seconds after launch at which the app may call a run settled, and the
  // count of launch deaths in a row at which it may act; offered to the app,
  // read by no rule here.
  static constexpr double settleDelay = 20.0;
  static constexpr int64_t launchDeathLimit = 3;

  // A fresh record: both marks unset, no stage.
  static RunRecord make(Date launched, std::string_view version, std::string_view build);

  // `none` without a record; `clean` when it is marked clean (settled or
  // not); `diedAtLaunch` when neither mark is set; `unexpected` when it
  // settled without ending cleanly.
  static Ending endingFrom(const std::optional<RunRecord>& previous);

  // `count` + 1 after a run that died at launch (stopping at the largest
  // int64), 0 after any other ending.
  static int64_t launchDeaths(int64_t count, Ending ending);

  // All six fields: the date as an instant, texts under canonical
  // equivalence, stage absent only equal to absent.
  static bool equals(const RunRecord& a, const RunRecord& b);
  friend bool operator==(const RunRecord& a, const RunRecord& b) { return equals(a, b); }
};

// Keys "launched", "version", "build", "clean", "settled", required with
// their JSON types, and "stage", written only when present and read as
// absent when missing or null. The date travels in the caller's strategy.
template <>
struct Json::Codec<RunRecord> : Json::RecordCodec<RunRecord> {
  template <class Io, class Record>
  static void fields(Io& io, Record& r) {
    io.required("launched", r.launched);
    io.required("version", r.version);
    io.required("build", r.build);
    io.required("clean", r.clean);
    io.required("settled", r.settled);
    io.optional("stage", r.stage);
  }
};

}  // namespace tracemark
