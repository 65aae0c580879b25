// Addresses read as RFC 3986 URI references (through uriparser), with the
// parts the rules ask about in the form the platform's URL type gives them:
// the scheme in lower case, the host, and the path with its percent-escapes
// decoded and no trailing "/"; and references rebuilt with new query items,
// encoded as the platform's URL components encode them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark {

struct Url {
  std::string scheme;               // lower case; empty for a relative reference
  std::string path;                 // decoded; "/" for the root, empty when there is none
  std::optional<std::string> host;  // decoded, as written; absent when empty or missing

  // One name and value of a query ("name=value").
  struct QueryItem {
    std::string name;
    std::string value;
  };

  // Absent when `text` is empty or not a URI reference (spaces, stray "%", a
  // backslash, ...). A path whose decoded bytes are not well-formed UTF-8
  // reads as empty, since no path text can stand for it; so does a host
  // (absent then). An IPv6 host comes without its brackets.
  static std::optional<Url> parse(std::string_view text);

  // `text` with its query replaced by `items` ("name=value" joined by "&", in
  // order; no query at all when `items` is empty) and every other part as it
  // was, fragment included. Absent when `text` is not a URI reference.
  [[nodiscard]] static std::optional<std::string> withQuery(std::string_view text,
                                                            const std::vector<QueryItem>& items);

  // `text` percent-encoded as a query item's name or value: letters, digits,
  // "-._~" and "+/?:@()!$'*,;" stay; every other byte, "&", "=", "%", "#"
  // and the space among them, becomes "%XX" in upper-case hex.
  static std::string queryEncoded(std::string_view text);

  bool isFileUrl() const { return scheme == "file"; }
};

}  // namespace tracemark
