// The start-up of mellowcap-mcp: find the app executable beside the helper and
// replace this process with it, started in agent mode with the agent's
// arguments, so that the MCP channel on standard input and output passes to
// the app unchanged. Kept apart from main() so each step can be tested without
// replacing the test's own process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::HelperStartup {

// The file name of the app executable looked for beside the helper.
inline constexpr char appName[] = "Mellowcap";

// The platform's path of this process's executable, symbolic links already
// resolved (/proc/self/exe); absent when the system does not say.
std::optional<std::string> mainExecutable();

// The folder that holds the helper: the folder of `mainExecutable` when given,
// else of `argument0`, each made absolute and with every symbolic link
// resolved. Argument 0 is used only when it contains a "/": a bare or empty
// name would resolve against the current folder, often an untrusted project
// folder, so absent is returned instead. The folder has no trailing "/"
// except for the root itself.
std::optional<std::string> helperFolder(const std::optional<std::string>& mainExecutable,
                                        std::string_view argument0);

// `folder` + "/" + appName ("/Mellowcap" for the root).
std::string appPath(std::string_view folder);

// True when `path` names a regular file (after following symbolic links) that
// this user may execute. A folder is no executable file.
bool isExecutableFile(const std::string& path);

// `text` with each maximal ill-formed UTF-8 subsequence replaced by U+FFFD;
// well-formed text comes back unchanged.
std::string repairUtf8(std::string_view text);

// The app's argument list: `app`, the agent-mode flag, then argv[1...] in
// order, each read as UTF-8 and repaired. A second "--mcp" among the agent's
// arguments is passed on like any other.
std::vector<std::string> appArguments(const std::string& app, int argc, const char* const* argv);

// The line written when no executable app lies in `folder`.
std::string notBesideText(std::string_view folder);

// The line written when the app could not be started, with the system's
// message for `error`.
std::string couldNotStartText(int error);

// Runs the start-up. Returns only by replacing the process with the app; every
// failure writes one line to standard error and exits with status 1. An empty
// argument list, or a helper whose location cannot be told, starts nothing.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tracemark::HelperStartup
