// Kept with the document rather than the canvas: the document's labels place
// themselves by these rules, and the document may not use the canvas.
// The side of its anchor on which a note's text sits (its JSON codec is with
// the document's, in Markup.h); where that text sits against the point it
// belongs to, and how far a shot's picture grows to take in the marks that
// stick out of it. Labels, note spots at arrow tails and the app's own drawing
// share these rules so that a note never flips between them. Pure functions;
// y grows downward.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

// The side of its anchor on which a text sits, coded as its name.
enum class TextSide { left, right, above, below, aboveLeading };

}  // namespace tracemark

namespace tracemark::TextSides {

// The JSON name of a side ("left", ...).
std::string_view name(TextSide side);
// The side named exactly (case-sensitive) by `text`; absent for any other text.
std::optional<TextSide> parse(std::string_view text);

// The side behind the start of a line from `from` to `to`: left or right when
// the line is at most diagonal (left when it runs rightward or not at all),
// otherwise above when it runs downward, below when upward.
TextSide behind(Point from, Point to);

// As behind(), but the line counts as vertical only when 2|dx| < |dy|; used
// for labels whose arrow meets them at a fraction of their width.
TextSide behindSideways(Point from, Point to);

// Whether the line from `from` to `to` heads into `side` (strict: a line of
// zero length points nowhere). aboveLeading counts as above.
bool pointsToward(TextSide side, Point from, Point to);

// Whether a note's text is set flush right. left: true; right and
// aboveLeading: `fallback`; above and below: true at `fraction` >= 2/3, false
// at <= 1/3, `fallback` in between.
bool alignsRight(TextSide side, bool fallback, double fraction);

// The fraction of a note's width (0 left end, 1 right end) at which the tail
// of an arrow toward `toward` meets a note above or below `tail`, the note
// kept within [minX, maxX] (minX wins when it cannot fit) and at least
// `inset` from the tail at either end. 0.5 when `width` <= 0.
double tailFraction(Point tail, Point toward, double width, double inset, double minX, double maxX);

}  // namespace tracemark::TextSides

namespace tracemark::Trim {

// Marks sticking out of a shot by this much or less leave its edge alone, so
// that strokes drawn along the edge do not grow the picture.
inline constexpr double tolerance = 0.5;

// `shot` grown to take in the marks passing its edges by more than the
// tolerance, each moved edge `pad` beyond the farthest mark; a mark sticking
// out above or below also widens the result to its own sides plus `pad`.
// Null and empty marks are ignored; with none left, `shot` unchanged.
Rect rect(std::span<const Rect> marks, const Rect& shot, double pad);

}  // namespace tracemark::Trim
