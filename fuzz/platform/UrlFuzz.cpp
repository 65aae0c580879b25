// Feeds arbitrary text to the URI reference readers. With an even first byte
// the rest is one reference: its components must compose into a text that
// reads back into the same components and composes the same again. With an
// odd first byte the rest is a reference, a line break and a base: a resolved
// address must read back with a scheme.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Url.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

using namespace tracemark;

bool sameParts(const UrlParts& a, const UrlParts& b) {
  return a.scheme == b.scheme && a.user == b.user && a.password == b.password && a.host == b.host &&
         a.ipLiteral == b.ipLiteral && a.port == b.port && a.path == b.path && a.query == b.query &&
         a.fragment == b.fragment;
}

void roundTrip(std::string_view text) {
  (void)Url::parse(text);
  (void)Url::withQuery(text, {{"a", std::string(text)}});
  const std::optional<UrlParts> parts = UrlParts::parse(text);
  if (!parts) return;
  const std::optional<std::string> composed = parts->composed();
  check(composed.has_value());
  const std::optional<UrlParts> again = UrlParts::parse(*composed);
  check(again && sameParts(*parts, *again));
  check(again->composed() == composed);
}

void resolution(std::string_view text) {
  const size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return;
  const std::string_view reference = text.substr(0, newline);
  const std::string_view base = text.substr(newline + 1);
  const std::optional<std::string> resolved = Url::resolve(reference, base);
  if (!resolved) return;
  // UrlParts refuses a host whose escapes decode to ill-formed UTF-8, which a
  // base may hand on; Url reads every reference.
  const std::optional<Url> url = Url::parse(*resolved);
  check(url && !url->scheme.empty());
  (void)UrlParts::parse(*resolved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    roundTrip(text);
  } else {
    resolution(text);
  }
  return 0;
}
