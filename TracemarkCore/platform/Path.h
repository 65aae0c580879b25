// An immutable outline made of straight and quadratic segments, the library's
// stand-in for the platform's drawing paths: the app fills what the canvas
// rules return (an arrow's outline). Besides building, it answers its bounding
// box and which points it fills, and it can stroke and unite outlines; those
// two flatten curves and return straight segments only.
#pragma once

#include <utility>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

class Path {
 public:
  enum class Verb { move, line, quad, close };

  // One step of the outline. `to` is the end point (unused by close);
  // `control` is read only for quad.
  struct Element {
    Verb verb = Verb::move;
    Point to;
    Point control;

    friend bool operator==(const Element&, const Element&) = default;
  };

  // Collects elements, then hands out the immutable path.
  class Builder {
   public:
    // Starts a new subpath at `p`.
    Builder& moveTo(Point p);
    // A straight segment to `p`. When no subpath is open it starts one at the
    // start of the last closed subpath, or at `p` on an empty builder.
    Builder& lineTo(Point p);
    // A quadratic segment to `p`; starts a subpath as lineTo does.
    Builder& quadTo(Point control, Point p);
    // Closes the open subpath back to its start; does nothing when none is open.
    Builder& close();
    Path build() &&;
    Path build() const&;

   private:
    void ensureOpen(Point p);
    std::vector<Element> elements_;
    Point start_;
    bool open_ = false;
    bool hasStart_ = false;
  };

  // The empty path.
  Path() = default;

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }

  // The smallest rectangle holding every point the outline passes (curves by
  // their extremes, not their control points). The null rectangle for a path
  // without points.
  Rect bounds() const;

  // Whether `p` is filled under the non-zero winding rule, every subpath
  // taken as closed. Points exactly on the outline may go either way; NaN is
  // never inside.
  bool contains(Point p) const;

  // The area covered by a pen of `width` drawn along the path, with round
  // caps and round joins, as closed straight-edged polygons within
  // `tolerance` of the true outline (at least 1/10,000 of the width). Closed
  // subpaths are stroked as rings; a zero-length segment gives a dot. Empty
  // when width or tolerance is not positive and finite, or when a coordinate
  // is not finite or too large to stroke.
  Path strokedRound(double width, double tolerance) const;

  // The union of `subject` and `clip`, each filled under the non-zero rule,
  // as closed straight-edged polygons (curves flattened within `tolerance`).
  // Empty when a coordinate is not finite or too large.
  static Path unite(const Path& subject, const Path& clip, double tolerance);

  // Element-wise; NaN coordinates never compare equal.
  friend bool operator==(const Path&, const Path&) = default;

 private:
  explicit Path(std::vector<Element> elements) : elements_(std::move(elements)) {}
  std::vector<Element> elements_;
};

}  // namespace tracemark
