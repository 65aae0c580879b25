/*
 * Turns typed address text into one canonical web address or refuses it, and cuts existing
 * addresses down to an origin or a short label. normalize trims through trimmedAddress, settles
 * the scheme on the raw text, and only then parses, edits the parts and composes them again, with
 * isPlausibleHost judging the host in between. origin parses what it is given without trimming or
 * judging the host, and displayText only strips prefixes. White space and host labels are tested
 * by whole characters rather than bytes. Nothing is kept between calls.
 */
#include "TracemarkCore/web/ProjectURL.h"

#include <algorithm>
#include <array>
#include <vector>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::ProjectURL {

namespace {

// The characters (grapheme clusters) of `text` as views into it.
std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(text.size());
  // Within ASCII only a carriage return followed by a line feed makes one character of two bytes,
  // so without a carriage return each byte is a character and the boundary search can be skipped.
  const bool bytesAreCharacters = text.find('\r') == std::string_view::npos &&
                                  std::all_of(text.begin(), text.end(), [](char c) {
                                    return static_cast<unsigned char>(c) < 0x80;
                                  });
  if (bytesAreCharacters) {
    for (size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
  }
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  // Neighbouring boundaries enclose one character: 0, 1, 3 give the views 0-1 and 1-3.
  for (size_t k = 1; k < bounds.size(); ++k) {
    out.push_back(text.substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
  }
  return out;
}

// A character is tested by its first scalar; among ASCII only A-Z and a-z
// are letters, only 0-9 numbers, and only tab to carriage return and the
// space white space.
char32_t firstOf(std::string_view character) {
  if (!character.empty() && static_cast<unsigned char>(character[0]) < 0x80) return character[0];
  // Text with no readable first scalar gives 0, which is neither letter, number nor white space.
  return Text::firstScalar(character).value_or(0);
}

bool isAscii(char32_t c) { return c < 0x80; }

bool isLetter(std::string_view character) {
  const char32_t c = firstOf(character);
  if (isAscii(c)) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return Text::isAlphabetic(c);
}

bool isNumber(std::string_view character) {
  const char32_t c = firstOf(character);
  if (isAscii(c)) return c >= '0' && c <= '9';
  return Text::isNumeric(c);
}

bool isWhiteSpace(std::string_view character) {
  const char32_t c = firstOf(character);
  if (isAscii(c)) return c == ' ' || (c >= '\t' && c <= '\r');
  return Text::isWhiteSpace(c);
}

bool isHttpScheme(std::string_view lowered) { return lowered == "http" || lowered == "https"; }

// Whether `text` begins with `prefix` (lower-case ASCII) in any letter case,
// ending on a character boundary. Only ASCII letters lower-case to the
// letters of the prefixes used here, so a match covers prefix.size() bytes.
bool beginsWithAnyCase(std::string_view text, std::string_view prefix) {
  return Text::hasPrefix(Text::lower(text), prefix);
}

}  // namespace

std::optional<std::string> trimmedAddress(std::string_view text) {
  std::string trimmed = Text::trimBlanksAndLineBreaks(text);
  if (trimmed.empty()) return std::nullopt;
  for (std::string_view character : charactersOf(trimmed)) {
    if (isWhiteSpace(character)) return std::nullopt;
  }
  return trimmed;
}

std::optional<std::string> normalize(std::string_view typed) {
  const std::optional<std::string> trimmed = trimmedAddress(typed);
  if (!trimmed) return std::nullopt;
  // Byte tests suffice below: a text with anything outside ASCII fails to
  // parse whichever way it is chosen.
  const std::string lowered = Text::lower(*trimmed);
  std::string chosen;
  const size_t separator = lowered.find("://");
  // This goes before the separator test: "//example.com" has no "://" and needs only "https:" in
  // front.
  if (lowered.rfind("//", 0) == 0) {
    chosen = Text::concat({defaultScheme, ":", *trimmed});
  } else if (separator != std::string::npos) {
    if (!isHttpScheme(std::string_view(lowered).substr(0, separator))) return std::nullopt;
    chosen = *trimmed;
  } else if (lowered.rfind("http:", 0) == 0 || lowered.rfind("https:", 0) == 0) {
    return std::nullopt;
  } else {
    chosen = Text::concat({defaultScheme, "://", *trimmed});
  }

  std::optional<UrlParts> parts = UrlParts::parse(chosen);
  if (!parts || !parts->host || !parts->scheme) return std::nullopt;
  const std::string host = Text::lower(*parts->host);
  if (host.empty() || (host != localHost && !isPlausibleHost(host))) return std::nullopt;
  parts->scheme = Text::lower(*parts->scheme);
  parts->host = host;
  parts->user.reset();
  parts->password.reset();
  parts->fragment.reset();
  if (parts->path == "/") parts->path.clear();

  std::optional<std::string> text = parts->composed();
  // A final slash after a query belongs to the query, as in "?next=/", so it stays. The fragment
  // is already gone here, so without a query the slash ends the path: "/docs/" becomes "/docs",
  // and "/docs//" loses just one.
  if (text && !parts->query && !text->empty() && text->back() == '/') text->pop_back();
  return text;
}

std::optional<std::string> origin(std::string_view address) {
  const std::optional<UrlParts> parts = UrlParts::parse(address);
  if (!parts || !parts->scheme || !parts->host) return std::nullopt;
  const std::string scheme = Text::lower(*parts->scheme);
  const std::string host = Text::lower(*parts->host);
  if (!isHttpScheme(scheme) || host.empty()) return std::nullopt;
  std::string out = Text::concat({scheme, "://", host});
  if (parts->port) out.append(":").append(std::to_string(*parts->port));
  return out;
}

std::string displayText(std::string_view address) {
  static constexpr std::array<std::string_view, 3> prefixes = {"https://", "http://", "www."};
  for (std::string_view prefix : prefixes) {
    if (beginsWithAnyCase(address, prefix)) address.remove_prefix(prefix.size());
  }
  return std::string(address);
}

bool isPlausibleHost(std::string_view host) {
  const std::vector<std::string_view> labels = Text::split(host, ".");
  if (labels.size() < 2) return false;
  const std::vector<std::string_view> last = charactersOf(labels.back());
  if (last.size() < 2 || !std::all_of(last.begin(), last.end(), isLetter)) return false;
  for (std::string_view label : labels) {
    const std::vector<std::string_view> characters = charactersOf(label);
    // The empty test must come first, because front and back below need at least one character.
    if (characters.empty() || characters.size() > maxLabelLength) return false;
    if (characters.front() == "-" || characters.back() == "-") return false;
    for (std::string_view c : characters) {
      // The hyphen is compared as a whole character, so one carrying a combining mark is refused,
      // while a letter with a mark passes by its first scalar.
      if (!isLetter(c) && !isNumber(c) && c != "-") return false;
    }
  }
  return true;
}

}  // namespace tracemark::ProjectURL
