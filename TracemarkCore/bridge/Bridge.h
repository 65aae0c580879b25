// The constants of the agent bridge: the flag that starts the app as an MCP
// server and the names and limits published for the app. This header holds
// nothing but compile-time constants, so the helper program can read the flag
// without linking or initialising any of the library.
#pragma once

namespace tracemark::Bridge {

// The argument with which the helper starts the app in agent mode.
inline constexpr char flag[] = "--mcp";

// The helper program's file name; published for the app, read by no rule.
inline constexpr char helperName[] = "mellowcap-mcp";

// The product name in lower case; published for the app, read by no rule.
inline constexpr char serverName[] = "mellowcap";

// The longest image edge, in pixels, that the app hands to an agent; published
// for the app, read by no rule.
inline constexpr double maxImageEdge = 1568.0;

}  // namespace tracemark::Bridge
