/*
 * Builds the title and body of the consent question from what an agent reports about itself.
 * askText draws on coderName and folderLabel, and both pass the agent's words through shown before
 * these reach a sentence. Comparisons with the known clients and with the home folder use the text
 * before that cleaning, so it changes what is displayed and not which case is chosen. Nothing is
 * kept between calls.
 */
#include "TracemarkCore/bridge/ConsentPrompt.h"

#include <algorithm>
#include <vector>

#include "TracemarkCore/bridge/AgentRecords.h"
#include "TracemarkCore/bridge/Consent.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {
namespace {

struct KnownCoder {
  std::string_view clientName;  // lower case
  std::string_view displayName;
};

// Looked up with the lower-cased client name, so an entry with a capital in clientName would never
// match.
constexpr KnownCoder kKnownCoders[] = {
    {"claude-code", "Claude Code"},
    {"claude code", "Claude Code"},
    {"cursor", "Cursor"},
    {"cursor-vscode", "Cursor"},
    {"codex", "Codex"},
    {"codex-mcp-client", "Codex"},
    {"codex_mcp_client", "Codex"},
};

// A text from the agent as the question shows it: without format characters
// (category Cf), which could reorder or hide the text around them, and with
// each line break or other control character as one space, as coderLabel
// shows a line break, so that no text can break the question into lines.
std::string shown(std::string_view text) {
  std::string out;
  for (char32_t c : Text::scalars(text)) {
    if (Text::isFormat(c)) continue;
    Text::appendScalar(out, Text::isLineBreak(c) || Text::isControl(c) ? U' ' : c);
  }
  return out;
}

// Whether the first `count` components of `a` are the whole of `b`; `count` must not exceed
// a.size().
bool sameComponents(const std::vector<std::string>& a, size_t count,
                    const std::vector<std::string>& b) {
  if (count != b.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!Text::canonicallyEqual(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

std::string coderName(std::string_view clientName) {
  const std::string lowered = Text::lower(clientName);
  for (const KnownCoder& known : kKnownCoders) {
    if (Text::canonicallyEqual(lowered, known.clientName)) return std::string(known.displayName);
  }
  // Cleaning comes first, so that coderLabel trims the spaces that control characters became and
  // sees a name of format characters alone as empty.
  return coderLabel(shown(clientName));
}

std::pair<std::string, std::optional<std::string>> folderLabel(std::string_view folder,
                                                               std::string_view home) {
  const std::vector<std::string> parts = pathParts(folder);
  const std::vector<std::string> homeParts = pathParts(home);
  // Tested before the empty path, so "/" with a home of "/" is the home folder.
  if (sameComponents(parts, parts.size(), homeParts)) return {"your home folder", std::nullopt};
  if (parts.empty()) return {"the top of your Mac", std::nullopt};

  const std::string name = shown(parts.back());
  const size_t parentCount = parts.size() - 1;
  if (sameComponents(parts, parentCount, homeParts)) return {name, "in your home folder"};
  if (parentCount == 0) return {name, std::nullopt};

  const bool underHome =
      homeParts.size() < parentCount && sameComponents(parts, homeParts.size(), homeParts);
  const size_t restBegin = underHome ? homeParts.size() : 0;
  // With home /Users/me, the folder /Users/me/code/web/app/src has parentCount 5 and restBegin 2,
  // so the loop starts at 3 and gives "in web › app".
  const size_t lastTwo = parentCount - restBegin >= 2 ? parentCount - 2 : restBegin;
  std::string place;
  for (size_t i = lastTwo; i < parentCount; ++i) {
    if (Text::hasPrefix(parts[i], ".")) continue;
    place += place.empty() ? "in " : " \u203A ";
    place += shown(parts[i]);
  }
  // Reached when each candidate began with ".": /Users/me/.config/app is placed in the home
  // folder.
  if (place.empty()) {
    return {name, underHome ? std::optional<std::string>("in your home folder") : std::nullopt};
  }
  return {name, place};
}

std::pair<std::string, std::string> askText(std::string_view clientName, std::string_view folder,
                                            std::string_view home) {
  const std::string coder = coderName(clientName);
  const auto [name, place] = folderLabel(folder, home);
  std::string body;
  if (place) body = "The " + name + " folder, " + *place + ". ";
  body += "Choose which shots it can see. Mellowcap\u2122 sends nothing anywhere; " + coder +
          " may send what it reads to its own AI provider.";
  return {coder + " in " + name + " wants your shots", std::move(body)};
}

}  // namespace tracemark::Bridge
