// Resizing the app's own windows by their edges and corners: which of the
// eight grab places lies under a point, the bands in which each can be
// grabbed, and the frame a drag produces. Window coordinates: y grows upward,
// so a frame's maximum y is its top edge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

// The widths of the grab bands, in points.
struct EdgeGrab {
  double inside = 0;   // depth inside the frame along the left, right and bottom edges
  double top = 0;      // depth inside the frame along the top edge
  double corner = 0;   // how far a corner's area reaches along each of its two edges
  double outside = 0;  // how far outside the frame a point still grabs (hit only)

  friend bool operator==(const EdgeGrab&, const EdgeGrab&) = default;
};

// One of the eight places of a window that can be grabbed, clockwise from the
// top-left corner; the raw values 0...7 follow that order.
struct WindowEdge {
  enum Value : int { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

  // A place and the rectangle (frame-local) in which it can be grabbed.
  struct Zone;

  Value value = topLeft;

  constexpr WindowEdge(Value v) : value(v) {}

  // The place with raw value `raw`; absent outside 0...7.
  [[nodiscard]] static std::optional<WindowEdge> fromRawValue(int64_t raw);
  constexpr int rawValue() const { return value; }
  // The eight places in raw-value order.
  static constexpr std::array<WindowEdge, 8> allCases() {
    return {topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left};
  }

  // True for the places that touch that side of the frame.
  constexpr bool isLeft() const { return value == topLeft || value == bottomLeft || value == left; }
  constexpr bool isRight() const {
    return value == topRight || value == right || value == bottomRight;
  }
  constexpr bool isTop() const { return value == topLeft || value == top || value == topRight; }
  constexpr bool isBottom() const {
    return value == bottomRight || value == bottom || value == bottomLeft;
  }

  // The place under `point`, given relative to the bottom-left corner of a
  // frame of `size`. Absent for a point farther than `grab.outside` outside
  // the frame (that distance itself still grabs), for NaN, and for the
  // interior [inside, W - inside] x [inside, H - top]. Corners reach
  // `grab.corner` along each edge; elsewhere a top or bottom band wins over a
  // side band, and the top band over the bottom one.
  [[nodiscard]] static std::optional<WindowEdge> hit(Point point, Size size, const EdgeGrab& grab);

  // The grab rectangles, frame-local: left, right, bottom and top bands, then
  // two rectangles per corner (bottom-left, bottom-right, top-left, top-right),
  // one along each edge. Empty when 2 * corner is not smaller than the width
  // or the height.
  static std::vector<Zone> zones(Size size, const EdgeGrab& grab);

  // The frame-local area that grabs nothing: (inside, inside, W - 2 inside,
  // H - inside - top), a size of 0 or less becoming 0.
  static Rect innerRect(Size size, const EdgeGrab& grab);

  // The frame after dragging `edge` of `frame` by `drag`. The grabbed sides
  // move (both opposite sides, symmetrically, when `centred`), never below
  // `minimum`. With a `ceiling`, a top that was at or below it and would pass
  // it stops on it by trimming the height (the bottom stays), unless that
  // would take the height below the minimum; a top already above the ceiling
  // is not held.
  static Rect resize(WindowEdge edge, bool centred, std::optional<double> ceiling,
                     const Rect& frame, Point drag, Size minimum);

  // `frame` grown to reach `other` on the sides that `edge` touches, and only
  // there; it never shrinks.
  static Rect extend(WindowEdge edge, const Rect& frame, const Rect& other);

  friend bool operator==(WindowEdge, WindowEdge) = default;
};

struct WindowEdge::Zone {
  WindowEdge edge;
  Rect rect;

  friend bool operator==(const Zone&, const Zone&) = default;
};

}  // namespace tracemark

template <>
struct std::hash<tracemark::WindowEdge> {
  size_t operator()(tracemark::WindowEdge edge) const noexcept {
    return std::hash<int>()(edge.rawValue());
  }
};
