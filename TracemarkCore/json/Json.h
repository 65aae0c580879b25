// The JSON layer under every record: a reader with a nesting cap that refuses
// invalid UTF-8, a writer whose bytes follow the platform encoder's rules, and
// typed codecs that read with the platform decoder's strictness and report
// the first failing key. This is the header a caller includes; it declares
// the entry points and brings in the rest:
//
//   json/JsonValue.h   the generic value (Value) that parse() gives
//   json/JsonView.h    a read-only view of a parsed value (View)
//   json/JsonWriter.h  encoder and decoder options, write() and the Writer
//   json/JsonCodec.h   Codec<T>, RecordCodec and field lists, with a worked
//                      example, and the codecs of the base types
//   json/JsonEnum.h    EnumCodec, for enumerations coded as their case names
//
// Whole texts: Json::encode(value, options) and Json::decode<T>(bytes,
// options); trees: parse(), write(), toTree() and fromTree().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TracemarkCore/json/JsonCodec.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/json/JsonValue.h"
#include "TracemarkCore/json/JsonView.h"
#include "TracemarkCore/json/JsonWriter.h"
#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark::Json {

// The generic value under its older name: what parse() gives and encode()
// builds.
using Tree = Value;

// Parses UTF-8 JSON text (one value, surrounding white space allowed, a
// leading byte order mark skipped). Fails with an error, never an exception
// or a crash, on malformed text (anything after the value, a NUL byte
// included), invalid UTF-8 anywhere in it, an unpaired surrogate escape
// ("\ud800"), a number beyond the double range, or nesting deeper than
// maxDepth. Strings in the value are therefore always valid UTF-8. A key
// given twice keeps the later value at the place of the first; whole numbers
// beyond the 64-bit ranges read as doubles that keep their digits
// (Value::bigIntegerText()).
Outcome<Value> parse(std::string_view bytes);

namespace detail {

// Offset of the first bracket that opens a level deeper than `cap` (the
// outermost array or object being level 1), by a flat scan that follows
// strings and escapes and allocates nothing; absent when there is none.
[[nodiscard]] std::optional<size_t> tooDeepAt(std::string_view text, int cap = maxDepth);

// Reads `bytes` and hands a view of the document to `use`, which must not
// keep it past the call; returns the reading error instead when the text is
// refused (parse()'s rules and messages).
[[nodiscard]] std::optional<Error> readDocument(std::string_view bytes,
                                                FunctionRef<void(View)> use);

}  // namespace detail

// ---- Encoding and decoding whole texts --------------------------------------

template <class T>
Value toTree(const T& value, const EncodeOptions& options) {
  return Codec<T>::encode(value, options);
}

// Decodes a value held in memory, with the codec's rules and errors.
template <class T>
Outcome<T> fromTree(const Value& tree, const DecodeOptions& options) {
  return detail::decodeView<T>(View(tree), options);
}

namespace detail {
// An empty output string sized for what the last document written needed.
std::string outputBuffer();
// Notes the size of a finished document for the next outputBuffer(), and
// gives back the reservation a much smaller document left unused, which the
// caller would otherwise keep for as long as it keeps the text.
void settleOutput(std::string& out);
}  // namespace detail

// The text of write(toTree(value, options), options), or its error.
template <class T>
Outcome<std::string> encode(const T& value, const EncodeOptions& options) {
  std::string out = detail::outputBuffer();
  Writer writer(out, options);
  if (!writeValue(writer, value)) return writer.takeError();
  detail::settleOutput(out);
  return out;
}

// Reads `bytes` as fromTree(parse(bytes)) would, with the same answers and
// errors, but straight from the parsed text: no Value is built on the way.
template <class T>
Outcome<T> decode(std::string_view bytes, const DecodeOptions& options) {
  std::optional<Outcome<T>> out;
  const std::optional<Error> refused = detail::readDocument(
      bytes, [&](View root) { out.emplace(detail::decodeView<T>(root, options)); });
  if (refused) return *refused;
  return std::move(*out);
}

}  // namespace tracemark::Json
