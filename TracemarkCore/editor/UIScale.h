// The interface zoom: the fixed ladder of factors the app offers, the clamp
// that keeps a stored factor on it, the step to the next rung and the percent
// label. A factor is valid when finite and above 0; anything else reads as 1.
#pragma once

#include <array>
#include <string>

namespace tracemark::UIScale {

inline constexpr std::array<double, 8> steps = {0.67, 0.75, 0.8, 0.85, 0.9, 1.0, 1.1, 1.25};
inline constexpr double minimum = 0.67;
inline constexpr double maximum = 1.25;

// `factor` limited to [minimum, maximum]; 1.0 for an invalid factor (0,
// negative, infinite, NaN), not the minimum.
double clamp(double factor);

// The next rung up or down from the clamped factor. A factor within 0.001 of
// a rung counts as that rung; at the ends of the ladder it stays put.
double step(bool up, double factor);

// The factor as a whole percent ("100%"): 67% at or below the minimum, 125%
// above the maximum, 100% for an invalid factor; halves round away from zero.
std::string label(double factor);

}  // namespace tracemark::UIScale
