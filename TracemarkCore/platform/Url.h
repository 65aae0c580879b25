// Addresses read as RFC 3986 URI references (through uriparser), with the
// parts the rules ask about in the form the platform's URL type gives them:
// the scheme in lower case, the host, and the path with its percent-escapes
// decoded and no trailing "/". UrlParts keeps every component apart, absent
// from empty, for the rules that rebuild an address; Url::resolve reads a
// reference against a base address (UrlResolver many references against one
// base), and Url::withQuery rebuilds one with new query items, encoded as the
// platform's URL components encode them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark {

// The components of a URI reference as RFC 3986 names them. A component the
// text does not have is absent; one written empty ("http://host?") is present
// and empty. Only the host has its percent-escapes decoded.
struct UrlParts {
  std::optional<std::string> scheme;    // as written
  std::optional<std::string> user;      // as written
  std::optional<std::string> password;  // as written; absent without ":" in the user info
  std::optional<std::string> host;      // decoded; an IP literal keeps its brackets; "" in
                                        // "http:///x"
  bool ipLiteral = false;               // the host is an IPv6 or IPvFuture literal
  std::optional<uint16_t> port;         // absent when not written or written empty ("host:/")
  std::string path;                     // as written; may be empty
  std::optional<std::string> query;     // without its "?"
  std::optional<std::string> fragment;  // without its "#"

  // Absent when `text` is not a URI reference (a space, a character outside
  // ASCII, a stray "%", ...), when its port is above 65535, or when its host's
  // escapes decode to ill-formed UTF-8. The empty text is a reference with an
  // empty path.
  static std::optional<UrlParts> parse(std::string_view text);

  // scheme ":", then "//" user ":" password "@" host ":" port when a host is
  // present, the path, "?" query and "#" fragment, each part only when present;
  // the host is escaped again where RFC 3986 needs it (an IP literal is written
  // as it stands; any other host's brackets are escaped). Absent when a host is
  // present and the path is neither empty nor begins with "/", when there is
  // no host and the path begins with "//" (neither would read back the same),
  // or when `ipLiteral` is set and the host is no bracketed IP literal.
  std::optional<std::string> composed() const;
};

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
  [[nodiscard]] static std::optional<Url> parse(std::string_view text);

  // `text` with its query replaced by `items` ("name=value" joined by "&", in
  // order; no query at all when `items` is empty) and every other part as it
  // was, fragment included. Absent when `text` is not a URI reference.
  [[nodiscard]] static std::optional<std::string> withQuery(std::string_view text,
                                                            const std::vector<QueryItem>& items);

  // `text` percent-encoded as a query item's name or value: letters, digits,
  // "-._~" and "+/?:@()!$'*,;" stay; every other byte, "&", "=", "%", "#"
  // and the space among them, becomes "%XX" in upper-case hex.
  static std::string queryEncoded(std::string_view text);

  // The address `reference` names when read against the absolute address
  // `base` (RFC 3986 section 5, dot segments removed: "../i.png" against
  // "https://h/a/b" is "https://h/i.png"); a reference with a scheme of its own
  // comes back as written, and the empty reference gives `base` without its
  // fragment. Absent when either text is not a URI reference or `base` has no
  // scheme.
  static std::optional<std::string> resolve(std::string_view reference, std::string_view base);

  bool isFileUrl() const { return scheme == "file"; }
};

// An absolute address read once, to resolve many references against it.
// Url::resolve reads its base anew on every call, so a page with many links
// and a long address costs links x address; this keeps what a reference can
// take from its base (scheme and authority, the path as written and with its
// dot segments removed, the query), about three times the base's length plus
// 8 bytes for each of its path's segments.
class UrlResolver {
 public:
  // Absent when `base` is not a URI reference or has no scheme: the bases
  // against which Url::resolve resolves nothing.
  [[nodiscard]] static std::optional<UrlResolver> of(std::string_view base);

  // Url::resolve(reference, base) when that is present and at most `longest`
  // bytes long; absent otherwise. Costs time in proportion to the reference's
  // length plus the smaller of `longest` and the answer's, whatever the
  // base's length.
  [[nodiscard]] std::optional<std::string> resolve(std::string_view reference,
                                                   size_t longest) const;

 private:
  struct Base;
  std::shared_ptr<const Base> base_;
};

}  // namespace tracemark
