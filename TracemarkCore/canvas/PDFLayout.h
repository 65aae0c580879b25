// The grid in which several shots are laid out on one PDF page: sizes fill
// rows left to right, each row as tall as its tallest entry, with a fixed gap
// between entries and rows. Frames and bounds turn the origins into the
// rectangles the page is drawn from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::PDFLayout {

// Columns for `count` entries: 1 below 2, a single row up to 4, otherwise the
// ceiling of the square root kept within 4...6.
int64_t columns(int64_t count);

// One origin per size, filling rows of `columnCount` (columns(sizes.size())
// when absent; values below 1 count as 1) from (0, 0). Each origin's x is the
// previous origin's x plus its width plus `gap`; each row starts below the
// previous row's tallest entry plus `gap`. Empty for no sizes.
std::vector<Point> origins(std::span<const Size> sizes, std::optional<int64_t> columnCount,
                           double gap);

// Rectangle i at origins[i] with sizes[i], for as many entries as the shorter
// list holds.
std::vector<Rect> frames(std::span<const Size> sizes, std::span<const Point> origins);

// The union of frames(sizes, origins); the null rectangle when there are none.
Rect bounds(std::span<const Size> sizes, std::span<const Point> origins);

}  // namespace tracemark::PDFLayout
