#include "TracemarkCore/capture/TallParts.h"

#include <algorithm>
#include <limits>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::TallParts {

namespace {

// A part is about one and a half viewports: enough context around every row.
constexpr double partRatio = 1.6;

}  // namespace

bool isTall(int64_t viewport, int64_t height) {
  return viewport > 0 && static_cast<double>(viewport) * tallRatio < static_cast<double>(height);
}

std::vector<Rows> split(const Sizes& sizes) {
  const int64_t height = std::max<int64_t>(sizes.height, 0);
  if (!isTall(sizes.viewport, height)) return {Rows{.lower = 0, .upper = height}};

  constexpr int64_t most = std::numeric_limits<int64_t>::max();
  const int64_t overlap = std::max<int64_t>(sizes.overlap, 0);
  const int64_t viewportPart =
      Numbers::clampToInt64(static_cast<double>(sizes.viewport) * partRatio, 1, most);
  // Parts at least four overlaps high, so each one advances by most of its rows.
  const int64_t part = std::max(std::min(std::max<int64_t>(sizes.maxPart, 1), viewportPart),
                                overlap > most / 4 ? most : overlap * 4);

  std::vector<Rows> parts;
  int64_t start = 0;
  while (true) {
    const bool last = part >= height - start;
    const int64_t end = last ? height : start + part;
    parts.push_back(Rows{.lower = start, .upper = end});
    if (last) break;
    start = end - overlap;
  }
  // A thin last part carries too little on its own.
  if (parts.size() >= 2 && parts.back().upper - parts.back().lower < part / 3) {
    parts.pop_back();
    parts.back().upper = height;
  }
  return parts;
}

}  // namespace tracemark::TallParts
