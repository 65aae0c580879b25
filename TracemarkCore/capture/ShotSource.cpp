/*
 * Turns a shot's recorded fields into short display texts, completes one record from another and
 * filters a proposed description. No state outlives a call, so the methods need no particular
 * order. displayTitle chooses a raw title and leaves the trimming and the removal of the app's
 * name to stripAppSuffix. Cuts at the ends of titles, addresses and descriptions go through
 * dropFirst and dropLast, which count grapheme clusters, so a letter is not parted from its
 * combining marks.
 */
#include "TracemarkCore/capture/ShotSource.h"

#include <array>
#include <vector>

#include "TracemarkCore/platform/Lines.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark {

namespace {

// `text` without its first `count` characters (grapheme clusters).
std::string dropFirst(std::string_view text, size_t count) {
  // The boundaries are byte offsets, one more than there are clusters, and the last is the end of
  // the text. Clamping to it makes an oversized count give an empty string.
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  return std::string(text.substr(bounds[std::min(count, bounds.size() - 1)]));
}

// `text` without its last `count` characters.
std::string dropLast(std::string_view text, size_t count) {
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  const size_t clusters = bounds.size() - 1;
  return std::string(text.substr(0, bounds[clusters - std::min(count, clusters)]));
}

// True when `text` begins with `prefix` once lower-cased.
bool lowerHasPrefix(std::string_view text, std::string_view prefix) {
  return Text::hasPrefix(Text::lower(text), prefix);
}

// Characters cleanAbout trims besides white space: quotation mark,
// apostrophe, left and right double quotation marks, asterisk.
bool isAboutWrapper(char32_t c) {
  return Text::isBlank(c) || c == U'"' || c == U'\'' || c == U'\u201C' || c == U'\u201D' ||
         c == U'*';
}

}  // namespace

bool ShotSource::isEmpty() const { return !app && !window && !url && !page && !about; }

std::optional<std::string> ShotSource::displayTitle() const {
  const std::optional<std::string>& candidate = page ? page : window;
  if (!candidate) return std::nullopt;
  if (!app) {
    if (candidate->empty()) return std::nullopt;
    return *candidate;
  }
  // With the app "Mail", "Inbox - Mail" gives "Inbox"; a title of just "mail" has no suffix to
  // lose and is caught by the comparison below.
  std::string title = stripAppSuffix(*candidate, *app);
  if (title.empty() || Text::caseInsensitiveEqual(title, *app)) return std::nullopt;
  return title;
}

std::string ShotSource::stripAppSuffix(std::string_view title, std::string_view app) {
  std::string t = Text::trimBlanksAndLineBreaks(title);
  const std::string lowered = Text::lower(t);
  const size_t length = Text::graphemeCount(t);
  static constexpr std::array<std::string_view, 4> separators = {" - ", " \u2013 ", " \u2014 ",
                                                                 " | "};
  for (std::string_view separator : separators) {
    std::string suffix(separator);
    suffix += app;
    // Matching uses lower-cased copies, but the cut is made in the original by character count,
    // because lower-casing can change the length in bytes. For "Inbox - Mail" and the app "mail"
    // the suffix is 7 of 12 characters, leaving "Inbox".
    const size_t suffixLength = Text::graphemeCount(suffix);
    if (suffixLength < length && Text::hasSuffix(lowered, Text::lower(suffix))) {
      t = dropLast(t, suffixLength);
      // Without this stop "A | Mail - Mail" would lose both endings instead of becoming "A |
      // Mail".
      break;
    }
  }
  return Text::trimBlanksAndLineBreaks(t);
}

std::optional<std::string> ShotSource::displayURL() const {
  if (!url) return std::nullopt;
  std::string t = Text::trimBlanksAndLineBreaks(*url);
  if (t.empty()) return std::nullopt;
  if (lowerHasPrefix(t, "https://")) t = dropFirst(t, 8);
  if (lowerHasPrefix(t, "http://")) t = dropFirst(t, 7);
  if (lowerHasPrefix(t, "www.")) t = dropFirst(t, 4);
  if (Text::hasSuffix(t, "/")) {
    // Only a cluster that is exactly "/" counts as another slash.
    const std::vector<std::string> clusters = Text::graphemes(t);
    bool another = false;
    // The last cluster is the slash under test and is left out. "host/" becomes "host", while
    // "host/docs/" keeps its final slash because of the earlier one.
    for (size_t i = 0; i + 1 < clusters.size() && !another; ++i) another = clusters[i] == "/";
    if (!another) t = dropLast(t, 1);
  }
  return t;
}

std::string ShotSource::summary() const {
  std::string out;
  bool first = true;
  for (const std::optional<std::string>* field : {&app, &window, &page, &url, &about}) {
    if (!*field) continue;
    // A flag rather than a test for empty output: an empty app followed by the window "A" must
    // still give a line break before "A".
    if (!first) out += '\n';
    out += **field;
    first = false;
  }
  return out;
}

ShotSource ShotSource::merged(const ShotSource& a, const ShotSource& b) {
  ShotSource out = a;
  if (!out.app) out.app = b.app;
  if (!out.bundle) out.bundle = b.bundle;
  if (!out.about) out.about = b.about;
  // One private record is enough, and an absent flag counts as not private.
  if (a.isPrivate.value_or(false) || b.isPrivate.value_or(false)) {
    // Never carry a private window's title or address into the record.
    out.isPrivate = true;
  } else {
    if (!out.window) out.window = b.window;
    if (!out.url) out.url = b.url;
    if (!out.page) out.page = b.page;
  }
  if (b.taken < a.taken) out.taken = b.taken;
  return out;
}

std::optional<std::string> ShotSource::cleanAbout(std::string_view text) {
  const std::vector<std::string_view> lines = Lines::nonEmpty(text);
  const std::u32string scalars = Text::scalars(lines.empty() ? std::string_view() : lines[0]);
  // Trimming steps over whole code points, since a curly quote takes several bytes in UTF-8. A
  // line made only of wrappers ends with begin equal to end and is refused below as empty.
  size_t begin = 0;
  size_t end = scalars.size();
  while (begin < end && isAboutWrapper(scalars[begin])) ++begin;
  while (end > begin && isAboutWrapper(scalars[end - 1])) --end;
  std::string t = Text::fromScalars(std::u32string_view(scalars).substr(begin, end - begin));
  // This follows the wrapper trimming, so a quoted sentence loses its quotes and then its full
  // stop, and precedes the length check, so 120 characters plus a full stop still pass.
  if (Text::hasSuffix(t, ".")) t = dropLast(t, 1);
  if (t.empty() || Text::graphemeCount(t) > maxAboutLength) return std::nullopt;
  // Refusals of the describing model, not descriptions.
  static constexpr std::array<std::string_view, 7> refusals = {
      "i can't", "i cannot", "i'm sorry", "sorry", "i am unable", "unable to", "as an ai"};
  const std::string lowered = Text::lower(t);
  for (std::string_view refusal : refusals) {
    if (Text::hasPrefix(lowered, refusal)) return std::nullopt;
  }
  return t;
}

bool ShotSource::equals(const ShotSource& a, const ShotSource& b) {
  return Json::fieldsEqual(a, b);
}

}  // namespace tracemark
