// Enumerations that JSON codes as their case names: one table of cases per
// enumeration, matched exactly (case-sensitive) when read, so an unknown or
// differently cased text fails rather than guessing. An enumeration's codec
// derives from EnumCodec and holds its table:
//
//   template <>
//   struct Json::Codec<Shade> : Json::EnumCodec<Shade> {
//     static constexpr Json::EnumCase<Shade> cases[] = {{Shade::light, "light"},
//                                                        {Shade::dark, "dark"}};
//   };
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/JsonCodec.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark::Json {

// One case of an enumeration and its JSON text.
template <class E>
struct EnumCase {
  E value;
  std::string_view name;
};

// The text of `value`; empty when the table does not list it.
template <class E, size_t N>
std::string_view enumName(E value, const EnumCase<E> (&cases)[N]) {
  for (const EnumCase<E>& c : cases) {
    if (c.value == value) return c.name;
  }
  return {};
}

// The case named exactly by `text`; absent for any other text.
template <class E, size_t N>
[[nodiscard]] std::optional<E> enumValue(std::string_view text, const EnumCase<E> (&cases)[N]) {
  for (const EnumCase<E>& c : cases) {
    if (c.name == text) return c.value;
  }
  return std::nullopt;
}

// Reads a JSON string naming a case. Another type fails with "expected a
// string, found number", other text with "unknown value \"text\""; given a
// `description` ("an item kind") both say "expected an item kind, found ...".
template <class E, size_t N>
Outcome<E> decodeEnum(View value, const EnumCase<E> (&cases)[N],
                      const char* description = nullptr) {
  const std::optional<std::string_view> text = value.asString();
  if (!text) return detail::typeMismatch(description ? description : "a string", value);
  if (std::optional<E> e = enumValue(*text, cases)) return *e;
  if (description) {
    return Error{"",
                 std::string("expected ") + description + ", found \"" + std::string(*text) + "\""};
  }
  return Error{"", "unknown value \"" + std::string(*text) + "\""};
}

namespace detail {
template <class E>
constexpr const char* enumDescription() {
  if constexpr (requires { Codec<E>::description; }) {
    return Codec<E>::description;
  } else {
    return nullptr;
  }
}
}  // namespace detail

// The codec of an enumeration from Codec<E>::cases; Codec<E>::description,
// when given, words the errors (see decodeEnum).
template <class E>
struct EnumCodec {
  static Value encode(E value, const EncodeOptions&) {
    return Value(enumName(value, Codec<E>::cases));
  }
  static bool write(Writer& writer, E value) {
    return writer.string(enumName(value, Codec<E>::cases));
  }
  static Outcome<E> decode(View value, const DecodeOptions&) {
    return decodeEnum(value, Codec<E>::cases, detail::enumDescription<E>());
  }
};

}  // namespace tracemark::Json
