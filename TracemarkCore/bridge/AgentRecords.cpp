#include "TracemarkCore/bridge/AgentRecords.h"

#include <utility>

#include "TracemarkCore/platform/JsonEnum.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {
namespace {

constexpr Json::EnumCase<Send::Status> kStatuses[] = {{Send::Status::queued, "queued"},
                                                      {Send::Status::sent, "sent"},
                                                      {Send::Status::received, "received"},
                                                      {Send::Status::failed, "failed"}};

constexpr std::string_view kGitdir = "gitdir:";
constexpr std::string_view kWorktrees = "/.git/worktrees/";

}  // namespace

bool operator==(const Session& a, const Session& b) {
  return a.pid == b.pid && Text::canonicallyEqual(a.coder, b.coder) &&
         Text::canonicallyEqual(a.folder, b.folder) &&
         Text::canonicallyEqualOptional(a.repo, b.repo) && a.channel == b.channel &&
         a.started == b.started;
}

std::string_view Send::statusName(Status status) { return Json::enumName(status, kStatuses); }

std::optional<Send::Status> Send::statusNamed(std::string_view text) {
  return Json::enumValue(text, kStatuses);
}

bool operator==(const Send& a, const Send& b) {
  return Text::canonicallyEqual(a.id, b.id) && Text::canonicallyEqual(a.entry, b.entry) &&
         Text::canonicallyEqualOptional(a.message, b.message) &&
         Text::canonicallyEqualOptional(a.project, b.project) && a.pid == b.pid &&
         a.status == b.status && a.at == b.at && a.changed == b.changed;
}

bool operator==(const Request& a, const Request& b) {
  return a.at == b.at && Text::canonicallyEqual(a.coder, b.coder) &&
         Text::canonicallyEqual(a.tool, b.tool) &&
         Text::canonicallyEqualOptional(a.entry, b.entry) &&
         Text::canonicallyEqual(a.outcome, b.outcome);
}

std::optional<std::string> mainRepo(std::string_view gitFile) {
  // Lines end at a line feed that is a character of its own: a CR LF pair is
  // one character, so a file with CR LF endings reads as a single line.
  size_t start = 0;
  while (start < gitFile.size()) {
    size_t end = start;
    while (end < gitFile.size() &&
           !(gitFile[end] == '\n' && (end == 0 || gitFile[end - 1] != '\r'))) {
      ++end;
    }
    const std::string_view line = gitFile.substr(start, end - start);
    start = end + 1;
    if (line.empty() || !Text::hasPrefix(line, kGitdir)) continue;
    const std::string path = Text::trimBlanks(line.substr(kGitdir.size()));
    const size_t marker = path.find(kWorktrees);
    if (marker == std::string::npos || marker == 0) return std::nullopt;
    if (path.front() != '/') return std::nullopt;
    return path.substr(0, marker);
  }
  return std::nullopt;
}

std::string coderLabel(std::optional<std::string_view> name) {
  std::string oneLine;
  for (char32_t c : Text::scalars(name.value_or(std::string_view()))) {
    Text::appendScalar(oneLine, Text::isLineBreak(c) ? U' ' : c);
  }
  const std::string trimmed = Text::trimBlanks(oneLine);
  if (trimmed.empty()) return "Unnamed AI coder";
  return Text::graphemePrefix(trimmed, 60);
}

}  // namespace tracemark::Bridge

namespace tracemark::Json {

Tree Codec<Bridge::Session>::encode(const Bridge::Session& session, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("pid", session.pid);
  out.required("coder", session.coder);
  out.required("folder", session.folder);
  out.optional("repo", session.repo);
  out.required("channel", session.channel);
  out.required("started", session.started);
  return out.take();
}

Outcome<Bridge::Session> Codec<Bridge::Session>::decode(const Tree& value,
                                                       const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Session session;
  in.required("pid", session.pid);
  in.required("coder", session.coder);
  in.required("folder", session.folder);
  in.optional("repo", session.repo);
  in.required("channel", session.channel);
  in.required("started", session.started);
  return in.finish(std::move(session));
}

Tree Codec<Bridge::Send::Status>::encode(Bridge::Send::Status status, const EncodeOptions&) {
  return std::string(Bridge::Send::statusName(status));
}

Outcome<Bridge::Send::Status> Codec<Bridge::Send::Status>::decode(const Tree& value,
                                                                 const DecodeOptions&) {
  return decodeEnum(value, Bridge::kStatuses);
}

Tree Codec<Bridge::Send>::encode(const Bridge::Send& send, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("id", send.id);
  out.required("entry", send.entry);
  out.optional("message", send.message);
  out.optional("project", send.project);
  out.required("pid", send.pid);
  out.required("status", send.status);
  out.required("at", send.at);
  out.required("changed", send.changed);
  return out.take();
}

Outcome<Bridge::Send> Codec<Bridge::Send>::decode(const Tree& value, const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Send send;
  in.required("id", send.id);
  in.required("entry", send.entry);
  in.optional("message", send.message);
  in.optional("project", send.project);
  in.required("pid", send.pid);
  in.required("status", send.status);
  in.required("at", send.at);
  in.required("changed", send.changed);
  return in.finish(std::move(send));
}

Tree Codec<Bridge::Request>::encode(const Bridge::Request& request, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("at", request.at);
  out.required("coder", request.coder);
  out.required("tool", request.tool);
  out.optional("entry", request.entry);
  out.required("outcome", request.outcome);
  return out.take();
}

Outcome<Bridge::Request> Codec<Bridge::Request>::decode(const Tree& value,
                                                       const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Request request;
  in.required("at", request.at);
  in.required("coder", request.coder);
  in.required("tool", request.tool);
  in.optional("entry", request.entry);
  in.required("outcome", request.outcome);
  return in.finish(std::move(request));
}

}  // namespace tracemark::Json
