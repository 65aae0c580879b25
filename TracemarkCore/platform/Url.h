// Addresses read as RFC 3986 URI references (through uriparser), with the
// parts the rules ask about in the form the platform's URL type gives them:
// the scheme in lower case and the path with its percent-escapes decoded and
// no trailing "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tracemark {

struct Url {
  std::string scheme;  // lower case; empty for a relative reference
  std::string path;    // decoded; "/" for the root, empty when there is none

  // Absent when `text` is empty or not a URI reference (spaces, stray "%", a
  // backslash, ...). A path whose decoded bytes are not well-formed UTF-8
  // reads as empty, since no path text can stand for it.
  [[nodiscard]] static std::optional<Url> parse(std::string_view text);

  bool isFileUrl() const { return scheme == "file"; }
};

}  // namespace tracemark
