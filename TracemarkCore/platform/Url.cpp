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

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  // An empty reference is valid RFC 3986 but names nothing.
  if (text.empty()) return std::nullopt;
  UriUriA uri;
  const char* errorAt = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorAt) != URI_SUCCESS) {
    return std::nullopt;
  }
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
  uriFreeUriMembersA(&uri);

  url.path = percentDecoded(raw);
  if (url.path.size() > 1 && url.path.back() == '/') url.path.pop_back();
  if (!Text::isValidUtf8(url.path)) url.path.clear();
  return url;
}

}  // namespace tracemark
