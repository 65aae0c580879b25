/*
 * Decides whether a screenshot shows the product and, if so, whether to ask about filing it, draft
 * it or do nothing. decide runs isOwnApp first, then the conditions that rule filing out, and last
 * the user's standing choices.
 */
#include "TracemarkCore/web/OwnApp.h"

#include <algorithm>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::SiteRoute::OwnApp {

bool isOwnApp(const std::optional<std::string>& bundle, const std::optional<std::string>& app) {
  if (bundle) {
    const std::string lowered = Text::lower(*bundle);
    const bool listed =
        std::any_of(ownIdentifiers.begin(), ownIdentifiers.end(),
                    [&](std::string_view id) { return Text::canonicallyEqual(lowered, id); });
    return listed || Text::hasPrefix(lowered, Text::concat({ownIdentifiers[0], "."}));
  }
  if (!app) return false;
  const std::string name = Text::trimBlanks(*app);
  // The name is already trimmed, so the prefix with a space requires a further word: "Mellowcap
  // Beta" passes, "Mellowcaps" does not.
  return Text::canonicallyEqual(name, "Mellowcap") ||
         Text::canonicallyEqual(name, "Mellowcap\u2122") || Text::hasPrefix(name, "Mellowcap ");
}

Decision decide(const Shot& shot, const Settings& settings, const Memory& memory, Date now) {
  if (!isOwnApp(shot.bundle, shot.app)) return Decision::none;
  if (shot.score && !(*shot.score >= threshold)) return Decision::none;
  if (!settings.feedback || settings.skip) return Decision::none;
  if (shot.current && *shot.current == *settings.feedback) return Decision::none;
  // Tested before `dontAsk` and the remembered answer, so `always` wins over both.
  if (settings.always) return Decision::draft;
  if (settings.dontAsk) return Decision::none;
  const auto kept = memory.kept.find(memoryKey);
  if (kept != memory.kept.end() && kept->second > now) return Decision::none;
  return Decision::ask;
}

}  // namespace tracemark::SiteRoute::OwnApp
