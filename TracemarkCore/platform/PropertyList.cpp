/*
 * Answers each question by testing which kind the variant holds, so a mismatch gives absent or
 * null and a boolean never passes for a number.
 */
#include "TracemarkCore/platform/PropertyList.h"

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark {

std::optional<bool> PropertyList::boolean() const {
  if (const bool* b = std::get_if<bool>(&value)) return *b;
  return std::nullopt;
}

bool PropertyList::isNumber() const {
  return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value);
}

std::optional<int64_t> PropertyList::integerValue() const {
  if (const int64_t* i = std::get_if<int64_t>(&value)) return *i;
  if (const double* d = std::get_if<double>(&value)) return Numbers::toInt64(*d);
  return std::nullopt;
}

const PropertyList* PropertyList::find(std::string_view key) const {
  const Dictionary* members = dictionary();
  if (members == nullptr) return nullptr;
  // The map's transparent comparator takes the view without building a string; the result points
  // into this dictionary and dies with its entry.
  const auto it = members->find(key);
  return it == members->end() ? nullptr : &it->second;
}

}  // namespace tracemark
