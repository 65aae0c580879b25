// Which window a capture shows, and which browser window when it is a
// browser's, so that the shot's source can carry the window and page titles,
// the page address and whether the window was private. The app gathers the
// on-screen windows and the browsers' window lists; these rules pick from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::ShotWindow {

// One on-screen window offered to pick().
struct Candidate {
  uint32_t id = 0;  // the window's number
  int32_t pid = 0;  // process id of its owner
  Rect rect;        // its frame, in the capture rectangle's coordinates
  std::optional<std::string> title;
  std::optional<std::string> owner;  // name of the owning app

  Candidate() = default;
  Candidate(uint32_t id, int32_t pid, Rect rect, std::optional<std::string> title = std::nullopt,
            std::optional<std::string> owner = std::nullopt)
      : id(id), pid(pid), rect(rect), title(std::move(title)), owner(std::move(owner)) {}

  // Member-wise: rectangle equality, texts under canonical equivalence.
  friend bool operator==(const Candidate& a, const Candidate& b);
};

// One window of a web browser as the browser reports it.
struct BrowserWindow {
  Rect bounds;  // its frame, in the capture rectangle's coordinates
  std::string url;
  std::string title;
  bool isPrivate = false;

  // One record: fields separated by TAB, empty fields counting: left, top,
  // right and bottom edges; a mode ("incognito" or "true", exactly, marks a
  // private window); the address; the title, which is every field from the
  // seventh on joined again with TABs. Absent with fewer than 7 fields, an
  // edge that is not a whole finite number in C syntax (no surrounding
  // spaces; "0x10" reads as 16, while "inf", "nan" and overflowing values are
  // refused), or unless left < right and top < bottom.
  [[nodiscard]] static std::optional<BrowserWindow> parse(std::string_view line);

  // Member-wise: rectangle equality, texts under canonical equivalence.
  friend bool operator==(const BrowserWindow& a, const BrowserWindow& b);
};

// The window under the capture: the first whose rect contains the capture's
// centre, else the one overlapping the capture most (the earlier on a tie).
// Absent when none overlaps it with a positive area, and for no candidates.
[[nodiscard]] std::optional<Candidate> pick(std::span<const Candidate> candidates,
                                            const Rect& capture);

// The records of every non-empty line of `text` that parse, in order; lines
// end at LF, VT, FF, CR, CR LF, U+0085, U+2028 and U+2029.
std::vector<BrowserWindow> browserWindows(std::string_view text);

// `text` without any bidirectional formatting mark (U+200E, U+200F, U+061C,
// U+202A...U+202E, U+2066...U+2069) and trimmed of white space and line
// breaks.
std::string normalizedTitle(std::string_view text);

// The browser window that the capture shows. Windows whose bounds lie within
// 3 points of the capture's on origin and size are preferred; given a
// non-empty title, the first of them (or of all windows, when none lies
// there) whose non-empty normalised title begins the normalised capture title
// wins. Otherwise the first window by bounds, else the only window when there
// is exactly one, else absent. Linear in the total length of the titles: each
// window's title is compared with no more of the capture title than it spans.
[[nodiscard]] std::optional<BrowserWindow> matchBrowser(std::span<const BrowserWindow> windows,
                                                        const std::optional<std::string>& title,
                                                        const Rect& capture);

}  // namespace tracemark::ShotWindow
