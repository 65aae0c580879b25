// Helpers for bridge tests: text items written out with their strings, and
// readers of the texts the bridge gives agents.
#pragma once

#include <algorithm>
#include <cstddef>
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

// The array position of the shot nearest `p` by the agent marks' rule, shot
// by shot: the squared distance to its rect, the earlier on a tie. Absent
// without shots.
inline std::optional<size_t> nearestShotByRule(const std::vector<Shot>& shots, Point p) {
  std::optional<size_t> nearest;
  double best = 0;
  for (size_t k = 0; k < shots.size(); ++k) {
    const Rect& r = shots[k].rect;
    const double dx = std::max({0.0, r.minX() - p.x, p.x - r.maxX()});
    const double dy = std::max({0.0, r.minY() - p.y, p.y - r.maxY()});
    if (!nearest || dx * dx + dy * dy < best) {
      nearest = k;
      best = dx * dx + dy * dy;
    }
  }
  return nearest;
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
