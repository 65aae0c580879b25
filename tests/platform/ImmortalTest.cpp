// The library's constant tables, and the JSON parser's machinery, outlive
// every thread that uses them: this test binary starts copies of itself (the
// disabled test Immortal.DISABLED_ExitWithCallsRunning) whose threads keep
// calling into the library while the process exits, and requires each copy
// to end cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/NumberFormat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/state/StateMerge.h"
#include "TracemarkCore/team/CommentTags.h"
#include "TracemarkCore/team/EmailPattern.h"
#include "TracemarkCore/team/SharedMerge.h"
#include "TracemarkCore/web/SiteRoute.h"

extern char** environ;

namespace tracemark {

namespace ImmortalTesting {

// A record whose codec, like every caller's, keeps its key list and sorted
// key order in statics of the codec templates.
struct Bookmark {
  std::string url{};
  std::optional<std::string> title{};
  bool pinned = false;
};

}  // namespace ImmortalTesting

template <>
struct Json::Codec<ImmortalTesting::Bookmark> : Json::RecordCodec<ImmortalTesting::Bookmark> {
  template <class Io, class B>
  static void fields(Io& io, B& b) {
    io.required("url", b.url);
    io.optional("title", b.title);
    io.defaulted("pinned", b.pinned);
  }
};

namespace {

using ImmortalTesting::Bookmark;

// Counts its destructions.
struct Counted {
  static inline std::atomic<int> destroyed{0};
  int value = 0;
  explicit Counted(int v) : value(v) {}
  ~Counted() { ++destroyed; }
};

static_assert(std::is_trivially_destructible_v<Immortal<std::vector<std::string>>>,
              "a function-local static holder must leave nothing for exit() to run");

TEST(Immortal, BuildsInPlaceAndNeverDestroys) {
  const int before = Counted::destroyed;
  {
    const Immortal<Counted> held(7);
    EXPECT_EQ(held->value, 7);
    EXPECT_EQ((*held).value, 7);
  }
  EXPECT_EQ(Counted::destroyed, before);

  const Immortal<std::vector<std::string>> empty;
  EXPECT_TRUE(empty->empty());
}

// One pass over calls that each read a table built once on first use.
bool callTheTables() {
  bool ok = EmailPattern::matches("a@b.cc");
  ok &= CommentTags::tags("see @anna about #bug-12").size() == 2;
  ok &= NumberFormat::groupedEnUS(1234567) == "1,234,567";
  ok &= SiteRoute::site("www.example.co.uk") == std::optional<std::string>("example.co.uk");
  ok &= SharedMerge::parseEmails("a@b.cc, nobody").valid.size() == 1;
  ok &= Text::graphemeCount("e\u0301x") == 2;
  const Outcome<Bookmark> read =
      Json::decode<Bookmark>(R"({"url":"https://a.b","pinned":true})", Json::DecodeOptions{});
  ok &= read.ok() && read->pinned;
  Json::EncodeOptions sorted;
  sorted.sortedKeys = true;
  const Outcome<std::string> written = Json::encode(Bookmark{.url = "u", .title = "t"}, sorted);
  ok &= written.ok() && *written == R"({"pinned":false,"title":"t","url":"u"})";
  const Json::Value base = Json::Value::object({{"a", Json::Value::array({1.0})}});
  const Json::Value mine = Json::Value::object({{"a", Json::Value::array({1.0, 2.0})}});
  ok &= StateMerge::merge(nullptr, &mine, &base).has_value();
  const std::optional<CrashLog> log = CrashLog::parse(
      R"({"app_name":"Mellowcap","timestamp":"2024-03-05 14:07:09.00 +0100"})"
      "\n"
      R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"},"usedImages":[{"name":"Mellowcap"}],)"
      R"("threads":[{"triggered":true,)"
      R"("frames":[{"imageIndex":0,"symbol":"f","sourceFile":"x"}]}]})",
      "/Users/ab", "ab");
  ok &= log.has_value() && log->headline() == "EXC_CRASH (SIGABRT) in f";
  return ok;
}

// A small record read from JSON text; false when the answer is wrong.
bool readSmall() {
  const Outcome<Bookmark> read =
      Json::decode<Bookmark>(R"({"url":"https://a.b","pinned":true})", Json::DecodeOptions{});
  return read.ok() && read->url == "https://a.b" && read->pinned;
}

// A record whose text is larger than the documents a thread keeps its parser
// for (256 KiB), so that every read makes a parser of its own.
bool readLarge(const std::string& text) {
  const Outcome<Bookmark> read = Json::decode<Bookmark>(text, Json::DecodeOptions{});
  return read.ok() && read->title && read->title->size() == 300000;
}

std::string largeText() { return R"({"url":"u","title":")" + std::string(300000, 'x') + R"("})"; }

// Exit-time work of the app's own, registered before the first read: exit()
// runs it after the statics that the first read built are gone, so a thread
// that makes a parser meanwhile meets whatever they left. 20 ms makes that
// window wide enough to be met in nearly every run.
void registerExitWork() {
  std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// Threads call the tables without pause while the process exits under them.
// Every thread has been through each call once before the clock starts, so
// that all of them are inside the calls when the process exits.
void exitWithTablesInUse() {
  if (!callTheTables()) std::_Exit(3);
  static std::atomic<int> started{0};
  for (int i = 0; i < 8; ++i) {
    std::thread([] {
      for (bool first = true;; first = false) {
        if (!callTheTables()) std::_Exit(3);
        if (first) ++started;
      }
    }).detach();
  }
  while (started < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::exit(0);
}

// Threads started as the process exits keep starting threads whose first
// read makes that thread's parser.
void exitWhileNewThreadsRead() {
  registerExitWork();
  if (!readSmall()) std::_Exit(3);
  for (int i = 0; i < 4; ++i) {
    std::thread([] {
      for (;;) {
        std::thread([] {
          if (!readSmall()) std::_Exit(3);
        }).join();
      }
    }).detach();
  }
  std::exit(0);
}

// Threads keep reading documents that each get a parser of their own.
void exitWhileLargeDocumentsRead() {
  registerExitWork();
  static std::atomic<int> started{0};
  for (int i = 0; i < 4; ++i) {
    std::thread([] {
      const std::string text = largeText();
      for (bool first = true;; first = false) {
        if (!readLarge(text)) std::_Exit(3);
        if (first) ++started;
      }
    }).detach();
  }
  while (started < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(0);
}

// An exit handler registered before the first read starts a thread that
// reads, and waits for it.
void exitIntoAThreadThatReads() {
  std::atexit([] {
    bool ok = false;
    std::thread([&ok] { ok = readSmall(); }).join();
    if (!ok) std::_Exit(3);
  });
  if (!readSmall()) std::_Exit(3);
  std::exit(0);
}

// An exit handler reads on the main thread, whose own thread-exit
// destructors exit() has run by then.
void exitIntoReads() {
  std::atexit([] {
    if (!readSmall() || !readLarge(largeText()) || !readSmall()) std::_Exit(3);
  });
  if (!readSmall()) std::_Exit(3);
  std::exit(0);
}

// Before the child's first read, simdjson already makes parsers through the
// implementation the library keeps: one that none of simdjson's own objects
// is, and that stays in place when asked its name (simdjson's picker, asked
// that, puts its choice in its place). Exit status 5 when it is not.
void checkKeptBeforeFirstRead() {
  const simdjson::implementation* active = simdjson::get_active_implementation();
  for (const simdjson::implementation* own : simdjson::get_available_implementations()) {
    if (own == active) std::_Exit(5);
  }
  const std::string name = active->name();
  if (simdjson::get_active_implementation() != active || name.empty()) std::_Exit(5);
  if (!readSmall()) std::_Exit(3);
  std::exit(0);
}

// The child's side: what its threads do while it exits is named by
// TRACEMARK_IMMORTAL_CHILD. A wrong answer is a fault of its own, not of
// exiting: the child says so apart, with status 3.
TEST(Immortal, DISABLED_ExitWithCallsRunning) {
  const char* role = std::getenv("TRACEMARK_IMMORTAL_CHILD");
  if (role == nullptr) GTEST_SKIP() << "runs only in the child processes of ImmortalTest";
  if (std::strcmp(role, "tables") == 0) exitWithTablesInUse();
  if (std::strcmp(role, "firstReads") == 0) exitWhileNewThreadsRead();
  if (std::strcmp(role, "largeDocuments") == 0) exitWhileLargeDocumentsRead();
  if (std::strcmp(role, "exitHandlerThread") == 0) exitIntoAThreadThatReads();
  if (std::strcmp(role, "exitHandlerRead") == 0) exitIntoReads();
  if (std::strcmp(role, "keptBeforeFirstRead") == 0) checkKeptBeforeFirstRead();
  std::_Exit(4);
}

std::string thisProgram() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "/proc/self/exe";
}

// Runs the child once in `role`, with simdjson held to `implementation`
// when one is named; its wait status.
int runChild(std::string_view role, std::string_view implementation = {}) {
  const std::string program = thisProgram();
  std::vector<std::string> arguments = {program,
                                        "--gtest_filter=Immortal.DISABLED_ExitWithCallsRunning",
                                        "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("TRACEMARK_IMMORTAL_CHILD=")) continue;
    if (!implementation.empty() && entry.starts_with("SIMDJSON_FORCE_IMPLEMENTATION=")) continue;
    env.emplace_back(entry);
  }
  env.emplace_back("TRACEMARK_IMMORTAL_CHILD=" + std::string(role));
  if (!implementation.empty()) {
    env.emplace_back("SIMDJSON_FORCE_IMPLEMENTATION=" + std::string(implementation));
  }
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

std::string describe(int status) {
  if (status == -1) return "not started";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// Each case is a way for a thread to be inside the library while the process
// exits. The library's statics must outlive them all: before the tables were
// immortal, exit() freed a compiled pattern under a running match and about
// three runs in four died with SIGSEGV; before simdjson's implementation was
// kept, a parser made after exit() began called into a destroyed object and
// aborted (first reads in about nine runs in ten, the others in every run).
TEST(Immortal, LibraryOutlivesTheExitOfAProcessWithThreadsInside) {
  struct Case {
    const char* name;
    const char* role;
    int runs;
  };
  const Case cases[] = {
      {"threads calling each table", "tables", 10},
      {"new threads making their first read", "firstReads", 3},
      {"threads reading documents over 256 KiB", "largeDocuments", 2},
      {"a thread started by an exit handler registered before the first read", "exitHandlerThread",
       1},
      {"the main thread reading from an exit handler", "exitHandlerRead", 1},
  };
  for (const Case& c : cases) {
    for (int run = 0; run < c.runs; ++run) {
      const int status = runChild(c.role);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << c.name << ", run " << run << ": " << describe(status);
        break;
      }
    }
  }
}

// simdjson picks its code by the CPU, so which implementation a process uses
// depends on the machine: the late read works with each one this CPU can run,
// and with the stand-in simdjson takes when told to use one it does not have
// (which refuses to parse, leaving every read to the strict reader).
std::vector<std::string> implementationNames() {
  std::vector<std::string> names = {"no-such-implementation"};
  for (const simdjson::implementation* implementation : simdjson::get_available_implementations()) {
    if (implementation->supported_by_runtime_system()) names.push_back(implementation->name());
  }
  return names;
}

TEST(Immortal, EachJsonImplementationOutlivesExit) {
  for (const std::string& name : implementationNames()) {
    const int status = runChild("exitHandlerThread", name);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << describe(status);
  }
}

// A process's first read may come from a thread while main returns, and
// exit() may then destroy simdjson's picker while the reader asks it which
// implementation to keep: so the keeping is done before main, whichever
// implementation simdjson picks or is told to use. Before, the picker was
// still in place when main began.
TEST(Immortal, JsonImplementationIsKeptBeforeMain) {
  for (const std::string& name : implementationNames()) {
    const int status = runChild("keptBeforeFirstRead", name);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << describe(status);
  }
}

}  // namespace
}  // namespace tracemark
