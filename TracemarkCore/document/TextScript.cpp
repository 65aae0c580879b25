/*
 * Classifies a text's script by decoding it to scalars and comparing each with fixed, inclusive
 * code point ranges. The Hangul and Kana tests share one scan that stops at the first match
 * anywhere in the text. The direction test uses no such search: one scalar settles it.
 */
#include "TracemarkCore/document/TextScript.h"

#include <initializer_list>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::TextScript {
namespace {

struct ScalarRange {
  char32_t first;
  char32_t last;  // inclusive
};

bool inRanges(char32_t c, std::initializer_list<ScalarRange> ranges) {
  for (const ScalarRange& r : ranges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

bool isHangul(char32_t c) {
  return inRanges(c, {{0xAC00, 0xD7A3}, {0x1100, 0x11FF}, {0x3130, 0x318F}});
}

bool isKana(char32_t c) {
  return inRanges(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}});
}

bool isRightToLeftScalar(char32_t c) {
  return inRanges(c, {{0x0590, 0x08FF},
                      {0xFB1D, 0xFDFF},
                      {0xFE70, 0xFEFF},
                      {0x10800, 0x10FFF},
                      {0x1E800, 0x1EFFF}});
}

template <class Test>
bool anyScalar(std::string_view text, Test test) {
  for (char32_t c : Text::scalars(text)) {
    if (test(c)) return true;
  }
  return false;
}

}  // namespace

bool hasHangul(std::string_view text) { return anyScalar(text, isHangul); }

bool hasKana(std::string_view text) { return anyScalar(text, isKana); }

bool isRightToLeft(std::string_view text) {
  for (char32_t c : Text::scalars(text)) {
    // Returns on the first letter whichever way it answers, so a Latin letter followed by Hebrew
    // gives false, while digits before a Hebrew letter are passed over.
    if (Text::isAlphabetic(c)) return isRightToLeftScalar(c);
  }
  return false;
}

}  // namespace tracemark::TextScript
