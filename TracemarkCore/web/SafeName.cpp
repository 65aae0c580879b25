#include "TracemarkCore/web/SafeName.h"

namespace tracemark::SafeName {

namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool check(std::string_view name, int64_t limit) {
  if (name.empty() || name == "." || name == "..") return false;
  if (!isAsciiAlphanumeric(name[0])) return false;
  for (char c : name.substr(1)) {
    if (!isAsciiAlphanumeric(c) && c != '-' && c != '.' && c != '_') return false;
  }
  // Only ASCII is left, one byte per character, so the byte count is the
  // length in characters.
  return limit >= 0 && name.size() <= static_cast<uint64_t>(limit);
}

bool checkShort(std::string_view name) { return check(name, shortMax); }

bool checkLong(std::string_view name) { return check(name, longMax); }

}  // namespace tracemark::SafeName
