#include "TracemarkCore/web/SiteIcon.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::SiteIcon {

namespace {

constexpr size_t npos = std::string_view::npos;

// Whether `text` holds `literal` at byte `at`.
bool holdsAt(std::string_view text, size_t at, std::string_view literal) {
  return at <= text.size() && text.substr(at, literal.size()) == literal;
}

bool holdsAtAnyCase(std::string_view text, size_t at, std::string_view lowerLiteral) {
  if (at > text.size() || text.size() - at < lowerLiteral.size()) return false;
  for (size_t k = 0; k < lowerLiteral.size(); ++k) {
    const char c = text[at + k];
    if (((c >= 'A' && c <= 'Z') ? char(c | 0x20) : c) != lowerLiteral[k]) return false;
  }
  return true;
}

// The kinds of byte that end the names and values of a tag. White space is
// HTML's: tab, line feed, form feed, carriage return and space. Any other
// space, U+00A0 or U+3000 say, belongs to the name or value it stands in, as
// it does in a browser.
enum ByteKind : uint8_t {
  kSpace = 1,
  kSlash = 2,
  kGreater = 4,
  kEquals = 8,
};

constexpr std::array<uint8_t, 256> byteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) kinds[c] = kSpace;
  kinds['/'] = kSlash;
  kinds['>'] = kGreater;
  kinds['='] = kEquals;
  return kinds;
}();

// Whether the byte at `at` is of a kind in `kinds`; false past the end.
inline bool isKindAt(std::string_view text, size_t at, uint8_t kinds) {
  return at < text.size() && (byteKinds[static_cast<unsigned char>(text[at])] & kinds) != 0;
}

// The first byte at or after `at` of a kind in `stops`; the end of `text`
// when none is.
size_t findStop(std::string_view text, size_t at, uint8_t stops) {
  while (at < text.size() && !isKindAt(text, at, stops)) ++at;
  return at;
}

// Where the comment whose "<!--" ends just before `from` ends: after its
// "-->" (or "--!>"), right away for "<!-->" and "<!--->", at the end of the
// page when it never closes.
size_t commentEnd(std::string_view html, size_t from) {
  if (holdsAt(html, from, ">")) return from + 1;
  if (holdsAt(html, from, "->")) return from + 2;
  // Only a ">" can close it: look at the dashes before each one.
  for (size_t at = html.find('>', from); at != npos; at = html.find('>', at + 1)) {
    if (at >= from + 2 && html.substr(at - 2, 2) == "--") return at + 1;
    if (at >= from + 3 && html.substr(at - 3, 3) == "--!") return at + 1;
  }
  return html.size();
}

// The character of a numeric reference's body ("#38", "#x26"); U+FFFD for a
// number that names no character; absent when the body is not one.
std::optional<char32_t> numericReference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  uint32_t n = 0;
  for (char d : digits) {
    uint32_t value = 0;
    if (d >= '0' && d <= '9') {
      value = static_cast<uint32_t>(d - '0');
    } else if (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) {
      value = static_cast<uint32_t>((d | 0x20) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Past the last scalar the value no longer matters; stop it growing.
    n = std::min<uint32_t>(n * (hex ? 16 : 10) + value, 0x110000);
  }
  const bool isScalar = n != 0 && n < 0x110000 && !(n >= 0xD800 && n <= 0xDFFF);
  return isScalar ? static_cast<char32_t>(n) : char32_t{0xFFFD};
}

// `value` with its character references decoded: the five named ones of XML
// and &nbsp;, and decimal and hexadecimal ones (a reference to no character
// gives U+FFFD). Anything else that begins with "&" stays as it is.
std::string decodedReferences(std::string_view value) {
  if (value.find('&') == npos) return std::string(value);
  static constexpr std::pair<std::string_view, char32_t> named[] = {
      {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    // Longer names than this are no reference we decode, so the search for ";"
    // stays short.
    const size_t semicolon = value[i] == '&' ? value.substr(i, 12).find(';') : npos;
    if (semicolon == npos) {
      out += value[i++];
      continue;
    }
    const std::string_view body = value.substr(i + 1, semicolon - 1);
    std::optional<char32_t> decoded;
    for (const auto& [name, c] : named) {
      if (body == name) decoded = c;
    }
    if (!decoded) decoded = numericReference(body);
    if (!decoded) {
      out += value[i++];
      continue;
    }
    Text::appendScalar(out, *decoded);
    i += semicolon + 1;
  }
  return out;
}

// Whether an attribute's name is `lowerName` in any ASCII letter case.
bool isNamed(std::string_view name, std::string_view lowerName) {
  return name.size() == lowerName.size() && holdsAtAnyCase(name, 0, lowerName);
}

// Calls visit(name, value) for each attribute of the tag that `tag` begins
// with that is written with "=" and a value (quoted values without their
// quotes), in order, until visit returns true. Returns where the tag ends: just
// past its ">", or npos when `tag` ends first. Names are read only where an
// attribute begins: after the tag's name, white space, a slash or a quoted
// value. A quoted value runs to its closing quote, across any ">"; when the
// quote never closes, the tag runs to the end of `tag` if `openQuoteEndsTag`,
// else the quote begins an unquoted value.
template <class Visit>
size_t walkTag(std::string_view tag, bool openQuoteEndsTag, Visit visit) {
  const auto skipSpace = [&](size_t at) {
    while (isKindAt(tag, at, kSpace)) ++at;
    return at;
  };
  // A quote that found no partner once finds none later either; remembering
  // that keeps a run of open quotes from searching the rest again and again.
  bool doubleOpen = false, singleOpen = false;
  bool done = false;

  // The tag's name runs from after "<" or "</" to white space, "/" or ">";
  // an end tag's name holds any "=" or quote in it, as in a browser.
  const size_t nameStart = holdsAt(tag, 0, "</") ? 2 : holdsAt(tag, 0, "<") ? 1 : 0;
  size_t at = nameStart > 0 ? findStop(tag, nameStart, kSpace | kSlash | kGreater) : 0;
  while (true) {
    // Before an attribute: white space and stray slashes.
    while (isKindAt(tag, at, kSpace | kSlash)) ++at;
    if (at >= tag.size()) return npos;
    if (tag[at] == '>') return at + 1;

    // The name; a leading "=" belongs to it.
    const size_t nameStart = at;
    at = findStop(tag, at + 1, kSpace | kSlash | kGreater | kEquals);
    const std::string_view name = tag.substr(nameStart, at - nameStart);

    size_t after = skipSpace(at);
    if (!holdsAt(tag, after, "=")) continue;
    after = skipSpace(after + 1);

    std::optional<std::string_view> value;
    const char quote = after < tag.size() ? tag[after] : '\0';
    if (quote == '"' || quote == '\'') {
      bool& open = quote == '"' ? doubleOpen : singleOpen;
      const size_t close = open ? npos : tag.find(quote, after + 1);
      open = close == npos;
      if (close != npos) {
        value = tag.substr(after + 1, close - after - 1);
        at = close + 1;
      } else if (openQuoteEndsTag) {
        return npos;
      }
    }
    if (!value) {
      at = findStop(tag, after, kSpace | kGreater);
      if (at > after) value = tag.substr(after, at - after);
    }
    if (value && !done) done = visit(name, *value);
  }
}

// Calls visit(name, value) for each attribute of the tag text `tag` written
// with "=" and a value, in order, until visit returns true (see walkTag); a
// quote that never closes begins an unquoted value.
template <class Visit>
void eachAttribute(std::string_view tag, Visit visit) {
  walkTag(tag, false, visit);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The elements whose content HTML's tokenizer reads as text up to the
// element's end tag: raw text (script, style, xmp, iframe, noembed, noframes,
// and noscript, since the app's browsers run scripts) and title and textarea,
// whose text differs only in that character references are decoded. Nothing
// inside them is markup, so "<!--" and "<link" there are text.
constexpr std::string_view textElements[] = {"script", "style",   "title",    "textarea", "xmp",
                                             "iframe", "noembed", "noframes", "noscript"};

// Whether `text` holds `lowerName` at `at` in any letter case, followed by
// what ends a tag's name (white space, "/" or ">"): a tag named `lowerName`
// when it follows "<" or "</".
bool isTagNamedAt(std::string_view text, size_t at, std::string_view lowerName) {
  return holdsAtAnyCase(text, at, lowerName) &&
         isKindAt(text, at + lowerName.size(), kSpace | kSlash | kGreater);
}

// Where the text of element `lowerName` that begins at `from` ends: at the
// "<" of its end tag ("</" and `lowerName` in any letter case, then white
// space, "/" or ">"); npos when it never ends. Any other "</" is text, and the
// search never looks behind `from`, so it reads each byte once: the page's
// scan resumes at the end tag found, or ends with the text.
size_t textEnd(std::string_view html, size_t from, std::string_view lowerName) {
  for (size_t at = html.find("</", from); at != npos; at = html.find("</", at + 2)) {
    if (isTagNamedAt(html, at + 2, lowerName)) return at;
  }
  return npos;
}

// Where the text of a script that begins at `from` ends: at the "<" of its
// end tag, as for textEnd, except where HTML reads script text as escaped.
// Old pages hid scripts from browsers that knew no script element inside
// "<!--" ... "-->", and document.write calls there wrote whole script
// elements; so after "<!--" a "<script" start opens a nested part, in which
// "</script" only closes that part. Two dashes right before ">" end the
// nested part and the escape at once. The bytes outside an escape are
// searched for "<"; those inside one are read one at a time, each once.
size_t scriptEnd(std::string_view html, size_t from) {
  bool escaped = false;  // after "<!--", up to "-->"
  bool nested = false;   // after "<script" in escaped text, up to "</script"
  int dashes = 0;        // the dashes just read in escaped text, up to 2
  size_t at = from;
  while (true) {
    if (!escaped) {
      at = html.find('<', at);
      if (at == npos) return npos;
      if (holdsAt(html, at + 1, "/") && isTagNamedAt(html, at + 2, "script")) return at;
      if (holdsAt(html, at + 1, "!--")) {
        escaped = true;
        dashes = 2;  // so "<!-->" and "<!--->" end the escape at once
        at += 4;
      } else {
        ++at;
      }
      continue;
    }
    if (at >= html.size()) return npos;
    const char c = html[at];
    if (c == '-') {
      dashes = std::min(dashes + 1, 2);
      ++at;
      continue;
    }
    if (c == '>' && dashes == 2) escaped = nested = false;
    dashes = 0;
    // A "<script" or "</script" is read with the byte that ends its name.
    constexpr size_t startLength = std::string_view("<script>").size();
    constexpr size_t endLength = std::string_view("</script>").size();
    if (c != '<') {
      ++at;
    } else if (!holdsAt(html, at + 1, "/")) {
      const bool opens = !nested && isTagNamedAt(html, at + 1, "script");
      nested = nested || opens;
      at += opens ? startLength : 1;
    } else if (isTagNamedAt(html, at + 2, "script")) {
      if (!nested) return at;
      nested = false;
      at += endLength;
    } else {
      at += 2;
    }
  }
}

// Calls visit(tag) with the text of every <link> start tag, from its "<" to
// its ">", in page order, until visit returns false, reading the page as
// HTML's tokenizer does: in the page's text a comment, a start or end tag, a
// declaration ("<!doctype ...>") or a processing instruction begins; a tag
// ends at its first ">" outside a quoted attribute value; after the start tag
// of a text element (above) everything up to the element's end tag is text
// (for a script, up to the end tag that scriptEnd finds), and after a
// plaintext start tag the rest of the page is. A "<" that begins none of these
// is text. A comment, tag or text that never closes holds the rest of the
// page, so the scan ends there. Each byte is looked at a bounded number of
// times.
template <class Visit>
void eachLinkTag(std::string_view html, Visit visit) {
  size_t at = 0;
  while ((at = html.find('<', at)) != npos) {
    if (holdsAt(html, at, "<!--")) {
      at = commentEnd(html, at + 4);
      continue;
    }
    const bool endTag = holdsAt(html, at, "</");
    const size_t nameStart = at + (endTag ? 2 : 1);
    if (nameStart >= html.size()) return;
    if (!isAsciiLetter(html[nameStart])) {
      if (endTag && html[nameStart] == '>') {
        at = nameStart + 1;  // "</>" is dropped
      } else if (endTag || html[nameStart] == '!' || html[nameStart] == '?') {
        // A declaration, a processing instruction or a malformed end tag
        // reads as a comment up to the next ">".
        const size_t close = html.find('>', nameStart);
        if (close == npos) return;
        at = close + 1;
      } else {
        ++at;  // a "<" in the text
      }
      continue;
    }
    const size_t nameEnd = findStop(html, nameStart, kSpace | kSlash | kGreater);
    const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
    const size_t length =
        walkTag(html.substr(at), true, [](std::string_view, std::string_view) { return true; });
    if (length == npos) return;
    const size_t tagStart = at;
    at += length;
    if (endTag) continue;
    if (isNamed(name, "link") && !visit(html.substr(tagStart, length))) return;
    if (isNamed(name, "plaintext")) return;  // no end tag ends its text
    const auto* element = std::find_if(std::begin(textElements), std::end(textElements),
                                       [&](std::string_view text) { return isNamed(name, text); });
    if (element != std::end(textElements)) {
      at = *element == "script" ? scriptEnd(html, at) : textEnd(html, at, *element);
      if (at == npos) return;
    }
  }
}

bool isHttp(std::string_view address) {
  const std::optional<Url> url = Url::parse(address);
  return url && (url->scheme == "http" || url->scheme == "https");
}

bool hasScheme(std::string_view reference) {
  const std::optional<Url> url = Url::parse(reference);
  return url && !url->scheme.empty();
}

int64_t saturatingMinus(int64_t a, int64_t b) {
  return a < std::numeric_limits<int64_t>::min() + b ? std::numeric_limits<int64_t>::min() : a - b;
}

}  // namespace

bool operator==(const Candidate& a, const Candidate& b) {
  return a.url == b.url && a.size == b.size && Text::canonicallyEqual(a.rel, b.rel);
}

std::optional<std::string> attribute(std::string_view name, std::string_view tag) {
  const std::string wanted = Text::lower(name);
  std::optional<std::string> found;
  eachAttribute(tag, [&](std::string_view attributeName, std::string_view value) {
    if (isNamed(attributeName, wanted)) found = decodedReferences(value);
    return found.has_value();
  });
  return found;
}

int64_t largestSize(const std::optional<std::string>& sizes) {
  if (!sizes) return 0;
  const std::string lowered = Text::lower(*sizes);
  if (lowered.find("any") != npos) return anySize;
  std::optional<int64_t> largest;
  for (std::string_view piece : Text::splitNonEmpty(lowered, " ")) {
    const std::vector<std::string_view> parts = Text::splitNonEmpty(piece, "x");
    if (parts.empty()) continue;
    const std::optional<int64_t> width = Numbers::parseInteger(parts.front());
    if (width && (!largest || *width > *largest)) largest = width;
  }
  return largest.value_or(0);
}

namespace {

// The score of `candidate`, whose address reads as `url` (absent when it does
// not read).
int64_t scoreAt(const Candidate& candidate, const std::optional<Url>& url) {
  const bool touch = candidate.rel.find("apple-touch-icon") != npos;
  const bool fallback = candidate.rel.find("fallback") != npos;
  const std::string path = url ? Text::lower(url->path) : std::string();
  const bool svg = Text::hasSuffix(path, ".svg");
  int64_t base = candidate.size;
  if (base == 0) {
    base = touch                           ? touchIconSize
           : svg                           ? svgSize
           : Text::hasSuffix(path, ".ico") ? icoSize
                                           : otherSize;
  }
  const int64_t capped = std::min(base, svg ? svgCap : sizeCap);
  return fallback ? saturatingMinus(capped, fallbackPenalty) : capped;
}

// The candidates by their scores, one for each, highest first, equal scores
// in their given order.
std::vector<Candidate> rankedBy(std::vector<Candidate> candidates,
                                const std::vector<int64_t>& scores) {
  std::vector<std::pair<int64_t, size_t>> order;
  order.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) order.emplace_back(scores[i], i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Candidate> out;
  out.reserve(candidates.size());
  for (const auto& [s, i] : order) out.push_back(std::move(candidates[i]));
  return out;
}

}  // namespace

int64_t score(const Candidate& candidate) { return scoreAt(candidate, Url::parse(candidate.url)); }

std::vector<Candidate> ranked(std::vector<Candidate> candidates) {
  std::vector<int64_t> scores;
  scores.reserve(candidates.size());
  for (const Candidate& candidate : candidates) scores.push_back(score(candidate));
  return rankedBy(std::move(candidates), scores);
}

std::vector<Candidate> candidates(std::string_view html, std::string_view pageURL) {
  std::vector<Candidate> found;
  // Each declared icon's address is read once, for its scheme and its score.
  std::vector<int64_t> scores;
  std::optional<std::string> root;
  if (const std::optional<UrlResolver> page = UrlResolver::of(pageURL)) {
    // A reference without a scheme of its own takes the page's, the text
    // before the first ":" of an address that reads.
    const std::string pageScheme = Text::lower(pageURL.substr(0, pageURL.find(':')));
    const bool pageOnWeb = pageScheme == "http" || pageScheme == "https";
    eachLinkTag(html, [&](std::string_view tag) {
      // The three attributes in one pass over the tag.
      std::optional<std::string_view> relValue, hrefValue, sizesValue;
      eachAttribute(tag, [&](std::string_view name, std::string_view value) {
        for (auto [slot, wanted] : {std::pair{&relValue, "rel"}, std::pair{&hrefValue, "href"},
                                    std::pair{&sizesValue, "sizes"}}) {
          if (!*slot && isNamed(name, wanted)) *slot = value;
        }
        return relValue && hrefValue && sizesValue;
      });
      if (!relValue || !hrefValue) return true;
      std::string rel = Text::lower(decodedReferences(*relValue));
      const std::vector<std::string_view> pieces = Text::splitNonEmpty(rel, " ");
      if (std::none_of(pieces.begin(), pieces.end(),
                       [](std::string_view piece) { return Text::hasSuffix(piece, "icon"); })) {
        return true;
      }
      if (rel.find("mask") != npos) return true;
      // An empty reference names the page itself, never its icon.
      const std::string trimmed = Text::trimBlanks(decodedReferences(*hrefValue));
      if (trimmed.empty()) return true;
      if (!pageOnWeb && !hasScheme(trimmed)) return true;
      std::optional<std::string> address = page->resolve(trimmed, longestAddress);
      if (!address) return true;
      const std::optional<Url> url = Url::parse(*address);
      if (!url || (url->scheme != "http" && url->scheme != "https")) return true;
      std::optional<std::string> sizes;
      if (sizesValue) sizes = decodedReferences(*sizesValue);
      found.push_back(
          Candidate{.url = std::move(*address), .size = largestSize(sizes), .rel = std::move(rel)});
      scores.push_back(scoreAt(found.back(), url));
      return found.size() < mostDeclared;
    });
    root = page->resolve("/", npos);
  }

  if (root) {
    for (const Fallback& fallback : fallbacks) {
      std::optional<std::string> address = Url::resolve(fallback.path, *root);
      // The root of a page that is not on the web holds no icon either.
      if (!address || !isHttp(*address)) continue;
      const bool known = std::any_of(found.begin(), found.end(),
                                     [&](const Candidate& c) { return c.url == *address; });
      if (known) continue;
      found.push_back(Candidate{
          .url = std::move(*address), .size = 0, .rel = std::string(fallback.rel) + " fallback"});
      scores.push_back(score(found.back()));
    }
  }
  return rankedBy(std::move(found), scores);
}

}  // namespace tracemark::SiteIcon
