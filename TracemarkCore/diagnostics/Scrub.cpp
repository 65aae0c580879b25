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

enum class Extent { target, withVolumeName };

// `text` with each stretch that matches `target` (and, for a volume, the
// name after it) replaced by `replacement`, built in one pass and searched
// on after the replaced stretch; absent when nothing matched, so that a step
// with nothing to do copies nothing.
std::optional<std::string> replaced(std::string_view text, std::string_view target,
                                    std::string_view replacement, Extent extent) {
  const Text::CanonicalFinder finder(target);
  std::optional<Text::ByteRange> match = finder.find(text);
  if (!match) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  while (match) {
    size_t end = match->end;
    if (extent == Extent::withVolumeName) {
      // A name runs to the next path separator, the end of a JSON string or
      // the end of the line; it may hold spaces.
      end = Text::findCluster(text, end, {"/", "\\", "\"", "\n"});
    }
    out.append(text.substr(copied, match->begin - copied));
    out.append(replacement);
    copied = end;
    match = finder.find(text, end);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string text(std::string_view text, std::string_view home, std::string_view user) {
  std::string held;
  std::string_view current = text;
  const auto step = [&](std::string_view target, std::string_view replacement, Extent extent) {
    if (std::optional<std::string> next = replaced(current, target, replacement, extent)) {
      held = std::move(*next);
      current = held;
    }
  };
  if (Text::graphemeCount(home) >= 2) {
    step(escapedSlashes(home), "~", Extent::target);
    step(home, "~", Extent::target);
  }
  if (!user.empty()) {
    step("/Users/" + std::string(user), "/Users/USER", Extent::target);
    step("\\/Users\\/" + std::string(user), "\\/Users\\/USER", Extent::target);
  }
  step("/Volumes/", "/Volumes/DISK", Extent::withVolumeName);
  step("\\/Volumes\\/", "\\/Volumes\\/DISK", Extent::withVolumeName);
  return current.data() == held.data() ? std::move(held) : std::string(current);
}

}  // namespace tracemark::Scrub
