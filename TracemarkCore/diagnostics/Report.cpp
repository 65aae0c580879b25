#include "TracemarkCore/diagnostics/Report.h"

#include <utility>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// Trims the first of the log, the diagnostics and the crash text that can
// still give something up; false when none can.
bool trimOnce(Report& report) {
  if (report.log.size() > Report::logTrimAbove) {
    report.log = Text::tail(report.log, static_cast<int64_t>(report.log.size() / 4));
    return true;
  }
  if (report.diagnostics && !report.diagnostics->empty()) {
    report.diagnostics->pop_back();
    return true;
  }
  if (report.crash) {
    const size_t half = Text::graphemeCount(*report.crash) / 2;
    report.crash = Text::graphemePrefix(*report.crash, half) + std::string(Report::cutMarker);
    return true;
  }
  return false;
}

}  // namespace

Report Report::make(std::string_view id, Kind kind, Date created, App app, System system,
                    std::string_view install, std::string_view summary, std::string_view log,
                    std::map<std::string, std::string> state) {
  return Report{.id = std::string(id),
                .kind = kind,
                .created = created,
                .app = std::move(app),
                .system = std::move(system),
                .install = std::string(install),
                .summary = std::string(summary),
                .log = std::string(log),
                .state = std::move(state)};
}

Report::Encoding Report::encoded(bool pretty) const {
  Json::EncodeOptions options;
  options.pretty = pretty;
  options.sortedKeys = true;
  options.escapeSlashes = !pretty;
  options.dates = Json::DateStrategy::iso8601;
  Report copy = *this;
  for (int trims = 0;; ++trims) {
    Outcome<std::string> json = Json::encode(copy, options);
    if (!json.ok()) return Encoding{};
    const bool fits = json->size() <= maxBytes;
    // With nothing left to trim, every further pass would encode the same
    // bytes again.
    if (fits || trims == maxTrims || !trimOnce(copy)) {
      return Encoding{.bytes = std::move(json).value(), .fits = fits};
    }
  }
}

bool operator==(const Report::App& a, const Report::App& b) { return Json::fieldsEqual(a, b); }

bool operator==(const Report::System& a, const Report::System& b) {
  return Json::fieldsEqual(a, b);
}

bool operator==(const Report& a, const Report& b) { return Json::fieldsEqual(a, b); }

}  // namespace tracemark
