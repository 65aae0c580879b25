#include "TracemarkCore/platform/Url.h"

#include <uriparser/Uri.h>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// Percent-escapes decoded; the parser has already refused malformed ones.
std::string percentDecoded(std::string text) {
  if (text.empty()) return text;
  const char* end = uriUnescapeInPlaceExA(text.data(), URI_FALSE, URI_BR_DONT_TOUCH);
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

std::string_view range(const UriTextRangeA& r) {
  if (r.first == nullptr) return {};
  return std::string_view(r.first, static_cast<size_t>(r.afterLast - r.first));
}

// A parsed reference whose text ranges point into the parsed text; the
// parser's own allocations go with it.
class Parsed {
 public:
  explicit Parsed(std::string_view text) {
    // An empty reference is valid RFC 3986 but names nothing.
    const char* errorAt = nullptr;
    ok_ = !text.empty() && uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(),
                                                &errorAt) == URI_SUCCESS;
  }
  ~Parsed() {
    if (ok_) uriFreeUriMembersA(&uri_);
  }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  bool ok() const { return ok_; }
  UriUriA& uri() { return uri_; }

 private:
  UriUriA uri_{};
  bool ok_ = false;
};

// Characters a query item's name or value keeps as they are: the query's
// allowed characters less "&" and "=", which would split the item.
bool keptInQuery(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~+/?:@()!$'*,;").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  Parsed parsed(text);
  if (!parsed.ok()) return std::nullopt;
  const UriUriA& uri = parsed.uri();
  Url url;
  for (char c : range(uri.scheme)) url.scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;

  std::string raw;
  if (uri.pathHead == nullptr) {
    if (uri.absolutePath) raw = "/";
  } else {
    const bool rooted = uri.absolutePath || uri.hostText.first != nullptr;
    for (const UriPathSegmentA* s = uri.pathHead; s != nullptr; s = s->next) {
      if (rooted || s != uri.pathHead) raw += '/';
      raw += range(s->text);
    }
  }

  url.path = percentDecoded(raw);
  if (url.path.size() > 1 && url.path.back() == '/') url.path.pop_back();
  if (!Text::isValidUtf8(url.path)) url.path.clear();

  std::string host = percentDecoded(std::string(range(uri.hostText)));
  if (!host.empty() && Text::isValidUtf8(host)) url.host = std::move(host);
  return url;
}

std::optional<std::string> Url::withQuery(std::string_view text,
                                          const std::vector<QueryItem>& items) {
  Parsed parsed(text);
  if (!parsed.ok()) return std::nullopt;
  std::string query;
  for (const QueryItem& item : items) {
    if (!query.empty()) query += '&';
    query += queryEncoded(item.name);
    query += '=';
    query += queryEncoded(item.value);
  }
  UriUriA& uri = parsed.uri();
  const UriTextRangeA original = uri.query;
  uri.query.first = items.empty() ? nullptr : query.data();
  uri.query.afterLast = items.empty() ? nullptr : query.data() + query.size();

  std::optional<std::string> out;
  int required = 0;
  if (uriToStringCharsRequiredA(&uri, &required) == URI_SUCCESS && required >= 0) {
    std::string buffer(static_cast<size_t>(required) + 1, '\0');
    int written = 0;
    if (uriToStringA(buffer.data(), &uri, required + 1, &written) == URI_SUCCESS && written > 0) {
      buffer.resize(static_cast<size_t>(written) - 1);  // `written` counts the final NUL
      out = std::move(buffer);
    }
  }
  uri.query = original;
  return out;
}

std::string Url::queryEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInQuery(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace tracemark
