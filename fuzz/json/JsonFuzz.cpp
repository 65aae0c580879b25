// Parses arbitrary bytes; whatever parses must write under every formatting
// option and read back as the same values. Any bytes as one string value must
// either be refused (invalid UTF-8) or survive the trip unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"

namespace {

using tracemark::Json::Tree;

// Equal values; Value's own equality compares object members by key whatever
// their order.
bool sameValue(const Tree& a, const Tree& b) { return a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace Json = tracemark::Json;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const tracemark::Outcome<Tree> tree = Json::parse(bytes);
  if (tree.ok()) {
    for (int variant = 0; variant < 8; ++variant) {
      Json::EncodeOptions options;
      options.pretty = variant & 1;
      options.sortedKeys = variant & 2;
      options.escapeSlashes = variant & 4;
      const tracemark::Outcome<std::string> text = Json::write(*tree, options);
      if (!text.ok()) std::abort();  // a parsed tree is always writable
      const tracemark::Outcome<Tree> again = Json::parse(*text);
      if (!again.ok() || !sameValue(*tree, *again)) std::abort();
    }
  }

  const Tree asString = std::string(bytes);
  const tracemark::Outcome<std::string> text = Json::write(asString, {});
  if (text.ok()) {
    const tracemark::Outcome<Tree> again = Json::parse(*text);
    if (!again.ok() || *again != asString) std::abort();
  }
  return 0;
}
