// Reads arbitrary bytes as a markup document. Whatever reads must write the
// same text straight as through its tree, and write and read back to an equal
// document, unless a non-finite number is involved (NaN equals nothing, and
// the default encoder refuses infinities).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TracemarkCore/document/Markup.h"

namespace {

using tracemark::Item;
using tracemark::JSONValue;
using tracemark::Markup;
using tracemark::Point;
using tracemark::Rect;

bool finite(double v) { return std::isfinite(v); }
bool finite(Point p) { return finite(p.x) && finite(p.y); }
bool finite(const Rect& r) {
  return finite(r.origin) && finite(r.size.width) && finite(r.size.height);
}
template <class T>
bool finite(const std::optional<T>& v) {
  return !v || finite(*v);
}

bool finite(const JSONValue& value) {
  if (auto number = value.asNumber()) return finite(*number);
  if (const auto* elements = value.asArray()) {
    for (const JSONValue& e : *elements) {
      if (!finite(e)) return false;
    }
  }
  if (const auto* entries = value.asObject()) {
    for (const auto& entry : *entries) {
      if (!finite(entry.second)) return false;
    }
  }
  return true;
}

bool finite(const Item& item) {
  bool ok = finite(item.tail) && finite(item.head) && finite(item.bend) && finite(item.anchor) &&
            finite(item.width) && finite(item.tailAt) && finite(item.lift) && finite(item.rect) &&
            finite(item.corner) && finite(item.dim) && finite(item.blur) && finite(item.zoom);
  if (item.points) {
    for (Point p : *item.points) ok = ok && finite(p);
  }
  return ok;
}

bool finite(const Markup& markup) {
  if (!finite(markup.unit)) return false;
  for (const auto& shot : markup.shots) {
    if (!finite(shot.origin) || !finite(shot.imageSize.width) || !finite(shot.imageSize.height) ||
        !finite(shot.rect)) {
      return false;
    }
  }
  for (const Item& item : markup.items) {
    if (!finite(item)) return false;
  }
  if (markup.unknown) {
    for (const JSONValue& raw : *markup.unknown) {
      if (!finite(raw)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tracemark::Outcome<Markup> markup = Markup::decodeDocument(bytes, {});
  if (!markup.ok()) return 0;
  if (markup->unknown && markup->unknown->empty()) std::abort();  // never an empty list

  // The text written straight from the document is the text of its tree,
  // and it fails where the tree fails.
  for (const bool sorted : {false, true}) {
    tracemark::Json::EncodeOptions options;
    options.sortedKeys = sorted;
    options.pretty = sorted;
    const tracemark::Outcome<std::string> direct = Markup::encodeDocument(*markup, options);
    const tracemark::Outcome<std::string> viaTree =
        tracemark::Json::write(tracemark::Json::toTree(*markup, options), options);
    if (direct.ok() != viaTree.ok()) std::abort();
    if (direct.ok() && *direct != *viaTree) std::abort();
    if (!direct.ok() && (direct.error().path != viaTree.error().path ||
                         direct.error().message != viaTree.error().message)) {
      std::abort();
    }
  }

  tracemark::Outcome<std::string> text = Markup::encodeDocument(*markup, {});
  const bool checkable = finite(*markup);
  if (!text.ok()) {
    if (checkable) std::abort();  // only a non-finite number may refuse to encode
    return 0;
  }
  tracemark::Outcome<Markup> again = Markup::decodeDocument(*text, {});
  if (!again.ok()) std::abort();
  if (checkable && !Markup::equals(*again, *markup)) std::abort();
  return 0;
}
