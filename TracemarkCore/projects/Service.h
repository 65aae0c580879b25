// The sharing service as the library names it. Its web host is a setting of
// the product rather than a rule: share links point at it, and routing of
// shots of the product itself remembers answers under it, so every rule reads
// it from here.
#pragma once

#include <string_view>

namespace tracemark::Service {

// The host name of the service's website, without scheme or port.
inline constexpr std::string_view webHost = "mellowcap.app";

}  // namespace tracemark::Service
