/*
 * Holds the rules for a shot's status, the list filters and event notifications, as functions that
 * depend only on their arguments. Constant tables tie the enumerations to their raw texts and
 * serve both the name lookups and the JSON codecs. The filters build on isOpen and needsMe, so a
 * change to either also changes what the lists show. shouldNotify is a chain of early returns in
 * which the order of the tests decides which rule wins.
 */
#include "TracemarkCore/team/SharedWork.h"

#include <algorithm>

#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::SharedWork {
namespace {

// Shared by rawText, statusNamed and the codec, so the stored spelling of a status is set here
// alone. The titles are separate and can change without touching stored data.
constexpr Json::EnumCase<Status> kStatuses[] = {
    {Status::new_, "new"},    {Status::progress, "progress"}, {Status::needs, "needs"},
    {Status::fixed, "fixed"}, {Status::done, "done"},         {Status::wontfix, "wontfix"}};

constexpr Json::EnumCase<StatusFilter> kFilters[] = {{StatusFilter::open, "open"},
                                                     {StatusFilter::needsMe, "needsMe"},
                                                     {StatusFilter::fixed, "fixed"},
                                                     {StatusFilter::done, "done"},
                                                     {StatusFilter::all, "all"}};

constexpr Json::EnumCase<Follow> kFollows[] = {
    {Follow::all, "all"}, {Follow::mine, "mine"}, {Follow::none, "none"}};

// Read by rawText and kindNamed only; the codecs at the end cover the other three enumerations.
constexpr Json::EnumCase<Event::Kind> kKinds[] = {{Event::Kind::comment, "comment"},
                                                  {Event::Kind::status, "status"},
                                                  {Event::Kind::assigned, "assigned"},
                                                  {Event::Kind::added, "added"}};

// True when `account` is present and canonically equal to `me`.
bool isAccount(const std::optional<std::string>& account, std::string_view me) {
  // An absent account matches nobody, not even an empty `me`.
  return account && Text::canonicallyEqual(*account, me);
}

}  // namespace

bool operator==(const Shot& a, const Shot& b) {
  return a.status == b.status && Text::canonicallyEqualOptional(a.assignee, b.assignee) &&
         Text::canonicallyEqualOptional(a.by, b.by);
}

bool operator==(const Event& a, const Event& b) {
  // Mentions are compared in order and by length, so the same accounts in another order make the
  // events unequal.
  return a.kind == b.kind && Text::canonicallyEqual(a.by, b.by) &&
         Text::canonicallyEqualOptional(a.reporter, b.reporter) &&
         std::equal(a.mentions.begin(), a.mentions.end(), b.mentions.begin(), b.mentions.end(),
                    Text::CanonicalEqual{}) &&
         Text::canonicallyEqualOptional(a.assignee, b.assignee);
}

std::string_view rawText(Status status) { return Json::enumName(status, kStatuses); }
std::string_view rawText(StatusFilter filter) { return Json::enumName(filter, kFilters); }
std::string_view rawText(Follow follow) { return Json::enumName(follow, kFollows); }
std::string_view rawText(Event::Kind kind) { return Json::enumName(kind, kKinds); }

std::optional<Status> statusNamed(std::string_view text) {
  return Json::enumValue(text, kStatuses);
}
std::optional<StatusFilter> filterNamed(std::string_view text) {
  return Json::enumValue(text, kFilters);
}
std::optional<Follow> followNamed(std::string_view text) { return Json::enumValue(text, kFollows); }
std::optional<Event::Kind> kindNamed(std::string_view text) {
  return Json::enumValue(text, kKinds);
}

Status parseStatus(std::optional<std::string_view> text) {
  // Absent and unknown texts both end at `new_`, the first through the outer test and the second
  // through value_or.
  return text ? statusNamed(*text).value_or(Status::new_) : Status::new_;
}

Follow parseFollow(std::optional<std::string_view> text) {
  // An absent text equals neither literal, so it falls through to `mine` together with unknown
  // texts and "mine" itself.
  if (text == "all") return Follow::all;
  if (text == "none") return Follow::none;
  return Follow::mine;
}

std::string_view title(Status status) {
  switch (status) {
    case Status::new_:
      return "New";
    case Status::progress:
      return "In progress";
    case Status::needs:
      return "Needs you";
    case Status::fixed:
      return "Fixed";
    case Status::done:
      return "Done";
    case Status::wontfix:
      return "Won\u2019t fix";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new status has no title.
  return {};
}

std::string_view title(StatusFilter filter) {
  switch (filter) {
    case StatusFilter::open:
      return "Open";
    case StatusFilter::needsMe:
      return "Needs me";
    case StatusFilter::fixed:
      return "Fixed";
    case StatusFilter::done:
      return "Done";
    case StatusFilter::all:
      return "All";
  }
  return {};
}

std::string_view title(Follow follow) {
  switch (follow) {
    case Follow::all:
      return "Everything";
    case Follow::mine:
      return "Mentions and My Shots";
    case Follow::none:
      return "Nothing";
  }
  return {};
}

Color color(Status status) {
  switch (status) {
    case Status::new_:
    case Status::wontfix:
      return {.red = 0.56, .green = 0.56, .blue = 0.58};
    case Status::progress:
      return {.red = 0.04, .green = 0.49, .blue = 1.0};
    case Status::needs:
      return {.red = 0.91, .green = 0.51, .blue = 0.05};
    case Status::fixed:
    case Status::done:
      return {.red = 0.18, .green = 0.62, .blue = 0.32};
  }
  return {};
}

bool isOpen(Status status) {
  // The open statuses are listed by name, so a status added later counts as not open until it is
  // named here.
  return status == Status::new_ || status == Status::progress || status == Status::needs;
}

bool isFixed(Status status) { return status == Status::fixed; }

bool needsMe(const Shot& shot, std::optional<std::string_view> me) {
  if (!me) return false;
  // A failed test falls through instead of returning false, because a fixed shot may still wait
  // for the member who added it. With a shot added by ann, assigned to bob and now fixed, needsMe
  // is true for ann and false for bob.
  if (isAccount(shot.assignee, *me) && isOpen(shot.status)) return true;
  return shot.status == Status::fixed && isAccount(shot.by, *me);
}

bool matches(const Shot& shot, std::optional<std::string_view> me, StatusFilter filter) {
  // Each status passes exactly one of `open`, `fixed` and `done`; `needsMe` cuts across the first
  // two, as it can pick open shots and fixed ones.
  switch (filter) {
    case StatusFilter::open:
      return isOpen(shot.status);
    case StatusFilter::needsMe:
      return needsMe(shot, me);
    case StatusFilter::fixed:
      return shot.status == Status::fixed;
    case StatusFilter::done:
      return shot.status == Status::done || shot.status == Status::wontfix;
    case StatusFilter::all:
      return true;
  }
  return true;
}

bool addedByMatches(const Shot& shot, std::optional<std::string_view> account) {
  // An absent account means no restriction here, whereas in needsMe an absent `me` matches
  // nothing.
  return !account || isAccount(shot.by, *account);
}

bool shouldNotify(const Event& event, std::string_view me, Follow follow,
                  std::optional<bool> watching) {
  // Tested before the mentions, so a member who mentions themselves in their own comment is not
  // notified.
  if (Text::canonicallyEqual(event.by, me)) return false;
  if (follow == Follow::none) return false;
  // True only for an explicit false. Writing !watching would test for presence instead and silence
  // members who chose nothing.
  if (watching == false) return false;
  const auto mentionsMe = [&](const std::string& account) {
    return Text::canonicallyEqual(account, me);
  };
  // Placed after the mutes, which a mention can't override, and before the tests by kind, so a
  // mention gets through even on an `added` event under `mine`.
  if (std::any_of(event.mentions.begin(), event.mentions.end(), mentionsMe)) return true;
  if (event.kind == Event::Kind::assigned) {
    // Assignments are settled here either way: under `mine`, one that goes to somebody else stays
    // silent even on a shot the member watches.
    return isAccount(event.assignee, me) || follow == Follow::all;
  }
  if (follow == Follow::all) return true;
  // From here on the level is `mine`. This test precedes the watching test, so watching a shot
  // doesn't let its `added` event through.
  if (event.kind == Event::Kind::added) return false;
  if (watching == true) return true;
  // Only an absent choice gets this far. If bob comments on a shot ann added, ann is notified
  // under `mine`, while a third member who isn't mentioned is not.
  return isAccount(event.reporter, me);
}

}  // namespace tracemark::SharedWork

namespace tracemark::Json {

Value Codec<SharedWork::Status>::encode(SharedWork::Status status, const EncodeOptions&) {
  return std::string(SharedWork::rawText(status));
}

Outcome<SharedWork::Status> Codec<SharedWork::Status>::decode(View value,
                                                              const DecodeOptions&) {
  // Strict where parseStatus is lenient: an unknown text is a failure here, not `new_`.
  return decodeEnum(value, SharedWork::kStatuses);
}

Value Codec<SharedWork::StatusFilter>::encode(SharedWork::StatusFilter filter,
                                             const EncodeOptions&) {
  return std::string(SharedWork::rawText(filter));
}

Outcome<SharedWork::StatusFilter> Codec<SharedWork::StatusFilter>::decode(View value,
                                                                          const DecodeOptions&) {
  return decodeEnum(value, SharedWork::kFilters);
}

Value Codec<SharedWork::Follow>::encode(SharedWork::Follow follow, const EncodeOptions&) {
  return std::string(SharedWork::rawText(follow));
}

Outcome<SharedWork::Follow> Codec<SharedWork::Follow>::decode(View value,
                                                              const DecodeOptions&) {
  // An unknown text fails here too, although parseFollow would turn it into `mine`.
  return decodeEnum(value, SharedWork::kFollows);
}

}  // namespace tracemark::Json
