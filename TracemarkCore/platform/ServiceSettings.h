// Who the product is, as the library must know it: the sharing service's web
// host and the identifiers under which the app runs. They change only when the
// product is renamed or moves, so they live here together, in one place, like
// settings that ship with the build. Kept in the platform layer because the
// input rules, which may use nothing else, name the web host too.
#pragma once

#include <string_view>

namespace tracemark::ServiceSettings {

// The sharing service's web host: share links live under it, a "Keep here"
// answer about the product's own screenshots is remembered under it, and the
// mascot's links to it open inside the app.
inline constexpr std::string_view webHost = "mellowcap.com";

// The app's bundle identifier; identifiers of the app's parts (widgets,
// extensions) begin with it and a ".".
inline constexpr std::string_view bundleIdentifier = "app.mellowcap.mac";

// The bundle identifier of the app's prototype build.
inline constexpr std::string_view prototypeBundleIdentifier = "app.mellowcap.prototype";

// The file name of the app's Windows executable, as a capture of a window on
// a remote or virtual Windows desktop reports it.
inline constexpr std::string_view windowsExecutable = "mellowcap.exe";

}  // namespace tracemark::ServiceSettings
