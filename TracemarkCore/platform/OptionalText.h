// Canonical equality of texts that may be absent: the rule by which records
// with optional text fields compare them (absent equals only absent).
#pragma once

#include <optional>
#include <string>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Text {

// True when both are absent, or both present and canonically equivalent.
inline bool canonicallyEqualOptional(const std::optional<std::string>& a,
                                     const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return canonicallyEqual(*a, *b);
}

}  // namespace tracemark::Text
