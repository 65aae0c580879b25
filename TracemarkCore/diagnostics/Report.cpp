#include "TracemarkCore/diagnostics/Report.h"

#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/DateFormat.h"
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
    const std::vector<size_t> bounds = Text::graphemeBoundaries(*report.crash);
    const size_t half = (bounds.size() - 1) / 2;
    report.crash = report.crash->substr(0, bounds[half]) + std::string(Report::cutMarker);
    return true;
  }
  return false;
}

// Fewer bytes than any encoding of `report` takes: its bulkiest texts, each
// written at least as long as it is.
size_t encodedAtLeast(const Report& report) {
  size_t bytes = report.log.size() + report.summary.size();
  if (report.crash) bytes += report.crash->size();
  if (report.diagnostics) {
    for (const std::string& entry : *report.diagnostics) bytes += entry.size();
  }
  return bytes;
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
  copy.created = DateFormat::clampedForIso8601(copy.created);
  for (int trims = 0;; ++trims) {
    // A pass whose encoding is sure to exceed the cap goes straight to its
    // trim. The first pass always encodes: it is where a writer failure
    // shows, since trims only ever leave well-formed text behind.
    if (trims > 0 && trims < maxTrims && encodedAtLeast(copy) > maxBytes) {
      trimOnce(copy);
      continue;
    }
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

std::string_view Report::kindName(Kind kind) {
  return Json::enumName(kind, Json::Codec<Kind>::cases);
}

bool operator==(const Report& a, const Report& b) { return Json::fieldsEqual(a, b); }

}  // namespace tracemark
