/*
 * Keeps final text apart from the current guess, so a new guess replaces only the last one.
 */
#include "TracemarkCore/input/TalkTranscript.h"

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark {

void TalkTranscript::update(std::string_view text, bool isFinal) {
  if (isFinal) {
    settled += text;
    // Left in place, the old guess would still follow the final text in text().
    passing.clear();
  } else {
    passing = text;
  }
}

std::string TalkTranscript::text() const { return Text::concat({settled, passing}); }

bool operator==(const TalkTranscript& a, const TalkTranscript& b) {
  return Text::canonicallyEqual(a.settled, b.settled) &&
         Text::canonicallyEqual(a.passing, b.passing);
}

}  // namespace tracemark
