// The sharing service as the library names it. Its web host is a setting of
// the product rather than a rule: share links point at it, routing of shots of
// the product itself remembers answers under it and the mascot's links open it
// inside the app, so every rule reads it from here.
// Kept in the platform layer because the input rules, which may use nothing
// else, name it too.
#pragma once

#include <string_view>

namespace tracemark::Service {

// The host name of the service's website, without scheme or port.
inline constexpr std::string_view webHost = "mellowcap.com";

}  // namespace tracemark::Service
