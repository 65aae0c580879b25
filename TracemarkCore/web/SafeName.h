// Names that must stay safe wherever they end up (file names, path pieces,
// service identifiers): ASCII letters, digits, "-", "." and "_", beginning
// with a letter or digit, within a length limit.
#pragma once

#include <cstdint>
#include <string_view>

namespace tracemark::SafeName {

inline constexpr int64_t shortMax = 64;
inline constexpr int64_t longMax = 80;

// True when `name` is 1 to `limit` characters long, is not "." or "..",
// begins with an ASCII letter or digit and goes on with ASCII letters, digits,
// "-", "." or "_" only. A negative limit admits nothing.
bool check(std::string_view name, int64_t limit);

// check(name, shortMax).
bool checkShort(std::string_view name);

// check(name, longMax).
bool checkLong(std::string_view name);

}  // namespace tracemark::SafeName
