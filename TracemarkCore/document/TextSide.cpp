/*
 * Chooses where a note's text sits from the direction of a line, and grows a shot's rectangle
 * around marks that stick out. Everything is computed from the arguments alone, with no state kept
 * between calls. Differences are taken as `to` minus `from`, so a positive dy runs downward.
 */
#include "TracemarkCore/document/TextSide.h"

#include <algorithm>
#include <cmath>

namespace tracemark::TextSides {

TextSide behind(Point from, Point to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  if (std::fabs(dy) <= std::fabs(dx)) return dx >= 0 ? TextSide::left : TextSide::right;
  return dy >= 0 ? TextSide::above : TextSide::below;
}

TextSide behindSideways(Point from, Point to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  // With dx 40 and dy 70, 80 is not below 70, so the text goes left, where behind() would put it
  // above.
  if (std::fabs(dx) * 2 < std::fabs(dy)) return dy >= 0 ? TextSide::above : TextSide::below;
  return dx >= 0 ? TextSide::left : TextSide::right;
}

bool pointsToward(TextSide side, Point from, Point to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  switch (side) {
    case TextSide::left:
      return dx < 0;
    case TextSide::right:
      return dx > 0;
    case TextSide::below:
      return dy > 0;
    case TextSide::above:
    case TextSide::aboveLeading:
      return dy < 0;
  }
  return false;
}

bool alignsRight(TextSide side, bool fallback, double fraction) {
  switch (side) {
    case TextSide::left:
      return true;
    case TextSide::right:
    case TextSide::aboveLeading:
      return fallback;
    case TextSide::above:
    case TextSide::below:
      if (fraction >= 2.0 / 3.0) return true;
      if (fraction <= 1.0 / 3.0) return false;
      return fallback;
  }
  return fallback;
}

double tailFraction(Point tail, Point toward, double width, double inset, double minX,
                    double maxX) {
  if (width <= 0) return 0.5;
  // Capping the margin at half the width keeps m no greater than 1 - m, so the final clamp has a
  // valid range even for a very narrow note.
  const double m = std::min(inset / width, 0.5);
  const double dx = toward.x - tail.x;
  const double dy = toward.y - tail.y;
  double o = 0.5;
  if (std::fabs(dy) < 1) {
    o = dx >= 0 ? m : 1 - m;
  } else {
    // A sideways lean of a fifth of the height leaves the centre: dx 20 over dy 100 gives 0.4, so
    // the tail meets the note near its left end.
    const double r = 2 * dx / std::fabs(dy);
    if (r >= 0.4) {
      o = m;
    } else if (r <= -0.4) {
      o = 1 - m;
    }
  }
  double x = tail.x - width * o;
  // The order lets minX win. With width 100, tail.x 50 and o 0.5, x starts at 0; a minX of 20
  // moves it to 20, and the fraction becomes 0.3.
  if (x + width > maxX) x = maxX - width;
  if (x < minX) x = minX;
  double f = (tail.x - x) / width;
  f = std::min(f, 1 - m);
  return std::max(m, f);
}

}  // namespace tracemark::TextSides

namespace tracemark::Trim {

Rect rect(std::span<const Rect> marks, const Rect& shot, double pad) {
  bool any = false;
  double markMinX = 0, markMinY = 0, markMaxX = 0, markMaxY = 0;
  for (const Rect& mark : marks) {
    if (mark.isEmpty()) continue;
    // The first mark seeds the bounds, since starting from the zeros would stretch them to the
    // origin.
    if (!any) {
      markMinX = mark.minX();
      markMinY = mark.minY();
      markMaxX = mark.maxX();
      markMaxY = mark.maxY();
      any = true;
      continue;
    }
    markMinX = std::min(markMinX, mark.minX());
    markMinY = std::min(markMinY, mark.minY());
    markMaxX = std::max(markMaxX, mark.maxX());
    markMaxY = std::max(markMaxY, mark.maxY());
  }
  if (!any) return shot;

  double minX = shot.minX();
  double minY = shot.minY();
  double maxX = shot.maxX();
  double maxY = shot.maxY();
  if (shot.minX() - tolerance > markMinX) minX = markMinX - pad;
  if (shot.minY() - tolerance > markMinY) minY = markMinY - pad;
  if (shot.maxX() + tolerance < markMaxX) maxX = markMaxX + pad;
  if (shot.maxY() + tolerance < markMaxY) maxY = markMaxY + pad;

  // A mark can widen the result without passing a side edge. For a shot spanning 0 to 100 both
  // ways and pad 5, a mark at x 20 to 98, y 90 to 120 moves the bottom to 125 and the right edge
  // to 103.
  for (const Rect& mark : marks) {
    if (mark.isEmpty()) continue;
    if (mark.minY() < shot.minY() - tolerance || mark.maxY() > shot.maxY() + tolerance) {
      minX = std::min(minX, mark.minX() - pad);
      maxX = std::max(maxX, mark.maxX() + pad);
    }
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace tracemark::Trim
