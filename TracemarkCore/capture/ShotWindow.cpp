/*
 * Finds the window a capture shows by geometry and, for browser windows, by title as well. The
 * browsers' text goes through browserWindows, which has BrowserWindow::parse read it line by line,
 * and the resulting list is what matchBrowser searches; pick works separately on the on-screen
 * candidates. These functions keep no state, and they settle equal claims by position, so the
 * order of the lists passed in matters. The chosen window is returned as a copy, independent of
 * the span it came from.
 */
#include "TracemarkCore/capture/ShotWindow.h"

#include <cmath>

#include "TracemarkCore/platform/Lines.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::ShotWindow {

namespace {

// Area of the overlap; 0 when the rectangles are apart (and for a NaN area).
double overlapArea(const Rect& a, const Rect& b) {
  const Rect common = a.intersection(b);
  if (common.isNull()) return 0;
  const double area = common.width() * common.height();
  // A NaN fails this comparison and becomes 0. If it reached pick as the first best area, no later
  // area would compare greater and a real overlap would be missed.
  return area > 0 ? area : 0;
}

bool isBidiMark(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// A window edge: the whole field as a C-locale number, finite.
std::optional<double> readEdge(std::string_view field) {
  std::optional<double> v = Numbers::parseCDouble(field);
  // An infinite right or bottom edge could pass the order test in parse and give a rectangle of
  // infinite size.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The limit is inclusive: 100 and 103 match, 100 and 103.5 do not.
bool within(double a, double b) { return std::fabs(a - b) <= 3; }

}  // namespace

bool operator==(const Candidate& a, const Candidate& b) {
  return a.id == b.id && a.pid == b.pid && a.rect == b.rect &&
         Text::canonicallyEqualOptional(a.title, b.title) &&
         Text::canonicallyEqualOptional(a.owner, b.owner);
}

bool operator==(const BrowserWindow& a, const BrowserWindow& b) {
  return a.bounds == b.bounds && Text::canonicallyEqual(a.url, b.url) &&
         Text::canonicallyEqual(a.title, b.title) && a.isPrivate == b.isPrivate;
}

std::optional<BrowserWindow> BrowserWindow::parse(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // Fields are views into the line, not copies; the title's offset is worked out below from
    // where the seventh one points. A TAB at the very end adds one last empty field.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 7) return std::nullopt;
  const std::optional<double> left = readEdge(fields[0]);
  const std::optional<double> top = readEdge(fields[1]);
  const std::optional<double> right = readEdge(fields[2]);
  const std::optional<double> bottom = readEdge(fields[3]);
  if (!left || !top || !right || !bottom) return std::nullopt;
  if (!(*left < *right) || !(*top < *bottom)) return std::nullopt;
  BrowserWindow window;
  // Edges become origin and size: 10, 20, 110, 70 gives the origin (10, 20), width 100 and height
  // 50.
  window.bounds = Rect(*left, *top, *right - *left, *bottom - *top);
  window.isPrivate = fields[4] == "incognito" || fields[4] == "true";
  window.url = std::string(fields[5]);
  // The title runs from the seventh field to the end of the line, TABs and all.
  window.title = std::string(line.substr(static_cast<size_t>(fields[6].data() - line.data())));
  return window;
}

std::optional<Candidate> pick(std::span<const Candidate> candidates, const Rect& capture) {
  const Point centre = capture.center();
  // Containing the centre beats any amount of overlap, so a small window listed first wins over a
  // larger one behind it in the list.
  for (const Candidate& c : candidates) {
    if (c.rect.contains(centre)) return c;
  }
  if (candidates.empty()) return std::nullopt;
  const Candidate* best = &candidates.front();
  double bestArea = overlapArea(best->rect, capture);
  for (const Candidate& c : candidates.subspan(1)) {
    const double area = overlapArea(c.rect, capture);
    // Strictly greater, so that an equal area leaves the earlier candidate in place.
    if (area > bestArea) {
      best = &c;
      bestArea = area;
    }
  }
  if (!(bestArea > 0)) return std::nullopt;
  return *best;
}

std::vector<BrowserWindow> browserWindows(std::string_view text) {
  std::vector<BrowserWindow> windows;
  for (std::string_view line : Lines::nonEmpty(text)) {
    // A line that does not parse is skipped and does not cost the records around it.
    if (std::optional<BrowserWindow> window = BrowserWindow::parse(line)) {
      windows.push_back(std::move(*window));
    }
  }
  return windows;
}

std::string normalizedTitle(std::string_view text) {
  std::u32string kept;
  for (char32_t c : Text::scalars(text)) {
    // Marks go before the trimming, since one at either end could shield the white space next to
    // it.
    if (!isBidiMark(c)) kept.push_back(c);
  }
  return Text::trimBlanksAndLineBreaks(Text::fromScalars(kept));
}

std::optional<BrowserWindow> matchBrowser(std::span<const BrowserWindow> windows,
                                          const std::optional<std::string>& title,
                                          const Rect& capture) {
  std::vector<const BrowserWindow*> same;
  for (const BrowserWindow& w : windows) {
    if (within(w.bounds.minX(), capture.minX()) && within(w.bounds.minY(), capture.minY()) &&
        within(w.bounds.width(), capture.width()) && within(w.bounds.height(), capture.height())) {
      same.push_back(&w);
    }
  }
  if (title && !title->empty()) {
    std::vector<const BrowserWindow*> pool = same;
    // Only a total lack of matches by bounds opens the search to the other windows. When some
    // match by bounds but none by title, the first of them is returned further down.
    if (pool.empty()) {
      for (const BrowserWindow& w : windows) pool.push_back(&w);
    }
    const std::string wanted = normalizedTitle(*title);
    for (const BrowserWindow* w : pool) {
      const std::string n = normalizedTitle(w->title);
      // The window's title must begin the capture's, not the reverse: "Docs" matches the capture
      // title "Docs - Browser". An empty title would begin any text and win wrongly, hence the
      // first test.
      if (!n.empty() && Text::hasPrefix(wanted, n)) return *w;
    }
  }
  if (!same.empty()) return *same.front();
  // A single window is accepted even when neither its bounds nor its title matched.
  if (windows.size() == 1) return windows.front();
  return std::nullopt;
}

}  // namespace tracemark::ShotWindow
