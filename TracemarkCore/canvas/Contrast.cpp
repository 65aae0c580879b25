/*
 * Judges how well colours stand apart and picks white or ink for the rim round a stroke. Both
 * measures, OKLab distance and luminance ratio, start from the same gamma decoding; the clash test
 * combines them, and the halo and outline choices build on that test. The functions share no
 * changing state, so they can be called in any order.
 */
#include "TracemarkCore/canvas/Contrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tracemark::Contrast {

namespace {

// Negative components take the linear branch, so pow never gets a negative base from them. For
// example, 0.5 decodes to about 0.214.
double linear(double c) {
  return c <= linearBelow ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

Lab oklab(const RGB& colour) {
  const double r = linear(colour.r);
  const double g = linear(colour.g);
  const double b = linear(colour.b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Lab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
             1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
             0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double luminance(const RGB& colour) {
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

namespace {

double labDistance(const Lab& p, const Lab& q) {
  const double dL = p.L - q.L;
  const double da = p.a - q.a;
  const double db = p.b - q.b;
  return std::sqrt(dL * dL + da * da + db * db);
}

}  // namespace

double distance(const RGB& c1, const RGB& c2) { return labDistance(oklab(c1), oklab(c2)); }

double ratio(const RGB& c1, const RGB& c2) {
  const double l1 = luminance(c1);
  const double l2 = luminance(c2);
  // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

bool tooClose(const RGB& c1, const RGB& c2) {
  const double d = distance(c1, c2);
  if (d < clashBelow) return true;
  // Written as a negation so that a NaN distance ends here as no clash.
  if (!(d < clearFrom)) return false;
  return ratio(c1, c2) < clashRatioBelow;
}

double nearest(std::span<const RGB> samples, const RGB& candidate, const RGB& stroke) {
  double best = 1.0;
  if (!samples.empty()) {
    best = distance(candidate, samples.front());
    for (const RGB& s : samples.subspan(1)) best = std::min(best, distance(candidate, s));
  }
  return std::min(best, distance(candidate, stroke));
}

double spread(std::span<const RGB> samples) {
  if (samples.size() < 2) return 0;
  std::vector<Lab> labs;
  labs.reserve(samples.size());
  Lab mean;
  for (const RGB& s : samples) {
    labs.push_back(oklab(s));
    mean.L += labs.back().L;
    mean.a += labs.back().a;
    mean.b += labs.back().b;
  }
  const double n = static_cast<double>(samples.size());
  mean = Lab{mean.L / n, mean.a / n, mean.b / n};
  double total = 0;
  for (const Lab& lab : labs) total += labDistance(lab, mean);
  return total / n;
}

std::optional<RGB> halo(std::span<const RGB> samples, const RGB& stroke) {
  std::vector<RGB> clashes;
  for (const RGB& s : samples) {
    if (tooClose(s, stroke)) clashes.push_back(s);
  }
  if (clashes.size() < 2) return std::nullopt;
  // Only the clashing samples count here, together with the stroke. White wins even at a smaller
  // distance: 0.45 against 0.7 for ink is enough, as 0.6 * 0.7 = 0.42.
  const double w = nearest(clashes, RGB::white, stroke);
  const double k = nearest(clashes, RGB::ink, stroke);
  return w >= whiteHaloShare * k ? RGB::white : RGB::ink;
}

std::optional<RGB> outline(std::span<const RGB> samples, const RGB& stroke) {
  if (samples.size() < 3) return std::nullopt;
  size_t clashCount = 0;
  size_t lowCount = 0;
  for (const RGB& s : samples) {
    if (tooClose(s, stroke)) ++clashCount;
    if (ratio(s, stroke) < lowContrastBelow) ++lowCount;
  }
  // The larger count is used, not the sum, since one sample can be in both. 3 such samples of 20
  // give 0.15, which is just enough.
  const double share =
      static_cast<double>(std::max(clashCount, lowCount)) / static_cast<double>(samples.size());
  if (!(spread(samples) > busyAbove) && !(share >= outlineShare)) return std::nullopt;
  const double l = luminance(stroke);
  // The contrast ratio against white, whose luminance is 1; it reaches 3 for a stroke luminance up
  // to about 0.3.
  const double againstWhite = (std::max(l, 1.0) + 0.05) / (std::min(l, 1.0) + 0.05);
  return againstWhite >= lowContrastBelow ? RGB::white : RGB::ink;
}

}  // namespace tracemark::Contrast
