#include "TracemarkCore/input/SidebarWidth.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::SidebarWidth {
namespace {

constexpr double kCanvasMin = 520;
// With the default width and the canvas, the least window that shows a
// sidebar: 228 + 184 + 520 = 932.
constexpr double kWindowSlack = 184;
constexpr double kCollapseBelow = 144;
constexpr double kCollapseBelowHigher = 156;

}  // namespace

double clamp(double width) {
  // std::min keeps its other side for NaN, so NaN would pass every bound.
  if (std::isnan(width)) return defaultWidth;
  if (width <= minWidth) return minWidth;
  return Numbers::roundHalfAway(std::min(width, maxWidth));
}

double fit(double windowWidth, double currentWidth, double otherWidth) {
  if (windowWidth - defaultWidth - kWindowSlack < kCanvasMin) return 0;
  const double free = std::floor(windowWidth - otherWidth - kCanvasMin);
  // Written so that a NaN room falls to the minimum, which std::max would not.
  const double room = free > minWidth ? free : minWidth;
  return std::min(room, clamp(currentWidth));
}

bool shouldCollapse(bool higherThreshold, double width) {
  return width < (higherThreshold ? kCollapseBelowHigher : kCollapseBelow);
}

Resolved resolve(bool higherThreshold, double dragged, double fallback) {
  const bool collapsed = shouldCollapse(higherThreshold, dragged);
  return Resolved{.width = clamp(collapsed ? fallback : dragged), .collapsed = collapsed};
}

}  // namespace tracemark::SidebarWidth
