// The plain English text an agent reads first about a shot: where it came
// from and when, the size of its image, and one line per mark with its
// number, shot and pixel coordinates. Texts that other programs and web pages
// chose (app, window, page, address) are kept on one line, so that they
// cannot pose as mark lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/bridge/ShotFacts.h"
#include "TracemarkCore/platform/TimeZone.h"

namespace tracemark::Bridge {

// The pattern of the shot's date ("5 Mar 09:07"), written in the fixed
// "en_US_POSIX" locale.
inline constexpr std::string_view takenPattern = "d MMM HH:mm";

// The shot text: a header ("Shot", the source, the canvas count, the date in
// `zone`), an About line, an Image line unless the image kind is "none", then
// one line per mark or "No marks.". Lines end with a line feed except the
// last. The date reads "?" when it cannot be written (a date that is not
// finite, or a zone ICU does not know).
std::string factsText(const ShotFacts& facts, const TimeZone& zone);

// "(x, y), width x height" for a list of exactly four numbers; "?" for an
// absent list or any other count.
std::string rectText(const std::optional<std::vector<int64_t>>& rect);

// "(x, y)" of the first two numbers; "?" for a list of fewer than two; the
// empty text for an absent list.
std::string pointText(const std::optional<std::vector<int64_t>>& point);

// `text` with every line feed written as " / ", as notes are shown on one line.
std::string noteLine(std::string_view text);

}  // namespace tracemark::Bridge
