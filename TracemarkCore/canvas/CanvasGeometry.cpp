/*
 * Reads colours from the stacked shots and feeds them to the contrast and arrow rules. Every
 * reading goes through color, which picks the topmost layer at a point; the other methods differ
 * in where they place their sample points and in what they do with the results. The arrow methods
 * wrap the spread of colours round a point as a callback, as a cost for bends and as a score for
 * directions.
 */
#include "TracemarkCore/canvas/CanvasGeometry.h"

#include <array>

#include "TracemarkCore/canvas/ArrowCurve.h"
#include "TracemarkCore/canvas/ArrowDirection.h"
#include "TracemarkCore/platform/Numbers.h"

namespace tracemark {

namespace {

// from + (to - from) * step / steps, component by component.
Point along(Point from, Point to, double step, double steps) {
  // The step count must not be 0: colors handles a single sample separately, and haloColorAlong
  // takes at least one step per segment.
  return Point{from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps};
}

}  // namespace

bool CanvasGeometry::covers(Point p) const {
  for (const Layer& layer : layers) {
    if (layer.rect.contains(p)) return true;
  }
  return false;
}

std::vector<Rect> CanvasGeometry::layerRects() const {
  std::vector<Rect> rects;
  rects.reserve(layers.size());
  for (const Layer& layer : layers) rects.push_back(layer.rect);
  return rects;
}

bool CanvasGeometry::hasSampler() const {
  for (const Layer& layer : layers) {
    if (layer.sampler) return true;
  }
  return false;
}

RGB CanvasGeometry::color(Point p) const {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (!it->rect.contains(p)) continue;
    const Rect& frame = it->imageFrame;
    if (it->sampler && frame.width() > 0 && frame.height() > 0) {
      // The position is a fraction of the whole image, not of the cropped rect: in a frame
      // starting at x = 100 and 200 wide, x = 150 reads at 0.25. The area test above keeps these
      // divisions defined.
      return it->sampler->averageColor((p.x - frame.minX()) / frame.width(),
                                       (p.y - frame.minY()) / frame.height());
    }
    return canvasColor;
  }
  return canvasColor;
}

std::vector<RGB> CanvasGeometry::colors(size_t count, Point from, Point to) const {
  std::vector<RGB> samples;
  if (count == 1) {
    samples.push_back(color(from));
    return samples;
  }
  samples.reserve(count);
  // For a count of 0 the subtraction wraps round to a huge number, which is harmless because the
  // loop does not run.
  const double steps = static_cast<double>(count - 1);
  for (size_t i = 0; i < count; ++i) {
    samples.push_back(color(along(from, to, static_cast<double>(i), steps)));
  }
  return samples;
}

std::optional<RGB> CanvasGeometry::haloColor(const RGB& stroke, Point from, Point to) const {
  return Contrast::halo(colors(haloSamples, from, to), stroke);
}

std::optional<RGB> CanvasGeometry::haloColorAlong(std::span<const Point> points,
                                                  const RGB& stroke) const {
  if (points.size() < 2) return std::nullopt;
  const size_t segments = points.size() - 1;
  const size_t per = segments <= haloSamples ? haloSamples / segments : 1;
  std::vector<RGB> samples;
  samples.reserve(segments * per + 1);
  for (size_t i = 0; i < segments; ++i) {
    // Stops before the segment's end, which the next segment samples as its start, so joints are
    // not counted twice. Two segments give 2 * 14 + 1 = 29 samples, 40 segments give 41.
    for (size_t j = 0; j < per; ++j) {
      samples.push_back(
          color(along(points[i], points[i + 1], static_cast<double>(j), static_cast<double>(per))));
    }
  }
  samples.push_back(color(points.back()));
  return Contrast::halo(samples, stroke);
}

std::optional<RGB> CanvasGeometry::outlineColor(const RGB& stroke, const Rect& rect) const {
  const double width = rect.width();
  const double height = rect.height();
  // Written as negated comparisons so that a NaN size is refused as well.
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  bool overlaps = false;
  for (const Layer& layer : layers) overlaps = overlaps || layer.rect.intersects(rect);
  if (!overlaps) return std::nullopt;
  // Truncated and clamped without a cast, so an infinite size is safe.
  const int64_t cols = Numbers::clampToInt64(width / outlineCell, 4, 16);
  const int64_t rows = Numbers::clampToInt64(height / outlineCell, 2, 6);
  std::vector<RGB> samples;
  // Both edges are sampled, hence one more point than cells on each axis: a 240 by 30 rect has 16
  // columns and 2 rows, so up to 17 * 3 = 51 samples.
  samples.reserve(static_cast<size_t>((cols + 1) * (rows + 1)));
  const double minX = rect.minX();
  const double minY = rect.minY();
  for (int64_t j = 0; j <= rows; ++j) {
    for (int64_t k = 0; k <= cols; ++k) {
      const Point p{minX + width * static_cast<double>(k) / static_cast<double>(cols),
                    minY + height * static_cast<double>(j) / static_cast<double>(rows)};
      // color would answer the canvas colour for a point beside the shots, and the outline would
      // then be judged against it.
      if (covers(p)) samples.push_back(color(p));
    }
  }
  return Contrast::outline(samples, stroke);
}

double CanvasGeometry::spreadAround(Point p, double radius) const {
  const std::array<double, 5> offsets = {-radius, -radius / 2, 0, radius / 2, radius};
  std::array<RGB, 25> samples;
  size_t n = 0;
  for (double dy : offsets) {
    for (double dx : offsets) samples[n++] = color(Point{p.x + dx, p.y + dy});
  }
  return Contrast::spread(samples);
}

// The flag is passed in so that a caller sampling many points looks through the layers for a
// sampler only once.
double CanvasGeometry::spread(bool hasSampler, Point p, double radius) const {
  if (!hasSampler || !covers(p)) return 0;
  return spreadAround(p, radius);
}

std::optional<double> CanvasGeometry::autoBend(std::optional<double> side, Point tail, Point head,
                                               double radius, double minChord) const {
  const bool sampled = hasSampler();
  // One search can ask for 5 curves of 16 points, and each covered point reads 25 colours, up to
  // 2000 readings in all.
  const auto cost = [&](Point q) { return spread(sampled, q, radius); };
  const std::optional<Point> bend =
      ArrowCurve::autoBend(side, cost, tail, head, minChord, bendRatio, bendThreshold);
  if (!bend) return std::nullopt;
  // The search returns bends with an along component of 0, so the across component alone describes
  // the result.
  return bend->y;
}

CanvasGeometry::Orientation CanvasGeometry::orientArrow(std::optional<bool> preference, Point first,
                                                        Point second, double radius) const {
  // The higher score wins, so the head goes to the busier end. No covers test is needed, as choose
  // asks for scores only when both ends lie on layers.
  const auto busyness = [&](Point q) { return spreadAround(q, radius); };
  std::optional<ArrowDirection::Score> score;
  // Without a sampler the score stays absent, and choose answers the preference when both ends lie
  // on shots.
  if (hasSampler()) score.emplace(busyness);
  const bool headAtSecond = ArrowDirection::choose(
      layerRects(),
      {.preference = preference, .first = first, .second = second, .margin = directionMargin},
      score);
  if (headAtSecond) return Orientation{first, second, true};
  return Orientation{second, first, false};
}

}  // namespace tracemark
