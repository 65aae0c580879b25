#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/TerminalTitle.h"
#include "helper/ChildProcess.h"

namespace tracemark {
namespace {

// Written out so the tests read as titles: " — " and "×".
const std::string S = " \u2014 ";
const std::string X = "\u00D7";

TEST(TerminalTitleTest, PartsTrimDropEmptiesAndAFinalSize) {
  struct Case {
    const char* name;
    std::string title;
    std::vector<std::string> parts;
  } cases[] = {
      {"size at the end goes", "me" + S + "claude" + S + "80" + X + "24", {"me", "claude"}},
      {"blank and empty pieces", " a" + S + " " + S + "b ", {"a", "b"}},
      {"a size alone", "80" + X + "24", {}},
      {"a size in the middle stays",
       "a" + S + "80" + X + "24" + S + "b",
       {"a", "80" + X + "24", "b"}},
      {"empty piece around the sign ignored", "a" + S + X + "80" + X + "24", {"a"}},
      {"spaces around the sign: no size", "a" + S + "80 " + X + " 24", {"a", "80 " + X + " 24"}},
      {"letter x: no size", "a" + S + "80x24", {"a", "80x24"}},
      {"three numbers: no size",
       "a" + S + "80" + X + "24" + X + "2",
       {"a", "80" + X + "24" + X + "2"}},
      {"other scripts' digits and fractions are numbers",
       "a" + S + "\u0668\u0660" + X + "\u00BD",
       {"a"}},
      {"no separator: one trimmed part", "\t build log\u00A0", {"build log"}},
      {"no-break space is trimmed", "\u00A0" + S + "x", {"x"}},
      {"line feed is no blank", "a\n" + S + "b", {"a\n", "b"}},
      {"separator without its spaces", "a\u2014b", {"a\u2014b"}},
      {"a separator carrying a combining mark is text", "a \u2014 \u0301b", {"a \u2014 \u0301b"}},
      {"empty title", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalTitle::parts(c.title), c.parts) << c.name;
}

TEST(TerminalTitleTest, IsAgentFindsClaudeCodeOrTheClaudeCommand) {
  struct Case {
    std::string title;
    bool agent;
  } cases[] = {
      {"Claude Code", true},
      {"work" + S + "CLAUDE CODE session", true},
      {"me" + S + "claude" + S + "80" + X + "24", true},
      {"src" + S + "/opt/bin/claude --resume", true},
      {"Claude", true},
      {"CLAUDE --help", true},
      {"claude-code", false},
      {"claudette", false},
      {"vim claude.md", false},
      {"x/claude/y", false},
      {"claude\u0301", false},
      {"run claude code\u0301", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalTitle::isAgent(c.title), c.agent) << c.title;
}

TEST(TerminalTitleTest, TailAndLead) {
  struct TailCase {
    std::string part, tail;
  } tails[] = {
      {"/usr/local/bin/claude --resume", "claude"},
      {"lib/", "lib"},
      {"/", "/"},
      {"", ""},
      {"  zsh  -l", "zsh"},
      {"   ", "   "},
  };
  for (const TailCase& c : tails) EXPECT_EQ(TerminalTitle::tail(c.part), c.tail) << c.part;

  struct LeadCase {
    std::string part, lead;
  } leads[] = {
      {"\u2733 Fix the login", "Fix the login"},
      {"-zsh", "zsh"},
      {"\u00BD done", "\u00BD done"},
      {"\u2014 ...", ""},
      {"** \u00E9t\u00E9 \u00A0", "\u00E9t\u00E9"},
      {"", ""},
  };
  for (const LeadCase& c : leads) EXPECT_EQ(TerminalTitle::lead(c.part), c.lead) << c.part;
}

TEST(TerminalTitleTest, LabelByNumberOfParts) {
  struct Case {
    std::string title, label;
  } cases[] = {
      {"me" + S + "claude" + S + "80" + X + "24", "me" + S + "claude"},
      {"proj" + S + "\u2733 Fix login" + S + "claude" + S + "80" + X + "24", "Fix login"},
      {"proj" + S + "\u2733" + S + "/bin/zsh", "proj" + S + "zsh"},
      {"a" + S + "**" + S + "\u2733 second" + S + "z", "second"},
      {"-zsh", "zsh"},
      {"***", "***"},
      {"80" + X + "24", "80" + X + "24"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalTitle::label(c.title), c.label) << c.title;
}

TEST(TerminalTitleTest, AgentsFirstKeepsOrderAndAsksEachTitleTwice) {
  struct Window {
    int number;
    std::string title;
  };
  const std::vector<Window> windows = {{1, "a"}, {2, "claude"}, {3, "b"}, {4, "Claude Code"}};
  std::vector<int> asked;
  const std::vector<Window> ordered = TerminalTitle::agentsFirst(windows, [&](const Window& w) {
    asked.push_back(w.number);
    return w.title;
  });
  std::vector<int> numbers;
  for (const Window& w : ordered) numbers.push_back(w.number);
  EXPECT_EQ(numbers, (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(TerminalTitleTest, CommandLineEscapesEachAsciiScalar) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {"plain words", {"claude", "--channels"}, "claude --channels "},
      {"space", {"a b"}, "a\\ b "},
      {"dollar", {"$HOME/x"}, "\\$HOME/x "},
      {"tilde and star", {"~/x*"}, "\\~/x\\* "},
      {"empty argument keeps only its space", {"a", "", "b"}, "a  b "},
      {"no arguments", {}, " "},
      {"letters beyond ASCII stay", {"caf\u00E9"}, "caf\u00E9 "},
      {"tab and quotation mark", {"a\t\"b\""}, "a\\\t\\\"b\\\" "},
      {"every safe sign stays", {"._/-+@%,:=x"}, "._/-+@%,:=x "},
      {"semicolon with an accent", {";\u0301rm"}, "\\;\u0301rm "},
      {"hash with an accent", {"#\u0308"}, "\\#\u0308 "},
      {"leading equals", {"=ls"}, "\\=ls "},
      {"inner equals stays", {"--channels=server:x"}, "--channels=server:x "},
      {"line feed: single quotes", {"a\nb"}, "'a\nb' "},
      {"carriage return and line feed", {"a\r\nb; c"}, "'a\r\nb; c' "},
      {"lone carriage return", {"a\r"}, "'a\r' "},
      {"quote inside single quotes", {"it's\n"}, "'it'\\''s\n' "},
      {"leading equals inside single quotes", {"=x\n"}, "'=x\n' "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalTitle::commandLine(c.arguments), c.line) << c.name;
  }
}

// What `shell -c line` writes to its standard output, run in `locale`;
// absent when the shell fails.
std::optional<std::string> runShell(const std::string& shell, const std::string& line,
                                    const std::string& locale) {
  ChildProcess::Run run;
  run.program = shell;
  run.arguments = {shell, "-c", line};
  if (shell.find("zsh") != std::string::npos) run.arguments.insert(run.arguments.begin() + 1, "-f");
  run.extraEnv = {"LC_ALL=" + locale};
  const ChildProcess::Outcome outcome = ChildProcess::start(run);
  if (!outcome.exited || outcome.status != 0) return std::nullopt;
  return outcome.out;
}

// Arguments that outside text could carry: shell syntax, line breaks in every
// position, ASCII signs with combining marks, and letters beyond ASCII.
const std::vector<std::string>& hostileArguments() {
  static const std::vector<std::string> arguments = {
      "a b",
      "$HOME/x",
      "~/x*",
      "$(echo pwned)",
      "`id`",
      "a;b|c&d>e<f",
      "{a,b}",
      "[ab]?",
      "!x",
      "'single' \"double\" \\back",
      "line\nfeed",
      "carriage\r\nreturn; echo pwned",
      "lone\r",
      "\nleading and trailing\n",
      "quote ' inside\n",
      "line end\\\ncontinuation",
      ";\u0301echo pwned",
      "#\u0308 not a comment",
      "|\u0301cat",
      "=ls",
      "=",
      "a=b",
      "--channels=server:x,plugin:y",
      "%1",
      "^x",
      "caf\u00E9 e\u0301 \u65E5\u672C",
      "\u00A0no-break\u00A0",
      "tab\there",
      "-n",
  };
  return arguments;
}

TEST(TerminalTitleTest, CommandLineReachesTheProgramByteForByte) {
  std::vector<std::string> command = {"printf", "%s\\0"};
  const std::vector<std::string>& arguments = hostileArguments();
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string line = TerminalTitle::commandLine(command);
  std::string expected;
  for (const std::string& a : arguments) expected += a + '\0';

  bool ranOne = false;
  for (const char* shell : {"/bin/sh", "/usr/bin/zsh", "/bin/bash"}) {
    if (access(shell, X_OK) != 0) continue;
    for (const char* locale : {"C", "C.UTF-8"}) {
      const std::optional<std::string> received = runShell(shell, line, locale);
      ASSERT_TRUE(received) << shell << " " << locale;
      EXPECT_EQ(*received, expected) << shell << " " << locale;
      ranOne = true;
    }
  }
  EXPECT_TRUE(ranOne);
}

}  // namespace
}  // namespace tracemark
