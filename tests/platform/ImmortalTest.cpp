// The library's constant tables outlive every thread that reads them: this
// test binary starts copies of itself (the disabled test
// Immortal.DISABLED_ExitWithCallsRunning) whose threads keep calling into the
// library while the process exits, and requires each copy to end cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

// The child's side: threads call the tables without pause while the process
// exits under them.
TEST(Immortal, DISABLED_ExitWithCallsRunning) {
  const char* role = std::getenv("TRACEMARK_IMMORTAL_CHILD");
  if (role == nullptr) GTEST_SKIP() << "runs only in the child processes of ImmortalTest";
  // A wrong answer is a fault of its own, not of exiting: say so apart.
  if (!callTheTables()) std::_Exit(3);
  // Every thread has been through each call once before the clock starts, so
  // that a slow start under load cannot leave a thread still setting up its
  // own state (its JSON parser, whose maker lives in simdjson's statics) when
  // the process exits.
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

std::string thisProgram() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "/proc/self/exe";
}

// Runs the child once; its wait status.
int runChild() {
  const std::string program = thisProgram();
  std::vector<std::string> arguments = {program,
                                        "--gtest_filter=Immortal.DISABLED_ExitWithCallsRunning",
                                        "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.emplace_back("TRACEMARK_IMMORTAL_CHILD=1");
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

// Before the tables were immortal, exit() freed a compiled pattern under a
// running match and about three runs in four died with SIGSEGV.
TEST(Immortal, TablesOutliveTheExitOfAProcessWithThreadsInside) {
  for (int run = 0; run < 10; ++run) {
    const int status = runChild();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "run " << run << ": " << describe(status);
  }
}

}  // namespace
}  // namespace tracemark
