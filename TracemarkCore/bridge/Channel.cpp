/*
 * Decides whether and where a shot can be pushed to an agent, and writes the message that goes
 * with it. The three steps are independent functions without shared state: one scans command-line
 * arguments, one matches sessions against folder rules, and one assembles text. Session choice
 * relies on FolderRuleIndex for the deepest matching rule, while the message takes its shot
 * description from factsText.
 */
#include "TracemarkCore/bridge/Channel.h"

#include <utility>

#include "TracemarkCore/bridge/Consent.h"
#include "TracemarkCore/bridge/ShotText.h"
#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"

namespace tracemark::Bridge {

namespace {

// True when one comma-separated piece of `value` is exactly `target`.
bool namesTarget(std::string_view value, std::string_view target) {
  // Empty pieces are skipped, so "a,,b" tests just "a" and "b", and an empty value names nothing.
  for (std::string_view piece : Text::splitNonEmpty(value, ",")) {
    if (Text::canonicallyEqual(piece, target)) return true;
  }
  return false;
}

// The value of an "=" form of a channel flag in `argument`, or absent.
std::optional<std::string_view> equalsValue(std::string_view argument) {
  for (std::string_view flag : channelFlags) {
    const std::string prefix = std::string(flag) + "=";
    // The result views into the argument, not the local prefix, so it lives as long as the
    // argument does. "--channels=a,b" gives "a,b"; "--channels=" gives an empty value, which is
    // still present and so is not taken for a bare flag.
    if (Text::hasPrefix(argument, prefix)) return argument.substr(prefix.size());
  }
  return std::nullopt;
}

bool isBareFlag(std::string_view argument) {
  for (std::string_view flag : channelFlags) {
    if (Text::canonicallyEqual(argument, flag)) return true;
  }
  return false;
}

std::string inQuotes(std::string_view text) { return Text::concat({"\"", text, "\""}); }

// "- Arrow 2 at (40, 60), pointing at "the button": "look"" or "- Note 3: no note";
// absent for marks of other kinds.
std::optional<std::string> writtenLine(const Mark& mark,
                                       const std::map<int64_t, std::string>& pointing) {
  // Built before the kind is checked because notes and arrows both end with it.
  const std::string note = mark.note ? inQuotes(noteLine(*mark.note)) : "no note";
  if (mark.kind == "note") return Text::concat({"- Note ", std::to_string(mark.n), ": ", note});
  if (mark.kind != "arrow") return std::nullopt;
  std::string line = Text::concat({"- Arrow ", std::to_string(mark.n)});
  if (mark.tip) line += Text::concat({" at ", pointText(mark.tip)});
  // Pointing texts are looked up by the mark's own number, not its position in the list, so marks
  // that produce no line do not shift them.
  const auto target = pointing.find(mark.n);
  if (target != pointing.end()) {
    line += Text::concat({", pointing at ", inQuotes(noteLine(target->second))});
  }
  return Text::concat({line, ": ", note});
}

}  // namespace

bool operator==(const ChannelEvent& a, const ChannelEvent& b) {
  // With equal sizes, finding every key of one map in the other proves the key sets are the same,
  // so one pass is enough.
  if (!Text::canonicallyEqual(a.content, b.content) || a.meta.size() != b.meta.size()) {
    return false;
  }
  for (const auto& [key, value] : a.meta) {
    const auto other = b.meta.find(key);
    if (other == b.meta.end() || !Text::canonicallyEqual(value, other->second)) return false;
  }
  return true;
}

bool channelEnabled(const std::vector<std::string>& arguments, std::string_view serverName) {
  const std::string target = std::string(serverWord) + std::string(serverName);
  size_t k = 0;
  while (k < arguments.size()) {
    const std::string& argument = arguments[k];
    // The "=" form is tried first and consumes one argument; the bare form below also consumes the
    // values after it. For "agent", "--channels", "x,server:app" and server name "app", the first
    // argument is skipped, the second opens a value run, and the third matches on its second
    // piece.
    if (const std::optional<std::string_view> value = equalsValue(argument)) {
      if (namesTarget(*value, target)) return true;
      ++k;
    } else if (isBareFlag(argument)) {
      // The values run up to the next argument that begins with "-", which
      // is then examined as an argument itself.
      for (++k; k < arguments.size() && !Text::hasPrefix(arguments[k], "-"); ++k) {
        if (namesTarget(arguments[k], target)) return true;
      }
    } else {
      ++k;
    }
  }
  return false;
}

std::optional<Session> channelSession(std::string_view project,
                                      const std::vector<Session>& sessions,
                                      const FolderRules& rules) {
  // Points into the caller's list, so the winner is copied just once, on return.
  const Session* pick = nullptr;
  // Built only when some session could receive, and then once for all of them.
  std::optional<FolderRuleIndex> index;
  for (const Session& session : sessions) {
    if (!session.channel) continue;
    if (!index) index.emplace(rules);
    const FolderRules::value_type* rule = index->find(session.folder);
    // A folder rule that grants nothing still blocks the repository's rule, since the fallback
    // runs only on a null result.
    if (rule == nullptr && session.repo) rule = index->find(*session.repo);
    if (rule == nullptr) continue;
    const Folder& folder = rule->second;
    // A rule granting all shots does not qualify either: the push needs a folder tied to this very
    // project.
    if (folder.kind != Folder::Kind::project || !folder.project ||
        !Text::canonicallyEqual(*folder.project, project)) {
      continue;
    }
    // The strict comparison keeps the earlier entry on a tie: starts of 10, 30 and 30 pick the
    // second session.
    if (pick == nullptr || session.started > pick->started) pick = &session;
  }
  if (pick == nullptr) return std::nullopt;
  return *pick;
}

ChannelEvent makeChannelEvent(std::string_view sendID, const ShotFacts& facts,
                              const std::optional<std::string>& project,
                              const std::optional<std::string>& message,
                              const std::map<int64_t, std::string>& pointing,
                              const TimeZone& zone) {
  std::vector<std::string> parts;
  std::string intro = "The user sent you a shot from Mellowcap\u2122";
  if (project) intro += Text::concat({" (the ", *project, " project)"});
  parts.push_back(intro + ".");

  if (message) {
    const std::string trimmed = Text::trimBlanksAndLineBreaks(*message);
    if (!trimmed.empty()) parts.push_back(Text::concat({"Their message: ", inQuotes(trimmed)}));
  }

  std::string written;
  for (const Mark& mark : facts.marks) {
    if (const std::optional<std::string> line = writtenLine(mark, pointing)) {
      // Each line brings its own leading line feed, so the heading can be joined directly and an
      // empty text means no section at all.
      written += '\n';
      written += *line;
    }
  }
  if (!written.empty()) parts.push_back(Text::concat({"What they wrote on it:", written}));

  parts.push_back(factsText(facts, zone));
  // Must stay after the marks and the facts, because its wording refers to the coordinates
  // "above".
  parts.push_back(Text::concat({"Call get_shot with id ", inQuotes(facts.id),
                                " to see the image with their marks; coordinates above are "
                                "pixels in that image. Then do what they ask."}));

  std::string content;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) content += "\n\n";
    content += parts[k];
  }
  std::map<std::string, std::string> meta = {{"shot_id", facts.id},
                                             {"send_id", std::string(sendID)}};
  // The key is left out without a project, so a reader can tell no project from an empty name.
  if (project) meta.emplace("project", *project);
  return ChannelEvent(std::move(content), std::move(meta));
}

}  // namespace tracemark::Bridge
