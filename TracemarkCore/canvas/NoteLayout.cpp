/*
 * Places a picture in a view, finds room for notes next to boxes and at arrow tails, and bends
 * arrows so that they miss given rectangles. The searches work through candidates in order of
 * preference, so the order of the lists and loops decides the result as much as the tests do. A
 * curved arrow is turned into a row of squares, which lets notes and arrows be tested alike as
 * plain rectangles. Results depend only on the arguments, and the factors s and k scale the note
 * sizes and gaps.
 */
#include "TracemarkCore/canvas/NoteLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TracemarkCore/canvas/ArrowCurve.h"
#include "TracemarkCore/canvas/NoteLayoutInternal.h"
#include "TracemarkCore/document/TextSide.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/RectSet.h"

namespace tracemark::NoteLayout {

namespace {

using Numbers::roundHalfAway;

// --- Picture placement -------------------------------------------------------

// Room the view keeps round the picture: below it, and beside it for margins.
constexpr double kViewBottomRoom = 300;
constexpr double kAboveSideRoom = 240;
constexpr double kBesideMargin = 104;
constexpr double kBesideSlack = 8;
constexpr double kBesideLeftMargin = 40;
// Keeps the scale positive when the view leaves no room and the fractions in scalesFor come out as
// zero or negative.
constexpr double kMinScale = 0.02;
// Vertical room (not scaled) kept over and under a picture beside its notes.
constexpr double kBesideBand = 260;

// The scales of a picture placed with its notes above it and beside it.
struct Scales {
  double above;
  double beside;
};

// Both scales are capped at 1, so a picture is shrunk but never enlarged. For an image of 1600 x
// 900 in a view of 1200 x 1000 with top 100, the height allows (1000 - 300 - 100) / 900 = 0.67 and
// the width above allows (1200 - 240) / 1600 = 0.6, so `above` is 0.6.
Scales scalesFor(double imageWidth, double imageHeight, double viewWidth, double viewHeight,
                 double top, double k) {
  // Sizes of 1 or less count as 1, which avoids a division by zero for an empty image.
  const double w = imageWidth > 1 ? imageWidth : 1;
  const double h = imageHeight > 1 ? imageHeight : 1;
  // The margin beside the picture grows with k but does not shrink for k below 1, while the note
  // width taken off with it follows k both ways.
  const double m = k > 1 ? k : 1;
  const double vertical = (viewHeight - kViewBottomRoom - top) / h;
  const double above =
      std::max(kMinScale, std::min({1.0, (viewWidth - kAboveSideRoom) / w, vertical}));
  const double beside =
      std::max(kMinScale,
               std::min({1.0, (viewWidth - kBesideMargin * m - minNoteWidth * k - kBesideSlack) / w,
                         vertical}));
  return {above, beside};
}

Side sideFor(double imageWidth, double imageHeight, const Scales& scales) {
  if (isWide(imageWidth, imageHeight)) return Side::above;
  // Notes go beside the picture unless that would shrink it below sideRatio times the scale it
  // could have with its notes above.
  return scales.beside < sideRatio * scales.above ? Side::above : Side::beside;
}

// --- Notes beside boxes ------------------------------------------------------

// Least room for a note above a box, and the height of the bands searched
// for notes beside and below it; marks are kept this far from a note.
constexpr double kNoteRoom = 60;
constexpr double kBandHeight = 90;
constexpr double kMarkClearance = 8;
// A note laid inside its box keeps this much of the box's width to its left
// (and twice this in all) clear.
constexpr double kInsideIndent = 24;

// The area notes stay in: inset by min(4% of its width, 32 s) on every side,
// but never past its middle line, so that a low area keeps a place for notes
// instead of turning into the null rectangle.
Rect innerArea(const Rect& area, double s) {
  // The inset comes from the width alone, also for the top and bottom edges; the second limit
  // below is what keeps it within half of a low area's height.
  const double inset = std::min(0.04 * area.width(), maxInset * s);
  return area.insetBy(std::min(inset, area.width() / 2), std::min(inset, area.height() / 2));
}

// The least minX of the obstacles at or right of x that overlap [top, bottom]
// strictly, when below `limit`; otherwise the limit.
double cutAt(std::span<const Rect> obstacles, double x, double top, double bottom, double limit) {
  double end = limit;
  for (const Rect& o : obstacles) {
    // An obstacle that starts left of x does not shorten the span, even when it covers x. Callers
    // have to test the resulting band for overlap as well, as freeBoxNote does with `clear`.
    if (o.minX() >= x && o.minY() < bottom && o.maxY() > top && o.minX() < end) end = o.minX();
  }
  return end;
}

}  // namespace

// --- Picture placement -------------------------------------------------------

bool isWide(double width, double height) { return width >= wideRatio * height && height > 0; }

// Takes the same two steps as imageRect, so for the same sizes, top and k the side named here is
// the side the picture is really placed for.
Side chooseSide(double imageWidth, double imageHeight, double viewWidth, double viewHeight,
                double top, double k) {
  return sideFor(imageWidth, imageHeight,
                 scalesFor(imageWidth, imageHeight, viewWidth, viewHeight, top, k));
}

Rect imageRect(const Rect& image, const Rect& view, double top, double k) {
  const double viewWidth = view.width();
  const double viewHeight = view.height();
  const Scales scales = scalesFor(image.width(), image.height(), viewWidth, viewHeight, top, k);
  const Side side = sideFor(image.width(), image.height(), scales);
  const double scale = side == Side::above ? scales.above : scales.beside;
  const double w = image.width() * scale;
  const double h = image.height() * scale;
  // The height left over once the picture and `top` are taken off; it is 0 when they do not fit,
  // which makes the limits below collapse to 0 instead of turning negative.
  const double free = std::max(0.0, viewHeight - top - h);
  // The offset from the view's top edge that would leave the picture's vertical centre where it is
  // now. The branches below only move it as far as their limits demand, so the picture does not
  // jump when its scale changes.
  const double keep = image.midY() - view.minY() - h / 2;
  const double m = k > 1 ? k : 1;
  double x = 0;
  double y = 0;
  if (side == Side::above) {
    x = roundHalfAway((viewWidth - w) / 2);
    // The lower limit gives the notes above their band, but at most 60% of the free height. The
    // upper limit leaves a band below the picture too, unless 40% of the free height is less than
    // that band; then it is the 60% mark. Either way hi is not below lo, so the clamp is well
    // defined.
    const double lo = std::min(0.6 * free, aboveBand * k);
    const double hi = 0.4 * free < aboveBand ? 0.6 * free : std::max(lo, free - aboveBand);
    y = std::min(hi, std::max(keep, lo));
  } else {
    const double r = viewWidth - w;
    // Centres the picture together with its column of notes. While the column is limited by the
    // room, r - 104 m, the result is (104 m - 40 m) / 2 = 32 m whatever r is; once it reaches its
    // greatest width, further room is shared out on both sides.
    x = std::floor((r - kBesideLeftMargin * m - std::min(r - kBesideMargin * m, maxNoteWidth * k)) /
                   2);
    // With less than 260 free on each side the picture is centred. Otherwise it stays near its old
    // place: with 600 free and keep = 100, y becomes 260, and it could go no lower than 340.
    y = free / 2 < kBesideBand ? free / 2
                               : std::min(std::max(keep, kBesideBand), free - kBesideBand);
  }
  // Only the origin is rounded, and the size keeps the exact scale. The limit at 0 stops a picture
  // wider than its room from starting left of the view.
  return Rect(view.minX() + std::max(0.0, x), roundHalfAway(view.minY() + y), w, h);
}

// --- Notes beside boxes ------------------------------------------------------

Extent spanWithin(std::optional<Interval> range, bool flushRight, const Rect& rect, double s) {
  // The note takes the width of the rect, held between the least note width and the greatest span
  // width. A narrow rect gets its note centred on it, a very wide one gets it at its left edge, or
  // at its right edge with flushRight.
  const double width0 = std::min(maxSpanWidth * s, std::max(rect.width(), minNoteWidth * s));
  double start = rect.minX();
  if (rect.width() < minNoteWidth * s) {
    start = rect.midX() - width0 / 2;
  } else if (rect.width() > maxSpanWidth * s && flushRight) {
    start = rect.maxX() - width0;
  }
  double width = width0;
  double x = start;
  if (range) {
    // An empty or reversed range still gives a width of 1, so the note does not end up with a zero
    // or negative width.
    width = std::min(width0, std::max(range->hi - range->lo, 1.0));
    // The right limit is applied last. As the width was already cut to the range, a range at least
    // 1 wide holds the whole span before rounding.
    x = std::min(std::max(start, range->lo), range->hi - width);
  }
  // The width is rounded down and x to the nearest whole number, so the right edge can pass the
  // limit by at most half a unit.
  return {roundHalfAway(x), std::floor(width)};
}

Extent noteSpan(const Rect& box, const Rect& area, double s) {
  return spanWithin(Interval{area.minX(), area.maxX()}, false, box, s);
}

// Finds the nearest rect straight above or below the point and gives the span from the point to
// that rect's right edge. For a point at x = 100 under a rect from 80 to 300, with maxX = 250, the
// span starts at 100 and is 150 wide. It is absent when no such rect exists or too little width is
// left.
std::optional<Extent> spanToEdge(std::span<const Rect> rects, Point point, double minX, double maxX,
                                 double s) {
  const Rect* chosen = nullptr;
  double nearest = 0;
  for (const Rect& r : rects) {
    if (!(r.minX() <= point.x && point.x <= r.maxX())) continue;
    double distance = 0;
    if (point.y < r.minY()) {
      distance = r.minY() - point.y;
    } else if (point.y > r.maxY()) {
      distance = point.y - r.maxY();
    } else {
      // A rect level with the point, edges included, is passed over: it holds the point and so is
      // neither above nor below it.
      continue;
    }
    // The strict comparison keeps the earlier rect when two are equally far away.
    if (!chosen || distance < nearest) {
      chosen = &r;
      nearest = distance;
    }
  }
  if (!chosen) return std::nullopt;
  const double x = std::max(point.x, minX);
  const double width = std::min(maxX, chosen->maxX()) - x;
  if (!(width >= minInsideWidth * s)) return std::nullopt;
  return Extent{roundHalfAway(x), std::floor(width)};
}

Extent fitRight(double x, double minX, double maxX, double s) {
  const double want = std::min(maxX - minX, minNoteWidth * s);
  // When the least width fits right of x, the note stays at x and takes up to the greatest note
  // width. Otherwise it moves left until it ends at maxX and has only the least width, or the
  // whole range if that is narrower.
  if (maxX - x >= want) return {x, std::floor(std::min(maxNoteWidth * s, maxX - x))};
  return {std::max(minX, maxX - want), std::floor(want)};
}

// Always returns a place, as it looks only at the box and the area and not at other notes or
// marks; freeBoxNote is the variant that avoids those. Wide boxes prefer a note above, others one
// to the right, then above, left and below, and as a last resort the note goes inside the box.
Note boxNote(const Rect& box, const Rect& area, double s) {
  const Rect o = innerArea(area, s);
  const double halfGap = gap * s / 2;
  // A note beside the box starts level with the box's top, moved up if needed to leave 60 s above
  // the bottom of the inner area. With s = 1, an inner area from 20 to 780 and a box top at 760,
  // the note starts at 720.
  const double top =
      std::min(std::max(o.minY(), o.maxY() - kNoteRoom * s), std::max(box.minY(), o.minY()));
  const bool roomAbove = box.minY() - halfGap - o.minY() >= kNoteRoom * s;
  const bool wide = isWide(box.width(), box.height());
  const auto above = [&] {
    const Extent span = noteSpan(box, area, s);
    // The point of an aboveLeading note is its bottom left corner, so the text grows upward from
    // the box. For the other notes returned here it is the top left corner.
    return Note{TextSide::aboveLeading, {span.x, box.minY() - halfGap}, span.width};
  };
  if (wide && roomAbove) return above();

  const double rightRoom = o.maxX() - (box.maxX() + gap * s);
  if (rightRoom >= minNoteWidth * s) {
    return {TextSide::right,
            {box.maxX() + gap * s, top},
            std::floor(std::min(maxNoteWidth * s, rightRoom))};
  }
  if (roomAbove) return above();

  const double leftRoom = box.minX() - gap * s - o.minX();
  if (leftRoom >= minNoteWidth * s) {
    const double width = std::floor(std::min(maxNoteWidth * s, leftRoom));
    // The text still runs rightward from its point, so the side is `right` although the note lies
    // left of the box. Its x is found by going back from the box by the gap and the width.
    return {TextSide::right, {box.minX() - gap * s - width, top}, width};
  }
  if (o.maxY() - (box.maxY() + halfGap) >= kNoteRoom * s) {
    const Extent span = noteSpan(box, area, s);
    return {TextSide::right, {span.x, box.maxY() + halfGap}, span.width};
  }
  Rect inside = box.intersection(o);
  // A box wholly outside the inner area has no overlap with it, so the inner area itself stands in
  // for the box.
  if (inside.isNull()) inside = o;
  // The indented width may be tiny or negative in a small box; the second term then gives a
  // readable width that can stick out of the box, and the limit on x below keeps the right end
  // within the inner area.
  const double width = std::max(std::min(inside.width() - 2 * kInsideIndent * s, maxNoteWidth * s),
                                std::min(o.width(), minInsideWidth * s));
  const double x = std::min(o.maxX() - width, inside.minX() + kInsideIndent * s);
  return {TextSide::right, {x, inside.minY() + halfGap}, std::floor(width)};
}

// Tries the four sides of the box and returns the first place that is free, or nothing, so that
// the caller can fall back on something else. A band of fixed height stands in for the note, as
// the number of its text lines is not known here.
std::optional<Note> freeBoxNote(std::span<const Rect> notes, std::span<const Rect> marks,
                                const Rect& box, const Rect& area, double s) {
  std::vector<Rect> obstacles;
  obstacles.reserve(notes.size() + marks.size());
  // Growing the obstacles once puts the required clearance into them, so the bands can be tested
  // for plain overlap. Notes get half the gap on each side, marks 8 s.
  for (const Rect& r : notes) obstacles.push_back(r.insetBy(-gap * s / 2, -gap * s / 2));
  for (const Rect& r : marks)
    obstacles.push_back(r.insetBy(-kMarkClearance * s, -kMarkClearance * s));

  const Rect o = innerArea(area, s);
  const double width0 = std::min(maxSpanWidth * s, std::max(box.width(), minNoteWidth * s));
  const double spanX =
      roundHalfAway(box.width() < minNoteWidth * s ? box.midX() - width0 / 2 : box.minX());
  const double spanWidth = std::floor(width0);
  const double halfGap = gap * s / 2;
  const double bandY = std::max(box.minY(), o.minY());

  // A band of `width` from x; a note when wide enough, inside o and clear of
  // every obstacle.
  const auto clear = [&](double x, double top, double height, double width) {
    // The negation also turns down a NaN width. Checking the width first also rejects bands that
    // cutAt left with no room, before a rect is built from them.
    if (!(width >= minNoteWidth * s)) return false;
    const Rect r(x, top, width, height);
    return o.contains(r) && !RectSet::anyIntersects(obstacles, r);
  };
  // Bands reaching rightward stop at the first obstacle in their way.
  const auto reach = [&](double x, double top, double height, double limit) {
    return cutAt(obstacles, x, top, top + height, limit) - x;
  };
  const auto tryAbove = [&]() -> std::optional<Note> {
    const double bottom = box.minY() - halfGap;
    const double top = bottom - kNoteRoom * s;
    // The band ends at the first obstacle to its right, so a partly blocked place is still used
    // with a narrower note as long as the least width remains.
    const double width = reach(spanX, top, kNoteRoom * s, std::min(spanX + spanWidth, o.maxX()));
    if (!clear(spanX, top, kNoteRoom * s, width)) return std::nullopt;
    return Note{TextSide::aboveLeading, {spanX, bottom}, std::floor(width)};
  };
  const auto tryBelow = [&]() -> std::optional<Note> {
    const double y = box.maxY() + halfGap;
    const double width = reach(spanX, y, kBandHeight * s, std::min(spanX + spanWidth, o.maxX()));
    if (!clear(spanX, y, kBandHeight * s, width)) return std::nullopt;
    return Note{TextSide::right, {spanX, y}, std::floor(width)};
  };
  const auto tryRight = [&]() -> std::optional<Note> {
    const double x = box.maxX() + gap * s;
    const double width = reach(x, bandY, kBandHeight * s, std::min(x + maxNoteWidth * s, o.maxX()));
    if (!clear(x, bandY, kBandHeight * s, width)) return std::nullopt;
    return Note{TextSide::right, {x, bandY}, std::floor(width)};
  };
  const auto tryLeft = [&]() -> std::optional<Note> {
    // Unlike the others, this band has a fixed right end next to the box, so it is not shortened
    // at obstacles: one of them anywhere in its full width rules it out.
    const double width = std::min(box.minX() - gap * s - o.minX(), maxNoteWidth * s);
    const double x = box.minX() - gap * s - width;
    if (!clear(x, bandY, kBandHeight * s, width)) return std::nullopt;
    return Note{TextSide::right, {x, bandY}, std::floor(width)};
  };

  // A wide box has long edges above and below, so those are tried before its sides. Any other box
  // starts at the right, and the place below comes last.
  if (isWide(box.width(), box.height())) {
    if (auto n = tryAbove()) return n;
    if (auto n = tryBelow()) return n;
    if (auto n = tryRight()) return n;
    return tryLeft();
  }
  if (auto n = tryRight()) return n;
  if (auto n = tryAbove()) return n;
  if (auto n = tryLeft()) return n;
  return tryBelow();
}

// --- Note spots at arrow tails ------------------------------------------------

Rect noteRect(const ArrowSpot& spot, Point tail, double gap, double lineHeight, double lines) {
  // `tailAt` is the share of the note's width that lies left of the tail. With the tail at (100,
  // 100), gap 10, two lines of 20, width 80 and tailAt 0.25, a note above covers x from 80 to 160
  // and y from 50 to 90. Beside the tail, the middle of the first line is level with it. A
  // positive lift moves the note up, except below the tail, where it moves it down, and for
  // aboveLeading, which ignores it.
  const double w = spot.width;
  const double h = lineHeight * lines;
  const double f = spot.tailAt.value_or(0.5);
  switch (spot.side) {
    case TextSide::left:
      return Rect(tail.x - gap - w, tail.y - lineHeight / 2 - spot.lift, w, h);
    case TextSide::right:
      return Rect(tail.x + gap, tail.y - lineHeight / 2 - spot.lift, w, h);
    case TextSide::above:
      return Rect(tail.x - w * f, tail.y - gap - h - spot.lift, w, h);
    case TextSide::below:
      return Rect(tail.x - w * f, tail.y + gap + spot.lift, w, h);
    case TextSide::aboveLeading:
      return Rect(tail.x - w * f, tail.y - gap - h, w, h);
  }
  return Rect::null();
}

bool fits(bool checkMarks, std::span<const Rect> notes, std::span<const Rect> marks,
          const Rect& rect, double minX, double maxX) {
  // Half a unit of tolerance lets notes pass whose edges were moved by rounding. Only the
  // horizontal limits are checked; nothing here bounds a note vertically.
  if (!(rect.minX() >= minX - 0.5 && rect.maxX() <= maxX + 0.5)) return false;
  if (RectSet::anyIntersects(notes, rect)) return false;
  return !checkMarks || !RectSet::anyIntersects(marks, rect);
}

namespace {

// Fractions of a note's width tried either side of the preferred one.
constexpr double kFractionStep = 0.125;
// Eight steps of 0.125 span a whole note width, so every fraction from 0 to 1 that lies on the
// steps is reached from any preferred fraction in that range.
constexpr int kFractionSteps = 8;
// Width factors tried by wideSpot, widest last.
constexpr double kWiderFactors[] = {1.2, 1.4, 1.6, 1.8, 2.0, 2.4, 2.8, 3.2, 3.6, 4.0};
// Arrow samples: at least this many; otherwise one per 4 stroke widths.
constexpr int64_t kMinCurveSamples = 12;

bool besideTail(TextSide side) { return side == TextSide::left || side == TextSide::right; }

// Appends only new values, so a list built with it keeps its order of preference. The comparison
// is exact, which suits values that were rounded before.
void addUnique(std::vector<double>& list, double value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void addUnique(std::vector<TextSide>& list, TextSide value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The number of curve samples for an arrow; absent when it is not finite.
std::optional<int64_t> sampleCount(Point tail, Point head, double strokeWidth) {
  const double length = distance(tail, head);
  if (!std::isfinite(length)) return std::nullopt;
  // A zero, negative or NaN stroke width counts as 0.1, so the division below stays defined.
  const double pen = strokeWidth > 0.1 ? strokeWidth : 0.1;
  // An arrow 400 long with a stroke of 4 gets 400 / 16 = 25 samples; one 50 long would get 4 and
  // is raised to 12. The upper limit is compared before the cast, as a huge double does not fit an
  // int64_t.
  const double wanted = std::ceil(length / (4 * pen));
  if (wanted >= static_cast<double>(maxCurveSamples)) return maxCurveSamples;
  return std::max(kMinCurveSamples, static_cast<int64_t>(std::max(wanted, 0.0)));
}

// Whether hypot(dx, dy) is below `limit` (or equal to it, with orEqual). The
// squared length decides unless it lies within rounding of the limit; only
// then is the slower hypot taken, so the answer is always hypot's.
bool lengthWithin(double dx, double dy, double limit, bool orEqual) {
  constexpr double kSlack = 1e-12;
  const double squared = dx * dx + dy * dy;
  const double limitSquared = limit * limit;
  // Zero and negative limits, and squares that overflow or become subnormal, cannot be judged by
  // squared length and go straight to hypot.
  if (limit > 0 && std::isfinite(squared) && std::isnormal(limitSquared) &&
      std::isfinite(limitSquared)) {
    if (squared < limitSquared * (1 - kSlack)) return true;
    if (squared > limitSquared * (1 + kSlack)) return false;
  }
  const double length = std::hypot(dx, dy);
  return orEqual ? length <= limit : length < limit;
}

// Calls visit(square) for each square along the curve, in curve order, until
// it returns false. Returns false when a visit did.
template <class Visit>
bool forEachSquare(const std::optional<Point>& bend, Point tail, Point head, double strokeWidth,
                   double pad, double skipRadius, Visit visit) {
  const std::optional<int64_t> n = sampleCount(tail, head, strokeWidth);
  // An arrow of non-finite length has no squares, which counts as a complete walk.
  if (!n) return true;
  const double length = distance(tail, head);
  const Point control = ArrowCurve::control(bend, tail, head);
  // Squares near the head are larger to cover the arrowhead: 12 stroke widths each way instead of
  // 3. With length 100 and stroke 4 the large ones apply within min(62, 104) = 62 of the head,
  // with half sides of 48 and 12 plus the pad.
  const double nearHead = std::min(0.62 * length, 26 * strokeWidth);
  const double bigHalf = pad + strokeWidth * 12;
  const double smallHalf = pad + strokeWidth * 3;
  const double last = static_cast<double>(*n - 1);
  for (int64_t j = 0; j < *n; ++j) {
    const Point p = ArrowCurve::point(tail, control, head, static_cast<double>(j) / last);
    // Points nearer the tail than skipRadius make no square, so that what lies at the start of the
    // arrow does not block it. A radius of 0 skips nothing.
    if (lengthWithin(p.x - tail.x, p.y - tail.y, skipRadius, false)) continue;
    const double half =
        lengthWithin(head.x - p.x, head.y - p.y, nearHead, true) ? bigHalf : smallHalf;
    if (!visit(Rect(p.x - half, p.y - half, 2 * half, 2 * half))) return false;
  }
  return true;
}

bool curveClear(const std::optional<Point>& bend, const RectSet& obstacles, Point tail, Point head,
                double strokeWidth, double skipRadius) {
  // The walk stops at the first square that touches an obstacle, which makes blocked curves cheap
  // to reject.
  return forEachSquare(bend, tail, head, strokeWidth, 0, skipRadius,
                       [&](const Rect& square) { return !obstacles.intersects(square); });
}

constexpr Interval kNearRange{-0.7, 0.7};
constexpr double kNearStep = 0.05;
constexpr Interval kFarRange{-3.0, 3.0};
constexpr double kFarStep = 0.1;
// The stride runs just past the range's top so that the top itself is in.
constexpr double kRangeEndSlack = 0.001;

double roundToHundredths(double v) { return roundHalfAway(v * 100) / 100; }

// Only the second number of a bend is looked at. It splits the grids so that the far one adds just
// the bends the usual limit leaves out.
bool isFar(Point pair) { return std::fabs(pair.y) > ArrowCurve::maxAcross; }

}  // namespace

std::vector<ArrowSpot> spotCandidates(TextSide side, const ArrowSpot& current, double width,
                                      double minX, double maxX, double inset, Point tail,
                                      Point head) {
  if (besideTail(side)) {
    // Beside the tail the fraction has no effect on the place, so one candidate is enough. It
    // holds a fraction only if the current spot does.
    return {ArrowSpot{side, width, current.tailAt ? std::optional<double>(0.5) : std::nullopt, 0}};
  }
  const double w = width > 1 ? width : 1;
  const double margin = std::min(inset / w, 0.5);
  double preferred = 0.5;
  // An unchanged side and width keep the current fraction, so the note does not slide along for no
  // reason; otherwise a fitting one is worked out from the arrow and the limits.
  if (side == current.side && width == current.width) {
    preferred = current.tailAt.value_or(0.5);
  } else if (width > 0) {
    preferred = TextSides::tailFraction(tail, head, width, inset, minX, maxX);
  }
  std::vector<ArrowSpot> spots;
  spots.reserve(1 + 2 * kFractionSteps);
  // The preferred fraction goes in even when it lies outside the margins; the margins apply only
  // to the steps around it. With preferred 0.5 and margin 0.1 the order is 0.5, 0.375, 0.625,
  // 0.25, 0.75, 0.125, 0.875.
  spots.push_back({side, width, preferred, 0});
  for (int i = 1; i <= kFractionSteps; ++i) {
    for (const double f : {preferred - i * kFractionStep, preferred + i * kFractionStep}) {
      if (margin <= f && f <= 1 - margin) spots.push_back({side, width, f, 0});
    }
  }
  return spots;
}

std::vector<Rect> arrowObstacles(const std::optional<Point>& bend, Point tail, Point head,
                                 double strokeWidth, double pad, double skipRadius) {
  std::vector<Rect> squares;
  // The visitor never stops the walk, so the squares of the whole curve are listed in order from
  // tail to head.
  forEachSquare(bend, tail, head, strokeWidth, pad, skipRadius, [&](const Rect& square) {
    squares.push_back(square);
    return true;
  });
  return squares;
}

// Keeps the current spot if it still works, then searches in passes that give way step by step:
// the full width, then other widths in the wider range if there is one, and last the same places
// with marks ignored. Notes are never ignored in a search.
ArrowSpot findArrowSpot(const SpotSearch& s) {
  const ArrowSpot& current = s.current;
  const auto rectOf = [&](const ArrowSpot& spot, double lines) {
    return noteRect(spot, s.tail, s.gap, s.lineHeight, lines);
  };
  const Rect now = rectOf(current, s.lines);
  // Marks can move the current spot only when a range is given, and even then only those that
  // touch its first line. Testing the whole height would make notes move more readily.
  if (now.minX() >= s.minX - 0.5 && now.maxX() <= s.maxX + 0.5 &&
      !RectSet::anyIntersects(s.notes, now) &&
      (!s.range || !RectSet::anyIntersects(s.marks, rectOf(current, 1)))) {
    return current;
  }

  std::vector<TextSide> sides = {current.side};
  // Of the two vertical sides, and of the two horizontal ones, the side away from the head comes
  // first, so that the arrow does not run through its own note. With the head below and to the
  // right and the note now at the right, the order is right, above, below, left.
  const bool headBelow = s.tail.y <= s.head.y;
  const bool headRight = s.tail.x <= s.head.x;
  addUnique(sides, headBelow ? TextSide::above : TextSide::below);
  addUnique(sides, headBelow ? TextSide::below : TextSide::above);
  addUnique(sides, headRight ? TextSide::left : TextSide::right);
  addUnique(sides, headRight ? TextSide::right : TextSide::left);

  const double w = current.width;
  std::vector<double> widths;
  // For a width of 240 and a least width of 100 this lists 240, 180, 132, 100. With a least width
  // of 200 it is just 240, 200, as equal values are dropped.
  addUnique(widths, std::max(s.minWidth, roundHalfAway(w)));
  addUnique(widths, std::max(s.minWidth, roundHalfAway(0.75 * w)));
  addUnique(widths, std::max(s.minWidth, roundHalfAway(0.55 * w)));
  addUnique(widths, roundHalfAway(s.minWidth));

  // The first candidate that fits, over the widths, sides and the candidates
  // of each, laid out within [lo, hi].
  const auto search = [&](std::span<const double> list, bool checkMarks, double lo,
                          double hi) -> std::optional<ArrowSpot> {
    // Width is the outer loop, so a full-width note on a less liked side wins over a narrower one
    // on the current side.
    for (const double width : list) {
      for (const TextSide side : sides) {
        for (const ArrowSpot& spot :
             spotCandidates(side, current, width, lo, hi, s.inset, s.tail, s.head)) {
          if (fits(checkMarks, s.notes, s.marks, rectOf(spot, s.lines), lo, hi)) return spot;
        }
      }
    }
    return std::nullopt;
  };

  if (auto spot = search(std::span<const double>(widths).first(1), true, s.minX, s.maxX)) {
    return *spot;
  }
  if (s.range) {
    std::vector<double> longer;
    // A preferred width is tried only when it exceeds the first width, and then before the others,
    // as the range may have room that the ordinary limits lack.
    if (s.preferredWidth && *s.preferredWidth > widths.front()) {
      longer.push_back(roundHalfAway(*s.preferredWidth));
    }
    longer.insert(longer.end(), widths.begin(), widths.end());
    if (auto spot = search(longer, true, s.range->lo, s.range->hi)) return *spot;
  }
  if (auto spot = search(widths, false, s.minX, s.maxX)) return *spot;
  if (s.range) {
    if (auto spot = search(widths, false, s.range->lo, s.range->hi)) return *spot;
  }
  // Nothing fitted. The caller gets the current spot back, just as when that spot was fine, so the
  // result alone does not say which it was.
  return current;
}

// Tries widths, line counts, lifts and fractions, in that nesting, with marks always respected.
// Without a score the first fit is returned; with one, the lowest score wins, and the search ends
// early at 0. The result is absent when nothing fits.
std::optional<ArrowSpot> wideSpot(const WideSearch& search, Measure measure,
                                  std::optional<Score> score) {
  const ArrowSpot& current = search.current;
  const std::optional<double>& minWidth = search.minWidth;
  const Point tail = search.tail;
  const double gap = search.gap;
  const double lineHeight = search.lineHeight;
  const double maxWidth = search.maxWidth;
  // An infinite line height would make the shifts endless.
  if (!std::isfinite(lineHeight)) return std::nullopt;
  const TextSide side = current.side;
  const double w = current.width;

  // The current width comes first, then wider ones, then narrower ones. For w = 100, maxWidth 150
  // and minWidth 70 the list is 100, 120, 140, 150, 90, 77, 70.
  std::vector<double> widths = {w};
  for (const double factor : kWiderFactors) {
    const double v = roundHalfAway(w * factor);
    if (v <= maxWidth + 0.5 && v > widths.back()) widths.push_back(v);
  }
  if (maxWidth > widths.back() + 0.5) widths.push_back(roundHalfAway(maxWidth));
  if (minWidth) {
    // Stops at a width that rounds to nothing, so a negative minimum or an
    // infinite width cannot make the list endless.
    for (double v = 0.9 * w; v > *minWidth + 0.5 && v >= 0.5 && std::isfinite(v); v *= 0.85) {
      widths.push_back(roundHalfAway(v));
    }
    // Rounded up, so that the last width does not fall below the minimum.
    if (w > *minWidth + 0.5) widths.push_back(std::ceil(*minWidth));
  }

  std::vector<std::optional<double>> fractions = {current.tailAt};
  if (!besideTail(side) && current.tailAt) {
    const double at = *current.tailAt;
    const size_t first = fractions.size();
    for (int i = 0; i <= 20; ++i) {
      const double f = i / 20.0;
      if (std::fabs(f - at) > 0.001) fractions.push_back(f);
    }
    // The current fraction stays in front, and the twentieths follow from the nearest to the
    // farthest, so the note slides no further than it must. From 0.5 the next two are 0.45 and
    // 0.55.
    std::stable_sort(fractions.begin() + static_cast<std::ptrdiff_t>(first), fractions.end(),
                     [at](const std::optional<double>& a, const std::optional<double>& b) {
                       return std::fabs(*a - at) < std::fabs(*b - at);
                     });
  }

  const double step = lineHeight / 4 > 1 ? lineHeight / 4 : 1;
  std::vector<double> lifts;
  std::optional<ArrowSpot> best;
  int64_t bestScore = 0;
  for (const double width : widths) {
    // A spot with one spare line is looked for first; only if none is found at this width, or a
    // score is still above 0, is the measured count itself used.
    for (const double extra : {1.0, 0.0}) {
      const double measured = measure(width);
      const double lines = extra + std::max(1.0, measured);
      // A count that is not a number, or huge, would never fit and would
      // make the shifts below endless.
      if (!std::isfinite(measured) || !(lines <= maxLines)) continue;
      const double h = lineHeight * lines;

      lifts.assign(1, 0);
      // Beside the tail the note can rise until its last line is level with the tail, and the
      // negative lifts below lower it by up to two lines. With a line height of 20 and 3 lines
      // these are steps of 5 up to 40 and down to -40. Above or below the tail it only moves away,
      // by up to two lines.
      const double upTo = besideTail(side) ? lineHeight * (lines - 1) + 0.5 : 2 * lineHeight + 0.5;
      for (double k = 1; k * step <= upTo; ++k) lifts.push_back(roundHalfAway(k * step));
      if (besideTail(side)) {
        for (double k = 1; k * step <= 2 * lineHeight + 0.5; ++k) {
          lifts.push_back(roundHalfAway(-k * step));
        }
      }

      for (const double lift : lifts) {
        for (const std::optional<double>& fraction : fractions) {
          double x = 0;
          double y = 0;
          // The same placement as in noteRect, with the fraction and lift of this round. The two
          // have to stay in step, or a spot found here would be drawn somewhere else.
          switch (side) {
            case TextSide::left:
              x = tail.x - gap - width;
              y = tail.y - lineHeight / 2 - lift;
              break;
            case TextSide::right:
              x = tail.x + gap;
              y = tail.y - lineHeight / 2 - lift;
              break;
            case TextSide::above:
              x = tail.x - width * fraction.value_or(0.5);
              y = tail.y - gap - h - lift;
              break;
            case TextSide::below:
              x = tail.x - width * fraction.value_or(0.5);
              y = tail.y + gap + lift;
              break;
            case TextSide::aboveLeading:
              x = tail.x - width * fraction.value_or(0.5);
              y = tail.y - gap - h;
              break;
          }
          const Rect rect(x, y, width, h);
          if (!fits(true, search.notes, search.marks, rect, search.minX, search.maxX)) continue;
          const ArrowSpot spot{side, width, fraction, lift};
          if (!score) return spot;
          const int64_t value = (*score)(rect);
          if (value == 0) return spot;
          // The strict comparison leaves the earlier spot in place on a tie, so the order of the
          // loops still decides between equal scores.
          if (!best || value < bestScore) {
            best = spot;
            bestScore = value;
          }
        }
      }
    }
  }
  return best;
}

// --- Arrow bends round notes --------------------------------------------------

int64_t strideCount(double start, double end, double step) {
  return static_cast<int64_t>(Numbers::strideCount(start, end, step));
}

// Lists every across value for one along value before going on to the next. Callers that take
// candidates in grid order depend on this.
std::vector<Point> bendGrid(std::span<const double> alongValues, bool farOnly, Interval range,
                            double step) {
  const double end = range.hi + kRangeEndSlack;
  const size_t count = Numbers::strideCount(range.lo, end, step);
  std::vector<Point> grid;
  grid.reserve(alongValues.size() * count);
  for (const double along : alongValues) {
    for (size_t k = 0; k < count; ++k) {
      // Each value is computed from its index, not by repeated addition, so rounding errors do not
      // build up; rounding to hundredths then gives exact matches such as -0.55 for k = 3 from
      // -0.7 in steps of 0.05.
      const Point pair{along, roundToHundredths(std::fma(static_cast<double>(k), step, range.lo))};
      if (!farOnly || isFar(pair)) grid.push_back(pair);
    }
  }
  return grid;
}

std::vector<Point> sortedBendGrid(std::span<const double> alongValues, Interval range, double step,
                                  Point current) {
  std::vector<Point> grid = bendGrid(alongValues, false, range, step);
  std::vector<std::pair<double, Point>> keyed;
  keyed.reserve(grid.size());
  for (const Point& p : grid) keyed.emplace_back(std::hypot(p.x - current.x, p.y - current.y), p);
  // Nearest to the current bend first, so the arrow changes shape as little as possible. The
  // stable sort keeps grid order among equal distances, which makes the choice repeatable.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = keyed[i].second;
  return grid;
}

// Keeps the given bend if it is clear, otherwise takes the nearest clear one from the near grid,
// and only then from the far grid. An absent bend that is already clear comes back absent, as does
// a search without success.
std::optional<Point> bendClear(const std::optional<Point>& bend, std::span<const Rect> obstacles,
                               Point tail, Point head, double strokeWidth, double skipRadius) {
  if (obstacles.empty()) return bend;
  // Built once and used for all candidates, as each may need many square tests.
  const RectSet blockers(obstacles);
  if (curveClear(bend, blockers, tail, head, strokeWidth, skipRadius)) return bend;
  const Point current = bend.value_or(Point{0, 0});
  for (const Point& pair : sortedBendGrid(nearAlong, kNearRange, kNearStep, current)) {
    if (curveClear(pair, blockers, tail, head, strokeWidth, skipRadius)) return pair;
  }
  for (const Point& pair : sortedBendGrid(farAlong, kFarRange, kFarStep, current)) {
    // The far grid also contains gentle bends; they are skipped here, leaving those to the near
    // grid.
    if (isFar(pair) && curveClear(pair, blockers, tail, head, strokeWidth, skipRadius)) {
      return pair;
    }
  }
  return std::nullopt;
}

std::vector<ClearCurve> bend(const std::optional<Point>& bend, std::span<const Rect> obstacles,
                             Point tail, Point head, double strokeWidth, double skipRadius) {
  return NoteLayoutInternal::bendWithin(maxListedSquares, bend, obstacles, tail, head, strokeWidth,
                                        skipRadius);
}

}  // namespace tracemark::NoteLayout

namespace tracemark::NoteLayoutInternal {

using NoteLayout::arrowObstacles;
using NoteLayout::ClearCurve;

// Gathers all clear curves with their squares, not just the first, in the order: given bend, near
// grid, far grid. The given bend can appear twice if it also lies on a grid.
std::vector<ClearCurve> bendWithin(int64_t budget, const std::optional<Point>& bend,
                                   std::span<const Rect> obstacles, Point tail, Point head,
                                   double strokeWidth, double skipRadius) {
  std::vector<std::optional<Point>> candidates = {bend};
  for (const Point& pair : NoteLayout::bendGrid(NoteLayout::nearAlong, false,
                                                NoteLayout::kNearRange, NoteLayout::kNearStep)) {
    candidates.emplace_back(pair);
  }
  for (const Point& pair : NoteLayout::bendGrid(NoteLayout::farAlong, true, NoteLayout::kFarRange,
                                                NoteLayout::kFarStep)) {
    candidates.emplace_back(pair);
  }
  std::vector<ClearCurve> clear;
  std::vector<Rect> near;
  int64_t listed = 0;
  for (const std::optional<Point>& candidate : candidates) {
    std::vector<Rect> squares = arrowObstacles(candidate, tail, head, strokeWidth, 0, skipRadius);
    // Only obstacles that meet the box round all squares can meet one of them, so this filter
    // spares most of the pairwise tests. A curve without squares has nothing to be blocked by and
    // counts as clear.
    Rect bounds = Rect::null();
    for (const Rect& square : squares) bounds = bounds.unionWith(square);
    near.clear();
    for (const Rect& o : obstacles) {
      if (o.intersects(bounds)) near.push_back(o);
    }
    const bool blocked = std::any_of(squares.begin(), squares.end(), [&](const Rect& square) {
      return RectSet::anyIntersects(near, square);
    });
    if (blocked) continue;
    // Only clear curves use up the budget. The curve that would pass it is left out and the search
    // ends: with a budget of 100 and 30 squares per curve, three are returned.
    listed += static_cast<int64_t>(squares.size());
    if (listed > budget) break;
    clear.push_back({bounds, std::move(squares)});
  }
  return clear;
}

}  // namespace tracemark::NoteLayoutInternal
