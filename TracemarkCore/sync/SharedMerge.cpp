#include "TracemarkCore/sync/SharedMerge.h"

#include <algorithm>
#include <string_view>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::SharedMerge {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSchemeChar(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Browsers read a backslash as a slash in web addresses, so both count.
bool isSlash(char c) { return c == '/' || c == '\\'; }

// Schemes whose addresses browsers read with an authority however many slashes
// follow the colon, none included ("https:ana:pw@host" signs in as ana).
bool isWebScheme(std::string_view scheme) {
  const std::string lowered = Text::lower(scheme);
  return lowered == "http" || lowered == "https" || lowered == "ws" || lowered == "wss" ||
         lowered == "ftp";
}

// Where the authority of `address` begins: after a leading "//", after
// "scheme://", or after the colon and any slashes of a web scheme; npos when
// it has none.
size_t authorityStart(std::string_view address) {
  size_t at = 0;
  if (!address.empty() && isAsciiLetter(address[0])) {
    size_t end = 1;
    while (end < address.size() && isSchemeChar(address[end])) ++end;
    if (end < address.size() && address[end] == ':') {
      at = end + 1;
      if (isWebScheme(address.substr(0, end))) {
        while (at < address.size() && isSlash(address[at])) ++at;
        return at;
      }
    }
  }
  if (address.size() >= at + 2 && isSlash(address[at]) && isSlash(address[at + 1])) return at + 2;
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> cleanURL(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string address = Text::trimBlanksAndLineBreaks(*text);
  // No "?" or "#" can stand before the query or fragment of an address that
  // parses, so cutting at the first one drops exactly those; an address that
  // does not parse is cut the same way.
  address.resize(std::min(address.find_first_of("?#"), address.size()));
  if (address.empty()) return std::nullopt;

  // The user information ends at the authority's last "@": in an address that
  // parses it holds none of its own, and in one that does not, everything
  // before the host must go too, since the result is shared with the team.
  const size_t start = authorityStart(address);
  if (start != std::string_view::npos) {
    size_t end = start;
    while (end < address.size() && !isSlash(address[end])) ++end;
    const size_t at = std::string_view(address).substr(start, end - start).rfind('@');
    if (at != std::string_view::npos) address.erase(start, at + 1);
  }
  return address;
}

}  // namespace tracemark::SharedMerge
