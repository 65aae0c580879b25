/*
 * Checks the steps that hand a shot to a running coder session. Bridge::channelEnabled reads a
 * process's arguments to tell whether a named server is switched on, Bridge::channelSession picks
 * the session that gets a project's shot, and Bridge::makeChannelEvent builds the message and its
 * metadata. The message tests cut the content at blank lines and compare it part by part. The
 * shot's own text is compared with what Bridge::factsText gives for the same facts and zone, so
 * its wording is not pinned here.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Channel.h"
#include "TracemarkCore/bridge/ShotText.h"
#include "bridge/BridgeTestSupport.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using Bridge::Folder;
using Bridge::Mark;
using Bridge::Session;
using Bridge::ShotFacts;
using testing::utc;
using List = std::vector<int64_t>;

// Values come from the text after the equals sign, or from the following arguments up to one that
// starts with a dash. They are split at commas and compared whole, without trimming or case
// folding. In --channels a b,server:srv --x the values are a, b and server:srv, so the server is
// found. An argument that ends one list is itself examined as a flag.
TEST(ChannelTest, ChannelEnabledReadsBothFlagForms) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool enabled;
  } cases[] = {
      {"bare flag with a list", {"node", "--channels", "plugin:a,server:srv"}, true},
      {"equals form", {"--channels=server:srv"}, true},
      {"long flag, equals form", {"--dangerously-load-development-channels=x,server:srv"}, true},
      {"long flag, bare",
       {"claude", "--dangerously-load-development-channels", "server:srv"},
       true},
      {"trailing space", {"--channels", "server:srv "}, false},
      {"letter case", {"--channels", "Server:srv"}, false},
      {"values end at a dash", {"--channels", "-v", "server:srv"}, false},
      {"values run until a dash", {"--channels", "a", "b,server:srv", "--x"}, true},
      {"the ending argument is read as a flag", {"--channels", "--channels=server:srv"}, true},
      {"flag as the last argument", {"--channels"}, false},
      {"equals with nothing", {"--channels="}, false},
      {"no flag", {"server:srv"}, false},
      {"wrong flag", {"--channel=server:srv"}, false},
      {"empty pieces dropped", {"--channels=,,server:srv,"}, true},
      {"the first argument counts", {"--channels=server:srv", "x"}, true},
      {"a later occurrence counts", {"--channels=a", "x", "--channels", "server:srv"}, true},
      {"another server", {"--channels=server:srv2"}, false},
      {"no arguments", {}, false},
  };
  for (const Case& c : cases) {
    // The name is passed bare, while the arguments carry it behind the prefix server:.
    EXPECT_EQ(Bridge::channelEnabled(c.arguments, "srv"), c.enabled) << c.name;
  }
}

// Defaults describe a session that can be chosen, so a case spells out only what it varies.
Session session(int32_t pid, std::string folder, Date started, bool channel = true,
                std::optional<std::string> repo = std::nullopt) {
  // Session takes the repo before the channel flag, the reverse of this helper's parameters.
  return Session{pid, "Claude Code", std::move(folder), std::move(repo), channel, started};
}

// The default date makes these rules equally old, so no expected pick can rest on a rule's date.
Folder projectRule(std::string project) {
  return Folder{Folder::Kind::project, std::move(project), Date{}};
}

TEST(ChannelTest, ChannelSessionPicksTheLatestMatchingSession) {
  // /Shared/Lab and /shared/lab normalise alike. Capitals sort first, so the rule for q governs
  // there, and a session in that folder is not found for p.
  const Bridge::FolderRules rules = {
      {"/work/app", projectRule("p")},
      {"/work/site", projectRule("q")},
      {"/work/all", Folder{Folder::Kind::all, std::nullopt, Date{}}},
      {"/work/empty", Folder{Folder::Kind::project, std::nullopt, Date{}}},
      {"/repos/main", projectRule("p")},
      {"/Shared/Lab", projectRule("q")},
      {"/shared/lab", projectRule("p")},
  };
  const Date early = utc(2024, 5, 1, 9, 0);
  const Date late = utc(2024, 5, 1, 10, 0);
  struct Case {
    const char* name;
    std::vector<Session> sessions;
    std::optional<int32_t> pid;
  } cases[] = {
      {"equal dates: the earlier in the list",
       {session(1, "/work/app", early), session(2, "/work/app/src", early)},
       1},
      {"later started wins", {session(1, "/work/app", early), session(2, "/work/app", late)}, 2},
      {"an all rule is never chosen",
       {session(1, "/work/app", early), session(2, "/work/all", late)},
       1},
      {"another project", {session(1, "/work/site", late)}, std::nullopt},
      {"a project rule without a project", {session(1, "/work/empty", late)}, std::nullopt},
      {"channel off", {session(1, "/work/app", late, false)}, std::nullopt},
      {"no folder rule: the repo's rule", {session(1, "/tmp/wt", late, true, "/repos/main")}, 1},
      {"no folder rule and no repo", {session(1, "/tmp/wt", late)}, std::nullopt},
      {"a folder rule of another kind hides the repo",
       {session(1, "/work/all/x", late, true, "/repos/main")},
       std::nullopt},
      {"keys that normalise alike: the smaller key governs",
       {session(1, "/shared/LAB/x", late)},
       std::nullopt},
      {"no sessions", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Project p is asked for throughout. A session in /tmp/wt has no folder rule, so its repo's
    // rule decides; one in /work/all/x does have a rule, of the kind all, and its repo is then not
    // consulted even though that would lead to p.
    const std::optional<Session> chosen = Bridge::channelSession("p", c.sessions, rules);
    // Reduced to the pid, so that no session compares as an absent value.
    EXPECT_EQ(chosen ? std::optional(chosen->pid) : std::nullopt, c.pid) << c.name;
  }
}

// A fixed zone keeps times in the text independent of the machine's settings.
const TimeZone kZone = TimeZone::utc();

// The id is the one quoted in kInstruction and expected in the metadata, so the three must change
// together.
ShotFacts factsWith(std::vector<Mark> marks) {
  ShotFacts facts("SHOT-1", utc(2024, 3, 5, 9, 7));
  facts.marks = std::move(marks);
  return facts;
}

// The parts of a message, split at its blank lines.
std::vector<std::string> partsOf(const std::string& content) {
  // A single line break stays inside its part, and a doubled blank line would show up as an empty
  // piece.
  return testing::cutAt(content, "\n\n");
}

const std::string kInstruction =
    "Call get_shot with id \"SHOT-1\" to see the image with their marks; coordinates above are "
    "pixels in that image. Then do what they ask.";

TEST(ChannelTest, MessageWithProjectTextAndMarks) {
  // Mark 5 has one coordinate where two are needed and is shown at a question mark, while mark 2
  // has no position and gets no place at all. Mark 4 is a box: it gets no line, although a target
  // text is passed for it below.
  const ShotFacts facts =
      factsWith({Mark(1, "arrow", {}, List{40, 60}, List{0, 0}, {}, {}, "fix\nthis"),
                 Mark(2, "arrow", {}, {}, {}, {}, {}, "look"), Mark(3, "note"),
                 Mark(4, "box", {}, {}, {}, {}, List{1, 2, 3, 4}), Mark(5, "arrow", {}, List{7})});
  // The message is trimmed at its ends but keeps its inner line break. In the list of marks a
  // break becomes a spaced slash, so each mark stays on one line. The map is keyed by mark number,
  // so its entry 1 belongs to arrow 1.
  const Bridge::ChannelEvent event =
      Bridge::makeChannelEvent("send-9", facts, "Web", "  Please fix\nboth \n",
                               {{1, "the Save\nbutton"}, {4, "ignored"}}, kZone);
  EXPECT_EQ(partsOf(event.content),
            (std::vector<std::string>{
                "The user sent you a shot from Mellowcap\u2122 (the Web project).",
                "Their message: \"Please fix\nboth\"",
                "What they wrote on it:\n"
                "- Arrow 1 at (40, 60), pointing at \"the Save / button\": \"fix / this\"\n"
                "- Arrow 2: \"look\"\n"
                "- Note 3: no note\n"
                "- Arrow 5 at ?: no note",
                Bridge::factsText(facts, kZone), kInstruction}));
  EXPECT_EQ(event.meta, (std::map<std::string, std::string>{
                            {"shot_id", "SHOT-1"}, {"send_id", "send-9"}, {"project", "Web"}}));
}

// An optional part that has nothing to say must vanish whole, without leaving an empty piece. A
// message of white space counts as none, and so does a list with neither arrow nor note; the
// capitalised Arrow is not taken for one. An empty project, by contrast, is present: it is named
// in the introduction and sent in the metadata.
TEST(ChannelTest, MessagePartsLeftOut) {
  struct Case {
    const char* name;
    std::optional<std::string> project;
    std::optional<std::string> message;
    std::vector<Mark> marks;
    std::string intro;
    size_t parts;  // the introduction, the shot text and the instruction at least
  } cases[] = {
      {"no project, no message, no marks",
       std::nullopt,
       std::nullopt,
       {},
       "The user sent you a shot from Mellowcap\u2122.",
       3},
      {"empty project still named",
       "",
       std::nullopt,
       {},
       "The user sent you a shot from Mellowcap\u2122 (the  project).",
       3},
      {"blank message",
       std::nullopt,
       " \n\t\u2028",
       {},
       "The user sent you a shot from Mellowcap\u2122.",
       3},
      {"only boxes and hidden areas",
       std::nullopt,
       std::nullopt,
       {Mark(1, "box"), Mark(2, "hidden"), Mark(3, "Arrow")},
       "The user sent you a shot from Mellowcap\u2122.",
       3},
      {"message kept", std::nullopt, "ok", {}, "The user sent you a shot from Mellowcap\u2122.", 4},
  };
  for (const Case& c : cases) {
    const ShotFacts facts = factsWith(c.marks);
    const Bridge::ChannelEvent event =
        Bridge::makeChannelEvent("s", facts, c.project, c.message, {}, kZone);
    const std::vector<std::string> parts = partsOf(event.content);
    // Stops here on a wrong count, since the index size() - 2 below needs at least two parts.
    ASSERT_EQ(parts.size(), c.parts) << c.name;
    EXPECT_EQ(parts.front(), c.intro) << c.name;
    // Optional parts come between the introduction and the shot text, so the last two places are
    // the same in each case.
    EXPECT_EQ(parts[parts.size() - 2], Bridge::factsText(facts, kZone)) << c.name;
    EXPECT_EQ(parts.back(), kInstruction) << c.name;
    // The shot id and send id account for two entries; a project, even an empty one, adds the
    // third.
    EXPECT_EQ(event.meta.size(), c.project ? 3u : 2u) << c.name;
    EXPECT_EQ(event.meta.count("project") == 1, c.project.has_value()) << c.name;
  }
}

TEST(ChannelTest, EventEquality) {
  const Bridge::ChannelEvent a("caf\u00E9", {{"shot_id", "x"}});
  // Composed and decomposed accents count as the same content.
  EXPECT_EQ(a, Bridge::ChannelEvent("cafe\u0301", {{"shot_id", "x"}}));
  EXPECT_NE(a, Bridge::ChannelEvent("caf\u00E9", {{"shot_id", "y"}}));
  // An additional metadata entry breaks equality even though the shared one matches.
  EXPECT_NE(a, Bridge::ChannelEvent("caf\u00E9", {{"shot_id", "x"}, {"send_id", "x"}}));
}

}  // namespace
}  // namespace tracemark
