#include "TracemarkCore/canvas/ArrowShape.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/canvas/ArrowCurve.h"

namespace tracemark::ArrowShape {

namespace {

// Heads take at most this share of the arrow's length.
constexpr double kMaxHeadShare = 0.62;
// The notch between the wings lies this far back along the head.
constexpr double kNotchDepth = 0.78;
// The shaft is never wider than this share of the drawn head width.
constexpr double kShaftShare = 0.6;
// Lengths not above this are taken as this, so that directions stay finite.
constexpr double kMinLength = 0.001;

struct Head {
  double length = 0;  // H
  double width = 0;   // W
};

// The drawn head: H = min(limit, headLength), W in proportion. A head length
// of 0 (a document whose unit is 0) would make W = 0/0: it draws a head of no
// width, which also leaves no shaft.
Head headOf(double limit, const ArrowStyle& style) {
  Head h;
  h.length = std::min(limit, style.headLength);
  h.width = style.headWidth * h.length / style.headLength;
  if (!std::isfinite(h.width)) h.width = 0;
  return h;
}

Path::Builder headPolygon(Point head, Point base, Point notch, Point n, double width) {
  Path::Builder b;
  b.moveTo(head)
      .lineTo({base.x + n.x * width / 2, base.y + n.y * width / 2})
      .lineTo(notch)
      .lineTo({base.x - n.x * width / 2, base.y - n.y * width / 2})
      .close();
  return b;
}

// The head united with the stroked shaft; the head alone when there is no
// pen or the stroke could not be made.
Path withShaft(Path::Builder head, const Path& shaft, double pen) {
  Path polygon = std::move(head).build();
  if (!(pen > 0)) return polygon;
  const Path stroke = shaft.strokedRound(pen, tolerance);
  if (stroke.isEmpty()) return polygon;
  return Path::unite(polygon, stroke, tolerance);
}

double penOf(const Head& h, const ArrowStyle& style) {
  return std::min(kShaftShare * h.width, style.shaft);
}

}  // namespace

Path path(const std::optional<Point>& bend, Point tail, Point head, const ArrowStyle& style) {
  if (!ArrowCurve::isStraight(bend)) return curvedPath(bend, tail, head, style);
  double length = distance(tail, head);
  if (!(length > kMinLength)) length = kMinLength;
  const Point u{(head.x - tail.x) / length, (head.y - tail.y) / length};
  const Point n{-u.y, u.x};
  const Head h = headOf(kMaxHeadShare * length, style);
  const Point base{head.x - h.length * u.x, head.y - h.length * u.y};
  const double notchBack = kNotchDepth * h.length;
  const Point notch{head.x - notchBack * u.x, head.y - notchBack * u.y};
  Path::Builder polygon = headPolygon(head, base, notch, n, h.width);
  if (!(length - notchBack > 0.5)) return std::move(polygon).build();
  const Path shaft = Path::Builder().moveTo(tail).lineTo(notch).build();
  return withShaft(std::move(polygon), shaft, penOf(h, style));
}

Path curvedPath(const std::optional<Point>& bend, Point tail, Point head, const ArrowStyle& style) {
  const Point control = ArrowCurve::control(bend, tail, head);
  const double length = distance(tail, head);
  const Head h =
      headOf(length > kMinLength ? kMaxHeadShare * length : kMaxHeadShare * kMinLength, style);
  const double notchBack = kNotchDepth * h.length;
  const double w =
      length > notchBack ? ArrowCurve::parameterAtDistance(head, notchBack, tail, control) : 0;
  const Point notch = ArrowCurve::point(tail, control, head, w);
  double v = distance(notch, head);
  if (!(v > kMinLength)) v = kMinLength;
  const Point u{(head.x - notch.x) / v, (head.y - notch.y) / v};
  const Point n{-u.y, u.x};
  const Point base{head.x - h.length * u.x, head.y - h.length * u.y};
  Path::Builder polygon = headPolygon(head, base, notch, n, h.width);
  if (!(w > 0.01)) return std::move(polygon).build();
  const Point shaftControl{tail.x + (control.x - tail.x) * w, tail.y + (control.y - tail.y) * w};
  const Path shaft = Path::Builder().moveTo(tail).quadTo(shaftControl, notch).build();
  return withShaft(std::move(polygon), shaft, penOf(h, style));
}

}  // namespace tracemark::ArrowShape
