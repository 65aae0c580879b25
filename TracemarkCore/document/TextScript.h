// Kept with the document: captions read it when they lay themselves out.
// Questions about the script of a text, answered from its Unicode scalars:
// Hangul, Kana, and whether its first letter is right-to-left (a caption of
// such a text is set flush right).
#pragma once

#include <string_view>

namespace tracemark::TextScript {

// True when any scalar is a Hangul syllable or jamo; false for empty text.
bool hasHangul(std::string_view text);

// True when any scalar is Hiragana or Katakana (halfwidth included); false
// for empty text and for Han ideographs alone.
bool hasKana(std::string_view text);

// True when the first scalar with the Unicode Alphabetic property lies in a
// right-to-left block (Hebrew, Arabic, Syriac, ... and their presentation
// forms). Digits, spaces, punctuation and symbols before it are skipped; a
// text without letters gives false.
bool isRightToLeft(std::string_view text);

}  // namespace tracemark::TextScript
