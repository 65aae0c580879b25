/*
 * Picks what an avatar shows from an icon text and a pending flag, with one shared test for a
 * missing icon keeping the three questions consistent.
 */
#include "TracemarkCore/web/ProjectIcon.h"

#include "TracemarkCore/platform/Text.h"

namespace tracemark::ProjectIcon {

namespace {

bool isMissing(const std::optional<std::string>& icon) { return !icon || icon->empty(); }

}  // namespace

bool operator==(const Shown& a, const Shown& b) {
  if (a.kind != b.kind) return false;
  // The icon text counts only for `server`; two pending or two letters values are equal whatever
  // it holds.
  return a.kind != Shown::Kind::server || Text::canonicallyEqual(a.icon, b.icon);
}

Shown shown(const std::optional<std::string>& icon, bool pending) {
  if (!isMissing(icon)) return Shown{.kind = Shown::Kind::server, .icon = *icon};
  return Shown{.kind = pending ? Shown::Kind::pending : Shown::Kind::letters, .icon = {}};
}

bool needsIcon(const std::optional<std::string>& icon, bool first, bool second) {
  return first && second && isMissing(icon);
}

bool isSettled(const std::optional<std::string>& icon, bool pending) {
  return !isMissing(icon) || !pending;
}

}  // namespace tracemark::ProjectIcon
