// When a captured image is too tall to handle in one piece, and the row
// ranges it is split into: parts of about one and a half viewports that
// overlap a little, so that nothing is lost at a seam. The app works on or
// hands over a very tall scrolling capture part by part.
#pragma once

#include <cstdint>
#include <vector>

namespace tracemark::TallParts {

// An image is tall when it is more than this many viewports high.
inline constexpr double tallRatio = 2.5;

// Rows `lower` up to but not including `upper`.
struct Rows {
  int64_t lower = 0;
  int64_t upper = 0;

  friend bool operator==(const Rows&, const Rows&) = default;
};

// What split() is asked to cut, all in rows.
struct Sizes {
  int64_t viewport = 0;  // the visible height of the captured region
  int64_t height = 0;    // the image's height
  int64_t maxPart = 0;   // the largest part wanted
  int64_t overlap = 0;   // rows that consecutive parts share
};

// True when viewport > 0 and viewport * tallRatio < height, compared as
// doubles: an image exactly 2.5 viewports high is not tall.
bool isTall(int64_t viewport, int64_t height);

// The image's rows in increasing, overlapping parts. Not tall: the one range
// 0...height. Otherwise parts of max(min(maxPart, trunc(viewport * 1.6)),
// 4 * overlap) rows, each starting `overlap` rows before the previous one
// ends; a last part shorter than a third of that joins the one before it.
// A negative height counts as 0, maxPart below 1 as 1 and a negative overlap
// as 0, so every part advances.
std::vector<Rows> split(const Sizes& sizes);

}  // namespace tracemark::TallParts
