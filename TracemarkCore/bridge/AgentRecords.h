// The records the app keeps about AI coding agents: a session per connected
// agent process, a send per shot sent to an agent and a request per tool
// call, with their JSON form in the caller's encoder settings; and two text
// rules about agents: the main repository behind a git worktree and the
// one-line label of a client's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark::Bridge {

// One connected agent session, named by the agent's process id.
struct Session {
  int32_t pid = 0;
  std::string coder;                // the agent's client name
  std::string folder;               // the folder it works in
  std::optional<std::string> repo;  // whose folder rule applies when `folder` has none
  bool channel = false;             // accepts pushed messages
  Date started;

  // Member-wise; texts by canonical equivalence, dates by their instant.
  friend bool operator==(const Session& a, const Session& b);
};

// One shot sent to an agent.
struct Send {
  // Delivery status, coded as its case name.
  enum class Status { queued, sent, received, failed };

  std::string id;
  std::string entry;  // the shot entry that was sent
  std::optional<std::string> message;
  std::optional<std::string> project;
  int32_t pid = 0;  // the receiving session
  Status status = Status::queued;
  Date at;
  Date changed;

  // The text of a status ("queued", ...).
  static std::string_view statusName(Status status);
  // The status named exactly (case-sensitive) by `text`; absent otherwise.
  [[nodiscard]] static std::optional<Status> statusNamed(std::string_view text);

  friend bool operator==(const Send& a, const Send& b);
};

// One tool request by an agent.
struct Request {
  Date at;
  std::string coder;
  std::string tool;
  std::optional<std::string> entry;
  std::string outcome;  // in the app's words

  friend bool operator==(const Request& a, const Request& b);
};

// The main repository folder named by the text of a git worktree's .git file:
// the first line that begins with "gitdir:" (exactly), trimmed of blanks, up
// to its first "/.git/worktrees/". Lines are split at line feeds only. Absent
// when no line begins with "gitdir:", when that line lacks the marker, when
// nothing precedes it, or when the result is not an absolute path (a
// relative gitdir names no folder without knowing where the file lies).
[[nodiscard]] std::optional<std::string> mainRepo(std::string_view gitFile);

// A client's name on one line: line breaks become spaces (CR LF two), blanks
// are trimmed from both ends, and the text is cut to 60 grapheme clusters
// (not trimmed again). "Unnamed AI coder" when absent or nothing is left.
std::string coderLabel(std::optional<std::string_view> name);

}  // namespace tracemark::Bridge

namespace tracemark::Json {

// The records' JSON objects keyed by field name, in the caller's settings:
// absent optional fields leave no key, and a missing or null optional key
// reads as absent. "pid" must be a whole number in the 32-bit range.
template <>
struct Codec<Bridge::Session> : RecordCodec<Bridge::Session> {
  template <class Io, class Record>
  static void fields(Io& io, Record& session) {
    io.required("pid", session.pid);
    io.required("coder", session.coder);
    io.required("folder", session.folder);
    io.optional("repo", session.repo);
    io.required("channel", session.channel);
    io.required("started", session.started);
  }
};

// One of the four status texts, exactly.
template <>
struct Codec<Bridge::Send::Status> : EnumCodec<Bridge::Send::Status> {
  using Status = Bridge::Send::Status;
  static constexpr EnumCase<Status> cases[] = {{Status::queued, "queued"},
                                               {Status::sent, "sent"},
                                               {Status::received, "received"},
                                               {Status::failed, "failed"}};
};

template <>
struct Codec<Bridge::Send> : RecordCodec<Bridge::Send> {
  template <class Io, class Record>
  static void fields(Io& io, Record& send) {
    io.required("id", send.id);
    io.required("entry", send.entry);
    io.optional("message", send.message);
    io.optional("project", send.project);
    io.required("pid", send.pid);
    io.required("status", send.status);
    io.required("at", send.at);
    io.required("changed", send.changed);
  }
};

template <>
struct Codec<Bridge::Request> : RecordCodec<Bridge::Request> {
  template <class Io, class Record>
  static void fields(Io& io, Record& request) {
    io.required("at", request.at);
    io.required("coder", request.coder);
    io.required("tool", request.tool);
    io.optional("entry", request.entry);
    io.required("outcome", request.outcome);
  }
};

}  // namespace tracemark::Json
