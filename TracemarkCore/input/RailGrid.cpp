/*
 * Converts between the rail's width and its column count, then places the thumbnails row by row.
 * columns() reads a count from a width and width() gives the width a count needs, so both must use
 * the same insets and gap. layout() takes such a count with one height per thumbnail, and no
 * function keeps state between calls.
 */
#include "TracemarkCore/input/RailGrid.h"

#include <cmath>
#include <limits>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::RailGrid {
namespace {

// Keeps the column count from reading as an exact fit when (inner + gap) ÷
// (thumb + gap) lands a rounding error below a whole number.
constexpr double kFitSlack = 0.000001;

constexpr double kFlattest = 0.27;
constexpr double kTallest = 15.0 / 11.0;

double columnCount(int64_t columns) { return columns < 1 ? 1.0 : static_cast<double>(columns); }

}  // namespace

double clampThumb(double thumb) {
  if (thumb <= minThumb) return minThumb;
  return std::min(thumb, maxThumb);
}

double width(int64_t columns, double thumb) {
  const double n = columnCount(columns);
  return thumb * n + sideInsets + (n - 1) * gap;
}

double innerWidth(double railWidth) { return railWidth - sideInsets; }

// Below a window width of 668 (520 + 148) the rail's minimum wins, and the rest of the window gets
// less than canvasMin.
double maxWidth(double windowWidth) { return std::max(windowWidth - canvasMin, minWidth); }

int64_t columns(double railWidth, double thumb, double windowWidth) {
  const double t = thumb <= minThumb ? minThumb : Numbers::roundHalfAway(std::min(thumb, maxThumb));
  const double w = railWidth <= t + sideInsets ? t + sideInsets : railWidth;
  // The minimum wins over the window's limit. A thumb of 200 in a window of 700 leaves a rail of
  // 180, narrower than one thumbnail plus insets; the inner width of 128 then stands in for the
  // thumb below and gives one column.
  const double d = std::max(minWidth, std::min(w, windowWidth - canvasMin));
  const double inner = Numbers::roundHalfAway(d) - sideInsets;
  // A row of n thumbnails has n - 1 gaps, so one more gap makes the division whole: rail 270 with
  // thumb 100 gives (218 + 18) / 118 = 2.
  const double fit = std::floor((inner + gap) / (std::min(inner, t) + gap) + kFitSlack);
  return Numbers::clampToInt64(fit, 1, std::numeric_limits<int64_t>::max());
}

std::vector<Rect> layout(std::span<const double> heights, int64_t columns,
                         std::optional<double> railWidth, double thumb) {
  const double n = columnCount(columns);
  const double rowWidth = thumb * n + (n - 1) * gap;
  double x0 = inset;
  if (railWidth) {
    const double offset = std::floor(std::max(0.0, (*railWidth - sideInsets - rowWidth) / 2));
    if (std::isfinite(offset)) x0 += offset;
  }
  std::vector<Rect> frames;
  frames.reserve(heights.size());
  // Thumbnails per row; a count beyond the list makes one row.
  const size_t perRow = columns < 1 ? 1
                        : static_cast<uint64_t>(columns) >= heights.size()
                            ? heights.size()
                            : static_cast<size_t>(columns);
  double top = inset;
  // perRow is 0 only for an empty list, which skips the loop, so start advances and row[0] exists.
  for (size_t start = 0; start < heights.size(); start += perRow) {
    const std::span<const double> row =
        heights.subspan(start, std::min(perRow, heights.size() - start));
    double tallest = row[0];
    for (double h : row) tallest = std::max(tallest, h);
    for (size_t i = 0; i < row.size(); ++i) {
      const double x = x0 + (thumb + gap) * static_cast<double>(i);
      // With heights 100 and 60 in one row, the second thumbnail starts 20 lower.
      const double y = top + std::floor((tallest - row[i]) / 2);
      frames.emplace_back(x, y, thumb, row[i]);
    }
    top += tallest + gap;
  }
  return frames;
}

double thumbHeight(double thumb, double aspect) {
  double a = aspect;
  if (a <= kFlattest) a = kFlattest;
  if (a > kTallest) a = kTallest;
  return Numbers::roundHalfAway(thumb * a);
}

std::optional<int64_t> moved(int64_t index, Move move, int64_t count) {
  if (index < 0 || index >= count) return std::nullopt;
  switch (move) {
    case Move::left:
    case Move::up:
      if (index == 0) return std::nullopt;
      return index - 1;
    case Move::right:
    case Move::down:
      if (index + 1 >= count) return std::nullopt;
      return index + 1;
  }
  return std::nullopt;
}

}  // namespace tracemark::RailGrid
