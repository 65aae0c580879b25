// The bridge configuration: what the user decided about AI coding agents (an
// answer per coder, a rule per working folder) and the consent questions
// still waiting. The app stores it as JSON; the reader never fails, so a lost
// or damaged file only ever reads as "nothing allowed".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Outcome.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

// A coder's answer, coded in JSON as its case name.
enum class Answer { allowed, notNow, asked };

// The text of an answer ("allowed", "notNow", "asked"), as the JSON carries it.
std::string_view rawText(Answer answer);

// The rule for one working folder.
struct Folder {
  // What the rule grants, coded as its case name: the shots of one project,
  // every shot, or nothing for now.
  enum class Kind { project, all, notNow };

  // The text of a kind ("project", "all", "notNow"), as the JSON carries it.
  static std::string_view kindName(Kind kind);

  Kind kind = Kind::notNow;
  std::optional<std::string> project;  // the project a `project` rule grants
  Date at;                             // when the rule was set

  // Member-wise; the project text by canonical equivalence.
  friend bool operator==(const Folder& a, const Folder& b);
};

// Folder rules keyed by path as the app stored it. Keys are unique under
// canonical equivalence and iterate in the scalar order of their NFC forms.
using FolderRules = std::map<std::string, Folder, Text::CanonicalLess>;

// A consent question waiting for the user.
struct Ask {
  std::string coder;   // the client name the agent gave
  std::string folder;  // the folder it works in
  Date at;             // when the question arose

  // The question's identity: coder, U+001F, folder. Equal for the same coder
  // and folder whatever the dates; the separator keeps "a" + "b/c" apart
  // from "a/b" + "c".
  static std::string key(const Ask& ask);

  friend bool operator==(const Ask& a, const Ask& b);
};

// The whole configuration.
struct Config {
  // What the user answered about one coder.
  struct Coder {
    Answer answer = Answer::asked;
    Date at;

    friend bool operator==(const Coder&, const Coder&) = default;
  };

  // Answers keyed by client name, unique under canonical equivalence.
  using Coders = std::map<std::string, Coder, Text::CanonicalLess>;

  // Kept for the app, read by no rule here: true when empty or not stored,
  // false when stored text could not be read.
  bool read = true;
  Coders coders;
  FolderRules folders;
  std::vector<Ask> asks;  // in stored order

  // `read` true and nothing else.
  static Config empty();

  // The stored form: pretty-printed JSON with keys sorted at every level,
  // "/" escaped and dates as ISO 8601 text in whole seconds (a fraction is
  // dropped). All four keys are always written. Absent when a value cannot be
  // encoded (a non-finite date, ill-formed UTF-8).
  [[nodiscard]] static std::optional<std::string> encoded(const Config& config);

  // Never fails: absent data gives empty(); data that does not read in full
  // (not JSON, a wrong type, an unknown answer or kind, a missing key, a date
  // with a fraction of a second or without a zone) gives an empty
  // configuration with `read` false.
  static Config decoded(std::optional<std::string_view> data);

  // Reads a configuration with the caller's decoder settings: missing or null
  // top-level keys give their empty values ("read" true), unknown keys are
  // ignored, and the records inside are read strictly, so one bad record
  // fails the whole reading.
  static Outcome<Config> decodeLeniently(Json::View value, const Json::DecodeOptions& options);

  // The coders whose answer is `asked`, oldest first; equal dates in key order.
  static std::vector<std::string> askedCoders(const Config& config);

  // `read`, the same keys (canonically) with equal records, and equal asks in
  // order.
  friend bool operator==(const Config& a, const Config& b);
};

}  // namespace tracemark::Bridge

namespace tracemark::Json {

// The case names; another text, or the right one in other letter case, fails.
template <>
struct Codec<Bridge::Answer> : EnumCodec<Bridge::Answer> {
  using Answer = Bridge::Answer;
  static constexpr EnumCase<Answer> cases[] = {
      {Answer::allowed, "allowed"}, {Answer::notNow, "notNow"}, {Answer::asked, "asked"}};
};

template <>
struct Codec<Bridge::Folder::Kind> : EnumCodec<Bridge::Folder::Kind> {
  using Kind = Bridge::Folder::Kind;
  static constexpr EnumCase<Kind> cases[] = {
      {Kind::project, "project"}, {Kind::all, "all"}, {Kind::notNow, "notNow"}};
};

// "project" is left out when absent and reads as absent when missing or null.
template <>
struct Codec<Bridge::Folder> : RecordCodec<Bridge::Folder> {
  template <class Io, class Record>
  static void fields(Io& io, Record& folder) {
    io.required("kind", folder.kind);
    io.optional("project", folder.project);
    io.required("at", folder.at);
  }
};

template <>
struct Codec<Bridge::Ask> : RecordCodec<Bridge::Ask> {
  template <class Io, class Record>
  static void fields(Io& io, Record& ask) {
    io.required("coder", ask.coder);
    io.required("folder", ask.folder);
    io.required("at", ask.at);
  }
};

template <>
struct Codec<Bridge::Config::Coder> : RecordCodec<Bridge::Config::Coder> {
  template <class Io, class Record>
  static void fields(Io& io, Record& coder) {
    io.required("answer", coder.answer);
    io.required("at", coder.at);
  }
};

// Writes "read", "coders", "folders" and "asks" in the caller's settings;
// reads as Config::decodeLeniently.
template <>
struct Codec<Bridge::Config> : RecordCodec<Bridge::Config> {
  template <class Io, class Record>
  static void fields(Io& io, Record& config) {
    io.defaulted("read", config.read);
    io.defaulted("coders", config.coders);
    io.defaulted("folders", config.folders);
    io.defaulted("asks", config.asks);
  }
};

}  // namespace tracemark::Json
