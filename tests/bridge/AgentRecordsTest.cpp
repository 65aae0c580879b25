/*
 * Checks how sessions, sends and requests are read from and written to JSON, how the main
 * repository is found from the text of a worktree's git file, and how a coder's name becomes a
 * one-line label. Most tests are tables of cases run through one call, where an absent expected
 * value means that the call must give no result. The record tests share one fixed instant and one
 * set of decoding options. No test depends on another having run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/bridge/AgentRecords.h"

namespace tracemark {
namespace {

using Bridge::Request;
using Bridge::Send;
using Bridge::Session;

// A whole number of seconds, so the ISO 8601 text used here, which carries no fraction, gives back
// exactly this instant.
const Date kAt = Date::fromUnixSeconds(1704164645);  // 2024-01-02T03:04:05Z

// Options for the JSON texts spelled out in the cases, whose dates are ISO 8601 strings. The
// round-trip test also covers the default date strategy.
Json::DecodeOptions isoIn() {
  Json::DecodeOptions options;
  options.dates = Json::DateStrategy::iso8601;
  return options;
}

TEST(AgentRecordsTest, SessionsWriteNoAbsentKeysAndReadNullAsAbsent) {
  Json::EncodeOptions sorted;
  sorted.sortedKeys = true;
  sorted.dates = Json::DateStrategy::iso8601;
  const Session session{42, "claude-code", "/Users/me/app", std::nullopt, true, kAt};
  // Sorted keys fix the order, so the whole text can be compared. The absent repo must leave no
  // key behind, not a null, and each slash is written escaped.
  EXPECT_EQ(Json::encode(session, sorted).optional(),
            R"({"channel":true,"coder":"claude-code","folder":"\/Users\/me\/app","pid":42,)"
            R"("started":"2024-01-02T03:04:05Z"})");

  // An absent expected value means the decoding must fail. The cases show that repo may be null,
  // that an unknown key such as "more" is ignored, that the number 1 does not pass for true, that
  // "started" is required, and that "Pid" does not stand in for "pid".
  struct Case {
    const char* name;
    const char* json;
    std::optional<Session> expected;
  } cases[] = {
      {"repo null",
       R"({"pid":42,"coder":"claude-code","folder":"/Users/me/app","repo":null,)"
       R"("channel":true,"started":"2024-01-02T03:04:05Z"})",
       session},
      {"repo present",
       R"({"pid":42,"coder":"claude-code","folder":"/Users/me/app","repo":"/r",)"
       R"("channel":true,"started":"2024-01-02T03:04:05Z","more":1})",
       Session{42, "claude-code", "/Users/me/app", "/r", true, kAt}},
      {"channel as a number",
       R"({"pid":42,"coder":"c","folder":"/f","channel":1,)"
       R"("started":"2024-01-02T03:04:05Z"})",
       std::nullopt},
      {"no started", R"({"pid":42,"coder":"c","folder":"/f","channel":false})", std::nullopt},
      {"Pid in other letter case",
       R"({"Pid":42,"coder":"c","folder":"/f","channel":false,)"
       R"("started":"2024-01-02T03:04:05Z"})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json::decode<Session>(c.json, isoIn()).optional(), c.expected) << c.name;
  }
}

TEST(AgentRecordsTest, SendsReadOnlyTheFourExactStatusesAndA32BitPid) {
  // The pid goes in without quotes, so it is read as a JSON number and a case can hold 1.5 or a
  // value out of range. The message is left out of the text, which must not make the reading fail.
  const auto sendWith = [](const std::string& pid, const std::string& status) {
    return R"({"id":"s1","entry":"e1","pid":)" + pid + R"(,"status":")" + status +
           R"(","at":"2024-01-02T03:04:05Z","changed":"2024-01-02T03:04:05Z"})";
  };
  struct Case {
    std::string pid, status;
    std::optional<Send::Status> expected;  // absent: the reading fails
  } cases[] = {
      {"1", "received", Send::Status::received},
      {"1", "queued", Send::Status::queued},
      {"-1", "failed", Send::Status::failed},
      {"2147483647", "sent", Send::Status::sent},
      {"2147483648", "sent", std::nullopt},
      {"-2147483649", "sent", std::nullopt},
      {"1.5", "sent", std::nullopt},
      {"1", "Sent", std::nullopt},
      {"1", "delivered", std::nullopt},
  };
  for (const Case& c : cases) {
    const Outcome<Send> send = Json::decode<Send>(sendWith(c.pid, c.status), isoIn());
    // A failed reading has no status to look at, so ok() is tested first and failure becomes an
    // absent value. The pid cases probe the ends of 32 bits: 2147483647 is the largest value that
    // fits, and 2147483648 and -2147483649 lie one step outside.
    EXPECT_EQ(send.ok() ? std::optional(send->status) : std::nullopt, c.expected)
        << c.pid << " " << c.status;
  }
  EXPECT_EQ(Send::statusNamed("received"), Send::Status::received);
  EXPECT_EQ(Send::statusNamed("RECEIVED"), std::nullopt);
  EXPECT_EQ(Send::statusName(Send::Status::failed), "failed");
}

TEST(AgentRecordsTest, RecordsRoundTripInTheCallersSettingsAndCompareMemberWise) {
  // The two dates lie 5 seconds apart, so a reader or writer that mixed them up would fail the
  // round trip.
  const Send send{"s1",
                  "e1",
                  "look at this",
                  "P",
                  7,
                  Send::Status::sent,
                  kAt,
                  Date{kAt.secondsSinceReference + 5}};
  const Request request{kAt, "cursor", "get_shot", std::nullopt, "served"};
  for (bool iso : {false, true}) {
    Json::EncodeOptions out;
    Json::DecodeOptions in;
    // Both directions must use the same date strategy, or the text written could not be read back.
    // The first pass keeps the defaults.
    if (iso) out.dates = in.dates = Json::DateStrategy::iso8601;
    EXPECT_EQ(Json::decode<Send>(*Json::encode(send, out), in).optional(), send);
    EXPECT_EQ(Json::decode<Request>(*Json::encode(request, out), in).optional(), request);
  }
  // Only the later date differs from the original here, so equality must take that member into
  // account.
  Send changed = send;
  changed.changed = kAt;
  EXPECT_NE(changed, send);
  Send decomposed = send;
  decomposed.message = "look at this";
  EXPECT_EQ(decomposed, send);
  Request withEntry = request;
  withEntry.entry = "e1";
  EXPECT_NE(withEntry, request);
  // The text has no counterpart to the "served" value above, and a request without it must be
  // refused.
  EXPECT_FALSE(
      Json::decode<Request>(R"({"at":"2024-01-02T03:04:05Z","coder":"c","tool":"t"})", isoIn())
          .ok());
}

// The answer is the part of the path before "/.git/worktrees/", so
// "/Users/me/app/.git/worktrees/fix-login" gives "/Users/me/app". That part must be absolute and
// not empty. The first gitdir line decides even when it has no such marker. CR LF does not end a
// line: after "x\r\n" a gitdir is still in the middle of the first line and is not found.
TEST(AgentRecordsTest, MainRepoOfAWorktreesGitFile) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"a worktree", "gitdir: /Users/me/app/.git/worktrees/fix-login\n", "/Users/me/app"},
      {"blanks around the path", "gitdir:   /srv/x/.git/worktrees/a/b  ", "/srv/x"},
      {"no-break space trimmed", "gitdir:\u00A0/srv/x/.git/worktrees/a", "/srv/x"},
      {"a submodule", "gitdir: ../.git/modules/lib", std::nullopt},
      {"nothing before the marker", "gitdir: /.git/worktrees/a", std::nullopt},
      {"the prefix is case-sensitive", "GITDIR: /a/.git/worktrees/b", std::nullopt},
      {"only the first gitdir line counts", "gitdir: /a/b\ngitdir: /c/.git/worktrees/d\n",
       std::nullopt},
      {"other lines before it are skipped", "\n# note\ngitdir: /c/.git/worktrees/d\n", "/c"},
      {"CR LF endings make one line", "gitdir: /c/.git/worktrees/d\r\nextra\r\n", "/c"},
      {"CR LF: a later gitdir is not seen", "x\r\ngitdir: /c/.git/worktrees/d\r\n", std::nullopt},
      {"no gitdir line", "ref: refs/heads/main\n", std::nullopt},
      {"empty", "", std::nullopt},
      // A relative gitdir names no folder without the file's own place.
      {"a relative worktree path", "gitdir: ../app/.git/worktrees/x", std::nullopt},
      {"a bare relative name", "gitdir: app/.git/worktrees/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Bridge::mainRepo(c.text), c.expected) << c.name;
}

// The steps have an order: each line break character becomes a space, the ends are trimmed, and
// then the name is cut to 60 characters. If nothing is left after trimming, the fixed label for an
// unnamed coder is used. CR LF is two characters and so leaves two spaces.
TEST(AgentRecordsTest, CoderLabelPutsANameOnOneLineAndCutsIt) {
  // 59 letters and a space make exactly 60 characters. With "tail" added, the cut falls right
  // after the space, which must stay: nothing is trimmed once the name has been cut.
  const std::string sixty = std::string(59, 'x') + " ";
  struct Case {
    const char* name;
    std::optional<std::string> in;
    std::string expected;
  } cases[] = {
      {"absent", std::nullopt, "Unnamed AI coder"},
      {"empty", "", "Unnamed AI coder"},
      {"only blanks and breaks", " \t\n\r\u2028\u00A0 ", "Unnamed AI coder"},
      {"a line feed between words", "  Claude\nCode  ", "Claude Code"},
      {"CR LF gives two spaces", "Claude\r\nCode", "Claude  Code"},
      {"next line and separators", "a\u0085b\u2029c", "a b c"},
      {"61 characters cut to 60", std::string(61, 'y'), std::string(60, 'y')},
      {"the 60th character a space stays", sixty + "tail", sixty},
      {"clusters count as one", std::string(30, 'a') + std::string(40, 'e') + "\u0301",
       std::string(30, 'a') + std::string(30, 'e')},
  };
  for (const Case& c : cases) {
    // The view points into the string held by the case, which outlives the call.
    EXPECT_EQ(Bridge::coderLabel(c.in ? std::optional<std::string_view>(*c.in) : std::nullopt),
              c.expected)
        << c.name;
  }
  // Combining marks stay with their letter at the cut.
  std::string accented;
  // Each round adds two code points that count as one character, so this makes 61 characters out
  // of 122 code points. The cut must keep 60 letters with their marks; counting code points would
  // keep only 30.
  for (int i = 0; i < 61; ++i) accented += "e\u0301";
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "e\u0301";
  EXPECT_EQ(Bridge::coderLabel(std::string_view(accented)), expected);
}

}  // namespace
}  // namespace tracemark
