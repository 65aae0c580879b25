#include "TracemarkCore/platform/Url.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Numbers.h"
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

// A component that the text has (possibly empty), or absent.
std::optional<std::string_view> present(const UriTextRangeA& r) {
  if (r.first == nullptr) return std::nullopt;
  return range(r);
}

// Memory for one text read by uriparser, handed out from a few blocks and
// freed with them: a path gets a node for each of its segments, and a heap
// allocation for each node cost more than the reading itself. Each piece
// keeps its size in front of it, for realloc.
class Arena {
 public:
  Arena() : manager_{&allocate, &allocateZeroed, &reallocate, &reallocateArray, &release, this} {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  UriMemoryManager* manager() { return &manager_; }

 private:
  // uriparser's records hold pointers, sizes and bytes.
  static constexpr size_t unit = alignof(void*);
  static constexpr size_t firstBlock = 1024;
  static constexpr size_t largestBlock = 64 * 1024;

  static Arena& of(UriMemoryManager* manager) { return *static_cast<Arena*>(manager->userData); }

  static void* allocate(UriMemoryManager* manager, size_t size) { return of(manager).piece(size); }

  static void* allocateZeroed(UriMemoryManager* manager, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = allocate(manager, count * size);
    if (p != nullptr) std::memset(p, 0, count * size);
    return p;
  }

  static void* reallocate(UriMemoryManager* manager, void* old, size_t size) {
    void* p = allocate(manager, size);
    if (p != nullptr && old != nullptr) {
      size_t oldSize = 0;
      std::memcpy(&oldSize, static_cast<std::byte*>(old) - unit, sizeof oldSize);
      std::memcpy(p, old, std::min(oldSize, size));
    }
    return p;
  }

  static void* reallocateArray(UriMemoryManager* manager, void* old, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return reallocate(manager, old, count * size);
  }

  static void release(UriMemoryManager*, void*) {}

  // `size` bytes after a header of one unit that holds `size`.
  void* piece(size_t size) {
    if (size > SIZE_MAX - 2 * unit) return nullptr;
    const size_t need = unit + (size + unit - 1) / unit * unit;
    if (need > left_) {
      const size_t blockSize =
          std::max(need, next_ == nullptr ? firstBlock : std::min(blockSize_ * 2, largestBlock));
      std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[blockSize]);
      if (!block) return nullptr;
      next_ = block.get();
      left_ = blockSize;
      blockSize_ = blockSize;
      blocks_.push_back(std::move(block));
    }
    std::memcpy(next_, &size, sizeof size);
    void* p = next_ + unit;
    next_ += need;
    left_ -= need;
    return p;
  }

  UriMemoryManager manager_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_ = firstBlock;
};

// One text read by uriparser; the members live as long as it does. Ranges
// point into the text, which must outlive it.
struct ParsedUri {
  Arena arena;
  UriUriA uri{};
  bool ok = false;

  explicit ParsedUri(std::string_view text) {
    const char* first = text.empty() ? "" : text.data();
    const char* errorAt = nullptr;
    ok = uriParseSingleUriExMmA(&uri, first, first + text.size(), &errorAt, arena.manager()) ==
         URI_SUCCESS;
  }
  ~ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
};

// The path as written: its segments joined by "/", led by "/" when the
// reference is rooted (an absolute path, or any path after an authority).
std::string writtenPath(const UriUriA& uri) {
  if (uri.pathHead == nullptr) return std::string(uri.absolutePath ? "/" : "");
  std::string raw;
  const bool rooted = uri.absolutePath || uri.hostText.first != nullptr;
  for (const UriPathSegmentA* s = uri.pathHead; s != nullptr; s = s->next) {
    if (rooted || s != uri.pathHead) raw += '/';
    raw += range(s->text);
  }
  return raw;
}

// The components of a reference as text, the host as it is to be written (an
// IP literal with its brackets).
struct Pieces {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> userInfo;
  std::optional<std::string> host;
  bool ipLiteral = false;
  std::optional<std::string_view> port;
  std::string path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

Pieces piecesOf(const UriUriA& uri) {
  Pieces p;
  p.scheme = present(uri.scheme);
  if (uri.hostText.first != nullptr) {
    // uriparser strips the brackets of IPv6 and IPvFuture literals.
    p.ipLiteral = uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
    p.userInfo = present(uri.userInfo);
    p.host = p.ipLiteral ? Text::concat({"[", range(uri.hostText), "]"})
                         : std::string(range(uri.hostText));
    p.port = present(uri.portText);
  }
  p.path = writtenPath(uri);
  p.query = present(uri.query);
  p.fragment = present(uri.fragment);
  return p;
}

// The pieces as one reference; absent when the text would read back with
// other components (see UrlParts::composed).
std::optional<std::string> joined(const Pieces& p) {
  if (p.host ? !(p.path.empty() || p.path[0] == '/') : p.path.rfind("//", 0) == 0) {
    return std::nullopt;
  }
  std::string out;
  if (p.scheme) out.append(*p.scheme).append(":");
  if (p.host) {
    out += "//";
    if (p.userInfo) out.append(*p.userInfo).append("@");
    out += *p.host;
    if (p.port) out.append(":").append(*p.port);
  }
  out += p.path;
  if (p.query) out.append("?").append(*p.query);
  if (p.fragment) out.append("#").append(*p.fragment);
  return out;
}

// `text` with every byte other than an ASCII letter, a digit or one of
// `kept` written as "%XX" in upper-case hex.
std::string percentEncoded(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || kept.find(ch) != std::string_view::npos) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// A decoded registered name escaped for writing: bytes outside its characters
// (unreserved and sub-delims) become %XX, brackets among them, since a host
// in brackets would read back as an IP literal.
std::string escapedHost(std::string_view host) { return percentEncoded(host, "-._~!$&'()*+,;="); }

// Whether `host` is an IPv6 or IPvFuture literal in its brackets.
bool isIpLiteral(std::string_view host) {
  if (host.size() < 2 || host.front() != '[' || host.back() != ']') return false;
  const std::string authority = Text::concat({"//", host});
  const ParsedUri parsed(authority);
  return parsed.ok && parsed.uri.hostText.first != nullptr && piecesOf(parsed.uri).ipLiteral &&
         parsed.uri.hostText.afterLast + 1 == authority.data() + authority.size();
}

}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view text) {
  const ParsedUri parsed(text);
  if (!parsed.ok) return std::nullopt;
  Pieces p = piecesOf(parsed.uri);
  UrlParts parts;
  if (p.scheme) parts.scheme = std::string(*p.scheme);
  if (p.userInfo) {
    const size_t colon = p.userInfo->find(':');
    parts.user = std::string(p.userInfo->substr(0, colon));
    if (colon != std::string_view::npos)
      parts.password = std::string(p.userInfo->substr(colon + 1));
  }
  if (p.host) {
    parts.ipLiteral = p.ipLiteral;
    parts.host = p.ipLiteral ? std::move(*p.host) : percentDecoded(std::move(*p.host));
    if (!Text::isValidUtf8(*parts.host)) return std::nullopt;
  }
  if (p.port && !p.port->empty()) {
    const std::optional<int64_t> port = Numbers::parseInteger(*p.port);
    if (!port || *port > 65535) return std::nullopt;
    parts.port = static_cast<uint16_t>(*port);
  }
  parts.path = std::move(p.path);
  if (p.query) parts.query = std::string(*p.query);
  if (p.fragment) parts.fragment = std::string(*p.fragment);
  return parts;
}

std::optional<std::string> UrlParts::composed() const {
  Pieces p;
  p.scheme = scheme;
  std::string info;
  std::string portText;
  if (host) {
    if (user) {
      info = password ? Text::concat({*user, ":", *password}) : *user;
      p.userInfo = info;
    }
    if (ipLiteral && !isIpLiteral(*host)) return std::nullopt;
    p.host = ipLiteral ? *host : escapedHost(*host);
    if (port) {
      portText = std::to_string(*port);
      p.port = portText;
    }
  }
  p.path = path;
  p.query = query;
  p.fragment = fragment;
  return joined(p);
}

std::optional<Url> Url::parse(std::string_view text) {
  // An empty reference is valid RFC 3986 but names nothing.
  if (text.empty()) return std::nullopt;
  const ParsedUri parsed(text);
  if (!parsed.ok) return std::nullopt;
  Url url;
  for (char c : range(parsed.uri.scheme)) {
    url.scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  url.path = percentDecoded(writtenPath(parsed.uri));
  if (url.path.size() > 1 && url.path.back() == '/') url.path.pop_back();
  if (!Text::isValidUtf8(url.path)) url.path.clear();

  std::string host = percentDecoded(std::string(range(parsed.uri.hostText)));
  if (!host.empty() && Text::isValidUtf8(host)) url.host = std::move(host);
  return url;
}

std::optional<std::string> Url::resolve(std::string_view reference, std::string_view base) {
  const ParsedUri ref(reference);
  const ParsedUri abs(base);
  if (!ref.ok || !abs.ok || abs.uri.scheme.first == nullptr) return std::nullopt;
  UriUriA out;
  if (uriAddBaseUriExA(&out, &ref.uri, &abs.uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> text = joined(piecesOf(out));
  uriFreeUriMembersA(&out);
  return text;
}

std::optional<std::string> Url::withQuery(std::string_view text,
                                          const std::vector<QueryItem>& items) {
  if (text.empty()) return std::nullopt;
  ParsedUri parsed(text);
  if (!parsed.ok) return std::nullopt;
  std::string query;
  for (const QueryItem& item : items) {
    if (!query.empty()) query += '&';
    query += queryEncoded(item.name);
    query += '=';
    query += queryEncoded(item.value);
  }
  UriUriA& uri = parsed.uri;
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
  // The query's own characters less "&" and "=", which would split the item.
  return percentEncoded(text, "-._~+/?:@()!$'*,;");
}

}  // namespace tracemark

namespace tracemark {
namespace {

bool isHostSet(const UriUriA& uri) {
  return uri.hostText.first != nullptr || uri.hostData.ip4 != nullptr ||
         uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
}

// The length of joined(piecesOf(uri)), read off the ranges without writing
// the text.
size_t writtenLength(const UriUriA& uri) {
  const auto part = [](const UriTextRangeA& r, size_t mark) {
    return r.first == nullptr ? 0 : range(r).size() + mark;
  };
  size_t length = part(uri.scheme, 1);
  if (uri.hostText.first != nullptr) {
    const bool ipLiteral = uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
    length += 2 + part(uri.userInfo, 1) + range(uri.hostText).size() + (ipLiteral ? 2 : 0) +
              part(uri.portText, 1);
  }
  if (uri.pathHead == nullptr) {
    length += uri.absolutePath ? 1 : 0;
  } else {
    const bool rooted = uri.absolutePath || uri.hostText.first != nullptr;
    for (const UriPathSegmentA* s = uri.pathHead; s != nullptr; s = s->next) {
      length += range(s->text).size() + (rooted || s != uri.pathHead ? 1 : 0);
    }
  }
  return length + part(uri.query, 1) + part(uri.fragment, 1);
}

bool isSegment(const UriPathSegmentA& s, std::string_view text) { return range(s.text) == text; }

}  // namespace

// Resolution copies the base's authority, takes its path either whole (for a
// reference without a path) or merged with the reference's path, and its
// query only for a reference with neither path nor query. The merge drops the
// base's last segment and removes dot segments from what is left and the
// reference's segments together, left to right, as a stack: the base's part
// comes out the same for every reference, so `directory` keeps it, and a
// reference's ".." reach into it from the top. What uriparser does at the end
// of that walk, and the "." it puts in front of a path that would read as an
// authority, are repeated here exactly.
struct UrlResolver::Base {
  std::string prefix;                    // scheme ":" and "//" authority, as written
  std::unique_ptr<ParsedUri> prefixUri;  // `prefix` read, for references that bring
                                         // their own path, authority or scheme
  bool hasHost = false;
  bool absolutePath = false;  // a path from "/" without an authority
  std::string path;           // as written
  std::optional<std::string> query;
  std::string directory;     // the path less its last segment, dot segments removed,
                             // each segment led by "/"
  std::vector<size_t> ends;  // where each segment of `directory` ends

  // A length that the answer for `reference` is not shorter than, read from
  // its text alone, split as RFC 3986 splits a reference (appendix B): what
  // comes before the path, the path's segments that no ".." takes away, the
  // query and the fragment. Where the text does not parse there is no answer
  // anyway.
  size_t shortestAnswer(std::string_view reference) const;
};

size_t UrlResolver::Base::shortestAnswer(std::string_view reference) const {
  std::string_view rest = reference;
  size_t length = 0;
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    length += rest.size() - hash;
    rest = rest.substr(0, hash);
  }
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    length += rest.size() - question;
    rest = rest.substr(0, question);
  }
  const size_t colon = rest.find_first_of(":/");
  const bool hasScheme = colon != std::string_view::npos && colon > 0 && rest[colon] == ':';
  if (hasScheme) {
    length += colon + 1;
    rest.remove_prefix(colon + 1);
  }
  if (rest.substr(0, 2) == "//") {
    const size_t pathStart = std::min(rest.find('/', 2), rest.size());
    length += pathStart + (hasScheme ? 0 : prefix.find(':') + 1);
    rest.remove_prefix(pathStart);
  } else if (!hasScheme) {
    length += prefix.size();
  }
  // Segments from the last: a ".." takes away the nearest segment before it
  // that no later ".." took. Each one left is written with a "/" before it,
  // but for the first of a path that is not rooted.
  if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  size_t pending = 0, written = 0;
  for (size_t end = rest.size(), more = !rest.empty(); more;) {
    const size_t slash = end == 0 ? std::string_view::npos : rest.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view segment = rest.substr(start, end - start);
    if (segment == "..") {
      ++pending;
    } else if (segment != ".") {
      if (pending > 0) {
        --pending;
      } else {
        written += segment.size() + 1;
      }
    }
    more = slash != std::string_view::npos;
    end = more ? slash : 0;
  }
  return length + (written > 0 ? written - 1 : 0);
}

std::optional<UrlResolver> UrlResolver::of(std::string_view text) {
  auto base = std::make_shared<Base>();
  {
    const ParsedUri parsed(text);
    if (!parsed.ok || parsed.uri.scheme.first == nullptr) return std::nullopt;
    const UriUriA& uri = parsed.uri;
    Pieces pieces = piecesOf(uri);
    base->path = std::move(pieces.path);
    if (pieces.query) base->query = std::string(*pieces.query);
    pieces.path.clear();
    pieces.query = pieces.fragment = std::nullopt;
    base->prefix = joined(pieces).value_or("");
    base->hasHost = isHostSet(uri);
    base->absolutePath = uri.absolutePath != URI_FALSE;
    size_t segments = 0;
    for (const UriPathSegmentA* s = uri.pathHead; s != nullptr; s = s->next) ++segments;
    base->ends.reserve(segments);
    base->directory.reserve(base->path.size());
    for (const UriPathSegmentA* s = uri.pathHead; s != nullptr && s->next != nullptr; s = s->next) {
      if (isSegment(*s, ".")) continue;
      if (isSegment(*s, "..")) {
        if (!base->ends.empty()) base->ends.pop_back();
        base->directory.resize(base->ends.empty() ? 0 : base->ends.back());
        continue;
      }
      base->directory.append("/").append(range(s->text));
      base->ends.push_back(base->directory.size());
    }
  }
  base->prefixUri = std::make_unique<ParsedUri>(base->prefix);
  if (!base->prefixUri->ok) return std::nullopt;
  UrlResolver resolver;
  resolver.base_ = std::move(base);
  return resolver;
}

std::optional<std::string> UrlResolver::resolve(std::string_view reference, size_t longest) const {
  const Base& base = *base_;
  // uriparser keeps a node for each segment of a path it reads, several times
  // the text's length when the segments are short: a long reference whose
  // answer is surely too long is not read.
  if (reference.size() > longest && base.shortestAnswer(reference) > longest) return std::nullopt;
  const ParsedUri parsed(reference);
  if (!parsed.ok) return std::nullopt;
  const UriUriA& ref = parsed.uri;
  const std::optional<std::string_view> query = present(ref.query);
  const std::optional<std::string_view> fragment = present(ref.fragment);
  const auto withEnds = [&](std::string out) {
    if (query) out.append("?").append(*query);
    if (fragment) out.append("#").append(*fragment);
    return out;
  };
  const size_t endsLength = (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0);

  // A scheme, an authority or a rooted path of its own: the base gives at
  // most its scheme and authority.
  if (ref.scheme.first != nullptr || isHostSet(ref) || ref.absolutePath) {
    UriUriA out;
    if (uriAddBaseUriExA(&out, &ref, &base.prefixUri->uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS) {
      return std::nullopt;
    }
    std::optional<std::string> text;
    if (writtenLength(out) <= longest) text = joined(piecesOf(out));
    uriFreeUriMembersA(&out);
    return text;
  }

  // No path: the base's path, and its query unless the reference has one.
  if (ref.pathHead == nullptr) {
    const bool baseQuery = !query && base.query;
    const size_t length = base.prefix.size() + base.path.size() + endsLength +
                          (baseQuery ? base.query->size() + 1 : 0);
    if (length > longest) return std::nullopt;
    std::string out;
    out.reserve(length);
    out.append(base.prefix).append(base.path);
    if (baseQuery) out.append("?").append(*base.query);
    return withEnds(std::move(out));
  }

  // A relative path: walk its segments on top of the base's directory.
  size_t kept = base.ends.size();  // the directory's segments still on the stack
  std::vector<std::string_view> added;
  enum class Tail { none, emptySegment, noPath } tail = Tail::none;
  for (const UriPathSegmentA* s = ref.pathHead; s != nullptr; s = s->next) {
    const bool last = s->next == nullptr;
    const bool empty = kept == 0 && added.empty();
    if (isSegment(*s, ".")) {
      // A "." at the end leaves the path ending in "/", or none at all.
      if (last) tail = empty && !base.hasHost ? Tail::noPath : Tail::emptySegment;
    } else if (isSegment(*s, "..")) {
      if (!empty) {
        if (!added.empty()) {
          added.pop_back();
        } else {
          --kept;
        }
      }
      if (last) tail = empty && base.absolutePath ? Tail::noPath : Tail::emptySegment;
    } else {
      added.push_back(range(s->text));
    }
  }

  std::string_view first, second;  // the path's first two segments, empty when missing
  const size_t segments = kept + added.size() + (tail == Tail::emptySegment ? 1 : 0);
  const auto segmentAt = [&](size_t i) -> std::string_view {
    if (i < kept) {
      const size_t start = i == 0 ? 0 : base.ends[i - 1];
      return std::string_view(base.directory).substr(start + 1, base.ends[i] - start - 1);
    }
    return i - kept < added.size() ? added[i - kept] : std::string_view();
  };
  if (segments > 0) first = segmentAt(0);
  if (segments > 1) second = segmentAt(1);
  // A path that would begin with "//" gets a "." segment in front.
  const bool dotInFront = tail != Tail::noPath && segments > 0 && first.empty() &&
                          (base.absolutePath || (segments > 1 && second.empty()));
  const bool rooted = base.absolutePath || base.hasHost;

  // Every segment led by "/", then the lead that the path really has.
  size_t rootedLength =
      (kept == 0 ? 0 : base.ends[kept - 1]) + (tail == Tail::emptySegment ? 1 : 0);
  for (std::string_view segment : added) rootedLength += segment.size() + 1;
  size_t pathLength = 0;
  if (tail == Tail::noPath) {
    pathLength = base.absolutePath ? 1 : 0;
  } else if (dotInFront) {
    pathLength = rootedLength + (rooted ? 2 : 1);
  } else {
    pathLength = rootedLength - (rooted ? 0 : 1);
  }
  const size_t length = base.prefix.size() + pathLength + endsLength;
  if (length > longest) return std::nullopt;

  std::string out;
  out.reserve(length);
  out += base.prefix;
  if (tail == Tail::noPath) {
    if (base.absolutePath) out += '/';
  } else {
    if (dotInFront) out += rooted ? "/." : ".";
    const size_t pathStart = out.size();
    out.append(base.directory, 0, kept == 0 ? 0 : base.ends[kept - 1]);
    for (std::string_view segment : added) out.append("/").append(segment);
    if (tail == Tail::emptySegment) out += '/';
    if (!rooted && !dotInFront) out.erase(pathStart, 1);
  }
  return withEnds(std::move(out));
}

}  // namespace tracemark
