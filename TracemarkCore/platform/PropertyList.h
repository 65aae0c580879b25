// A property-list value: what the system's preferences hand over (booleans,
// integers, reals, texts, dates, data, arrays and dictionaries keyed by text).
// Booleans stay apart from numbers, and a number is read through its integer
// value the way the platform's number type gives it, so that the rules over
// system dictionaries see exactly what the system stored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct PropertyList {
  using Data = std::vector<uint8_t>;
  using Array = std::vector<PropertyList>;
  // Keys in byte order, each once.
  using Dictionary = std::map<std::string, PropertyList, std::less<>>;

  std::variant<bool, int64_t, double, std::string, Date, Data, Array, Dictionary> value;

  // The boolean, or absent for any other kind (numbers included).
  [[nodiscard]] std::optional<bool> boolean() const;

  // True for integers and reals; false for booleans.
  bool isNumber() const;

  // The integer value of a number: an integer as it is, a real truncated
  // toward zero (36.9 -> 36, -0.5 -> 0). Absent for anything but a number, and
  // for a real that has no integer value (NaN, infinities, beyond the int64
  // range): such a number reads as unreadable rather than as some integer.
  [[nodiscard]] std::optional<int64_t> integerValue() const;

  // The text, array or dictionary held; null for any other kind.
  const std::string* string() const { return std::get_if<std::string>(&value); }
  const Array* array() const { return std::get_if<Array>(&value); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value); }
  Dictionary* dictionary() { return std::get_if<Dictionary>(&value); }

  // The member under `key` of a dictionary; null when this is no dictionary
  // or has no such key.
  const PropertyList* find(std::string_view key) const;

  // Same kind and equal contents; reals by exact floating-point equality (so
  // NaN is never equal), an integer never equal to a real.
  friend bool operator==(const PropertyList& a, const PropertyList& b) = default;
};

}  // namespace tracemark
