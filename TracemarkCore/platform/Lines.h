// Splitting text into lines the way the platform's newline test sees them:
// LF, VT, FF, CR, CR LF, NEL (U+0085), and the line and paragraph separators
// (U+2028, U+2029) each end a line. Used where the app hands over several
// records or a proposed description as one text, and where texts from other
// programs must stay on one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tracemark::Lines {

// The non-empty lines of `text`, in order, without their line breaks; empty
// for empty text or text of line breaks only. The views point into `text`.
// Bytes that are not well-formed UTF-8 are kept as they are.
std::vector<std::string_view> nonEmpty(std::string_view text);

// `text` with each line break (CR LF as one) replaced by `with`; other bytes,
// well-formed or not, kept as they are.
std::string replacingBreaks(std::string_view text, std::string_view with);

}  // namespace tracemark::Lines
