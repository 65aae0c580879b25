/*
 * Turns a refused reply into a Limit, and a Limit into the English text shown to the user.
 * Limit::parse picks the kind from the status and the lower-cased error word, and reads the
 * payload through memberOf, which flattens one JSON value into a small tagged struct. message()
 * goes the other way: it switches on the kind and passes limit to a sentence function, which
 * writes a grouped count or, for storage, a size from bytes(). No state is kept between calls.
 */
#include "TracemarkCore/sharing/LimitWords.h"

#include <algorithm>
#include <limits>
#include <string>

#include "TracemarkCore/platform/NumberFormat.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::LimitWords {

namespace {

// What the reply's body holds under one key, in the terms the rules ask
// about: integers apart from other numbers, booleans apart from both.
struct Member {
  // none means that the key was not found; other covers null, arrays, objects and whole numbers
  // beyond 64 bits. Both read as absent in intValue.
  enum class Kind { none, integer, number, string, boolean, other };
  Kind kind = Kind::none;
  int64_t integer = 0;
  double number = 0;
  std::string text = {};
  bool flag = false;
};

// The only code here that looks inside the parsed tree.
Member memberOf(const Json::Value& body, std::string_view key) {
  const Json::Value* value = body.find(key);
  if (value == nullptr) return {};
  switch (value->kind()) {
    case Json::Value::Kind::integer:
      // The accessors' results are dereferenced unchecked, here and in the cases below, so each
      // case must call one that yields a value for its kind.
      return {.kind = Member::Kind::integer, .integer = *value->asInt64()};
    case Json::Value::Kind::unsignedInteger:
      // Above the signed range, so only a double can stand for it.
      return {.kind = Member::Kind::number, .number = *value->asDouble()};
    case Json::Value::Kind::floating:
      // A whole number beyond 64 bits lies outside every range read here,
      // though its nearest double may not (-2^63 - 1 rounds to -2^63).
      if (value->bigIntegerText()) return {.kind = Member::Kind::other};
      return {.kind = Member::Kind::number, .number = *value->asDouble()};
    case Json::Value::Kind::string:
      return {.kind = Member::Kind::string, .text = *value->asString()};
    case Json::Value::Kind::boolean:
      return {.kind = Member::Kind::boolean, .flag = *value->asBool()};
    default:
      return {.kind = Member::Kind::other};
  }
}

std::optional<std::string> stringMember(const Json::Value& body, std::string_view key) {
  Member member = memberOf(body, key);
  if (member.kind != Member::Kind::string) return std::nullopt;
  // A member of a local is not moved implicitly on return, so without std::move the text would be
  // copied.
  return std::move(member.text);
}

// The sentence of a counted kind: `before`, the count, `after`.
std::string counted(std::string_view before, std::optional<int64_t> limit, int64_t fallback,
                    std::string_view after) {
  std::string text(before);
  // The fallback replaces only an absent limit: shotsFullText without one passes 5000, which reads
  // "5,000".
  text += count(limit.value_or(fallback));
  text += after;
  return text;
}

}  // namespace

std::optional<int64_t> intValue(std::string_view key, const Json::Value& body) {
  const Member member = memberOf(body, key);
  switch (member.kind) {
    case Member::Kind::integer:
      return member.integer;
    case Member::Kind::number:
      // An unsigned integer above the signed range arrives here as a double of at least 2^63,
      // outside what intValue accepts, and so ends as absent.
      return Numbers::toInt64(member.number);
    case Member::Kind::string:
      return Numbers::parseInteger(member.text);
    default:
      return std::nullopt;
  }
}

std::optional<Limit> Limit::parse(int64_t status, const Json::Value& body) {
  const std::optional<std::string> error = stringMember(body, "error");
  // A missing error becomes an empty word, which equals none of the words below, so every status
  // then gives no limit.
  const std::string word = error ? Text::lower(*error) : std::string();
  switch (status) {
    case 429:
      // An unreadable count does not discard the refusal: the limit stays absent and the sentence
      // names its default.
      if (word == "too many invites today") return invitesToday(intValue("limit", body));
      if (word == "invites paused") return invitesPaused();
      if (word == "daily") return shareDaily();
      return std::nullopt;
    case 413: {
      // The word is already lower-cased, so fullError must stay in lower case to match.
      if (word != fullError) return std::nullopt;
      // An owner sent as the string "true" or the number 1 counts as false, and offersMoreRoom
      // then refuses.
      const Member owner = memberOf(body, "owner");
      return storageFull(intValue("limit", body), intValue("used", body),
                         stringMember(body, "plan"),
                         owner.kind == Member::Kind::boolean && owner.flag);
    }
    case 403:
      if (word == "too many projects") return ownedProjects(intValue("limit", body));
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string Limit::message() const {
  switch (kind) {
    case Kind::ownedProjects:
      return ownedProjectsText(limit);
    case Kind::storageFull:
      return storageFullText(limit);
    case Kind::invitesToday:
      return invitesTodayText(limit);
    case Kind::shotsFull:
      return shotsFullText(limit);
    case Kind::invitesPaused:
      return std::string(invitesPausedText);
    case Kind::shareDaily:
      return std::string(linkReadyShortly);
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that checks
  // enum switches can point out a new kind.
  return {};
}

bool Limit::offersMoreRoom() const {
  if (kind != Kind::storageFull || !owner) return false;
  if (!plan) return true;
  const std::string name = Text::lower(*plan);
  // A plan not listed here, say "team", gets no offer.
  return name == "free" || name == "personal" || name == "pro";
}

bool operator==(const Limit& a, const Limit& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Limit::Kind::storageFull:
      // used counts here although no sentence shows it, so two limits with the same message can
      // still differ.
      return a.limit == b.limit && a.used == b.used &&
             Text::canonicallyEqualOptional(a.plan, b.plan) && a.owner == b.owner;
    case Limit::Kind::ownedProjects:
    case Limit::Kind::invitesToday:
    case Limit::Kind::shotsFull:
      return a.limit == b.limit;
    case Limit::Kind::invitesPaused:
    case Limit::Kind::shareDaily:
      return true;
  }
  return false;
}

std::string count(int64_t value) { return NumberFormat::groupedEnUS(value); }

std::string bytes(int64_t bytes) {
  // Whole-number arithmetic: a double holds only 53 bits, so from about 10^16
  // bytes on the tenths it gave could round the wrong way.
  constexpr int64_t kGigabyte = 1'000'000'000;
  constexpr int64_t kTenth = kGigabyte / 10;
  constexpr int64_t kMegabyte = 1'000'000;
  if (bytes >= kGigabyte) {
    // Quotient and remainder rather than adding half a tenth, which would
    // overflow near the largest count.
    const int64_t tenths = bytes / kTenth + (bytes % kTenth >= kTenth / 2 ? 1 : 0);
    // 1,250,000,000 gives 12 tenths and a remainder of 50,000,000, exactly half a tenth, so 13
    // tenths and "1.3"; 1,960,000,000 gives 19, rounded up to 20, and so "2".
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + " GB";
  }
  // Adding half a megabyte cannot overflow, as the count is below 10^9 here. 1,499,999 gives 1 and
  // 1,500,000 gives 2, while 400,000 gives 0, which the next line lifts to 1.
  const int64_t megabytes = bytes <= 0 ? 0 : (bytes + kMegabyte / 2) / kMegabyte;
  return std::to_string(std::max<int64_t>(megabytes, 1)) + " MB";
}

std::string ownedProjectsText(std::optional<int64_t> limit) {
  return counted("You have ", limit, defaultOwnedProjects,
                 " projects, the most an account can own. Delete one to make another.");
}

std::string invitesTodayText(std::optional<int64_t> limit) {
  return counted("You\u2019ve sent today\u2019s ", limit, defaultInvitesToday,
                 " invitations. Send more tomorrow, or share the invite link.");
}

std::string shotsFullText(std::optional<int64_t> limit) {
  return counted("This project is full (", limit, defaultShots,
                 " shots). This shot stays on your computer.");
}

std::string storageFullText(std::optional<int64_t> limit) {
  // Without this test a limit of zero or below would be shown as "1 MB", the least that bytes()
  // writes.
  if (!limit || *limit < 1) {
    return "This project\u2019s cloud is full. New shots stay on your computer.";
  }
  return "This project\u2019s cloud is full (" + bytes(*limit) +
         "). New shots stay on your computer.";
}

std::string askOwner(const std::optional<std::string>& name) {
  const std::string trimmed = name ? Text::trimBlanks(*name) : std::string();
  // Tested after trimming, as a name of spaces alone would otherwise leave a gap in the sentence
  // below.
  if (trimmed.empty()) return "Ask the project\u2019s owner to make room or upgrade.";
  return "Ask " + trimmed + " to make room or upgrade.";
}

}  // namespace tracemark::LimitWords
