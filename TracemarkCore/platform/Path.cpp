#include "TracemarkCore/platform/Path.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <polyclipping/clipper.hpp>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark {

namespace {

// Clipper works on integers: 2^16 units per point keeps every coordinate
// exact to 1/65536 of a point. Coordinates are taken relative to the first
// point of the input so that precision does not depend on where the outline
// lies on the canvas.
constexpr double kScale = 65536.0;
// Relative coordinates beyond this many points would leave Clipper's range.
constexpr double kMaxOffset = 1e12;
// A quadratic segment is cut into at most this many straight pieces.
constexpr int kMaxPieces = 1024;
// Round caps and joins are drawn within at least this fraction of the pen's
// width, so that a huge pen cannot ask for millions of arc points.
constexpr double kMinArcFraction = 1e-4;
// Joins are round; the miter limit only matters to other join styles.
constexpr double kMiterLimit = 4.0;

Point lerpQuad(Point p0, Point c, Point p1, double t) {
  const double s = 1 - t;
  const double a = s * s;
  const double b = 2 * t * s;
  const double d = t * t;
  return {a * p0.x + b * c.x + d * p1.x, a * p0.y + b * c.y + d * p1.y};
}

// The parameter in (0, 1) where one coordinate of a quadratic segment turns,
// if any.
std::optional<double> turningPoint(double v0, double v1, double v2) {
  const double denom = v0 - 2 * v1 + v2;
  if (denom == 0) return std::nullopt;
  const double t = (v0 - v1) / denom;
  if (t > 0 && t < 1) return t;
  return std::nullopt;
}

// One subpath flattened to points, with whether it was closed.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// Appends the straight pieces of a quadratic segment (without its start),
// enough of them that no piece strays more than `tolerance` from the curve:
// a uniform cut into n pieces strays at most |p0 - 2c + p1| / (4 n^2).
void flattenQuad(Point p0, Point c, Point p1, double tolerance, std::vector<Point>& out) {
  const double bulge = std::hypot(p0.x - 2 * c.x + p1.x, p0.y - 2 * c.y + p1.y);
  const double wanted = std::ceil(std::sqrt(bulge / (4 * tolerance)));
  const int n = wanted >= kMaxPieces ? kMaxPieces : (wanted >= 1 ? static_cast<int>(wanted) : 1);
  for (int i = 1; i < n; ++i) out.push_back(lerpQuad(p0, c, p1, double(i) / n));
  out.push_back(p1);
}

std::vector<Polyline> flatten(const std::vector<Path::Element>& elements, double tolerance) {
  std::vector<Polyline> lines;
  for (const Path::Element& e : elements) {
    switch (e.verb) {
      case Path::Verb::move:
        lines.push_back({{e.to}, false});
        break;
      case Path::Verb::line:
        lines.back().points.push_back(e.to);
        break;
      case Path::Verb::quad:
        flattenQuad(lines.back().points.back(), e.control, e.to, tolerance, lines.back().points);
        break;
      case Path::Verb::close:
        lines.back().closed = true;
        break;
    }
  }
  return lines;
}

// Converts to Clipper's integers relative to `origin`; absent when a value is
// not finite or out of range.
std::optional<ClipperLib::Path> toClipper(const std::vector<Point>& points, Point origin) {
  ClipperLib::Path out;
  out.reserve(points.size());
  for (const Point& p : points) {
    const double dx = p.x - origin.x;
    const double dy = p.y - origin.y;
    if (!(std::fabs(dx) <= kMaxOffset) || !(std::fabs(dy) <= kMaxOffset)) return std::nullopt;
    const auto x = Numbers::roundToInt64(dx * kScale);
    const auto y = Numbers::roundToInt64(dy * kScale);
    if (!x || !y) return std::nullopt;
    out.emplace_back(*x, *y);
  }
  return out;
}

Path fromClipper(const ClipperLib::Paths& polygons, Point origin) {
  Path::Builder builder;
  for (const ClipperLib::Path& polygon : polygons) {
    if (polygon.empty()) continue;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point p{origin.x + static_cast<double>(polygon[i].X) / kScale,
                    origin.y + static_cast<double>(polygon[i].Y) / kScale};
      if (i == 0) {
        builder.moveTo(p);
      } else {
        builder.lineTo(p);
      }
    }
    builder.close();
  }
  return std::move(builder).build();
}

std::optional<Point> firstPoint(const Path& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.elements().front().to;
}

bool usable(double v) { return v > 0 && std::isfinite(v); }

}  // namespace

void Path::Builder::ensureOpen(Point p) {
  if (!open_) moveTo(hasStart_ ? start_ : p);
}

Path::Builder& Path::Builder::moveTo(Point p) {
  elements_.push_back({Verb::move, p, {}});
  start_ = p;
  open_ = true;
  hasStart_ = true;
  return *this;
}

Path::Builder& Path::Builder::lineTo(Point p) {
  ensureOpen(p);
  elements_.push_back({Verb::line, p, {}});
  return *this;
}

Path::Builder& Path::Builder::quadTo(Point control, Point p) {
  ensureOpen(p);
  elements_.push_back({Verb::quad, p, control});
  return *this;
}

Path::Builder& Path::Builder::close() {
  if (!open_) return *this;
  elements_.push_back({Verb::close, start_, {}});
  open_ = false;
  return *this;
}

Path Path::Builder::build() && { return Path(std::move(elements_)); }
Path Path::Builder::build() const& { return Path(elements_); }

Rect Path::bounds() const {
  Rect box = Rect::null();
  const auto add = [&box](Point p) { box = box.unionWith(Rect(p, {0, 0})); };
  Point current;
  for (const Element& e : elements_) {
    if (e.verb == Verb::quad) {
      if (const auto t = turningPoint(current.x, e.control.x, e.to.x)) {
        add(lerpQuad(current, e.control, e.to, *t));
      }
      if (const auto t = turningPoint(current.y, e.control.y, e.to.y)) {
        add(lerpQuad(current, e.control, e.to, *t));
      }
    }
    add(e.to);
    current = e.to;
  }
  return box;
}

namespace {

// Winding contribution of the straight edge a -> b for a ray from p towards
// +x; edges include their lower end and exclude their upper one.
int lineWinding(Point a, Point b, Point p) {
  if (a.y <= p.y && p.y < b.y) {
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    return x > p.x ? 1 : 0;
  }
  if (b.y <= p.y && p.y < a.y) {
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    return x > p.x ? -1 : 0;
  }
  return 0;
}

// Winding contribution of a quadratic segment: its y-monotonic pieces each
// cross the ray at most once, found by bisection.
int quadWinding(Point p0, Point c, Point p1, Point p) {
  double cuts[3] = {0, 1, 1};
  int count = 2;
  if (const auto t = turningPoint(p0.y, c.y, p1.y)) {
    cuts[1] = *t;
    count = 3;
  }
  int winding = 0;
  for (int i = 0; i + 1 < count; ++i) {
    const double ta = cuts[i];
    const double tb = cuts[i + 1];
    const Point a = lerpQuad(p0, c, p1, ta);
    const Point b = lerpQuad(p0, c, p1, tb);
    const bool up = a.y <= p.y && p.y < b.y;
    const bool down = b.y <= p.y && p.y < a.y;
    if (!up && !down) continue;
    double lo = ta;
    double hi = tb;
    for (int step = 0; step < 60; ++step) {
      const double mid = (lo + hi) / 2;
      const double y = lerpQuad(p0, c, p1, mid).y;
      if ((y < p.y) == up) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    if (lerpQuad(p0, c, p1, (lo + hi) / 2).x > p.x) winding += up ? 1 : -1;
  }
  return winding;
}

}  // namespace

bool Path::contains(Point p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return false;
  int winding = 0;
  Point start;
  Point current;
  for (const Element& e : elements_) {
    switch (e.verb) {
      case Verb::move:
        winding += lineWinding(current, start, p);  // the open subpath closes
        start = e.to;
        break;
      case Verb::line:
        winding += lineWinding(current, e.to, p);
        break;
      case Verb::quad:
        winding += quadWinding(current, e.control, e.to, p);
        break;
      case Verb::close:
        winding += lineWinding(current, start, p);
        break;
    }
    current = e.to;
  }
  winding += lineWinding(current, start, p);
  return winding != 0;
}

Path Path::strokedRound(double width, double tolerance) const {
  const std::optional<Point> origin = firstPoint(*this);
  if (!origin || !usable(width) || !usable(tolerance) || width / 2 > kMaxOffset) return Path();
  // Round caps and joins take about pi * sqrt(width / (4 * tolerance)) points
  // per turn; the floor on the tolerance bounds that for any width.
  const double arcTolerance = std::max(tolerance, width * kMinArcFraction);
  ClipperLib::ClipperOffset offset(kMiterLimit, arcTolerance * kScale);
  ClipperLib::Paths solution;
  try {
    for (const Polyline& line : flatten(elements_, tolerance)) {
      if (line.points.size() < 2) continue;  // a lone move marks nothing
      std::optional<ClipperLib::Path> path = toClipper(line.points, *origin);
      if (!path) return Path();
      offset.AddPath(*path, ClipperLib::jtRound,
                     line.closed ? ClipperLib::etClosedLine : ClipperLib::etOpenRound);
    }
    offset.Execute(solution, width / 2 * kScale);
  } catch (const ClipperLib::clipperException&) {
    return Path();
  }
  return fromClipper(solution, *origin);
}

Path Path::unite(const Path& subject, const Path& clip, double tolerance) {
  const std::optional<Point> origin = subject.isEmpty() ? firstPoint(clip) : firstPoint(subject);
  if (!origin || !usable(tolerance)) return Path();
  ClipperLib::Clipper clipper;
  for (const auto& [path, type] :
       {std::pair{&subject, ClipperLib::ptSubject}, std::pair{&clip, ClipperLib::ptClip}}) {
    for (const Polyline& line : flatten(path->elements(), tolerance)) {
      std::optional<ClipperLib::Path> polygon = toClipper(line.points, *origin);
      if (!polygon) return Path();
      try {
        clipper.AddPath(*polygon, type, true);
      } catch (const ClipperLib::clipperException&) {
        return Path();
      }
    }
  }
  ClipperLib::Paths solution;
  try {
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  } catch (const ClipperLib::clipperException&) {
    return Path();
  }
  return fromClipper(solution, *origin);
}

}  // namespace tracemark
