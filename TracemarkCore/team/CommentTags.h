// The "@" name tags and "#" topic tags written in comments on shared shots:
// where each stands in one text, and which tags a set of comments uses most.
// Tags run over letters, numbers and combining marks, so words in scripts
// with vowel signs or in decomposed form are whole tags.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::CommentTags {

// One tag found in a text.
struct Tag {
  std::string mark;          // "@" or "#": the tag's first scalar
  std::string text;          // the whole tag as written, mark included
  Text::Regex::Range range;  // where it stands, in UTF-16 code units of the text

  friend bool operator==(const Tag& a, const Tag& b);
};

// The tag pattern in ICU syntax. A tag is "@" or "#", then a letter, number
// or "_", then optionally a run of those, combining marks, "." and "-" that
// ends in a letter, number, mark or "_". It may not follow a letter, number,
// mark, "_", "@" or "#": so no tag inside an e-mail address or a word, after
// a doubled mark, or after an accent written as a separate mark.
inline constexpr std::string_view pattern =
    "(?<![\\p{L}\\p{N}\\p{M}_@#])[@#][\\p{L}\\p{N}_]"
    "(?:[\\p{L}\\p{N}\\p{M}_.\\-]*[\\p{L}\\p{N}\\p{M}_])?";

// The tags of `text`, left to right, not overlapping; none for a text
// without tags.
std::vector<Tag> tags(std::string_view text);

// The tags used across `texts`, one per tag whatever its letter case, most
// used first. A tag's count is the number of texts using it, a text that
// writes it in two letter cases counting twice. Equal counts order by the
// lower-cased tag without its mark, then with it ("#" before "@"), comparing
// scalar values of the composed forms. Each tag is spelled as in the earliest
// text that uses it.
std::vector<std::string> ranked(std::span<const std::string> texts);

}  // namespace tracemark::CommentTags
