/*
 * Converts send statuses to and from text, compares agent records, and derives a repository path
 * and a display label from raw text. Both directions of the status conversion read one case table,
 * so they cannot drift apart. The two text rules keep no state and call none of the record code.
 */
#include "TracemarkCore/bridge/AgentRecords.h"

#include <utility>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {
namespace {

constexpr std::string_view kGitdir = "gitdir:";
constexpr std::string_view kWorktrees = "/.git/worktrees/";

}  // namespace

bool operator==(const Session& a, const Session& b) { return Json::fieldsEqual(a, b); }

std::string_view Send::statusName(Status status) {
  return Json::enumName(status, Json::Codec<Status>::cases);
}

std::optional<Send::Status> Send::statusNamed(std::string_view text) {
  return Json::enumValue(text, Json::Codec<Status>::cases);
}

bool operator==(const Send& a, const Send& b) { return Json::fieldsEqual(a, b); }

bool operator==(const Request& a, const Request& b) { return Json::fieldsEqual(a, b); }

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
    // Steps over the line feed; after the last line this lands past the end and stops the loop.
    start = end + 1;
    if (line.empty() || !Text::hasPrefix(line, kGitdir)) continue;
    const std::string path = Text::trimBlanks(line.substr(kGitdir.size()));
    const size_t marker = path.find(kWorktrees);
    // The first gitdir line decides: a bad one ends the search instead of trying later lines.
    // Finding the marker also proves the path is not empty, which front() below needs.
    if (marker == std::string::npos || marker == 0) return std::nullopt;
    if (path.front() != '/') return std::nullopt;
    // "gitdir: /src/app/.git/worktrees/fix" has the marker at index 8 of the trimmed path and
    // gives "/src/app".
    return path.substr(0, marker);
  }
  return std::nullopt;
}

std::string coderLabel(std::optional<std::string_view> name) {
  std::string oneLine;
  for (char32_t c : Text::scalars(name.value_or(std::string_view()))) {
    Text::appendScalar(oneLine, Text::isLineBreak(c) ? U' ' : c);
  }
  // Runs after line breaks became spaces, so breaks at either end are trimmed too.
  const std::string trimmed = Text::trimBlanks(oneLine);
  if (trimmed.empty()) return "Unnamed AI coder";
  return Text::graphemePrefix(trimmed, 60);
}

}  // namespace tracemark::Bridge
