// What a project's avatar shows: the icon the sharing service holds for it, a
// waiting state, or the project's letters; and the two questions the app asks
// about that icon from the same inputs. An icon text that is absent or empty
// counts as missing throughout.
#pragma once

#include <optional>
#include <string>

namespace tracemark::ProjectIcon {

struct Shown {
  enum class Kind { server, pending, letters };

  Kind kind = Kind::letters;
  std::string icon;  // server only: the text naming the service's icon

  // Same kind; server values also need canonically equal icon texts.
  friend bool operator==(const Shown& a, const Shown& b);
};

// server with the icon when it is present and not empty, else pending when
// `pending` is set, else letters.
Shown shown(const std::optional<std::string>& icon, bool pending);

// True exactly when both flags are set and the icon is missing.
bool needsIcon(const std::optional<std::string>& icon, bool first, bool second);

// False only when the icon is missing and `pending` is set: with the flag of
// shown(), true exactly when the avatar is not pending.
bool isSettled(const std::optional<std::string>& icon, bool pending);

}  // namespace tracemark::ProjectIcon
