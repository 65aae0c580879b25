// The web address a project may carry: the typed text made canonical or
// refused, its origin and short display form, and the test whether a host
// name has the shape of a public one (which routing shares to find a page's
// site). Addresses are read as RFC 3986 references; text outside ASCII, such
// as a host typed in its own script, is refused rather than encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tracemark::ProjectURL {

// The scheme given to an address typed without one.
inline constexpr std::string_view defaultScheme = "https";
// The one host accepted without the plausibility test.
inline constexpr std::string_view localHost = "localhost";
// The most characters a host label may have.
inline constexpr size_t maxLabelLength = 63;

// `text` trimmed of blanks and line breaks at both ends; absent when nothing
// is left or a white-space character remains inside (a space, tab or line
// break). The first step of reading any typed or captured address.
[[nodiscard]] std::optional<std::string> trimmedAddress(std::string_view text);

// The canonical form of a typed address: trimmed, "https://" put in front when
// no scheme is written, scheme and host lower-cased, user, password and
// fragment dropped, a lone "/" path and (without a query) one trailing "/"
// removed. Absent when the text is empty, holds white space inside, names a
// scheme other than http or https (or "http:" without "//"), does not parse,
// or has a host that is neither "localhost" nor plausible.
[[nodiscard]] std::optional<std::string> normalize(std::string_view typed);

// Lower-cased scheme "://" lower-cased host, then ":" and the port when one is
// written (443 stays). Absent unless the text parses with scheme http or https
// and a non-empty host.
[[nodiscard]] std::optional<std::string> origin(std::string_view address);

// The address without one leading "https://" or "http://" (either letter
// case) and then one leading "www."; nothing else changes.
std::string displayText(std::string_view address);

// True when `host` has the shape of a public host name: at least two labels
// split at ".", each 1 to 63 characters of letters, numbers and inner "-",
// the last of at least two letters. The test does not change case: callers
// pass the host lower-cased. An empty label (leading, trailing or doubled dot)
// fails.
bool isPlausibleHost(std::string_view host);

}  // namespace tracemark::ProjectURL
