// Helpers for bridge tests: text items written out with their strings, and
// readers of the texts the bridge gives agents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocumentTestSupport.h"

namespace tracemark::testing {

// A text item with its string; a label of arrow `arrowN` when given.
inline Item text(uint8_t n, std::string string, Point anchor,
                 std::optional<uint8_t> arrowN = std::nullopt) {
  Item item = label(n, arrowN, anchor);
  item.string = std::move(string);
  return item;
}

// `text` cut at every `separator`, empty pieces kept: the lines of a text
// ("\n") or the parts of a message ("\n\n").
inline std::vector<std::string> cutAt(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string_view::npos;
       start = end + separator.size()) {
    pieces.emplace_back(text.substr(start, end - start));
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace tracemark::testing
