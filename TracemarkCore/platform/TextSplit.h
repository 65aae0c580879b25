// Finding and splitting at a separator the way people see characters: an
// occurrence counts only where it begins and ends on grapheme cluster
// boundaries, so a separator followed by a combining mark is part of a
// character and splits nothing. Title, flag and list readers share it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tracemark::Text {

// Byte offsets of the occurrences of `separator` in `text` that begin and end
// on cluster boundaries, searched left to right without overlap. None for an
// empty separator.
std::vector<size_t> occurrences(std::string_view text, std::string_view separator);

// The pieces of `text` between those occurrences, empty pieces dropped (so a
// text without an occurrence is one piece, and the empty text none). The
// pieces are views into `text`.
std::vector<std::string_view> splitNonEmpty(std::string_view text, std::string_view separator);

// The pieces of `text` between those occurrences, empty pieces kept: one more
// piece than occurrences ("a..b" is "a", "", "b"; the empty text is one empty
// piece). The pieces are views into `text`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// The pieces of `text` between the characters that equal one of `separators`
// exactly, empty pieces dropped. Each separator is one character: "\r\n" names
// the CR LF character, and "," does not split at a comma that a combining
// mark follows. The pieces are views into `text`.
std::vector<std::string_view> splitNonEmptyAtAny(
    std::string_view text, std::initializer_list<std::string_view> separators);

}  // namespace tracemark::Text
