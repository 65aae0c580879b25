// Messages the app pushes into an agent session that accepts them (a channel
// session), such as the news that the user sent it a marked shot: whether an
// agent's command line switches channels on for the app's server, which
// recorded session receives a shot of a project, and the message itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/bridge/AgentRecords.h"
#include "TracemarkCore/bridge/BridgeConfig.h"
#include "TracemarkCore/bridge/ShotFacts.h"
#include "TracemarkCore/platform/TimeZone.h"

namespace tracemark::Bridge {

// One message pushed into an agent session: the text the agent reads and its
// meta entries ("shot_id", "send_id" and, with a project, "project").
struct ChannelEvent {
  std::string content;
  std::map<std::string, std::string> meta;

  ChannelEvent(std::string content = {}, std::map<std::string, std::string> meta = {})
      : content(std::move(content)), meta(std::move(meta)) {}

  // Equal contents and the same meta keys with equal values, texts compared
  // by canonical equivalence.
  friend bool operator==(const ChannelEvent& a, const ChannelEvent& b);
};

// The agent flags that switch channels on, in the order they are tried.
inline constexpr std::array<std::string_view, 2> channelFlags = {
    "--dangerously-load-development-channels", "--channels"};

// What a channel value names before the app's server name.
inline constexpr std::string_view serverWord = "server:";

// True when `arguments` switch channels on for "server:" + `serverName`: a
// flag given as "flag=a,b" or followed by values up to the next argument that
// begins with "-", one of whose comma-separated pieces is exactly the target
// (case-sensitive, nothing trimmed). Every argument is examined, the first
// one too; any occurrence of either flag counts.
bool channelEnabled(const std::vector<std::string>& arguments, std::string_view serverName);

// The session that receives a shot of `project`: among the sessions with
// `channel` true whose folder rule (or, only when the folder has no rule at
// all, the rule of its `repo`) is a project rule naming exactly `project`,
// the latest started; among equal dates the earliest in the list. Absent
// when none qualifies.
[[nodiscard]] std::optional<Session> channelSession(std::string_view project,
                                                    const std::vector<Session>& sessions,
                                                    const FolderRules& rules);

// The message telling an agent that the user sent it a shot: the
// introduction (naming `project` when given), the user's message trimmed
// (left out when nothing remains), what the user wrote on the shot (arrows
// and notes, with `pointing` texts by mark number), the shot text in `zone`,
// and the instruction to call get_shot; parts separated by a blank line. An
// arrow whose tip holds fewer than two numbers reads "at ?".
ChannelEvent makeChannelEvent(std::string_view sendID, const ShotFacts& facts,
                              const std::optional<std::string>& project,
                              const std::optional<std::string>& message,
                              const std::map<int64_t, std::string>& pointing, const TimeZone& zone);

}  // namespace tracemark::Bridge
