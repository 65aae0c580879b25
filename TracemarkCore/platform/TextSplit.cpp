/*
 * Separators are found by comparing bytes, so a canonically equivalent spelling does not match,
 * and cluster boundaries then decide which hits count. Both single-separator splits cut at the
 * offsets occurrences() returns, while splitNonEmptyAtAny() walks the clusters itself. No state
 * outlives a call.
 */
#include "TracemarkCore/platform/TextSplit.h"

#include <algorithm>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Text {

std::vector<size_t> occurrences(std::string_view text, std::string_view separator) {
  std::vector<size_t> found;
  if (separator.empty()) return found;
  size_t at = text.find(separator);
  if (at == std::string_view::npos) return found;
  // In ASCII text without a carriage return (the common case of hosts, keys
  // and entries) every byte is a character of its own.
  const bool bytesAreCharacters = text.find('\r') == std::string_view::npos &&
                                  std::all_of(text.begin(), text.end(), [](char c) {
                                    return static_cast<unsigned char>(c) < 0x80;
                                  });
  std::vector<bool> boundary;
  if (!bytesAreCharacters) {
    // The extra entry is for text.size(), which the test below reads when a separator ends the
    // text.
    boundary.assign(text.size() + 1, false);
    for (size_t b : graphemeBoundaries(text)) boundary[b] = true;
  }
  while (at != std::string_view::npos) {
    if (bytesAreCharacters || (boundary[at] && boundary[at + separator.size()])) {
      found.push_back(at);
      at = text.find(separator, at + separator.size());
    } else {
      // A rejected hit may overlap a good one, so the search moves on a single byte: for "\n\n" in
      // "\r\n\n\n", offset 1 splits the CR LF and fails, but offset 2 counts.
      at = text.find(separator, at + 1);
    }
  }
  return found;
}

namespace {

std::vector<std::string_view> pieces(std::string_view text, std::string_view separator,
                                     bool keepEmpty) {
  std::vector<std::string_view> out;
  size_t start = 0;
  const auto keep = [&](size_t end) {
    if (keepEmpty || end > start) out.push_back(text.substr(start, end - start));
  };
  for (size_t at : occurrences(text, separator)) {
    keep(at);
    start = at + separator.size();
  }
  // After a trailing separator start equals text.size(), which substr() still accepts, giving an
  // empty last piece.
  keep(text.size());
  return out;
}

}  // namespace

std::vector<std::string_view> splitNonEmpty(std::string_view text, std::string_view separator) {
  return pieces(text, separator, false);
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  return pieces(text, separator, true);
}

std::vector<std::string_view> splitNonEmptyAtAny(
    std::string_view text, std::initializer_list<std::string_view> separators) {
  std::vector<std::string_view> pieces;
  const std::vector<size_t> bounds = graphemeBoundaries(text);
  size_t start = 0;
  // Empty text has the single boundary 0, so the loop never runs.
  for (size_t k = 1; k < bounds.size(); ++k) {
    const std::string_view cluster = text.substr(bounds[k - 1], bounds[k] - bounds[k - 1]);
    if (std::find(separators.begin(), separators.end(), cluster) == separators.end()) continue;
    // In "a,,b" the second comma begins at 2, where start already stands, so nothing is added.
    if (bounds[k - 1] > start) pieces.push_back(text.substr(start, bounds[k - 1] - start));
    start = bounds[k];
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace tracemark::Text
