/*
 * Scans bytes for line breaks: both public functions step through the text with breakLength(),
 * which returns 0 for an ordinary byte and otherwise how far to jump.
 */
#include "TracemarkCore/platform/Lines.h"

#include <cstddef>

#include "TracemarkCore/platform/LinesInternal.h"

namespace tracemark::LinesInternal {

// The lead bytes 0xC2 and 0xE2 never continue another sequence, so a match
// here is always a whole scalar.
size_t breakLength(std::string_view text, size_t i) {
  // Bytes past the end read as 0, which matches no break, so a sequence cut off at the end counts
  // as ordinary text.
  const auto byte = [&](size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  const unsigned char c = byte(i);
  // Tested before the single-byte breaks; otherwise CR LF would count as two.
  if (c == '\r' && byte(i + 1) == '\n') return 2;
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && byte(i + 1) == 0x85) return 2;
  if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) return 3;
  return 0;
}

}  // namespace tracemark::LinesInternal

namespace tracemark::Lines {

using LinesInternal::breakLength;

std::string replacingBreaks(std::string_view text, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = breakLength(text, i);
    if (length > 0) {
      out += with;
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::vector<std::string_view> nonEmpty(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = breakLength(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    // Adjacent breaks leave i equal to start, so "a\n\nb" gives only a and b.
    if (i > start) lines.push_back(text.substr(start, i - start));
    i += length;
    start = i;
  }
  if (text.size() > start) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace tracemark::Lines
