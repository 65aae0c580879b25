// The workflow of a shared project's shots, run like a small issue tracker:
// each shot has a status, may be assigned to a member and collects comments.
// These are the statuses with their titles and colours, the list filters, the
// follow levels, the test for shots that wait for the member on this Mac, and
// whether one event notifies one member. Accounts are texts compared under
// canonical equivalence; `me` is the account of the member on this Mac.
//
// And members mentioning one another in comments with "@" and a handle: the
// member record, each member's handle, the mentions a comment holds and the
// members they name, and the completion list the app offers while a mention
// is typed. Characters here are user-perceived characters, so an "@" that a
// combining mark follows is not an "@"; letters and numbers are tested on a
// character's first scalar; texts compare under canonical equivalence.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"

namespace tracemark::SharedWork {

// The state of a shot. `new_` is "new" (the name is a C++ keyword).
enum class Status { new_, progress, needs, fixed, done, wontfix };

// A colour with components from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;

  friend bool operator==(const Color&, const Color&) = default;
};

// The workflow state of one shot.
struct Shot {
  Status status = Status::new_;
  std::optional<std::string> assignee;  // the account the shot is assigned to
  std::optional<std::string> by;        // the account that added it

  friend bool operator==(const Shot& a, const Shot& b);
};

// The filter above the shot list.
enum class StatusFilter { open, needsMe, fixed, done, all };

// How much of a project a member wants to hear about.
enum class Follow { all, mine, none };

// One thing that happened to a shot.
struct Event {
  enum class Kind { comment, status, assigned, added };

  Kind kind = Kind::comment;
  std::string by;                       // who caused it
  std::optional<std::string> reporter;  // who added the shot
  std::vector<std::string> mentions;    // accounts a comment mentions
  std::optional<std::string> assignee;  // the shot's assignee (the new one for `assigned`)

  friend bool operator==(const Event& a, const Event& b);
};

// Every case of each enumeration, in the order the app lists them.
inline constexpr std::array<Status, 6> allStatuses = {
    Status::new_, Status::progress, Status::needs, Status::fixed, Status::done, Status::wontfix};
inline constexpr std::array<StatusFilter, 5> allFilters = {
    StatusFilter::open, StatusFilter::needsMe, StatusFilter::fixed, StatusFilter::done,
    StatusFilter::all};
inline constexpr std::array<Follow, 3> allFollows = {Follow::all, Follow::mine, Follow::none};

// The raw texts that JSON and storage use: "new", "progress", "needs",
// "fixed", "done", "wontfix"; "open", "needsMe", "fixed", "done", "all";
// "all", "mine", "none"; "comment", "status", "assigned", "added".
std::string_view rawText(Status status);
std::string_view rawText(StatusFilter filter);
std::string_view rawText(Follow follow);
std::string_view rawText(Event::Kind kind);

// The case whose raw text is exactly `text`; absent for any other text.
[[nodiscard]] std::optional<Status> statusNamed(std::string_view text);
[[nodiscard]] std::optional<StatusFilter> filterNamed(std::string_view text);
[[nodiscard]] std::optional<Follow> followNamed(std::string_view text);
[[nodiscard]] std::optional<Event::Kind> kindNamed(std::string_view text);

// The status of a stored text, leniently: `new_` for an absent text or one
// that is no raw text (a title such as "Fixed" included).
Status parseStatus(std::optional<std::string_view> text);

// The follow level of a stored text, leniently: "all" and "none" give theirs,
// anything else (absent, "mine", a title) gives `mine`.
Follow parseFollow(std::optional<std::string_view> text);

// The titles the app shows: "New", "In progress", "Needs you", "Fixed",
// "Done", "Won’t fix"; "Open", "Needs me", "Fixed", "Done", "All";
// "Everything", "Mentions and My Shots", "Nothing".
std::string_view title(Status status);
std::string_view title(StatusFilter filter);
std::string_view title(Follow follow);

// The colour of a status; `fixed` and `done` share one, and so do `new_` and
// `wontfix`.
Color color(Status status);

// True for `new_`, `progress` and `needs`.
bool isOpen(Status status);

// True for `fixed` only.
bool isFixed(Status status);

// Whether `shot` waits for `me`: assigned to me while open, or fixed while I
// am the one who added it (whoever it is assigned to). False when me is absent.
bool needsMe(const Shot& shot, std::optional<std::string_view> me);

// Whether `shot` passes `filter` for `me`: open statuses, needsMe(), `fixed`,
// `done` or `wontfix`, or every shot.
bool matches(const Shot& shot, std::optional<std::string_view> me, StatusFilter filter);

// True when `account` is absent, or when the shot's `by` is present and equal
// to it.
bool addedByMatches(const Shot& shot, std::optional<std::string_view> account);

// Whether `event` notifies `me`, given my follow level for the project and my
// own choice for this shot (`watching`: true follows it, false mutes it,
// absent chose nothing). Never for my own events, with follow `none` or a
// muted shot; always when the event mentions me; an assignment when it
// assigns me, or any with follow `all`; with follow `mine`, comments and
// status changes on shots I follow, or, having chosen nothing, on shots I
// added. `added` events reach only follow `all` and mentions.
bool shouldNotify(const Event& event, std::string_view me, Follow follow,
                  std::optional<bool> watching);

// ---- Members and mentions ----------------------------------------------------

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

namespace tracemark::Json {

// Each enumeration as its raw text, exactly; any other text fails.
template <>
struct Codec<SharedWork::Status> {
  static Value encode(SharedWork::Status status, const EncodeOptions& options);
  static Outcome<SharedWork::Status> decode(View value, const DecodeOptions& options);
};

template <>
struct Codec<SharedWork::StatusFilter> {
  static Value encode(SharedWork::StatusFilter filter, const EncodeOptions& options);
  static Outcome<SharedWork::StatusFilter> decode(View value, const DecodeOptions& options);
};

template <>
struct Codec<SharedWork::Follow> {
  static Value encode(SharedWork::Follow follow, const EncodeOptions& options);
  static Outcome<SharedWork::Follow> decode(View value, const DecodeOptions& options);
};

}  // namespace tracemark::Json
