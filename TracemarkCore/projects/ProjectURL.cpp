/*
 * Turns a typed project address into one settled spelling, and derives an origin or a shorter
 * display text from an address. Normalizing trims the text, settles its scheme, splits it with
 * UrlParts, checks the host, drops what does not identify the project and composes the remainder
 * again. A refusal at any step comes back as absent. The origin and display functions do not
 * normalize first; they work on the address as given.
 */
#include "TracemarkCore/projects/ProjectURL.h"

#include <algorithm>
#include <array>
#include <vector>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::ProjectURL {

namespace {

// A character is tested by its first scalar.
bool isLetter(std::string_view character) {
  return Text::isAlphabetic(Text::firstScalar(character).value_or(0));
}

bool isNumber(std::string_view character) {
  return Text::isNumeric(Text::firstScalar(character).value_or(0));
}

bool isHttpScheme(std::string_view lowered) { return lowered == "http" || lowered == "https"; }

// Whether `text` begins with `prefix` (lower-case ASCII) in any letter case,
// ending on a character boundary. Only ASCII letters lower-case to the
// letters of the prefixes used here, so a match covers prefix.size() bytes.
bool beginsWithAnyCase(std::string_view text, std::string_view prefix) {
  return Text::hasPrefix(Text::lower(text), prefix);
}

}  // namespace

// Blanks and line breaks at the ends are forgiven, but white space left inside refuses the whole
// text.
std::optional<std::string> trimmedAddress(std::string_view text) {
  std::string trimmed = Text::trimBlanksAndLineBreaks(text);
  if (trimmed.empty()) return std::nullopt;
  for (const std::string& character : Text::graphemes(trimmed)) {
    if (Text::isWhiteSpace(Text::firstScalar(character).value_or(0))) return std::nullopt;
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
  // localHost is compared by itself because isPlausibleHost refuses a name of a single label.
  if (host.empty() || (host != localHost && !isPlausibleHost(host))) return std::nullopt;
  parts->scheme = Text::lower(*parts->scheme);
  parts->host = host;
  parts->user.reset();
  parts->password.reset();
  parts->fragment.reset();
  if (parts->path == "/") parts->path.clear();

  std::optional<std::string> text = parts->composed();
  // Drops one closing slash, so "/docs/" and "/docs" agree. With a query present the last "/" may
  // belong to a value, as in "?next=/", and must stay.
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
  const std::vector<std::string> last = Text::graphemes(labels.back());
  if (last.size() < 2 ||
      !std::all_of(last.begin(), last.end(), [](const std::string& c) { return isLetter(c); })) {
    return false;
  }
  for (std::string_view label : labels) {
    const std::vector<std::string> characters = Text::graphemes(label);
    if (characters.empty() || characters.size() > maxLabelLength) return false;
    if (characters.front() == "-" || characters.back() == "-") return false;
    for (const std::string& c : characters) {
      if (!isLetter(c) && !isNumber(c) && c != "-") return false;
    }
  }
  return true;
}

}  // namespace tracemark::ProjectURL
