// mellowcap-mcp as a real process: copied into a fresh folder with a fake app
// beside it (or a missing, unusable or planted one), started with exact
// argument bytes, and checked for what must survive the hand-over.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace tracemark {
namespace {

namespace fs = std::filesystem;

#ifdef TRACEMARK_HELPER

// What the fake app reported, and the echo of standard input after it.
struct Report {
  // Stays -1 when no pid line was read, which cannot equal the pid of a child that was really
  // started.
  long pid = -1;
  std::vector<std::string> args;
  // Empty when the fake app printed "-" because the variable was not set. A variable set to
  // nothing prints "env " with no digits and gives an empty string here, so the two states stay
  // apart.
  std::optional<std::string> env;
  std::vector<int> fds;
  std::string sigpipe;
  std::string echo;
};

// Reverses the fake app's hex(): two digits make one byte, so "c3a9" becomes the bytes C3 A9. A
// last odd digit is dropped, and std::stoi throws when a pair does not start with a hex digit.
std::string unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Reads the fake app's lines up to "end" and keeps the rest as the echo. Output that stops before
// that line gives nullopt, which is also what the decoy script's output or an empty output leads
// to. Lines with an unknown key are skipped.
std::optional<Report> parseReport(const std::string& out) {
  Report report;
  size_t at = 0;
  for (;;) {
    const size_t end = out.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line == "end") break;
    // An empty argument is reported as "arg " with nothing after the space, so it still yields an
    // entry, an empty one. A line with no space is all key: find gives npos, and substr(0, npos)
    // takes the whole line.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "pid") report.pid = std::stol(value);
    if (key == "arg") report.args.push_back(unhex(value));
    if (key == "env" && value != "-") report.env = unhex(value);
    if (key == "sigpipe") report.sigpipe = value;
    if (key == "fds") {
      // Walks the numbers between single spaces. For "0 1 7" p goes 0, 2, 4; at the last number q
      // is npos, substr cuts the oversized count down to what is left, and p jumps to the end to
      // stop the loop.
      for (size_t p = 0; p < value.size();) {
        const size_t q = value.find(' ', p);
        report.fds.push_back(std::stoi(value.substr(p, q - p)));
        p = q == std::string::npos ? value.size() : q + 1;
      }
    }
  }
  // Everything after the first "end" line is taken unparsed, so echoed input may hold newlines or
  // even report-like lines. Arguments cannot fake that line, since they arrive as hex behind "arg
  // ".
  report.echo = out.substr(at);
  return report;
}

class HelperProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/mellowcap-helper-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The helper reports resolved paths. Were /tmp itself a symbolic link, the expected paths
    // below would differ from the reported ones without this step.
    root_ = fs::canonical(pattern);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failed clean-up there instead of throwing out of
    // TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Copies `from` to `to` with `mode`, creating the folder.
  static void place(const fs::path& from, const fs::path& to, fs::perms mode) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // copy_file brings the source's permissions along, so the mode is set afterwards. The case
    // without an execute bit depends on this.
    fs::permissions(to, mode);
  }
  static void writeFile(const fs::path& path, const std::string& bytes, fs::perms mode) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement. The bytes are then on file before
    // a test runs it, and no open writer makes exec fail with "Text file busy".
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
  }
  fs::path helperIn(const std::string& folder) {
    const fs::path helper = root_ / folder / "mellowcap-mcp";
    place(TRACEMARK_HELPER, helper, fs::perms::owner_all);
    return helper;
  }
  fs::path fakeAppIn(const std::string& folder) {
    const fs::path app = root_ / folder / "Mellowcap";
    place(TRACEMARK_FAKE_APP, app, fs::perms::owner_all);
    return app;
  }
  // Plants an app that gives itself away: it prints "decoy" and no "end" line, so starting it by
  // mistake both shows in the output and makes parseReport fail.
  fs::path decoyIn(const std::string& folder) {
    const fs::path app = root_ / folder / "Mellowcap";
    writeFile(app, "#!/bin/sh\necho decoy\n", fs::perms::owner_all);
    return app;
  }

  fs::path root_;
};

constexpr char kExecutables[] = "Contents/MacOS";
const fs::perms kExecutable = fs::perms::owner_all;
const fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(HelperProcessTest, HandsTheProcessToTheAppWithTheAgentsArgumentsInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> given;     // after the helper's own path
    std::vector<std::string> expected;  // after the app path and "--mcp"
  } cases[] = {
      {"only its own path", {}, {}},
      {"spaces and quotes, no shell",
       {"a b", "\"double\"", "'single'", "$HOME", "*", "a\\b"},
       {"a b", "\"double\"", "'single'", "$HOME", "*", "a\\b"}},
      {"empty strings", {"", "x", ""}, {"", "x", ""}},
      {"non-ASCII", {"Grüße", "日本語", "🙂"}, {"Grüße", "日本語", "🙂"}},
      {"a second --mcp stands again", {"--mcp", "--stdio"}, {"--mcp", "--stdio"}},
      {"ill-formed UTF-8 repaired",
       {"a\xFF"
        "b",
        "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"},
       {"a\uFFFDb", "\uFFFD", "\uFFFD", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD"}},
  };
  // One placed pair serves all the cases, since none of them changes the files.
  const fs::path helper = helperIn(kExecutables);
  const fs::path app = fakeAppIn(kExecutables);
  // A descriptor open in the agent stays open in the app: nothing forked.
  int kept = dup(STDERR_FILENO);
  // dup returns the lowest free number, so 3 or more means the standard streams are open. It also
  // keeps the sorted list expected below in order, and stops the test if dup failed with -1.
  ASSERT_GE(kept, 3);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess::Run run;
    run.program = helper;
    run.arguments = {helper};
    run.arguments.insert(run.arguments.end(), c.given.begin(), c.given.end());
    run.extraEnv = {"MELLOWCAP_TEST_VALUE=kept \xC3\xA9"};
    // Two lines, compared whole with the echo at the end: a helper that read from standard input
    // before handing over would leave some of it missing.
    run.input = "{\"jsonrpc\":\"2.0\"}\nsecond line\n";
    run.inheritedFd = kept;
    const ChildProcess::Outcome outcome = ChildProcess::start(run);

    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::optional<Report> report = parseReport(outcome.out);
    ASSERT_TRUE(report.has_value()) << outcome.out;
    std::vector<std::string> expected = {app.string(), "--mcp"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(report->args, expected);
    // exec keeps the process id while a fork would give the app another one, so equality shows
    // that the app replaced the helper.
    EXPECT_EQ(report->pid, outcome.pid);
    EXPECT_EQ(report->env, "kept \xC3\xA9");
    // ChildProcess::start closes everything from 3 to 1023 except `kept`, so one more number here
    // would be a descriptor the helper itself left open.
    EXPECT_EQ(report->fds, (std::vector<int>{0, 1, 2, kept}));
    // An ignored signal stays ignored across exec. The child starts with the default action, so
    // "ignored" here would come from the helper.
    EXPECT_EQ(report->sigpipe, "default");
    EXPECT_EQ(report->echo, run.input);
  }
  close(kept);
}

TEST_F(HelperProcessTest, FailsWithOneLineAndStatusOneWhenTheAppCannotBeStarted) {
  const std::string folder = (root_ / kExecutables).string();
  const std::string notBeside = "mellowcap-mcp: Mellowcap is not beside this helper (" + folder +
                                "). Run it from Mellowcap.app/Contents/MacOS.\n";
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; the app's path has to reach
    // them as the argument.
    void (*setUp)(const fs::path& app);
    std::string expected;
  } cases[] = {
      {"missing", [](const fs::path&) {}, notBeside},
      {"no execute bit at all",
       [](const fs::path& app) { place(TRACEMARK_FAKE_APP, app, kReadWrite); }, notBeside},
      {"a folder", [](const fs::path& app) { fs::create_directories(app); }, notBeside},
      {"a file the system cannot run",
       [](const fs::path& app) { writeFile(app, "plain text, no program\n", kExecutable); },
       "mellowcap-mcp: could not start Mellowcap (Exec format error)\n"},
  };
  const fs::path helper = helperIn(kExecutables);
  const fs::path app = root_ / kExecutables / "Mellowcap";
  for (const Case& c : cases) {
    // Clears what the case before planted, be it a file or a folder. When nothing is there, as on
    // the first pass, it does nothing.
    fs::remove_all(app);
    c.setUp(app);
    for (bool closedStandardError : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (closedStandardError ? ", standard error closed" : ""));
      ChildProcess::Run run;
      run.program = helper;
      run.arguments = {helper, "--verbose"};
      run.input = "ignored\n";
      run.closedStandardError = closedStandardError;
      const ChildProcess::Outcome outcome = ChildProcess::start(run);
      // With its standard error closed, a helper that wrote its message under the default SIGPIPE
      // action would be killed by the signal and never reach exit status 1.
      EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, closedStandardError ? "" : c.expected);
    }
  }
}

TEST_F(HelperProcessTest, StartedThroughASymbolicLinkFindsTheAppBesideTheTarget) {
  const fs::path helper = helperIn("real");
  const fs::path app = fakeAppIn("real");
  // Placed beside the link, not beside the real helper: a lookup that used the link's own folder
  // would start this one.
  decoyIn("links");
  const fs::path link = root_ / "links" / "mellowcap-mcp";
  fs::create_symlink(helper, link);

  ChildProcess::Run run;
  run.program = link;
  run.arguments = {link, "x"};
  const ChildProcess::Outcome outcome = ChildProcess::start(run);
  const std::optional<Report> report = parseReport(outcome.out);
  ASSERT_TRUE(report.has_value()) << outcome.out << outcome.err;
  EXPECT_EQ(report->args, (std::vector<std::string>{app, "--mcp", "x"}));
}

// An agent that starts the helper by a bare name (found on its search path)
// runs it in the agent's project folder. An app planted there must never run.
TEST_F(HelperProcessTest, ABareProgramNameNeverStartsAnAppFromTheCurrentFolder) {
  const fs::path helper = helperIn("bin");
  decoyIn("project");
  for (bool appBeside : {true, false}) {
    SCOPED_TRACE(appBeside ? "app beside the helper" : "no app beside the helper");
    // The second pass must not find the app that the first pass placed; on the first pass there is
    // nothing to remove, and that is no error.
    fs::remove(root_ / "bin" / "Mellowcap");
    if (appBeside) fakeAppIn("bin");
    // The program is started by its full path, so it runs whatever argument 0 says. Neither value
    // tells the helper where it lies, and it still has to find its own folder.
    for (const char* argument0 : {"mellowcap-mcp", ""}) {
      ChildProcess::Run run;
      run.program = helper;
      run.arguments = {argument0};
      run.workingFolder = root_ / "project";
      const ChildProcess::Outcome outcome = ChildProcess::start(run);
      EXPECT_EQ(outcome.out.find("decoy"), std::string::npos);
      if (appBeside) {
        const std::optional<Report> report = parseReport(outcome.out);
        ASSERT_TRUE(report.has_value()) << outcome.out << outcome.err;
        EXPECT_EQ(report->args[0], (root_ / "bin" / "Mellowcap").string());
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "mellowcap-mcp: Mellowcap is not beside this helper (" +
                                   (root_ / "bin").string() +
                                   "). Run it from Mellowcap.app/Contents/MacOS.\n");
      }
    }
  }
}

#else
TEST(HelperProcessTest, NeedsTheHelperBuild) { GTEST_SKIP() << "built without the helper"; }
#endif

}  // namespace
}  // namespace tracemark
