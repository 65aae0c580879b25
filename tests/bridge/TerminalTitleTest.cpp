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
      {"letters beyond ASCII go in quotes", {"caf\u00E9"}, "$'caf\\xC3\\xA9' "},
      {"quotes and backslash", {"it's \"a\\b\""}, "it\\'s\\ \\\"a\\\\b\\\" "},
      {"every safe sign stays", {"._/-+@%,:=x"}, "._/-+@%,:=x "},
      {"semicolon with an accent", {";\u0301rm"}, "$';\\xCC\\x81rm' "},
      {"hash with an accent", {"#\u0308"}, "$'#\\xCC\\x88' "},
      {"leading equals", {"=ls"}, "\\=ls "},
      {"inner equals stays", {"--channels=server:x"}, "--channels=server:x "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalTitle::commandLine(c.arguments), c.line) << c.name;
  }
}

// A line editor acts on control characters and bytes beyond ASCII as they are
// typed, before any quoting is read: Ctrl-U erases the line so far, a
// carriage return runs it, DEL rubs out the byte before it, and 0x85 is
// readline's Meta-Ctrl-E in the C locale. So none reaches the line raw.
TEST(TerminalTitleTest, CommandLineWritesBytesBeyondPrintableAsciiAsEscapes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {"erase-line then return",
       {"echo", "safe", "\x15touch /tmp/X\r"},
       "echo safe $'\\x15touch /tmp/X\\x0D' "},
      {"tab and quotation mark", {"a\t\"b\""}, "$'a\\x09\"b\"' "},
      {"line feed", {"a\nb"}, "$'a\\x0Ab' "},
      {"carriage return and line feed", {"a\r\nb; c"}, "$'a\\x0D\\x0Ab; c' "},
      {"DEL", {"a\x7F"}, "$'a\\x7F' "},
      {"quote and backslash as escapes", {"it's\\\n"}, "$'it\\x27s\\x5C\\x0A' "},
      {"leading equals needs nothing in quotes", {"=x\n"}, "$'=x\\x0A' "},
      // A shell reads at most two hex digits after \x, so a hex letter or
      // digit after the escape stays a character of its own.
      {"hex letters after an escape",
       {"\x1F"
        "abc9"},
       "$'\\x1Fabc9' "},
      {"UTF-8 after an escape is escaped too",
       {"\x1B"
        "\u00E9\u65E5"},
       "$'\\x1B\\xC3\\xA9\\xE6\\x97\\xA5' "},
      {"C1 control", {"\u0085"}, "$'\\xC2\\x85' "},
      {"byte that is no UTF-8, hex digits after it",
       {"\xFF"
        "ab"},
       "$'\\xFFab' "},
      {"quote and bang beside a byte beyond ASCII", {"'!\u20AC"}, "$'\\x27!\\xE2\\x82\\xAC' "},
      {"only the argument with control is quoted", {"a b", "\x01", "c"}, "a\\ b $'\\x01' c "},
      {"NUL cuts the argument", {std::string("a\0\nb", 4)}, "a "},
      {"NUL first leaves only the space", {"x", std::string("\0\r", 2), "y"}, "x  y "},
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

// True when `text` holds a byte other than printable ASCII.
bool holdsUntypable(std::string_view text) {
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte >= 0x7F) return true;
  }
  return false;
}

// A shell on this machine, and whether it reads dollar-single quotes (dash,
// a common /bin/sh, does not).
struct Shell {
  std::string path;
  bool readsDollarQuotes = false;
};

std::vector<Shell> installedShells() {
  std::vector<Shell> shells;
  for (const char* path : {"/bin/sh", "/usr/bin/zsh", "/bin/bash"}) {
    if (access(path, X_OK) != 0) continue;
    const std::optional<std::string> probe = runShell(path, "printf %s $'\\x41'", "C");
    shells.push_back({path, probe == "A"});
  }
  return shells;
}

// Types `arguments` behind printf into every installed shell that can read the
// line, in the C and a UTF-8 locale, and expects each argument back as exec
// passes it (up to its first NUL; an argument empty there is not passed).
// Returns how many shells ran it.
int expectRoundTrip(const std::vector<Shell>& shells, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"printf", "%s\\0"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string line = TerminalTitle::commandLine(command);
  EXPECT_FALSE(holdsUntypable(line)) << line;
  std::string expected;
  bool dollarQuoted = false;
  for (const std::string& a : arguments) {
    const std::string passed = a.substr(0, a.find('\0'));
    if (!passed.empty()) expected += passed + '\0';
    dollarQuoted = dollarQuoted || holdsUntypable(passed);
  }
  int ran = 0;
  for (const Shell& shell : shells) {
    if (dollarQuoted && !shell.readsDollarQuotes) continue;
    for (const char* locale : {"C", "C.UTF-8"}) {
      const std::optional<std::string> received = runShell(shell.path, line, locale);
      EXPECT_EQ(received, expected) << shell.path << " " << locale << " " << line;
    }
    ++ran;
  }
  return ran;
}

TEST(TerminalTitleTest, CommandLineReachesTheProgramByteForByte) {
  const std::vector<Shell> shells = installedShells();
  std::vector<std::string> printable;
  for (const std::string& a : hostileArguments()) {
    if (!holdsUntypable(a)) printable.push_back(a);
  }
  // Every shell reads the arguments of printable ASCII, so /bin/sh runs those
  // on their own as well.
  EXPECT_EQ(expectRoundTrip(shells, printable), static_cast<int>(shells.size()));
  EXPECT_GE(expectRoundTrip(shells, hostileArguments()), 1);
}

// Every control character, alone and beside quotes, backslashes, hex digits,
// shell syntax and letters beyond ASCII ("%" stands for the character).
TEST(TerminalTitleTest, CommandLineCarriesEveryControlCharacter) {
  const std::vector<Shell> shells = installedShells();
  const std::vector<std::string> patterns = {
      "%",   "a%b", "%'\\%",         "'%'",        "\\%\\",         "\"%\"",
      "%ff", "%09", "\\x41%\\x",     "$(id)%`id`", "!!%!$",         "%=x",
      "=%",  "~%*", "\u00E9%\u00E9", "%\u0301",    "\xE6\x97%\xA5", "a%%b",
  };
  std::vector<char> controls;
  for (int byte = 0x01; byte < 0x20; ++byte) controls.push_back(static_cast<char>(byte));
  controls.push_back('\x7F');
  for (char control : controls) {
    std::vector<std::string> arguments;
    for (std::string argument : patterns) {
      for (size_t at = argument.find('%'); at != std::string::npos;
           at = argument.find('%', at + 1)) {
        argument[at] = control;
      }
      arguments.push_back(argument);
    }
    EXPECT_GE(expectRoundTrip(shells, arguments), 1) << int(control);
  }
}

// Seeded random arguments, weighted toward the bytes that matter: control
// characters (NUL too), quotes, backslashes, hex digits, shell signs, UTF-8
// and bytes that are no UTF-8 at all.
TEST(TerminalTitleTest, CommandLineRandomArgumentsComeBackWhole) {
  const std::vector<Shell> shells = installedShells();
  const std::vector<std::string> pieces = {
      "'",      "\\",   "\"",   "$",      "!",
      " ",      "=",    "~",    "#",      "a",
      "F",      "7",    "x",    "\u00E9", "\u65E5",
      "\u0301", "\xC3", "\x9B", "\xFF",   std::string(1, '\0'),
      "\x7F",   "\r",   "\n",   "\t",     "\x1B",
      "\x15",
  };
  uint64_t state = 20241217;
  const auto roll = [&state](uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (int line = 0; line < 40; ++line) {
    std::vector<std::string> arguments = {"start"};
    for (int n = 0; n < 8; ++n) {
      std::string argument;
      const uint64_t length = 1 + roll(10);
      for (uint64_t k = 0; k < length; ++k) {
        // One piece in four is any byte at all.
        argument += roll(4) == 0 ? std::string(1, static_cast<char>(roll(256)))
                                 : pieces[roll(pieces.size())];
      }
      arguments.push_back(argument);
    }
    EXPECT_GE(expectRoundTrip(shells, arguments), 1) << "line " << line;
  }
}

}  // namespace
}  // namespace tracemark
