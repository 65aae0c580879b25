/*
 * Packs items of differing sizes into rows, each row as tall as its tallest item. Callers pass the
 * resulting origins back with the same sizes, in the same order, to get frames and their union.
 */
#include "TracemarkCore/canvas/PDFLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tracemark::PDFLayout {

// From five items on, the rounded-up square root held within 4 to 6: 5 gives 3, raised to 4; 17
// gives 5; 37 gives 7, cut to 6.
int64_t columns(int64_t count) {
  if (count < 2) return 1;
  if (count < 5) return count;
  const double root = std::ceil(std::sqrt(static_cast<double>(count)));
  return std::clamp<int64_t>(static_cast<int64_t>(root), 4, 6);
}

std::vector<Point> origins(std::span<const Size> sizes, std::optional<int64_t> columnCount,
                           double gap) {
  std::vector<Point> result;
  if (sizes.empty()) return result;
  // At least 1, because a zero stride would keep the row loop from ending.
  const int64_t c = columnCount ? std::max<int64_t>(*columnCount, 1)
                                : columns(static_cast<int64_t>(sizes.size()));
  const size_t perRow = static_cast<size_t>(c);
  result.reserve(sizes.size());
  double y = 0;
  for (size_t rowStart = 0; rowStart < sizes.size(); rowStart += perRow) {
    const size_t rowEnd = rowStart + std::min(perRow, sizes.size() - rowStart);
    double x = 0;
    double tallest = sizes[rowStart].height;
    for (size_t i = rowStart; i < rowEnd; ++i) {
      if (i > rowStart) x = x + sizes[i - 1].width + gap;
      tallest = std::max(tallest, sizes[i].height);
      result.push_back(Point{x, y});
    }
    y = y + tallest + gap;
  }
  return result;
}

std::vector<Rect> frames(std::span<const Size> sizes, std::span<const Point> origins) {
  // Pairs by index; the longer list's extra entries are dropped.
  const size_t count = std::min(sizes.size(), origins.size());
  std::vector<Rect> result;
  result.reserve(count);
  for (size_t i = 0; i < count; ++i) result.emplace_back(origins[i], sizes[i]);
  return result;
}

Rect bounds(std::span<const Size> sizes, std::span<const Point> origins) {
  // Stays null when there are no frames.
  Rect all = Rect::null();
  for (const Rect& frame : frames(sizes, origins)) all = all.unionWith(frame);
  return all;
}

}  // namespace tracemark::PDFLayout
