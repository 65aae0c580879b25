// The thumbnail rail beside the canvas: a grid of equal-width thumbnails, as
// many columns as the rail's width allows, each as tall as its image's shape
// asks within bounds. These functions size the rail and its thumbnails, lay
// the grid out, move the selection on arrow keys and take in range
// selections. Lengths are points in the rail's own coordinates, x to the
// right and y downwards from the rail's top.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::RailGrid {

inline constexpr double inset = 16;       // x of the first column and y of the first row
inline constexpr double minThumb = 96;    // the narrowest thumbnail
inline constexpr double maxThumb = 360;   // the widest thumbnail
inline constexpr double gap = 18;         // between columns and between rows
inline constexpr double canvasMin = 520;  // the width the rest of the window keeps
inline constexpr double sideInsets = 52;  // left and right insets together
inline constexpr double minWidth = 148;   // the narrowest thumbnail plus the insets

// A rail's width, thumbnail width and column count, as the app keeps them.
struct Shape {
  double width = 0;
  double thumb = 0;
  int64_t columns = 0;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// An arrow key moving the selection.
enum class Move { left, right, up, down };

// `thumb` clamped into minThumb...maxThumb, not rounded; NaN passes through.
double clampThumb(double thumb);

// The rail width that holds `columns` thumbnails of width `thumb`:
// thumb × n + 52 + (n − 1) × 18 with n = columns, or 1 when columns < 1.
// Computed in doubles, so a huge count gives a huge width, never an overflow.
double width(int64_t columns, double thumb);

// `railWidth` less the side insets.
double innerWidth(double railWidth);

// The widest rail a window allows: max(window − 520, 148).
double maxWidth(double windowWidth);

// The columns that fit: the thumbnail width clamped and rounded (96 at or
// below 96), the rail at least one thumbnail plus insets and kept within
// 148...window − 520, then floor((inner + 18) ÷ (min(inner, thumb) + 18) +
// 0.000001). At least 1. A count beyond the int64 range (infinite or
// enormous widths) saturates at its maximum, and one that is not a number
// (a NaN thumbnail width) gives 1.
int64_t columns(double railWidth, double thumb, double windowWidth);

// One frame per height, in order: rows of `columns` (at least 1) from y = 16,
// each thumbnail `thumb` wide at x0 + (thumb + 18) × i and centred vertically
// in its row (y down by floor((tallest − height) ÷ 2)); rows 18 apart. x0 is
// 16 + floor(max(0, (rail − 52 − row) ÷ 2)), which centres full rows, or 16
// without a rail width or when that offset is not finite; a short last row
// keeps the same x0.
std::vector<Rect> layout(std::span<const double> heights, int64_t columns,
                         std::optional<double> railWidth, double thumb);

// thumb × aspect rounded to whole points (halves away from zero), the aspect
// (height ÷ width) kept within 0.27...15/11.
double thumbHeight(double thumb, double aspect);

// The index one place before (left, up) or after (right, down) `index`;
// absent when `index` is outside 0..<count or the move would leave the list.
// Up and down do not jump a row, and nothing wraps around.
[[nodiscard]] std::optional<int64_t> moved(int64_t index, Move move, int64_t count);

// The identifiers from the anchor's first position to the target's, both
// included, in list order; only the target (its first occurrence) when the
// anchor is missing; empty when the target is missing.
template <class Id>
std::vector<Id> range(const std::vector<Id>& ids, const Id& anchor, const Id& target) {
  const auto b = std::find(ids.begin(), ids.end(), target);
  if (b == ids.end()) return {};
  const auto a = std::find(ids.begin(), ids.end(), anchor);
  if (a == ids.end()) return {*b};
  return std::vector<Id>(std::min(a, b), std::max(a, b) + 1);
}

}  // namespace tracemark::RailGrid
