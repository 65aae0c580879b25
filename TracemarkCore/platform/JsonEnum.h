// Enumerations that JSON codes as their case names: one table of cases per
// enumeration, matched exactly (case-sensitive) when read, so an unknown or
// differently cased text fails rather than guessing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Json.h"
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
std::optional<E> enumValue(std::string_view text, const EnumCase<E> (&cases)[N]) {
  for (const EnumCase<E>& c : cases) {
    if (c.name == text) return c.value;
  }
  return std::nullopt;
}

// Reads a JSON string naming a case; another type or text fails.
template <class E, size_t N>
Outcome<E> decodeEnum(const Tree& value, const EnumCase<E> (&cases)[N]) {
  if (!value.is_string()) return detail::typeMismatch("a string", value);
  const std::string& text = value.get_ref<const std::string&>();
  if (std::optional<E> e = enumValue(text, cases)) return *e;
  return Error{"", "unknown value \"" + text + "\""};
}

}  // namespace tracemark::Json
