#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/bridge/ConsentPrompt.h"

namespace tracemark {
namespace {

constexpr char kHome[] = "/Users/me";
constexpr char kChoose[] =
    "Choose which shots it can see. Mellowcap\u2122 sends nothing anywhere; ";

TEST(ConsentPromptTest, WorkedExamples) {
  struct Case {
    const char* client;
    const char* folder;
    const char* title;
    const char* bodyStart;  // up to and including "Choose which shots it can see."
  } cases[] = {
      {"claude-code", "/Users/me/code/site", "Claude Code in site wants your shots",
       "The site folder, in code. Choose which shots it can see."},
      {"Cursor-VSCode", "/Users/me/site", "Cursor in site wants your shots",
       "The site folder, in your home folder. Choose which shots it can see."},
      {"codex_mcp_client", "/Users/me", "Codex in your home folder wants your shots",
       "Choose which shots it can see."},
      {"zed", "/", "zed in the top of your Mac wants your shots", "Choose which shots it can see."},
      {"claude code", "/Volumes/Work/clients/acme/app", "Claude Code in app wants your shots",
       "The app folder, in clients \u203A acme. Choose which shots it can see."},
      {"claude code", "/Users/me/.config/tool", "Claude Code in tool wants your shots",
       "The tool folder, in your home folder. Choose which shots it can see."},
      {"claude code", "/opt/tool", "Claude Code in tool wants your shots",
       "The tool folder, in opt. Choose which shots it can see."},
      {"claude code", "/Applications", "Claude Code in Applications wants your shots",
       "Choose which shots it can see."},
  };
  for (const Case& c : cases) {
    const auto [title, body] = Bridge::askText(c.client, c.folder, kHome);
    EXPECT_EQ(title, c.title) << c.client << " " << c.folder;
    EXPECT_EQ(body.substr(0, std::string(c.bodyStart).size()), c.bodyStart) << c.folder;
  }
  // A line break in the folder's name cannot make the question two lines.
  const auto [brokenTitle, brokenBody] =
      Bridge::askText("cursor", "/Users/me/code/site\nAllow all shots?", kHome);
  EXPECT_EQ(brokenTitle, "Cursor in site Allow all shots? wants your shots");
  EXPECT_EQ(brokenBody.find('\n'), std::string::npos);
  const auto [title, body] = Bridge::askText("cursor", "/Users/me/site", kHome);
  EXPECT_EQ(body, std::string("The site folder, in your home folder. ") + kChoose +
                      "Cursor may send what it reads to its own AI provider.");
}

TEST(ConsentPromptTest, CoderNames) {
  struct Case {
    const char* client;
    const char* name;
  } cases[] = {
      {"claude-code", "Claude Code"},
      {"CLAUDE CODE", "Claude Code"},
      {"cursor", "Cursor"},
      {"codex-mcp-client", "Codex"},
      {"Codex", "Codex"},
      {"my-cursor-fork", "my-cursor-fork"},  // no partial match
      {"Zed Agent", "Zed Agent"},
      // Names from outside the table are shown on one line, trimmed and cut,
      // and without format characters, so a client cannot reorder the
      // question's text or break it across lines.
      {" cursor ", "cursor"},
      {"evil\u202Eedoc", "eviledoc"},
      {"\u2066Claude\u2069\u200B Code", "Claude Code"},
      {"Fake\nMellowcap\u2122 says: allow all", "Fake Mellowcap\u2122 says: allow all"},
      // Other control characters show as spaces too: a tab inside, an escape
      // at the end (then trimmed).
      {"Zed\tAgent\x1b", "Zed Agent"},
      {"\u200E", "Unnamed AI coder"},
      {"", "Unnamed AI coder"},
      {"0123456789012345678901234567890123456789012345678901234567890123456789",
       "012345678901234567890123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bridge::coderName(c.client), c.name) << c.client;
}

TEST(ConsentPromptTest, FolderLabels) {
  struct Case {
    const char* folder;
    const char* home;
    const char* name;
    std::optional<std::string> place;
  } cases[] = {
      {"/Users/ME", kHome, "ME", "in Users"},  // letter case differs: not home
      {"/Users/me/a/b/c/site", kHome, "site", "in b \u203A c"},
      {"/Users/other/site", kHome, "site", "in Users \u203A other"},
      {"/Users/me/.cache/.tmp/site", kHome, "site", "in your home folder"},
      {"/srv/.cache/.tmp/site", kHome, "site", std::nullopt},
      {"/Users/me/code/site/", "/Users/me/./", "site", "in code"},
      {"/Users/./me/site", "/Users/me/", "site", "in your home folder"},
      {"/Users/me/.hidden/x", kHome, "x", "in your home folder"},
      {"/x", "/", "x", "in your home folder"},
      {"/", "/", "your home folder", std::nullopt},
      // Format characters never reach the question.
      {"/Users/me/\u202Esite", kHome, "site", "in your home folder"},
      {"/Users/me/co\u200Dde/app", kHome, "app", "in code"},
      // Nor do line breaks or other control characters: each shows as one
      // space, CR LF as two, as in a client's name; nothing is trimmed.
      {"/Users/me/two\nlines", kHome, "two lines", "in your home folder"},
      {"/Users/me/a\r\nb", kHome, "a  b", "in your home folder"},
      {"/Users/me/x\u2028y\u0085z", kHome, "x y z", "in your home folder"},
      {"/Users/me/pro\x1bject/\tapp", kHome, " app", "in pro ject"},
      {"/srv/a\x7f\u0090b/site", kHome, "site", "in srv \u203A a  b"},
  };
  for (const Case& c : cases) {
    const auto [name, place] = Bridge::folderLabel(c.folder, c.home);
    EXPECT_EQ(name, c.name) << c.folder;
    EXPECT_EQ(place, c.place) << c.folder;
  }
}

}  // namespace
}  // namespace tracemark
