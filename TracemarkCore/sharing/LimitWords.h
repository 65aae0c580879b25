// The sharing service's refusals that mean a limit was reached (too many
// projects, a full project, the day's invitations or shares used up), read
// from the reply's status and JSON body, and the English sentences that tell
// the user about them, with the fixed texts shown around uploads and sync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"

namespace tracemark::LimitWords {

// The counts a sentence names when the reply gave none.
inline constexpr int64_t defaultOwnedProjects = 200;
inline constexpr int64_t defaultInvitesToday = 40;
inline constexpr int64_t defaultShots = 5000;

inline constexpr std::string_view getMoreRoom = "Get more room";
inline constexpr std::string_view invitesPausedText =
    "Invitations by email are paused for a moment. Share the invite link for now.";
inline constexpr std::string_view copyInviteLink = "Copy Invite Link";
inline constexpr std::string_view uploadAllowanceUsed =
    "Today\u2019s upload allowance is used. The rest uploads tomorrow.";
inline constexpr std::string_view uploadsResumeTomorrow = "Uploads resume tomorrow";
inline constexpr std::string_view syncPaused = "Sync paused. Trying again soon.";
inline constexpr std::string_view linkReadyShortly = "The link will be ready shortly";
// The error word of a full project's storage.
inline constexpr std::string_view fullError = "full";

// One reached limit. Each kind reads only its own payload fields.
struct Limit {
  enum class Kind {
    ownedProjects,  // limit: the account owns as many projects as it may
    storageFull,    // limit (bytes), used, plan, owner: the project's cloud is full
    invitesToday,   // limit: the day's invitations by e-mail are used up
    shotsFull,      // limit: the project holds as many shots as it may
    invitesPaused,  // invitations by e-mail are paused for a while
    shareDaily,     // a daily limit on sharing is reached
  };

  Kind kind = Kind::ownedProjects;
  std::optional<int64_t> limit = std::nullopt;
  std::optional<int64_t> used = std::nullopt;      // carried for the caller; no sentence shows it
  std::optional<std::string> plan = std::nullopt;  // the service plan's name as the reply gave it
  bool owner = false;                              // whether the user owns the project

  static Limit ownedProjects(std::optional<int64_t> limit) {
    return Limit{.kind = Kind::ownedProjects, .limit = limit};
  }
  static Limit storageFull(std::optional<int64_t> limit, std::optional<int64_t> used,
                           std::optional<std::string> plan, bool owner) {
    return Limit{
        .kind = Kind::storageFull, .limit = limit, .used = used, .plan = plan, .owner = owner};
  }
  static Limit invitesToday(std::optional<int64_t> limit) {
    return Limit{.kind = Kind::invitesToday, .limit = limit};
  }
  static Limit shotsFull(std::optional<int64_t> limit) {
    return Limit{.kind = Kind::shotsFull, .limit = limit};
  }
  static Limit invitesPaused() { return Limit{.kind = Kind::invitesPaused}; }
  static Limit shareDaily() { return Limit{.kind = Kind::shareDaily}; }

  // The limit that a reply of `status` with the JSON object `body` reports,
  // by the reply's lower-cased "error" string: 429 with "too many invites
  // today", "invites paused" or "daily"; 413 with "full"; 403 with "too many
  // projects". Absent for every other status or word, a missing or
  // non-string "error", and a body that is not an object. Payload numbers
  // read as intValue does, "plan" only as a string, "owner" only as a JSON
  // boolean (else false). Never produces shotsFull.
  [[nodiscard]] static std::optional<Limit> parse(int64_t status, const Json::Value& body);

  // The sentence for the user; see the *Text functions below.
  std::string message() const;

  // True only for storageFull when the user is the owner and the plan is
  // absent or, lower-cased, "free", "personal" or "pro" (an empty plan is
  // not absent).
  bool offersMoreRoom() const;

  // Same kind and equal payloads of that kind; plans under canonical
  // equivalence.
  friend bool operator==(const Limit& a, const Limit& b);
};

// The number under `key` in `body`: a JSON integer within int64; a JSON
// number otherwise truncated toward zero when finite and within
// [-2^63, 2^63) (12.9 -> 12, -7.9 -> -7); a string of an optional sign and
// ASCII digits only, within int64. Absent for anything else: a missing key,
// null, a boolean, an array, an object, "1,000", " 1", "1.0", "" or "-".
[[nodiscard]] std::optional<int64_t> intValue(std::string_view key, const Json::Value& body);

// `value` with en_US grouping ("5,000", "-5"); the plain digits should the
// formatter give no text.
std::string count(int64_t value);

// A byte count as people read storage sizes, in powers of ten: from 10^9
// bytes on, GB to one decimal place, the ".0" dropped (1,250,000,000 ->
// "1.3 GB", 1,960,000,000 -> "2 GB"); below, whole MB and never less than
// one (999,999,999 -> "1000 MB", 400,000 -> "1 MB", 0 and negatives ->
// "1 MB"). Halves round away from zero, judged on the exact count at every
// size (INT64_MAX -> "9223372036.9 GB").
std::string bytes(int64_t bytes);

// The sentences of the counted kinds, `limit` or the kind's default written
// with count(); a present limit of zero or below is shown as it is.
std::string ownedProjectsText(std::optional<int64_t> limit);
std::string invitesTodayText(std::optional<int64_t> limit);
std::string shotsFullText(std::optional<int64_t> limit);
// The full project's sentence, naming bytes(limit) when limit >= 1.
std::string storageFullText(std::optional<int64_t> limit);

// "Ask <name> to make room or upgrade." with the name trimmed of blanks, or
// the sentence about the project's owner when the name is absent or blank.
std::string askOwner(const std::optional<std::string>& name);

}  // namespace tracemark::LimitWords
