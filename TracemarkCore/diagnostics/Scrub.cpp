#include "TracemarkCore/diagnostics/Scrub.h"

#include <optional>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Scrub {
namespace {

// `text` with every "/" written "\/", as the JSON writer escapes it.
std::string escapedSlashes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    if (c == '/') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// `text` with `prefix` and the volume name after it replaced by `replacement`
// wherever the prefix stands, in one pass.
std::string replaceVolumes(std::string_view text, std::string_view prefix,
                           std::string_view replacement) {
  const Text::CanonicalFinder finder(prefix);
  std::optional<Text::ByteRange> match = finder.find(text);
  if (!match) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  while (match) {
    // A name runs to the next path separator, the end of a JSON string or
    // the end of the line; it may hold spaces.
    const size_t nameEnd = Text::findCluster(text, match->end, {"/", "\\", "\"", "\n"});
    out.append(text.substr(copied, match->begin - copied));
    out.append(replacement);
    copied = nameEnd;
    match = finder.find(text, nameEnd);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string text(std::string_view text, std::string_view home, std::string_view user) {
  std::string out(text);
  if (Text::graphemeCount(home) >= 2) {
    out = Text::replacingAll(out, escapedSlashes(home), "~");
    out = Text::replacingAll(out, home, "~");
  }
  if (!user.empty()) {
    out = Text::replacingAll(out, "/Users/" + std::string(user), "/Users/USER");
    out = Text::replacingAll(out, "\\/Users\\/" + std::string(user), "\\/Users\\/USER");
  }
  out = replaceVolumes(out, "/Volumes/", "/Volumes/DISK");
  out = replaceVolumes(out, "\\/Volumes\\/", "\\/Volumes\\/DISK");
  return out;
}

}  // namespace tracemark::Scrub
