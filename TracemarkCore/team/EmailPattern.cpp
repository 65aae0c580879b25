#include "TracemarkCore/team/EmailPattern.h"

#include "TracemarkCore/platform/Text.h"

namespace tracemark::EmailPattern {

bool matches(std::string_view text) {
  static const std::optional<Text::Regex> regex = Text::Regex::make(pattern);
  return regex && regex->matchesWhole(text);
}

}  // namespace tracemark::EmailPattern
