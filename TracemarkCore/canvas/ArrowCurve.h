// How an arrow bends. A bend is a pair (along, across) of fractions of the
// chord from tail to head; its handle is the point the curve passes at its
// middle, and the curve is the quadratic Bezier through that handle. The app
// draws, hit-tests and auto-bends arrows with these; nothing survives a call.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::ArrowCurve {

// The caller's cost of a canvas point (lower is a better place for the curve).
using Cost = FunctionRef<double(Point)>;

// Limits of the across and along components, both signs.
inline constexpr double maxAcross = 0.7;
inline constexpr double maxAlong = 0.35;
// Tuning values of the app's arrow editing; no operation here reads them.
inline constexpr double handleSlop = 3.0;
// A bend shorter than this (hypotenuse of its components) draws straight.
inline constexpr double straightBelow = 0.012;
inline constexpr double minAutoChord = 140.0;
inline constexpr double handleEase = 0.5;
// Across components tried by autoBend, in this order.
inline constexpr std::array<double, 6> candidates = {0.08, -0.08, 0.14, -0.14, 0.2, -0.2};
// Across component of the default bend, times the side.
inline constexpr double defaultBend = 0.07;

// True when `bend` is absent or hypot(along, across) < straightBelow (a bend of
// exactly straightBelow is curved). A NaN component counts as curved.
bool isStraight(const std::optional<Point>& bend);

// `bend` with along limited to [-maxAlong, maxAlong] and across to
// [-maxAcross, maxAcross].
Point clamp(Point bend);

// The clamped bend whose handle lies at `point`; (0, 0) when the chord is not
// longer than 1e-4.
Point bendThrough(Point tail, Point head, Point point);

// The point the curve passes at t = 0.5; the chord's midpoint when the bend is
// absent or the chord not longer than 1e-4.
Point handle(const std::optional<Point>& bend, Point tail, Point head);

// The Bezier control point, 2 * handle - midpoint.
Point control(const std::optional<Point>& bend, Point tail, Point head);

// The quadratic Bezier from `start` to `end` with `control`, at parameter t.
Point point(Point start, Point control, Point end, double t);

// A polyline along the curve: tail and head alone when count < 3, otherwise
// exactly `count` points at evenly spaced parameters, the first the tail and
// the last the head.
std::vector<Point> points(const std::optional<Point>& bend, Point tail, Point head, int count);

// The parameter at which the curve from `tail` (with `control`) to `head` lies
// at straight-line `distance` from the head: 0 when distance >= |tail - head|,
// otherwise the midpoint of a 30-step bisection of [0, 1].
double parameterAtDistance(Point head, double distance, Point tail, Point control);

// The mean of cost over the curve at t = start, start + step, ... (fused
// multiply-add stride) while below `end`, `end` itself when hit exactly; the
// cost is called once per t, in increasing order. 0 when no t is sampled.
double sampleCosts(Point tail, Point control, Point head, Cost cost, double start, double end,
                   double step);

// The mean of cost over the 16 samples t = 0.18, 0.22, ... 0.78 of the curve.
double meanCost(const std::optional<Point>& bend, Cost cost, Point tail, Point head);

// -1 when the arrow runs leftward (and is longer than 1e-4), +1 otherwise.
double naturalSide(Point tail, Point head);

// The side (+1 or -1) for an automatic bend. `current` is the arrow's present
// across value; a short (below `keepBelow`) or steep arrow keeps its side, a
// flat long one turns to its natural side. Absent or zero current: natural.
double side(std::optional<double> current, Point tail, Point head, double keepBelow);

// A bend (0, across) on the side given by the sign of `side` (natural side when
// absent) where the mean cost along the curve is clearly lower than along the
// straight chord; the default bend (0, 0.07 * side) otherwise, and without
// calling cost when the chord is shorter than `minChord`. Absent when the
// chord is 0.5 or shorter. Cost is called for the chord, then each candidate
// of the side in table order, then the default bend, 16 points each.
std::optional<Point> autoBend(std::optional<double> side, Cost cost, Point tail, Point head,
                              double minChord, double ratio, double threshold);

}  // namespace tracemark::ArrowCurve
