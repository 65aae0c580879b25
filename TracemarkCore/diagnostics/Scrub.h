// Takes the user's identity out of report text before it is stored or sent:
// the home folder becomes "~", the account name after "/Users/" becomes
// "USER" and every volume name after "/Volumes/" becomes "DISK", in plain
// paths and in JSON text that writes each "/" as "\/" (as kept crash reports
// do). Everything else is copied byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace tracemark::Scrub {

// `text` with, in this order and each step on the result of the one before:
//  1. every occurrence of `home` written with "\/" for each "/", then of
//     `home` itself, replaced by "~" (only when `home` has at least two
//     characters, so "" and "/" never match);
//  2. "/Users/" + `user`, then "\/Users\/" + `user`, replaced by
//     "/Users/USER" and "\/Users\/USER" (only when `user` is not empty);
//  3. "/Volumes/" and then "\/Volumes\/" together with the volume name after
//     it (the characters up to the next "/", backslash, double quote or line
//     feed, or the end; possibly none) replaced by "/Volumes/DISK" and
//     "\/Volumes\/DISK".
// Occurrences are found from left to right without overlap, case-sensitively
// and under canonical equivalence, as whole characters, with no regard to
// what stands around them ("/Users/abc" holds "/Users/ab"); replaced text is
// never searched again within its step.
std::string text(std::string_view text, std::string_view home, std::string_view user);

}  // namespace tracemark::Scrub
