// The detent a crop edge meets while the user drags it against a stop. The
// drag asks for one point (`want`) while the edge has reached another (`got`):
// pull() limits steps that carry the edge away from the wanted side to the
// band within `edgeMargin` of the rectangle's edge, and fire() gives a single
// one-point nudge once the two points part again after coming close.
#pragma once

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

struct CropStop {
  // Per axis, set while the axis is armed; the caller keeps it between calls
  // of fire().
  struct Armed {
    bool x = false;
    bool y = false;

    // Both axes armed.
    static const Armed both;

    friend bool operator==(const Armed&, const Armed&) = default;
  };

  // How far inside the rectangle's edges the stop works, in canvas points.
  static constexpr double edgeMargin = 40;
  // How far the points must part before an armed axis fires.
  static constexpr double releaseDistance = 12;

  Point want;  // where the drag asks the edge to be
  Point got;   // where the edge has got to
  bool movesX = false;
  bool movesY = false;

  // The part of `step` to take, per axis. A step that moves away from the
  // wanted point (beyond a slack of 1) is cut to what keeps the edge within
  // `edgeMargin` of the rectangle's edge on the wanted side, and to 0 when
  // less than 0.5 remains; every other step passes unchanged. An axis that
  // does not move gives 0.
  Point pull(Point step, const Rect& rect) const;

  // The one-shot step, each component -1, 0 or +1. An axis whose points are
  // closer than 4 is armed. An armed axis whose points are more than
  // `releaseDistance` apart fires toward the wanted point and is disarmed,
  // unless the edge is within `edgeMargin` (less a slack of 1) of the
  // rectangle's edge it would move toward: then that axis is blocked and,
  // like `muted`, holds back both axes (nothing fires, nothing is disarmed).
  Point fire(bool muted, Armed& armed, const Rect& rect) const;

  friend bool operator==(const CropStop&, const CropStop&) = default;
};

inline constexpr CropStop::Armed CropStop::Armed::both{true, true};

}  // namespace tracemark
