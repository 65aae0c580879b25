// Fitting recognised speech into the text the user is writing: lines joined,
// spaces tidied, a space put in front when the text before needs one, the
// first word lower-cased when the dictation continues a sentence, and for a
// dictation that stands alone, the period of a single sentence dropped.
// Texts are handled as user-perceived characters (grapheme clusters); a
// character's class is that of its first scalar unless said otherwise.
#pragma once

#include <string>
#include <string_view>

namespace tracemark::SpokenText {

// `dictated` ready to insert after `preceding` (empty when nothing precedes):
// split at line feeds, carriage returns and CR LF, empty lines dropped, the
// lines joined by single spaces, spaces and tabs trimmed from both ends, every
// run of spaces (U+0020 only; tabs stay) made one. That is the result when it
// is empty or `preceding` is. Otherwise one space goes in front unless
// `preceding` ends in white space or one of ( [ { “ " ' /; and the first word
// goes through lowercaseFirst unless `preceding`, trimmed of spaces and tabs,
// is empty or ends in one of . ! ? : ; … or a line break.
std::string tidy(std::string_view dictated, std::string_view preceding);

// tidy(dictated, "") without its final period when that period ends a single
// sentence: the text ends in "." but not "..", and holds no ".", "!" or "?"
// followed by a space before it. A lone "." becomes empty; "…", "?", "..."
// and two sentences keep their ends.
std::string tidySentence(std::string_view dictated);

// `text` with the first character of its first word (up to the first white
// space) lower-cased by full Unicode lower-casing, when that character is
// upper case and the word is none of those that keep their case: a word of
// exactly one letter ("I", "A."), one beginning with "I'" or "I’", and one
// with an upper-case letter after its first letter ("NASA", "McDonald"). A
// text that begins with white space comes back unchanged.
std::string lowercaseFirst(std::string_view text);

}  // namespace tracemark::SpokenText
