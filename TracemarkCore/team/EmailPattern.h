// The one test of an e-mail address that invitations and people search share,
// so that an address accepted in one is never refused by the other.
#pragma once

#include <string_view>

namespace tracemark::EmailPattern {

// The pattern in ICU syntax: no white space, "@", "<", ">", "," or ";" on
// either side of the one "@", and a last label of two or more ASCII letters.
inline constexpr std::string_view pattern = "^[^\\s@<>,;]+@[^\\s@<>,;]+\\.[A-Za-z]{2,}$";

// True when the whole of `text`, untouched, matches the pattern. A trailing
// line break fails (the pattern's "$" alone would let one through), and so
// does any surrounding blank.
bool matches(std::string_view text);

}  // namespace tracemark::EmailPattern
