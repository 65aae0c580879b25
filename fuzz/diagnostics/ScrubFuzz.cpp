// Feeds arbitrary text, home folder and account name to the scrubber. The
// first two bytes give the lengths of the home and the account name that
// follow; the rest is the text. Nothing may crash, and text that holds
// neither the home nor "/Users/" nor "/Volumes/", plain or JSON-escaped,
// must come back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TracemarkCore/diagnostics/Scrub.h"
#include "TracemarkCore/platform/Text.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

std::string escapedSlashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '/') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// True when the decomposed text holds the decomposed pattern anywhere, which
// any match under canonical equivalence implies.
bool mayHold(const std::string& decomposedText, std::string_view pattern) {
  return decomposedText.find(tracemark::Text::nfd(pattern)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  if (size < 2) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t homeLength = std::min<size_t>(data[0], rest.size());
  // The system's names are well-formed text.
  const std::string home = Text::repairUtf8(rest.substr(0, homeLength));
  rest.remove_prefix(homeLength);
  const size_t userLength = std::min<size_t>(data[1], rest.size());
  const std::string user = Text::repairUtf8(rest.substr(0, userLength));
  const std::string_view text = rest.substr(userLength);

  const std::string scrubbed = Scrub::text(text, home, user);
  if (Text::isValidUtf8(text)) check(Text::isValidUtf8(scrubbed));

  if (home.find("\uFFFD") != std::string::npos || user.find("\uFFFD") != std::string::npos) {
    return 0;
  }
  const std::string decomposed = Text::nfd(text);
  const bool homeCounts = Text::graphemeCount(home) >= 2;
  const bool holdsAny =
      (homeCounts && (mayHold(decomposed, home) || mayHold(decomposed, escapedSlashes(home)))) ||
      mayHold(decomposed, "/Users/") || mayHold(decomposed, "\\/Users\\/") ||
      mayHold(decomposed, "/Volumes/") || mayHold(decomposed, "\\/Volumes\\/");
  if (!holdsAny) check(scrubbed == text);
  return 0;
}
