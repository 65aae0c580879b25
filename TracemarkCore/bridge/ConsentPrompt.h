// The texts of the consent question the app shows about an agent: the
// agent's display name, a short label of its folder relative to the user's
// home, and the question's title and body. The client name and folder come
// from the agent itself, so no text here lets them forge or reorder the
// question: format characters (bidirectional overrides and the like) are
// removed, line breaks and other control characters are shown as spaces, and
// unknown names are trimmed and cut.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tracemark::Bridge {

// The display name of a client: "Claude Code", "Cursor" or "Codex" for the
// client names they report (matched whole after lower-casing, no trimming);
// any other name without its format characters and with each line break or
// other control character (category Cc) as a space, labelled by coderLabel
// (trimmed, at most 60 characters, "Unnamed AI coder" when empty).
std::string coderName(std::string_view clientName);

// The folder's name and its place, relative to `home` (components as
// pathParts gives them, compared canonically and case-sensitively): "your
// home folder" and "the top of your Mac" have no place; a folder directly
// in home is "in your home folder"; otherwise the place names at most the two
// folders above it (below home when it is under home), skipping those that
// begin with ".", joined with " › ". Format characters are removed from the
// name and the place, and each line break or other control character is
// shown as a space (CR LF as two), as in coderName.
std::pair<std::string, std::optional<std::string>> folderLabel(std::string_view folder,
                                                               std::string_view home);

// The consent question about `clientName` working in `folder`: its title and
// its body.
std::pair<std::string, std::string> askText(std::string_view clientName, std::string_view folder,
                                            std::string_view home);

}  // namespace tracemark::Bridge
