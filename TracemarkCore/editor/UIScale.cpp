/*
 * Keeps the interface zoom within its limits, moves it along the ladder of rungs and words it as a
 * percentage; step() clamps first, so an invalid factor steps from 1.
 */
#include "TracemarkCore/editor/UIScale.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::UIScale {
namespace {

bool isValid(double factor) { return std::isfinite(factor) && factor > 0; }

// How close to a rung a factor must be to count as standing on it.
constexpr double kRungSlack = 0.001;

}  // namespace

double clamp(double factor) {
  if (!isValid(factor)) return 1.0;
  return std::max(minimum, std::min(maximum, factor));
}

double step(bool up, double factor) {
  const double e = clamp(factor);
  if (up) {
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
      // The slack stops a factor just short of a rung from stepping onto it: 0.7995 goes up to
      // 0.85, not 0.8.
      if (steps[i] > e + kRungSlack) return steps[i];
    }
    return maximum;
  }
  for (size_t i = steps.size() - 1; i > 0; --i) {
    // Scanning from the top finds the nearest lower rung first, so 0.82 goes down to 0.8.
    if (steps[i] < e - kRungSlack) return steps[i];
  }
  return minimum;
}

std::string label(double factor) {
  double percent = 100;
  if (isValid(factor)) percent = factor <= minimum ? 67 : std::min(factor, maximum) * 100;
  return std::to_string(Numbers::roundToInt64(percent).value_or(100)) + "%";
}

}  // namespace tracemark::UIScale
