/*
 * Works out which window edge or corner a pointer grabs and what frame a drag of it produces.
 * hit() classifies a point, while zones() and innerRect() describe the same grab bands and the
 * interior as rectangles. resize() then applies a drag to the chosen edge, and extend() stretches
 * a frame towards another rectangle. Coordinates start at the bottom left with y growing upward,
 * so the top band lies near y = height.
 */
#include "TracemarkCore/editor/WindowEdge.h"

#include <algorithm>
#include <cmath>

namespace tracemark {

namespace {

// One axis of a resize: `start` and `length` of the frame along it become the
// new ones. The length grows by the signed drag (twice when centred) but not
// below `minimum`; the far end stays when `keepsEnd` (the start side was
// grabbed), the middle stays when centred, the start stays otherwise.
void resizeSpan(double& start, double& length, double signedDrag, double factor, double minimum,
                bool centred, bool keepsEnd) {
  // The middle and end are taken before anything changes, since the new start is derived from the
  // old span.
  const double middle = start + length / 2;
  const double end = start + length;
  double grown = length + signedDrag * factor;
  if (!(grown > minimum)) grown = minimum;
  if (centred) {
    // With start 100, length 200 and a centred drag of 30, the factor of 2 gives length 260 and
    // start 70, leaving the middle at 200.
    start = middle - grown / 2;
  } else if (keepsEnd) {
    start = end - grown;
  }
  length = grown;
}

}  // namespace

std::optional<WindowEdge> WindowEdge::fromRawValue(int64_t raw) {
  // The range check must precede the cast, so that only the raw values 0 to 7 become an edge.
  if (raw < 0 || raw > 7) return std::nullopt;
  return WindowEdge(static_cast<Value>(raw));
}

std::optional<WindowEdge> WindowEdge::hit(Point p, Size size, const EdgeGrab& grab) {
  const double x = p.x;
  const double y = p.y;
  const double w = size.width;
  const double h = size.height;
  const double i = grab.inside;
  const double t = grab.top;
  const double c = grab.corner;
  const double o = grab.outside;
  // NaN fails every comparison below and would otherwise fall through to the final return as a
  // right edge.
  if (std::isnan(x) || std::isnan(y)) return std::nullopt;
  if (x < -o || y < -o || x > w + o || y > h + o) return std::nullopt;
  if (i <= x && x <= w - i && i <= y && y <= h - t) return std::nullopt;
  // Corners are tested before plain edges because each reaches further along both sides, in an L
  // shape. Where corners overlap in a small window, the order of these tests decides, with the top
  // left first.
  if ((y > h - t && x < c) || (x < i && y > h - c)) return topLeft;
  if ((y > h - t && x > w - c) || (x > w - i && y > h - c)) return topRight;
  if ((y < i && x < c) || (x < i && y < c)) return bottomLeft;
  if ((y < i && x > w - c) || (x > w - i && y < c)) return bottomRight;
  if (y > h - t) return top;
  if (y < i) return bottom;
  if (x < i) return left;
  // Interior points have already left, so a point in none of the other bands must lie beyond w -
  // i.
  return right;
}

std::vector<WindowEdge::Zone> WindowEdge::zones(Size size, const EdgeGrab& grab) {
  const double w = size.width;
  const double h = size.height;
  const double i = grab.inside;
  const double t = grab.top;
  const double c = grab.corner;
  // Edge strips run between the corners and need a positive length, so a window exactly two
  // corners wide gives no zones. Each corner takes two overlapping rectangles to form its L; the
  // outside margin that hit() accepts is not covered.
  if (!(2 * c < w) || !(2 * c < h)) return {};
  return {
      {left, Rect(0, c, i, h - 2 * c)},     {right, Rect(w - i, c, i, h - 2 * c)},
      {bottom, Rect(c, 0, w - 2 * c, i)},   {top, Rect(c, h - t, w - 2 * c, t)},
      {bottomLeft, Rect(0, 0, c, i)},       {bottomLeft, Rect(0, 0, i, c)},
      {bottomRight, Rect(w - c, 0, c, i)},  {bottomRight, Rect(w - i, 0, i, c)},
      {topLeft, Rect(0, h - t, c, t)},      {topLeft, Rect(0, h - c, i, c)},
      {topRight, Rect(w - c, h - t, c, t)}, {topRight, Rect(w - i, h - c, i, c)},
  };
}

Rect WindowEdge::innerRect(Size size, const EdgeGrab& grab) {
  const double width = size.width - 2 * grab.inside;
  const double height = size.height - grab.inside - grab.top;
  // When the bands use up the size, the rectangle becomes empty but keeps its origin at the inner
  // offset.
  return Rect(grab.inside, grab.inside, width <= 0 ? 0 : width, height <= 0 ? 0 : height);
}

Rect WindowEdge::resize(WindowEdge edge, bool centred, std::optional<double> ceiling,
                        const Rect& frame, Point drag, Size minimum) {
  const Rect f = frame.standardized();
  const double factor = centred ? 2 : 1;
  double x = f.minX();
  double y = f.minY();
  double width = f.width();
  double height = f.height();
  if (edge.isLeft() || edge.isRight()) {
    // The sign makes an outward drag positive on either side: moving the left edge by -20 adds 20
    // to the width. A corner runs this block and the next.
    resizeSpan(x, width, edge.isRight() ? drag.x : -drag.x, factor, minimum.width, centred,
               edge.isLeft());
  }
  if (edge.isTop() || edge.isBottom()) {
    resizeSpan(y, height, edge.isTop() ? drag.y : -drag.y, factor, minimum.height, centred,
               edge.isBottom());
  }
  // The ceiling applies only to a frame that began at or under it; one already above is not
  // trimmed.
  if (ceiling && f.maxY() <= *ceiling) {
    // A frame already at its minimum height may still be held on the ceiling:
    // trimming it to exactly the minimum is allowed.
    const double overshoot = y + height - *ceiling;
    // Cutting the height alone keeps y: y = 100, height 500 and ceiling 550 give height 450. A cut
    // that would go below the minimum height is skipped entirely.
    if (overshoot > 0 && overshoot <= height - minimum.height) height -= overshoot;
  }
  return Rect(x, y, width, height);
}

Rect WindowEdge::extend(WindowEdge edge, const Rect& frame, const Rect& other) {
  double minX = frame.minX();
  double maxX = frame.maxX();
  double minY = frame.minY();
  double maxY = frame.maxY();
  // Only the sides named by the edge can move, and only outward; a smaller or inner rectangle
  // changes nothing.
  if (edge.isLeft()) minX = std::min(minX, other.minX());
  if (edge.isRight()) maxX = std::max(maxX, other.maxX());
  if (edge.isBottom()) minY = std::min(minY, other.minY());
  if (edge.isTop()) maxY = std::max(maxY, other.maxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace tracemark
