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

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Json.h"
#include "TracemarkCore/platform/Outcome.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

// A coder's answer, coded in JSON as its case name.
enum class Answer { allowed, notNow, asked };

// The rule for one working folder.
struct Folder {
  // What the rule grants, coded as its case name: the shots of one project,
  // every shot, or nothing for now.
  enum class Kind { project, all, notNow };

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
  static std::optional<std::string> encoded(const Config& config);

  // Never fails: absent data gives empty(); data that does not read in full
  // (not JSON, a wrong type, an unknown answer or kind, a missing key, a date
  // with a fraction of a second or without a zone) gives an empty
  // configuration with `read` false.
  static Config decoded(std::optional<std::string_view> data);

  // Reads a configuration with the caller's decoder settings: missing or null
  // top-level keys give their empty values ("read" true), unknown keys are
  // ignored, and the records inside are read strictly, so one bad record
  // fails the whole reading.
  static Outcome<Config> decodeLeniently(const Json::Tree& value,
                                        const Json::DecodeOptions& options);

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
struct Codec<Bridge::Answer> {
  static Tree encode(Bridge::Answer answer, const EncodeOptions& options);
  static Outcome<Bridge::Answer> decode(const Tree& value, const DecodeOptions& options);
};

template <>
struct Codec<Bridge::Folder::Kind> {
  static Tree encode(Bridge::Folder::Kind kind, const EncodeOptions& options);
  static Outcome<Bridge::Folder::Kind> decode(const Tree& value, const DecodeOptions& options);
};

// "project" is left out when absent and reads as absent when missing or null.
template <>
struct Codec<Bridge::Folder> {
  static Tree encode(const Bridge::Folder& folder, const EncodeOptions& options);
  static Outcome<Bridge::Folder> decode(const Tree& value, const DecodeOptions& options);
};

template <>
struct Codec<Bridge::Ask> {
  static Tree encode(const Bridge::Ask& ask, const EncodeOptions& options);
  static Outcome<Bridge::Ask> decode(const Tree& value, const DecodeOptions& options);
};

template <>
struct Codec<Bridge::Config::Coder> {
  static Tree encode(const Bridge::Config::Coder& coder, const EncodeOptions& options);
  static Outcome<Bridge::Config::Coder> decode(const Tree& value, const DecodeOptions& options);
};

// Writes "read", "coders", "folders" and "asks" in the caller's settings;
// reads with Config::decodeLeniently.
template <>
struct Codec<Bridge::Config> {
  static Tree encode(const Bridge::Config& config, const EncodeOptions& options);
  static Outcome<Bridge::Config> decode(const Tree& value, const DecodeOptions& options) {
    return Bridge::Config::decodeLeniently(value, options);
  }
};

}  // namespace tracemark::Json
