#include "TracemarkCore/platform/Lines.h"

#include <cstddef>

namespace tracemark::Lines {

namespace {

// Length in bytes of the line break that starts at `i`, 0 when none does. The
// lead bytes 0xC2 and 0xE2 never continue another sequence, so a match here is
// always a whole scalar.
size_t breakAt(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c >= 0x0A && c <= 0x0D) return 1;  // a CR LF pair ends one line; the empty piece is dropped
  if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 &&
      (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
    return 3;
  }
  return 0;
}

}  // namespace

std::vector<std::string_view> nonEmpty(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = breakAt(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    if (i > start) lines.push_back(text.substr(start, i - start));
    i += length;
    start = i;
  }
  if (text.size() > start) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace tracemark::Lines
