// Points, sizes and rectangles in double precision with the semantics the
// canvas rules are written against: standardised rectangles, a null rectangle
// that means "no area", half-open point containment, and touching rectangles
// that meet in a zero-size intersection but do not intersect.
#pragma once

#include <cmath>
#include <limits>

namespace tracemark {

struct Point {
  double x = 0;
  double y = 0;

  // Plain floating-point equality: a NaN equals nothing, -0 equals +0.
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

// Euclidean distance (std::hypot).
inline double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// An origin and a size. The size may be negative; every accessor below reads
// the standardised rectangle (non-negative size) unless it says otherwise.
struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point origin, Size size) : origin(origin), size(size) {}
  Rect(double x, double y, double width, double height)
      : origin{x, y}, size{width, height} {}

  // The null rectangle: origin at +infinity, zero size. It stands for "no
  // area", is the identity of unionWith and the result of a failed
  // intersection or an inset past zero.
  static Rect null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
  }

  // True when either origin coordinate is +infinity.
  bool isNull() const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return origin.x == inf || origin.y == inf;
  }

  // True for the null rectangle and for a zero width or height.
  bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

  // The same area with a non-negative size; the null rectangle stays null.
  Rect standardized() const {
    if (isNull()) return null();
    Rect r = *this;
    if (r.size.width < 0) {
      r.origin.x += r.size.width;
      r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
      r.origin.y += r.size.height;
      r.size.height = -r.size.height;
    }
    return r;
  }

  double width() const { return std::fabs(size.width); }
  double height() const { return std::fabs(size.height); }
  double minX() const { return standardized().origin.x; }
  double minY() const { return standardized().origin.y; }
  double maxX() const { return standardized().origin.x + width(); }
  double maxY() const { return standardized().origin.y + height(); }
  double midX() const { return standardized().origin.x + width() / 2; }
  double midY() const { return standardized().origin.y + height() / 2; }
  Point center() const { return {midX(), midY()}; }

  // True when minX <= p.x < maxX and minY <= p.y < maxY: a point on a minimum
  // edge is inside, one on a maximum edge outside. False for null and empty.
  bool contains(Point p) const {
    if (isEmpty()) return false;
    const Rect r = standardized();
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
  }

  // True when `other` lies inside this rectangle, shared edges allowed. Every
  // rectangle contains the null rectangle; the null rectangle contains nothing
  // else.
  bool contains(const Rect& other) const {
    if (other.isNull()) return true;
    if (isNull()) return false;
    const Rect a = standardized();
    const Rect b = other.standardized();
    return b.origin.x >= a.origin.x && b.origin.y >= a.origin.y &&
           b.origin.x + b.size.width <= a.origin.x + a.size.width &&
           b.origin.y + b.size.height <= a.origin.y + a.size.height;
  }

  // The common area; null when either is null or they are apart. Rectangles
  // that only touch meet in a rectangle of zero width or height, not null.
  Rect intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x1 = std::fmax(a.origin.x, b.origin.x);
    const double y1 = std::fmax(a.origin.y, b.origin.y);
    const double x2 = std::fmin(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y2 = std::fmin(a.origin.y + a.size.height, b.origin.y + b.size.height);
    if (x2 < x1 || y2 < y1) return null();
    return Rect(x1, y1, x2 - x1, y2 - y1);
  }

  // True when the intersection has area: false for touching rectangles and
  // whenever either is null or empty.
  bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

  // The smallest rectangle holding both; the null rectangle is the identity.
  // Empty but non-null rectangles take part (a zero rectangle pulls in 0,0).
  Rect unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x1 = std::fmin(a.origin.x, b.origin.x);
    const double y1 = std::fmin(a.origin.y, b.origin.y);
    const double x2 = std::fmax(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y2 = std::fmax(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return Rect(x1, y1, x2 - x1, y2 - y1);
  }

  // The standardised rectangle moved by (dx, dy); null stays null.
  Rect offsetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
  }

  // The standardised rectangle shrunk by dx on the left and right and dy on
  // the top and bottom (negative values grow it); null when a side would go
  // negative, and null stays null.
  Rect insetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
  }

  // Equality of the standardised rectangles (two null rectangles are equal);
  // NaN components never compare equal.
  friend bool operator==(const Rect& a, const Rect& b) {
    if (a.isNull() && b.isNull()) return true;
    const Rect x = a.standardized();
    const Rect y = b.standardized();
    return x.origin == y.origin && x.size == y.size;
  }
};

}  // namespace tracemark
