// Members mentioning one another in comments with "@" and a handle: the
// member record, each member's handle, the mentions a comment holds and the
// members they name, and the completion list the app offers while a mention
// is typed. Characters here are user-perceived characters, so an "@" that a
// combining mark follows is not an "@"; letters and numbers are tested on a
// character's first scalar; texts compare under canonical equivalence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::SharedWork {

// One member of a project.
struct Person {
  std::string acct;     // the member's account: their identity
  std::string name;     // display name; may be empty
  std::string email;    // may be empty
  std::string picture;  // what the app draws the member with; no rule reads it

  friend bool operator==(const Person& a, const Person& b);
};

// The member's handle, case kept: the first word of `name` (words split at
// U+0020), or when the name has no word, the text before the first "@" of
// `email` (empty pieces skipped), keeping only letters, numbers, ".", "_"
// and "-". A first word made only of other characters gives "" without
// consulting the e-mail.
std::string handle(const Person& person);

// The mentions written in `text`, without their "@", in order, case kept.
// A mention starts at an "@" that begins the text or follows a character that
// is neither letter nor number (so not inside an e-mail address), runs over
// letters, numbers, ".", "_", "-" and "@", and drops its trailing ".", "_"
// and "-". Empty mentions are left out.
std::vector<std::string> mentionTokens(std::string_view text);

// Whether `token`, already lower-cased, names `person` directly: it equals
// the lower-cased name without its white space, the lower-cased e-mail's text
// before its first "@", or the whole lower-cased e-mail.
bool matchesPerson(const Person& person, std::string_view token);

// The accounts of the members that `text` mentions, each once, in the order
// of their first mention. A mention names the one member it matches
// directly, else the one member whose handle it equals (both ignoring case);
// a mention that fits none or several members names nobody.
std::vector<std::string> mentioned(std::string_view text, const std::vector<Person>& people);

// The partial handle being typed at the end of `text`: what follows its last
// "@" when that "@" does not follow a letter or number and everything after
// it is a handle character ("" right after the "@"). Absent otherwise, and
// when the text has no "@".
[[nodiscard]] std::optional<std::string> mentionQuery(std::string_view text);

// `text` up to and including its last "@", then the handle of `person` and
// one space; whatever followed that "@" is dropped. A text without "@" comes
// back unchanged.
std::string completeMention(std::string_view text, const Person& person);

// The completion list: `first` (when present) and then `people`, in order,
// without `me` and without a second entry for any account. Empty when not
// `enabled`.
std::vector<Person> otherPeople(const std::optional<Person>& first,
                                const std::vector<Person>& people, std::string_view me,
                                bool enabled);

}  // namespace tracemark::SharedWork
