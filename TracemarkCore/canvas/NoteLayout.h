// Where notes go: beside or above a picture in the app's view, beside the box
// they describe, at an arrow's tail, and how arrows bend round notes. The app
// calls these on every drag, so they answer from plain values and keep
// nothing; functions passed in (measure, score) are used only during the call.
// Lengths are canvas points; `k` and `s` are the interface scale.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::NoteLayout {

// Where the notes column goes relative to the picture.
enum class Side { beside, above };

// A placed note. With side right `corner` is the note's top-left point; with
// aboveLeading it is its bottom-left point.
struct Note {
  TextSide side = TextSide::right;
  Point corner;
  double width = 0;

  friend bool operator==(const Note&, const Note&) = default;
};

// A note spot at an arrow's tail: the side of the tail the note lies on, its
// width, where along its width the tail meets a note above or below (absent
// means the middle) and a vertical shift away from its normal place.
struct ArrowSpot {
  TextSide side = TextSide::right;
  double width = 0;
  std::optional<double> tailAt;
  double lift = 0;

  friend bool operator==(const ArrowSpot&, const ArrowSpot&) = default;
};

// Where a note lies across: its left edge and its width.
struct Extent {
  double x = 0;
  double width = 0;

  friend bool operator==(const Extent&, const Extent&) = default;
};

// A closed interval [lo, hi].
struct Interval {
  double lo = 0;
  double hi = 0;
};

// One clear curve found by bend(): the union of its squares (null when it has
// none) and the squares themselves.
struct ClearCurve {
  Rect bounds;
  std::vector<Rect> squares;
};

// The caller's number of lines a note's text needs at a width.
using Measure = FunctionRef<double(double)>;
// The caller's score of a candidate rectangle: 0 is perfect, lower is better.
using Score = FunctionRef<int64_t(const Rect&)>;

// Lengths, multiplied by the interface scale where used.
inline constexpr double maxNoteWidth = 520;
inline constexpr double maxSpanWidth = 940;
inline constexpr double minNoteWidth = 340;
inline constexpr double minInsideWidth = 200;
inline constexpr double gap = 40;
inline constexpr double maxInset = 32;
inline constexpr double aboveBand = 170;
// Sizes of the app's notes column; no operation here reads them.
inline constexpr double columnInset = 120;
inline constexpr double columnMinHeight = 150;
// A rectangle is wide when its width is at least this share of its height.
inline constexpr double wideRatio = 0.85;
// Notes go above when the beside scale is below this share of the above scale.
inline constexpr double sideRatio = 0.9;
// A note needing more lines than this (or a count that is not a number) does
// not fit anywhere. No note is that long (at 10 points a line it would stand a
// million points tall); the bound keeps a broken count from making wideSpot's
// shifts, about four per line beside the tail, endless.
inline constexpr double maxLines = 100000;
// Arrow curves are tested at no more than this many points, however long the
// arrow or thin its stroke. Below it the sample count follows the rule
// exactly: an arrow reaches it only past 104,857 points at the thinnest
// stroke (0.1), beyond any canvas of screenshots, and one curve's squares
// stay an 8 MiB list.
inline constexpr int64_t maxCurveSamples = int64_t{1} << 18;
// bend() lists at most this many squares in all (512 MiB of rectangles); the
// clear curves from the one that would pass it on are left out. Only curves
// of more than 20,919 samples (an arrow over 8,367 points long at the
// thinnest stroke) can reach it, and only when nearly every curve is clear.
inline constexpr int64_t maxListedSquares = int64_t{1} << 24;
// The along values of the bend grids that bendClear and bend search: the near
// grid crosses them with across -0.7 ... 0.7 by 0.05, the far grid with
// -3 ... 3 by 0.1 (only |across| > 0.7).
inline constexpr std::array<double, 7> nearAlong = {0, -0.1, 0.1, -0.2, 0.2, -0.3, 0.3};
inline constexpr std::array<double, 13> farAlong = {0,    -0.15, 0.15,  -0.3, 0.3,  -0.45, 0.45,
                                                    -0.6, 0.6,   -0.75, 0.75, -0.9, 0.9};

// --- Picture placement -------------------------------------------------------

// True when width >= 0.85 * height and height > 0.
bool isWide(double width, double height);

// Whether the notes column goes beside the picture or above it: above for a
// wide picture, or when the picture would shrink below 0.9 of its above scale
// to make room beside it (a tie stays beside). `top` is the height the picture
// leaves free at the top of the view. Sizes not above 1 count as 1.
Side chooseSide(double imageWidth, double imageHeight, double viewWidth, double viewHeight,
                double top, double k);

// Where the picture goes in the view, scaled by at most 1 and at least 0.02:
// centred above a notes band, or centred in the room left of the notes column.
// Uses `image`'s size and vertical centre; the result's origin is rounded.
Rect imageRect(const Rect& image, const Rect& view, double top, double k);

// --- Notes beside boxes ------------------------------------------------------

// The span of a note over or under `box`: the box's width between 340 and 940
// (times s), centred over a narrow box, kept inside `area` (the right edge
// wins) and at least 1 wide. x rounded, width rounded down.
Extent noteSpan(const Rect& box, const Rect& area, double s);

// noteSpan over any rectangle: within `range` when present, else unbounded;
// a rectangle wider than 940 * s gets its note flush right when `flushRight`.
Extent spanWithin(std::optional<Interval> range, bool flushRight, const Rect& rect, double s);

// The span of a note from `point` to the right edge of the nearest rectangle
// wholly above or below it that spans its x (ties: the first), cut to
// [minX, maxX]. Absent when no rectangle qualifies or the span is narrower
// than 200 * s.
std::optional<Extent> spanToEdge(std::span<const Rect> rects, Point point, double minX, double maxX,
                                 double s);

// A note starting at x, kept within [minX, maxX]: at most 520 * s wide, moved
// left to keep min(maxX - minX, 340 * s) of width. Width rounded down.
Extent fitRight(double x, double minX, double maxX, double s);

// A place for a note about `box` inside `area`, always: right of the box, above
// it (first, for a wide box with room), left, below, or else inside it. The
// area is kept an inset (4% of its width, at most 32 * s) from its edges; an
// area too low for that inset keeps its middle line rather than vanishing.
Note boxNote(const Rect& box, const Rect& area, double s);

// A place for a note about `box` clear of the other notes (kept 20 * s away)
// and marks (8 * s away) and inside the inset area; bands reaching rightward
// stop short of obstacles. Absent when no side has a band 340 * s wide.
std::optional<Note> freeBoxNote(std::span<const Rect> notes, std::span<const Rect> marks,
                                const Rect& box, const Rect& area, double s);

// --- Note spots at arrow tails ------------------------------------------------

// The rectangle of a note of `lines` lines at spot beside `tail`; a positive
// lift moves a note beside or above the tail up and one below it down
// (aboveLeading ignores lift).
Rect noteRect(const ArrowSpot& spot, Point tail, double gap, double lineHeight, double lines);

// True when rect lies within [minX - 0.5, maxX + 0.5] and intersects no note
// and, when checkMarks, no mark (touching is no intersection).
bool fits(bool checkMarks, std::span<const Rect> notes, std::span<const Rect> marks,
          const Rect& rect, double minX, double maxX);

// The spots of one side and width in the order they are tried: one for left
// and right; for the other sides the preferred fraction of the width where
// the tail meets the note, then steps of 1/8 either side of it within the
// margins inset / width from the note's ends. Only current's side, width and
// tailAt are read.
std::vector<ArrowSpot> spotCandidates(TextSide side, const ArrowSpot& current, double width,
                                      double minX, double maxX, double inset, Point tail,
                                      Point head);

// Squares along the arrow's curve that notes should not cover, in curve
// order: larger ones near the head, none within skipRadius of the tail. Empty
// when the arrow's length is not finite; at most maxCurveSamples squares,
// spread evenly along a longer curve.
std::vector<Rect> arrowObstacles(const std::optional<Point>& bend, Point tail, Point head,
                                 double strokeWidth, double pad, double skipRadius);

// What findArrowSpot searches with: the label's spot now, the note's size,
// the obstacles and the bounds it must keep to. The spans must outlive the
// call.
struct SpotSearch {
  ArrowSpot current = {};
  std::optional<Interval> range = std::nullopt;         // second bounds, tried after [minX, maxX]
  std::optional<double> preferredWidth = std::nullopt;  // tried first within `range` when wider
  std::span<const Rect> notes = {};
  std::span<const Rect> marks = {};
  Point tail = {};
  Point head = {};
  double minWidth = 0;
  double gap = 0;
  double inset = 0;  // least distance from the tail to a note's end
  double lineHeight = 0;
  double lines = 1;
  double minX = 0;
  double maxX = 0;
};

// A better spot for an arrow's label: the current one when it still fits;
// otherwise the first spot that fits, trying the current side, the sides away
// from the head, and narrower widths, first clear of marks and then ignoring
// them, within [minX, maxX] and, when present, within `range`. The current
// spot when nothing fits. Found spots have lift 0.
ArrowSpot findArrowSpot(const SpotSearch& search);

// What wideSpot searches with, besides the caller's functions: the label's
// spot now (whose side is kept), the obstacles and the bounds. The spans must
// outlive the call.
struct WideSearch {
  ArrowSpot current = {};
  std::span<const Rect> notes = {};
  std::span<const Rect> marks = {};
  std::optional<double> minWidth = std::nullopt;  // absent: no narrower widths are tried
  Point tail = {};
  double gap = 0;
  double lineHeight = 0;
  double maxWidth = 0;
  double minX = 0;
  double maxX = 0;
};

// A spot on current's side clear of notes and marks, searching wider and then
// narrower widths, an extra line, vertical shifts and tail positions. The
// first fitting spot wins when there is no score or it scores 0; otherwise
// the lowest score (first on ties). Absent when nothing fits, or when
// lineHeight is not finite. measure is called twice per width (for the extra
// line and without it); a count above maxLines or not finite does not fit.
[[nodiscard]] std::optional<ArrowSpot> wideSpot(const WideSearch& search, Measure measure,
                                                std::optional<Score> score = std::nullopt);

// --- Arrow bends round notes --------------------------------------------------

// The bend to draw an arrow clear of the obstacles: the given bend when it is
// clear (or there are no obstacles), else the nearest clear bend of the near
// grid, then of the far grid (|across| > 0.7). Absent when none is clear.
std::optional<Point> bendClear(const std::optional<Point>& bend, std::span<const Rect> obstacles,
                               Point tail, Point head, double strokeWidth, double skipRadius);

// Every clear curve among the given bend, the near grid and the far grid, in
// that order, as its squares and their union; the list stops before the curve
// whose squares would take it past maxListedSquares.
std::vector<ClearCurve> bend(const std::optional<Point>& bend, std::span<const Rect> obstacles,
                             Point tail, Point head, double strokeWidth, double skipRadius);

// (along, across) pairs, along-major in the order given, across from
// range.lo to range.hi by `step` (a fused multiply-add stride ending just past
// range.hi) rounded to hundredths; farOnly keeps |across| > 0.7.
std::vector<Point> bendGrid(std::span<const double> alongValues, bool farOnly, Interval range,
                            double step);

// bendGrid without the far filter, sorted by distance to `current`, nearer
// first; equal distances keep grid order.
std::vector<Point> sortedBendGrid(std::span<const double> alongValues, Interval range, double step,
                                  Point current);

// How many values the fused multiply-add stride from start towards end
// yields (Numbers::strideCount).
int64_t strideCount(double start, double end, double step);

}  // namespace tracemark::NoteLayout
