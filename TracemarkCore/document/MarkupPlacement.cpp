#include "TracemarkCore/document/MarkupPlacement.h"

#include <algorithm>

#include "TracemarkCore/document/MarkupInternal.h"
#include "TracemarkCore/document/RectOverlaps.h"

namespace tracemark::MarkupPlacement {
namespace {

using MarkupInternal::grownBy;

bool hitsAnyShot(const Rect& r, const std::vector<Shot>& shots) {
  return std::any_of(shots.begin(), shots.end(),
                     [&](const Shot& s) { return r.intersects(s.rect); });
}

// A row may run past its limit by this much, so that rounding does not start
// a new row for a shot that fits.
constexpr double kRowSlack = 0.5;

// A later place must fit the view this much better to replace an earlier one,
// or fit about as well (within the lower band) with a clearly smaller canvas.
constexpr double kClearlyBetterFit = 1.02;
constexpr double kAboutAsWell = 0.98;

}  // namespace

Point nextShotOrigin(const std::vector<Shot>& shots, double width, double height, double gap) {
  if (shots.empty()) return {0, 0};
  const Rect& first = shots.front().rect;
  const Rect& last = shots.back().rect;
  const double x = last.maxX() + gap;
  const double y = last.minY();
  const double limit = std::max(width, gap + 2 * first.width());
  if (x + width - first.minX() <= limit + kRowSlack &&
      !hitsAnyShot(grownBy(Rect(x, y, width, height), gap / 2), shots)) {
    return {x, y};
  }
  double lowest = shots.front().rect.maxY();
  for (const Shot& s : shots) lowest = std::max(lowest, s.rect.maxY());
  return {first.minX(), lowest + gap};
}

Point bestShotOrigin(const std::vector<Rect>& obstacles, const std::vector<Shot>& shots,
                     double width, double height, double gap, double viewWidth, double viewHeight) {
  if (shots.empty()) return {0, 0};
  Rect all = Rect::null();
  for (const Shot& s : shots) all = all.unionWith(s.rect);
  for (const Rect& o : obstacles) all = all.unionWith(o);
  double top = shots.front().rect.minY();
  double left = shots.front().rect.minX();
  for (const Shot& s : shots) {
    top = std::min(top, s.rect.minY());
    left = std::min(left, s.rect.minX());
  }

  std::vector<Point> candidates;
  candidates.reserve(2 * shots.size() + 2);
  for (const Shot& s : shots) {
    candidates.push_back({s.rect.maxX() + gap, s.rect.minY()});
    candidates.push_back({s.rect.minX(), s.rect.maxY() + gap});
  }
  candidates.push_back({all.maxX() + gap, top});
  candidates.push_back({left, all.maxY() + gap});

  // Every candidate is asked about at once, so that the cost follows the
  // number of shots and obstacles rather than their product.
  std::vector<Rect> shotRects;
  shotRects.reserve(shots.size());
  for (const Shot& s : shots) shotRects.push_back(s.rect);
  std::vector<Rect> margins;
  std::vector<Rect> clearances;
  margins.reserve(candidates.size());
  clearances.reserve(candidates.size());
  for (const Point& p : candidates) {
    const Rect r(p.x, p.y, width, height);
    margins.push_back(grownBy(r, gap - 1));
    clearances.push_back(grownBy(r, gap / 4));
  }
  const std::vector<bool> nearShot = RectOverlaps::anyIntersecting(shotRects, margins);
  const std::vector<bool> nearObstacle = RectOverlaps::anyIntersecting(obstacles, clearances);

  std::optional<Point> best;
  double bestFit = 0;
  double bestArea = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (nearShot[i] || nearObstacle[i]) continue;
    const Point& p = candidates[i];
    const Rect r(p.x, p.y, width, height);
    const Rect canvas = all.unionWith(r);
    const double w = canvas.width();
    const double h = canvas.height();
    // A canvas at most one point across divides nothing.
    const double fit = std::min(viewWidth / (w > 1 ? w : 1), viewHeight / (h > 1 ? h : 1));
    const double area = w * h;
    if (!best || fit > kClearlyBetterFit * bestFit ||
        (fit >= kAboutAsWell * bestFit && area < kAboutAsWell * bestArea)) {
      best = p;
      bestFit = fit;
      bestArea = area;
    }
  }
  if (!best) return {all.maxX() + gap, top};
  return *best;
}

}  // namespace tracemark::MarkupPlacement
