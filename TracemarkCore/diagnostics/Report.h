// A problem or feedback report as the app sends it home: the record with its
// app and system descriptions, its JSON form, and the encoder that keeps the
// JSON under a byte cap by trimming the bulkiest texts one step at a time
// (the log's older lines, then the last diagnostics entries, then half of
// the crash text) and says whether the result fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct Report {
  enum class Kind { crash, exception, hang, quit, feedback, update };

  // The text of a kind ("crash", ...), as the JSON carries it.
  static std::string_view kindName(Kind kind);

  struct App {
    std::string version{};
    std::string build{};
    std::string bundleID{};
    std::string commit{};

    // All four, under canonical equivalence.
    friend bool operator==(const App& a, const App& b);
  };

  struct System {
    std::string os{};
    std::string model{};
    std::string arch{};
    std::string locale{};
    int64_t memoryGB = 0;
    std::vector<std::string> screens{};

    // All six, texts under canonical equivalence.
    friend bool operator==(const System& a, const System& b);
  };

  // What Report::encoded gives: the JSON, and whether it is within maxBytes.
  // A report that still exceeds the cap after every trim comes back whole
  // with `fits` false, for the caller to decide on; bytes are empty (and
  // `fits` false) only when the JSON writer failed.
  struct Encoding {
    std::string bytes{};
    bool fits = false;
    friend bool operator==(const Encoding&, const Encoding&) = default;
  };

  int64_t schema = 1;  // the report format's version
  std::string id{};
  Kind kind = Kind::crash;
  Date created{};
  App app{};
  System system{};
  std::string install{};
  std::string summary{};
  std::optional<std::string> comment{};
  std::optional<std::string> contact{};
  std::optional<std::string> crash{};
  std::optional<std::string> exception{};
  std::optional<std::vector<std::string>> diagnostics{};
  std::string log{};
  std::map<std::string, std::string> state{};

  // The byte size that encoded() aims to stay within.
  static constexpr size_t maxBytes = 900000;
  // A log longer than this many UTF-8 bytes is cut before anything else.
  static constexpr size_t logTrimAbove = 8000;
  // Passes that may trim something before the last encoding is returned.
  static constexpr int maxTrims = 6;
  // Appended to the crash text each time it is halved.
  static constexpr std::string_view cutMarker = "\n[cut to fit]";

  // A report of schema 1 without comment, contact, crash, exception and
  // diagnostics.
  static Report make(std::string_view id, Kind kind, Date created, App app, System system,
                     std::string_view install, std::string_view summary, std::string_view log,
                     std::map<std::string, std::string> state);

  // The report's JSON with keys sorted at every level and `created` as ISO
  // 8601 UTC whole seconds, a date beyond years 1...9999 written as the
  // nearest second inside them and NaN as 2001-01-01T00:00:00Z (a clock that
  // is far off must not cost the report); `pretty` indents it and writes "/" plain, else it
  // is compact with "/" written "\/". While it is over maxBytes, up to
  // maxTrims passes each trim one thing of a working copy, the first that
  // applies: a log over logTrimAbove bytes (n) becomes Text::tail(log, n / 4);
  // else the last diagnostics entry goes (an emptied list stays, written
  // []); else the crash text (present, even empty) keeps its first half of
  // characters, rounded down, followed by cutMarker; else nothing. This
  // report is left unchanged.
  Encoding encoded(bool pretty) const;

  // All fields: texts, lists and state under canonical equivalence, the
  // date as an instant, absent optionals equal only to absent ones.
  friend bool operator==(const Report& a, const Report& b);
};

template <>
struct Json::Codec<Report::Kind> : Json::EnumCodec<Report::Kind> {
  static constexpr const char* description = "a report kind";
  static constexpr Json::EnumCase<Report::Kind> cases[] = {
      {Report::Kind::crash, "crash"},       {Report::Kind::exception, "exception"},
      {Report::Kind::hang, "hang"},         {Report::Kind::quit, "quit"},
      {Report::Kind::feedback, "feedback"}, {Report::Kind::update, "update"}};
};

// Keys equal the field names; all required.
template <>
struct Json::Codec<Report::App> : Json::RecordCodec<Report::App> {
  template <class Io, class App>
  static void fields(Io& io, App& app) {
    io.required("version", app.version);
    io.required("build", app.build);
    io.required("bundleID", app.bundleID);
    io.required("commit", app.commit);
  }
};

// Keys equal the field names; all required.
template <>
struct Json::Codec<Report::System> : Json::RecordCodec<Report::System> {
  template <class Io, class System>
  static void fields(Io& io, System& system) {
    io.required("os", system.os);
    io.required("model", system.model);
    io.required("arch", system.arch);
    io.required("locale", system.locale);
    io.required("memoryGB", system.memoryGB);
    io.required("screens", system.screens);
  }
};

// Keys equal the field names. comment, contact, crash, exception and
// diagnostics are written only when present and read as absent when missing
// or null; every other key is required with its JSON type, and a kind text
// other than the six fails the whole report. The date travels in the
// caller's strategy.
template <>
struct Json::Codec<Report> : Json::RecordCodec<Report> {
  template <class Io, class Record>
  static void fields(Io& io, Record& r) {
    io.required("schema", r.schema);
    io.required("id", r.id);
    io.required("kind", r.kind);
    io.required("created", r.created);
    io.required("app", r.app);
    io.required("system", r.system);
    io.required("install", r.install);
    io.required("summary", r.summary);
    io.optional("comment", r.comment);
    io.optional("contact", r.contact);
    io.optional("crash", r.crash);
    io.optional("exception", r.exception);
    io.optional("diagnostics", r.diagnostics);
    io.required("log", r.log);
    io.required("state", r.state);
  }
};

}  // namespace tracemark
