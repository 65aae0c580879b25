// The JSON writer and the settings of both directions: what the caller's
// encoder and decoder options hold, write() for a whole tree, and Writer,
// which puts JSON text out piece by piece with the same bytes, for codecs
// that go straight to text. Its output follows the platform encoder's rules
// (compact or pretty, keys in given order or sorted, "\/" or "/", numbers in
// shortest round-trip form). Callers include Json.h, which includes this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/json/JsonValue.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark::Json {

// Deepest nesting of arrays and objects that parse() accepts.
inline constexpr int maxDepth = 512;

// How dates travel. `referenceSeconds` is the platform's default: a number of
// seconds since 2001-01-01T00:00:00Z. `iso8601` is internet date-time in UTC
// with "Z" and whole seconds.
enum class DateStrategy { referenceSeconds, iso8601, secondsSince1970, millisecondsSince1970 };

// Strings that stand in for non-finite numbers, when the caller admits them.
struct NonFiniteStrings {
  std::string positiveInfinity;
  std::string negativeInfinity;
  std::string nan;
};

// The caller's encoder settings. The defaults are the platform encoder's:
// compact, keys in the order given, "/" escaped, dates as reference seconds,
// non-finite numbers refused.
struct EncodeOptions {
  bool pretty = false;
  bool sortedKeys = false;    // by UTF-8 bytes, at every level
  bool escapeSlashes = true;  // "/" written as "\/"
  DateStrategy dates = DateStrategy::referenceSeconds;
  std::optional<NonFiniteStrings> nonFinite;  // absent: a non-finite number fails encoding
};

// The caller's decoder settings.
struct DecodeOptions {
  DateStrategy dates = DateStrategy::referenceSeconds;
  std::optional<NonFiniteStrings> nonFinite;  // these strings read as numbers in number fields
};

// Writes a tree. Fails, naming the path of the value, on a non-finite number
// (unless `options.nonFinite` substitutes a string), on a string or key that
// is not valid UTF-8, and on nesting deeper than maxDepth. Integers print as
// integers, those read beyond 64 bits with the digits they were read with;
// doubles in shortest round-trip form without a trailing ".0",
// in decimal from 1e-4 up to 2^54 and exponential outside (1.0 -> "1",
// 100000.0 -> "100000", 1e-05 -> "1e-05", 1e20 -> "1e+20", -0.0 -> "-0").
// Strings escape '"', '\\', the controls ("\n" or "\u001f") and, when asked,
// "/"; everything else, non-ASCII included, is copied as it is. Pretty output
// indents by two spaces with " : " after keys; empty containers print as "[]"
// and "{}".
Outcome<std::string> write(const Value& tree, const EncodeOptions& options);

// Writes JSON text piece by piece into a string, with exactly the bytes that
// write() gives for the same values as a tree: write() itself runs on it, and
// codecs use it to go straight to text. A call that can fail returns false
// with error() saying why; the output is then partial and only fit to drop.
// Containers go open, then element() or key() before each entry, then close.
class Writer {
 public:
  Writer(std::string& out, const EncodeOptions& options) : out_(out), options_(options) {}

  const EncodeOptions& options() const { return options_; }

  void null() { out_.append("null"); }
  void boolean(bool v) { out_.append(v ? "true" : "false"); }
  void integer(int64_t v);
  void integer(uint64_t v);
  // Fails on a non-finite number unless the options substitute a string.
  bool number(double v);
  // Fails on text that is not valid UTF-8 ("invalid UTF-8 in string").
  bool string(std::string_view text);
  // Text known to need no escaping and to be valid UTF-8 (hex digits,
  // names), quoted as it is.
  void plainString(std::string_view text) {
    out_.push_back('"');
    out_.append(text);
    out_.push_back('"');
  }
  // A whole tree; fails as write() does, with the path inside `value`.
  bool tree(const Value& value);

  // Fails when the container would nest deeper than maxDepth.
  bool openArray() { return open('['); }
  void element() {
    if (!first_) out_.push_back(',');
    first_ = false;
    if (options_.pretty) newline(depth_);
  }
  void closeArray() { close(']'); }
  // A whole array: each of `elements` put out by write(*this, element); a
  // failure names the element's index in its path.
  template <class Elements, class Write>
  bool array(const Elements& elements, Write write);

  bool openObject() { return open('{'); }
  // The separator, the quoted key and the colon; fails on a key that is not
  // valid UTF-8 ("invalid UTF-8 in key").
  bool key(std::string_view key);
  void closeObject() { close('}'); }
  // A whole object from `members`, pairs of a key and a value with no key
  // twice: in the byte order of the keys when the options sort them, else as
  // given; each value put out by write(*this, value).
  template <class Members, class Write>
  bool object(const Members& members, Write write);

  // Records a failure here and returns false.
  bool fail(std::string message);
  // Prefixes the path of the failure just recorded with the place of the
  // member or element it happened in ("tail", "[2]"); returns false.
  bool failInside(std::string_view segment);
  Error takeError() { return std::move(error_); }

 private:
  bool open(char bracket);
  void close(char bracket);
  void newline(int depth);
  bool quoted(std::string_view text);

  std::string& out_;
  const EncodeOptions& options_;
  Error error_;
  int depth_ = 0;
  // No entry yet in the innermost open container. Closing a container makes
  // it an entry of the one around it, so no stack of these is needed.
  bool first_ = true;
};

// The error path of a member or element nested under `parent`:
// join("items", "[3].tail") == "items[3].tail", join("", "x") == "x".
std::string joinPath(std::string_view parent, std::string_view child);

// "[index]".
std::string indexPath(size_t index);

template <class Elements, class Write>
bool Writer::array(const Elements& elements, Write write) {
  if (!openArray()) return false;
  for (size_t i = 0; i < elements.size(); ++i) {
    element();
    if (!write(*this, elements[i])) return failInside(indexPath(i));
  }
  closeArray();
  return true;
}

template <class Members, class Write>
bool Writer::object(const Members& members, Write write) {
  if (!openObject()) return false;
  const auto member = [&](const auto& m) {
    return key(m.first) && (write(*this, m.second) || failInside(m.first));
  };
  if (!options_.sortedKeys) {
    for (const auto& m : members) {
      if (!member(m)) return false;
    }
  } else {
    std::vector<const typename Members::value_type*> order;
    order.reserve(members.size());
    for (const auto& m : members) order.push_back(&m);
    // std::string compares its chars as unsigned bytes, so this is UTF-8 order.
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* m : order) {
      if (!member(*m)) return false;
    }
  }
  closeObject();
  return true;
}

namespace detail {

// Length of the well-formed UTF-8 sequence at `p` (no overlongs, no encoded
// surrogates, nothing above U+10FFFF), or 0 when it is ill-formed.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);
// Offset of the first ill-formed UTF-8 byte; absent when `text` is valid.
[[nodiscard]] std::optional<size_t> firstInvalidUtf8(std::string_view text);

}  // namespace detail

}  // namespace tracemark::Json
