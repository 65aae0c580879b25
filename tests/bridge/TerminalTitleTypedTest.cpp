// Command lines typed, byte by byte, into real interactive shells on a
// pseudo-terminal, the way the app hands a line to a terminal window. A line
// editor acts on what is typed before the shell reads any quoting: readline in
// a single-byte locale takes a byte from 0x80 up as a Meta key (0x85 expands
// the line, 0x82 moves back a word), its vi mode inserts such a byte as its
// low seven bits, and zsh turns a byte that is no valid UTF-8 into "?", a
// glob. Each line runs a small program that writes its arguments to a file;
// no line may run anything else, and every argument must arrive whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/TerminalTitle.h"

namespace tracemark {
namespace {

// Written into every prompt as a window-title sequence: the line editor's own
// echo never holds ESC, since no line holds a control character.
const std::string kPromptMark = "\x1B]0;tt-ready\x07";

// The canary every hostile argument tries to create in the shell's folder.
const std::string kCanary = "canary";

struct Editor {
  const char* name;
  const char* shell;   // "bash" or "zsh"
  const char* keymap;  // "emacs" or "vi"
  const char* locale;  // LC_ALL of the shell
};

void PrintTo(const Editor& editor, std::ostream* out) { *out << editor.name; }

const Editor kEditors[] = {
    {"bash emacs C", "bash", "emacs", "C"},
    {"bash vi C", "bash", "vi", "C"},
    {"bash emacs C.UTF-8", "bash", "emacs", "C.UTF-8"},
    {"bash vi C.UTF-8", "bash", "vi", "C.UTF-8"},
    {"zsh emacs C", "zsh", "emacs", "C"},
    {"zsh vi C", "zsh", "vi", "C"},
    {"zsh emacs C.UTF-8", "zsh", "emacs", "C.UTF-8"},
    {"zsh vi C.UTF-8", "zsh", "vi", "C.UTF-8"},
};

std::string byteText(int byte) { return std::string(1, static_cast<char>(byte)); }

// The lines to type, each a list of arguments after the program.
std::vector<std::vector<std::string>> typedCases() {
  const std::string touch = "$(touch " + kCanary + ")";
  std::vector<std::vector<std::string>> cases = {
      // U+0445 ends in 0x85, readline's Meta-Ctrl-E (shell-expand-line).
      {touch, "\u0445"},
      {touch, "\u0085"},  // the C1 control NEL
      {touch, "\u00C5"},
      // 0x82 of the euro sign moves back a word, ahead of the opening quote.
      {"\t\u20AC" + touch},
      {"caf\u00E9"},
      // vi mode inserts 0x80|c as c: "$(touch X)" and ">VICTIM".
      {"\xA4\xA8touch\xA0" + kCanary + "\xA9"},
      {"\xBEVICTIM"},
      // zsh reads the lone 0xFF as "?", which matches "xsecret".
      {"\xFFsecret"},
      // Lone lead bytes, which a UTF-8 line editor drops or joins.
      {"a\xE5"
       "b",
       "\xC3"},
      {"\xE2\x82", "\xF0\x9F\x98", "\x80\x80"},
      // Valid UTF-8 from several scripts, combining marks and C1 controls.
      {"\u65E5\u672C\u8A9E", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629", "\u0939\u093F\u0928"},
      {"\uD55C\uAD6D\uC5B4 \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", "e\u0301!x"},
      {"\U0001F600\U0001F468\u200D\U0001F469", "\u00A0", "\u2028" + touch},
      {"\u0080\u009B"
       "31m",
       "\u009D"
       "0;x\u009C",
       "`touch " + kCanary + "`\u0090"},
      // Printable ASCII keeps its backslashes.
      {"a b", "'quoted' \"double\"", "!!", "$HOME", touch, "`touch " + kCanary + "`"},
  };
  // Every byte from 0x80 up, alone and among shell syntax, quotes, "!" and
  // line breaks.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string b = byteText(byte);
    cases.push_back({b, "!" + b + touch + "'\"" + b + "\n;touch " + kCanary + b,
                     b + "`touch " + kCanary + "`\\" + b + "'"});
  }
  return cases;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An interactive shell on the slave side of a pseudo-terminal; everything it
// writes to the terminal is collected in `screen`.
class Terminal {
 public:
  Terminal(const Editor& editor, const std::string& folder) {
    const std::string shell = std::string("/bin/") + editor.shell;
    std::vector<std::string> arguments = {shell};
    std::vector<std::string> environment = {
        "HOME=" + folder,
        "PATH=/usr/bin:/bin",
        "TERM=xterm",
        "LC_ALL=" + std::string(editor.locale),
        "INPUTRC=/dev/null",
        "ZDOTDIR=" + folder,
        "HISTFILE=" + folder + "/history",
    };
    if (std::string(editor.shell) == "bash") {
      // No inputrc: readline's own defaults, as on a machine without one.
      arguments.insert(arguments.end(), {"--norc", "--noprofile", "-o", editor.keymap, "-i"});
      environment.push_back("PS1=\\[" + kPromptMark + "\\]$ ");
    } else {
      writeFile(folder + "/.zshrc",
                std::string("bindkey -") + editor.keymap[0] + "\nPS1=$'%{\\e]0;tt-ready\\a%}$ '\n");
      arguments.insert(arguments.end(), {"-d", "-i"});
    }
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Wide enough that no line wraps, so no editor redraws its prompt.
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 1000;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      execve(shell.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Waits for a prompt drawn after the last one taken; false on a timeout.
  bool nextPrompt(double seconds) {
    const double deadline = now() + seconds;
    for (;;) {
      const size_t at = screen_.find(kPromptMark, taken_);
      if (at != std::string::npos) {
        taken_ = at + kPromptMark.size();
        return true;
      }
      if (now() > deadline || !pump(100)) return false;
    }
  }

  // Writes `text` one byte per write, as keys arrive, reading the echo between.
  void type(const std::string& text) {
    for (char ch : text) {
      while (write(master_, &ch, 1) != 1) pump(10);
      pump(0);
    }
  }

  // Ends the shell and reaps it; false when it had to be killed.
  bool exit() {
    type("exit\r");
    const double deadline = now() + 5;
    while (now() < deadline) {
      pump(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
    }
    return false;
  }

  const std::string& screen() const { return screen_; }

 private:
  // Reads what the shell wrote within `milliseconds`; false once it is gone.
  bool pump(int milliseconds) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) screen_.append(buffer, static_cast<size_t>(n));
    return n > 0 || (n < 0 && errno == EAGAIN);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  size_t taken_ = 0;
};

// Each shell gets a folder of its own, removed however the test ends.
class TypedCommandLine : public ::testing::TestWithParam<Editor> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/typed-line-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;
};

TEST_P(TypedCommandLine, RunsOnlyTheProgramWithEveryArgumentWhole) {
  const Editor& editor = GetParam();
  if (access((std::string("/bin/") + editor.shell).c_str(), X_OK) != 0) {
    GTEST_SKIP() << editor.shell << " is not installed";
  }
  // The program: its arguments after the case number go to out.<number>,
  // each ended by NUL.
  const std::string program = folder + "/record";
  writeFile(program,
            "#!/bin/sh\nn=$1; shift\nfor a; do printf '%s\\0' \"$a\"; done > \"${0%/*}/out.$n\"\n",
            0755);
  writeFile(folder + "/xsecret", "not to be read\n");
  writeFile(folder + "/VICTIM", "kept\n");

  const std::vector<std::vector<std::string>> cases = typedCases();
  {
    Terminal terminal(editor, folder);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.nextPrompt(10)) << "no first prompt: " << terminal.screen();
    for (size_t n = 0; n < cases.size(); ++n) {
      std::vector<std::string> arguments = {program, std::to_string(n)};
      arguments.insert(arguments.end(), cases[n].begin(), cases[n].end());
      const std::string line = TerminalTitle::commandLine(arguments);
      terminal.type(line + "\r");
      // A line that leaves the shell waiting for more (an open quote) gets
      // no prompt back; the rest would only repeat the failure.
      ASSERT_TRUE(terminal.nextPrompt(10)) << "case " << n << " left no prompt: " << line;
    }
    EXPECT_TRUE(terminal.exit());
  }

  for (size_t n = 0; n < cases.size(); ++n) {
    std::string expected;
    for (const std::string& a : cases[n]) expected += a + '\0';
    EXPECT_EQ(readFile(folder + "/out." + std::to_string(n)), expected) << "case " << n;
  }
  EXPECT_NE(access((folder + "/" + kCanary).c_str(), F_OK), 0) << "a line ran touch";
  EXPECT_EQ(readFile(folder + "/VICTIM"), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, TypedCommandLine, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<Editor>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             const bool word = (*c >= 'a' && *c <= 'z') ||
                                               (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
                             name += word ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tracemark
