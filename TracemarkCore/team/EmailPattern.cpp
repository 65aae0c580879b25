/*
 * Compiles the shared address pattern once, on the first call, and reports no match for any text
 * if that compilation fails.
 */
#include "TracemarkCore/team/EmailPattern.h"

#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::EmailPattern {

bool matches(std::string_view text) {
  static const Immortal<std::optional<Text::Regex>> compiled(Text::Regex::make(pattern));
  const std::optional<Text::Regex>& regex = *compiled;
  return regex && regex->matchesWhole(text);
}

}  // namespace tracemark::EmailPattern
