// The running text of one dictation: what speech recognition has settled on
// so far and its latest guess at the words after that, shown together while
// the user speaks.
#pragma once

#include <string>
#include <string_view>

namespace tracemark {

struct TalkTranscript {
  std::string settled;  // final recognised text
  std::string passing;  // the latest interim text, replaced by each new one

  // A final `text` is appended to `settled` as it is (no separator) and
  // empties `passing`; an interim one replaces `passing`.
  void update(std::string_view text, bool isFinal);

  // `settled` followed directly by `passing`.
  std::string text() const;

  // Both texts canonically equal.
  friend bool operator==(const TalkTranscript& a, const TalkTranscript& b);
};

}  // namespace tracemark
