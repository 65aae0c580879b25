// The width of the window's sidebar, which the user drags and which collapses
// when dragged narrow enough: kept within bounds, fitted to the window so that
// the canvas keeps its room, and the collapse decision. Widths are points;
// the app measures the window and keeps the width between runs.
#pragma once

namespace tracemark::SidebarWidth {

inline constexpr double defaultWidth = 228;  // the standard width
inline constexpr double minWidth = 196;      // the narrowest open sidebar
inline constexpr double maxWidth = 440;      // the widest

// `width` within 196...440, rounded to whole points (halves away from zero):
// 196 at or below 196 (196.4 too), 301 for 300.5, 440 for infinity. NaN
// gives defaultWidth, so no result of this file is ever NaN or out of bounds.
double clamp(double width);

// The sidebar width a window allows: 0 (no sidebar) in a window narrower
// than 932 points; otherwise clamp(current), shrunk so that the canvas keeps
// 520 points beside `other` content, but never below 196 while shown:
// min(max(floor(window − other − 520), 196), clamp(current)). A room that is
// not a number (a NaN width, or infinite window and other) counts as 196.
double fit(double windowWidth, double currentWidth, double otherWidth);

// True when a drag to `width` collapses the sidebar: below 156 points with
// `higherThreshold`, below 144 without.
bool shouldCollapse(bool higherThreshold, double width);

// The outcome of a drag: the width to keep and whether the sidebar collapses.
struct Resolved {
  double width = 0;
  bool collapsed = false;

  friend bool operator==(const Resolved&, const Resolved&) = default;
};

// A drag to `dragged`: collapses as shouldCollapse says, and keeps
// clamp(fallback) when it does (the width to reopen at), else clamp(dragged).
// A NaN drag does not collapse and keeps defaultWidth.
Resolved resolve(bool higherThreshold, double dragged, double fallback);

}  // namespace tracemark::SidebarWidth
