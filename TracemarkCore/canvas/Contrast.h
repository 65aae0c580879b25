// Colour rules that keep a stroke visible over a screenshot: from colour samples
// of the picture under it they decide whether the stroke needs a halo or an
// outline, and whether that is white or a near-black ink. Colours are compared
// perceptually (OKLab distance) and by WCAG contrast ratio.
#pragma once

#include <optional>
#include <span>

namespace tracemark {

// An sRGB-encoded colour (not linear), each component 0...1.
struct RGB {
  double r = 0;
  double g = 0;
  double b = 0;

  // The only two colours the contrast rules ever return.
  static const RGB white;
  static const RGB ink;

  // Exact comparison of the three numbers (a NaN equals nothing).
  friend bool operator==(const RGB&, const RGB&) = default;
};

inline constexpr RGB RGB::white{1, 1, 1};
inline constexpr RGB RGB::ink{0.07, 0.07, 0.09};

namespace Contrast {

// Components at or below this decode linearly (divided by 12.92).
inline constexpr double linearBelow = 0.04045;
// OKLab distances: below `clashBelow` two colours clash; from `clearFrom` on
// they never do; in between they clash when their contrast ratio is below
// `clashRatioBelow`.
inline constexpr double clashBelow = 0.22;
inline constexpr double clearFrom = 0.3;
inline constexpr double clashRatioBelow = 1.7;
// White is the halo when its nearest distance reaches this share of the ink's.
inline constexpr double whiteHaloShare = 0.6;
// A sample with a lower contrast ratio against the stroke counts as
// low-contrast; a stroke with at least this ratio against white gets a white
// outline.
inline constexpr double lowContrastBelow = 3;
// A background with a larger spread is busy enough for an outline.
inline constexpr double busyAbove = 0.09;
// Share of clashing or low-contrast samples from which an outline is drawn.
inline constexpr double outlineShare = 0.15;

// OKLab coordinates.
struct Lab {
  double L = 0;
  double a = 0;
  double b = 0;
};

// The OKLab coordinates of `colour`, by the published conversion from linear
// sRGB (cube roots by std::cbrt, so negative light stays finite).
Lab oklab(const RGB& colour);

// WCAG relative luminance of the linear components.
double luminance(const RGB& colour);

// Euclidean distance of the OKLab coordinates.
double distance(const RGB& c1, const RGB& c2);

// WCAG contrast ratio, 1 (equal luminance) ... 21; symmetric.
double ratio(const RGB& c1, const RGB& c2);

// True when the two colours are hard to tell apart: nearer than 0.22 in
// OKLab, or nearer than 0.3 with a contrast ratio below 1.7. A colour is too
// close to itself.
bool tooClose(const RGB& c1, const RGB& c2);

// The smallest OKLab distance from `candidate` to any sample (1.0 when there
// are none) and to `stroke`.
double nearest(std::span<const RGB> samples, const RGB& candidate, const RGB& stroke);

// How busy the samples are: the mean OKLab distance of each from their mean
// OKLab coordinates; 0 for fewer than 2 samples.
double spread(std::span<const RGB> samples);

// White or ink for a halo round a stroke drawn over `samples`; absent when
// fewer than 2 samples clash with the stroke.
std::optional<RGB> halo(std::span<const RGB> samples, const RGB& stroke);

// White or ink for an outline round a stroke drawn over `samples`: drawn when
// the background is busy or at least 15% of the samples clash or have low
// contrast; absent otherwise and for fewer than 3 samples.
std::optional<RGB> outline(std::span<const RGB> samples, const RGB& stroke);

}  // namespace Contrast
}  // namespace tracemark
