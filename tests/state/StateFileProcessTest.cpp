// The state file under real processes: this test binary starts copies of
// itself (the disabled test StateFileProcess.DISABLED_Role, with the role in
// the environment) that race on one document, watch it, or hold its owner
// lock, and the tests check what the document and the processes show after.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateFile.h"
#include "tests/state/StateFileTestSupport.h"

extern char** environ;

namespace tracemark {

namespace StateFileTesting {

// One worker's entry in the shared document.
struct Entry {
  std::string id{};
  int64_t round = 0;
};

// The document the workers share. Each worker owns its counter, its entries
// (with ids) and its marks (a string list), and after its round r they hold
// exactly: counter r, entries and marks of rounds r-2...r.
struct Shared {
  std::map<std::string, int64_t> counters{};
  std::vector<Entry> entries{};
  std::vector<std::string> marks{};
};

}  // namespace StateFileTesting

template <>
struct Json::Codec<StateFileTesting::Entry> : Json::RecordCodec<StateFileTesting::Entry> {
  template <class Io, class E>
  static void fields(Io& io, E& e) {
    io.required("id", e.id);
    io.required("round", e.round);
  }
};

template <>
struct Json::Codec<StateFileTesting::Shared> : Json::RecordCodec<StateFileTesting::Shared> {
  template <class Io, class S>
  static void fields(Io& io, S& s) {
    io.defaulted("counters", s.counters);
    io.defaulted("entries", s.entries);
    io.defaulted("marks", s.marks);
  }
};

namespace {

using namespace StateFileTesting;

// Rounds whose entries and marks a worker keeps.
constexpr int64_t kKept = 3;

std::string workerKey(int worker) { return "w" + std::to_string(worker); }
std::string itemName(int worker, int64_t round) {
  return workerKey(worker) + "-" + std::to_string(round);
}

// The round that `worker`'s counter shows in `s`, when its entries and marks
// are exactly those of that round; absent when they are not.
std::optional<int64_t> roundShown(const Shared& s, int worker) {
  const auto counter = s.counters.find(workerKey(worker));
  const int64_t round = counter == s.counters.end() ? 0 : counter->second;
  std::set<std::string> expected;
  for (int64_t r = std::max<int64_t>(1, round - kKept + 1); r <= round; ++r) {
    expected.insert(itemName(worker, r));
  }
  const std::string prefix = workerKey(worker) + "-";
  const auto own = [&](const std::string& id) { return id.compare(0, prefix.size(), prefix) == 0; };
  std::multiset<std::string> entries, marks;
  for (const Entry& e : s.entries) {
    if (!own(e.id)) continue;
    entries.insert(e.id);
    if (e.id != itemName(worker, e.round)) return std::nullopt;
  }
  for (const std::string& m : s.marks) {
    if (own(m)) marks.insert(m);
  }
  const std::multiset<std::string> want(expected.begin(), expected.end());
  if (entries != want || marks != want) return std::nullopt;
  return round;
}

// `worker`'s parts of `s` as its round `round` leaves them.
void playRound(Shared& s, int worker, int64_t round) {
  s.counters[workerKey(worker)] = round;
  const std::string stale = itemName(worker, round - kKept);
  s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                 [&](const Entry& e) { return e.id == stale; }),
                  s.entries.end());
  s.entries.push_back(Entry{.id = itemName(worker, round), .round = round});
  s.marks.erase(std::remove(s.marks.begin(), s.marks.end(), stale), s.marks.end());
  s.marks.push_back(itemName(worker, round));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
int64_t environmentNumber(const char* name) {
  const std::string text = environment(name);
  return text.empty() ? 0 : std::stoll(text);
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void pause(long microseconds) {
  const timespec wait{.tv_sec = 0, .tv_nsec = microseconds * 1000};
  nanosleep(&wait, nullptr);
}

// Waits until `ready()`, polling; false after `seconds`.
template <class Ready>
bool waitFor(Ready ready, int seconds = 30) {
  for (long waited = 0; waited < seconds * 1000000L; waited += 500) {
    if (ready()) return true;
    pause(500);
  }
  return ready();
}

void touch(const std::string& path) { std::ofstream{path}; }

// Writes `text` to `path` whole, for a reader that polls for the file.
void publish(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part") << text;
  std::rename((path + ".part").c_str(), path.c_str());
}

// ---- The calls the workers run on

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The real calls without the flush to the device: the race is about locks and
// merges, which the page cache shows every process at once, and eight
// processes flushing hundreds of times would take minutes. One worker can be
// made to die, holding the lock, just before its `dieAt`-th rename. With
// `lockCheck` off, the ".lock" path always shows the file last opened there,
// so a writer never sees that the file it locked was deleted or replaced;
// with `folderLock` off, locking the folder does nothing.
class WorkerCalls : public StateFileCalls {
 public:
  int64_t dieAt = 0;
  bool lockCheck = true;
  bool folderLock = true;
  int64_t saving = 0;  // the round whose save is under way; 0 between saves

  int fsync(int) override { return 0; }
  int rename(const char* from, const char* to) override {
    if (++renames_ == dieAt) kill(getpid(), SIGKILL);
    return StateFileCalls::rename(from, to);
  }
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = StateFileCalls::open(path, flags, mode);
    if (fd >= 0 && endsWith(path, ".lock")) lastLock_ = fd;
    if (fd >= 0 && (flags & O_DIRECTORY)) folders_.insert(fd);
    return fd;
  }
  int close(int fd) override {
    folders_.erase(fd);
    return StateFileCalls::close(fd);
  }
  int flock(int fd, int operation) override {
    if (!folderLock && folders_.count(fd)) return 0;
    return StateFileCalls::flock(fd, operation);
  }
  int stat(const char* path, struct stat* info) override {
    if (!lockCheck && endsWith(path, ".lock")) return StateFileCalls::fstat(lastLock_, info);
    return StateFileCalls::stat(path, info);
  }

 protected:
  int64_t renames_ = 0;

 private:
  int lastLock_ = -1;
  std::set<int> folders_;
};

// The negative control: no lock at all (every lock call refused, so no writer
// takes another's temporary copy for a dead writer's), and every save of
// every worker held at two barriers, after its read and after its rename, so
// that in each round all workers read the same version and then all replace
// it.
class RacingCalls : public WorkerCalls {
 public:
  RacingCalls(std::string folder, int worker, int workers)
      : folder_(std::move(folder)), worker_(worker), workers_(workers) {}

  int flock(int, int) override {
    errno = ENOLCK;
    return -1;
  }
  int rename(const char* from, const char* to) override {
    barrier("read");
    const int result = WorkerCalls::rename(from, to);
    barrier("renamed");
    return result;
  }

 private:
  void barrier(const char* phase) {
    const auto marker = [&](int w) {
      return folder_ + "/barrier-" + std::to_string(renames_) + "-" + phase + "-" +
             std::to_string(w);
    };
    touch(marker(worker_));
    for (int w = 0; w < workers_; ++w) {
      if (!waitFor([&] { return exists(marker(w)); })) std::abort();
    }
  }

  std::string folder_;
  int worker_;
  int workers_;
};

// ---- Forced interleavings

// The calls of a save at which a writer can be held, and the unlinker's one
// call. Losing a change to a deleted ".lock" takes two writers inside their
// steps at once, which chance brings about only now and then; a script of
// these moments brings it about every time. Each script can be played only
// without the defence that it shows the need of: with it, a writer waits for
// a lock that another holds until the script lets go, and a wait runs out.
enum class Moment {
  openLock,      // opens the ".lock" path
  takeLock,      // its flock on that file returns
  checkLock,     // stat of the ".lock" path, to check that the file locked is still there
  openDocument,  // opens the document to read it
  listCopies,    // has listed the folder for copies left by killed writers (closedir)
  openCopy,      // creates its temporary copy
  rename,        // renames the copy over the document
  releaseLock,   // its flock that unlocks the ".lock" file returns
  deleteLock,    // the unlinker deletes the ".lock" file
};

const char* momentName(Moment moment) {
  switch (moment) {
    case Moment::openLock:
      return "openLock";
    case Moment::takeLock:
      return "takeLock";
    case Moment::checkLock:
      return "checkLock";
    case Moment::openDocument:
      return "openDocument";
    case Moment::listCopies:
      return "listCopies";
    case Moment::openCopy:
      return "openCopy";
    case Moment::rename:
      return "rename";
    case Moment::releaseLock:
      return "releaseLock";
    case Moment::deleteLock:
      return "deleteLock";
  }
  return "?";
}

constexpr int kUnlinker = -1;  // the party that is not a worker

std::string partyName(int party) { return party == kUnlinker ? "unlinker" : workerKey(party); }

struct Step {
  int party;  // a worker, or kUnlinker
  Moment moment;
};

// `step` is taken only once `after` was.
struct Order {
  Step step;
  Step after;
};

// Without the check, a writer waiting on a deleted file and the writer that
// created its successor run at once: w1 opens the file that w0 holds and
// waits on it; the file is deleted; w2 creates a new one and locks it; w0
// leaves, so that w1 gets the deleted file; both read what w0 wrote, and w2
// replaces w1's version with one that lacks w1's change. Each writes its copy
// only once the other has listed the folder, so that neither takes the
// other's copy for a killed writer's and removes it; and w1 leaves its step
// only after the loss, so that its next round finds it.
constexpr Order kWaiterBesideTheSuccessor[] = {
    {{1, Moment::openLock}, {0, Moment::takeLock}},
    {{kUnlinker, Moment::deleteLock}, {1, Moment::openLock}},
    {{2, Moment::openLock}, {kUnlinker, Moment::deleteLock}},
    {{0, Moment::openCopy}, {2, Moment::takeLock}},
    {{2, Moment::openDocument}, {1, Moment::takeLock}},
    {{1, Moment::openCopy}, {2, Moment::listCopies}},
    {{2, Moment::openCopy}, {1, Moment::rename}},
    {{1, Moment::releaseLock}, {2, Moment::rename}},
};

// The check alone: w0 locks the file and passes its check; then the file is
// deleted, and w1 creates a new one, locks it, passes its check, reads what
// w0 read and replaces it; only then does w0 write, without w1's change. As
// above, w1 writes its copy only once w0 has listed the folder, and leaves
// its step only after the loss.
constexpr Order kDeletedWhileInside[] = {
    {{kUnlinker, Moment::deleteLock}, {0, Moment::checkLock}},
    {{1, Moment::openLock}, {kUnlinker, Moment::deleteLock}},
    {{1, Moment::openCopy}, {0, Moment::listCopies}},
    {{0, Moment::openCopy}, {1, Moment::rename}},
    {{1, Moment::releaseLock}, {0, Moment::rename}},
};

struct Script {
  const char* name;
  std::span<const Order> orders;
};
constexpr Script kScripts[] = {
    {"waiterBesideTheSuccessor", kWaiterBesideTheSuccessor},
    {"deletedWhileInside", kDeletedWhileInside},
};

// The script of that name; empty for any other name.
std::span<const Order> scriptNamed(std::string_view name) {
  for (const Script& script : kScripts) {
    if (name == script.name) return script.orders;
  }
  return {};
}

// The workers that `orders` names: w0 up to the highest.
int workersIn(std::span<const Order> orders) {
  int workers = 0;
  for (const Order& o : orders) workers = std::max({workers, o.step.party + 1, o.after.party + 1});
  return workers;
}

// One party's part in a script, kept in step with the others by marker files
// in `folder`. A wait that runs out ends the process with a message: a script
// that cannot be played fails its test instead of hanging it.
class ScriptPart {
 public:
  ScriptPart(std::string folder, int party, std::span<const Order> orders)
      : folder_(std::move(folder)), party_(party), orders_(orders) {}

  // Makes `call` at `moment` once every step that the script puts first was
  // taken; a call that succeeds (does not return -1) takes the step.
  template <class Call>
  auto take(Moment moment, Call call) const {
    for (const Order& o : orders_) {
      if (o.step.party == party_ && o.step.moment == moment) await(o.after);
    }
    const auto result = call();
    if (result != -1) touch(marker(Step{party_, moment}));
    return result;
  }

 private:
  std::string marker(Step step) const {
    return folder_ + "/step-" + partyName(step.party) + "-" + momentName(step.moment);
  }

  void await(Step step) const {
    if (waitFor([&] { return exists(marker(step)); })) return;
    std::fprintf(stderr, "%s waited in vain for %s's %s\n", partyName(party_).c_str(),
                 partyName(step.party).c_str(), momentName(step.moment));
    std::fflush(nullptr);
    std::_Exit(1);
  }

  std::string folder_;
  int party_;
  std::span<const Order> orders_;
};

// A worker's calls as a party in a script: in its save of round 1, each call
// at one of the moments waits for the steps that the script puts before it.
// Its re-reads and its other saves run as WorkerCalls do.
class ScriptedCalls : public WorkerCalls {
 public:
  ScriptedCalls(std::string document, ScriptPart part)
      : document_(std::move(document)), part_(std::move(part)) {}

  int open(const char* path, int flags, mode_t mode) override {
    const auto call = [&] { return WorkerCalls::open(path, flags, mode); };
    if (!scripted()) return call();
    if (endsWith(path, ".lock")) return lock_ = part_.take(Moment::openLock, call);
    if (path == document_) return part_.take(Moment::openDocument, call);
    if (std::string_view(path).starts_with(document_ + ".tmp-")) {
      return part_.take(Moment::openCopy, call);
    }
    return call();
  }
  int flock(int fd, int operation) override {
    const auto call = [&] { return WorkerCalls::flock(fd, operation); };
    if (!scripted() || fd != lock_) return call();
    if (operation & LOCK_EX) return part_.take(Moment::takeLock, call);
    if (operation & LOCK_UN) return part_.take(Moment::releaseLock, call);
    return call();
  }
  int stat(const char* path, struct stat* info) override {
    const auto call = [&] { return WorkerCalls::stat(path, info); };
    if (scripted() && endsWith(path, ".lock")) return part_.take(Moment::checkLock, call);
    return call();
  }
  int closedir(DIR* folder) override {
    const auto call = [&] { return WorkerCalls::closedir(folder); };
    return scripted() ? part_.take(Moment::listCopies, call) : call();
  }
  int rename(const char* from, const char* to) override {
    const auto call = [&] { return WorkerCalls::rename(from, to); };
    return scripted() && to == document_ ? part_.take(Moment::rename, call) : call();
  }

 private:
  bool scripted() const { return saving == 1; }

  std::string document_;
  ScriptPart part_;
  int lock_ = -1;
};

// The real calls, except that the first lock taken waits, held, until the
// partner process has taken its first lock too: the two then hold their
// first locks together, whatever the timing.
class MeetingCalls : public StateFileCalls {
 public:
  MeetingCalls(std::string mine, std::string partners)
      : mine_(std::move(mine)), partners_(std::move(partners)) {}

  int flock(int fd, int operation) override {
    const int result = StateFileCalls::flock(fd, operation);
    if (!met_ && result == 0 && (operation & LOCK_EX)) {
      met_ = true;
      touch(mine_);
      waitFor([&] { return exists(partners_); }, 10);
    }
    return result;
  }

 private:
  std::string mine_;
  std::string partners_;
  bool met_ = false;
};

// ---- Roles, run in the child processes

void runWorker() {
  const std::string path = environment("TRACEMARK_STATE_PATH");
  const int worker = static_cast<int>(environmentNumber("TRACEMARK_STATE_WORKER"));
  const int64_t rounds = environmentNumber("TRACEMARK_STATE_ROUNDS");
  const int workers = static_cast<int>(environmentNumber("TRACEMARK_STATE_WORKERS"));
  const std::string script = environment("TRACEMARK_STATE_SCRIPT");
  std::unique_ptr<WorkerCalls> calls;
  if (environment("TRACEMARK_STATE_UNLOCKED") == "1") {
    calls = std::make_unique<RacingCalls>(environment("TRACEMARK_STATE_FOLDER"), worker, workers);
  } else if (!script.empty()) {
    calls = std::make_unique<ScriptedCalls>(
        path, ScriptPart(environment("TRACEMARK_STATE_FOLDER"), worker, scriptNamed(script)));
  } else {
    calls = std::make_unique<WorkerCalls>();
  }
  calls->dieAt = environmentNumber("TRACEMARK_STATE_DIE_AT");
  calls->lockCheck = environment("TRACEMARK_STATE_LOCK_CHECK") != "0";
  calls->folderLock = environment("TRACEMARK_STATE_FOLDER_LOCK") != "0";

  // Released together: standard input reaches its end when the test lets go.
  char ignored;
  while (read(0, &ignored, 1) > 0) {
  }

  auto file = std::make_unique<StateFile<Shared>>(path, *calls);
  Shared value = file->load().value_or(Shared{});
  int losses = 0, merges = 0, reloads = 0;
  for (int64_t round = 1; round <= rounds; ++round) {
    // Now and then the object is dropped and a new one starts from the disk.
    if ((round + worker) % 41 == 0) {
      file = std::make_unique<StateFile<Shared>>(path, *calls);
      const std::optional<Shared> loaded = file->load();
      EXPECT_TRUE(loaded) << "round " << round;
      if (loaded) value = *loaded;
    } else if (std::optional<Shared> merged = file->reloadIfChanged(value)) {
      value = *merged;
      ++reloads;
    }
    if (roundShown(value, worker) != round - 1 && ++losses <= 3) {
      ADD_FAILURE() << workerKey(worker) << " lost its change before round " << round;
    }
    playRound(value, worker, round);
    calls->saving = round;
    const StateFile<Shared>::Saved saved = file->save(value);
    calls->saving = 0;
    EXPECT_TRUE(saved.written) << "round " << round;
    if (saved.merged) {
      value = *saved.merged;
      ++merges;
    }
    if (roundShown(value, worker) != round && ++losses <= 3) {
      ADD_FAILURE() << workerKey(worker) << " lost its change in round " << round;
    }
  }
  std::printf("%s: %d saves merged, %d reloads merged\n", workerKey(worker).c_str(), merges,
              reloads);
}

void runObserver() {
  const std::string path = environment("TRACEMARK_STATE_PATH");
  const std::string stop = environment("TRACEMARK_STATE_STOP");
  const int workers = static_cast<int>(environmentNumber("TRACEMARK_STATE_WORKERS"));
  StateFile<Shared> file(path);
  std::map<int, int64_t> highest;
  std::set<std::string> seen, gone;
  int failures = 0;
  const auto fail = [&](const std::string& why) {
    if (++failures <= 5) ADD_FAILURE() << why;
  };
  bool last = false;
  while (!last) {
    last = exists(stop);  // one more read after the workers are done
    const std::optional<Shared> s = file.load();
    if (!s) {
      fail("a read did not decode");
      continue;
    }
    std::set<std::string> present;
    for (const Entry& e : s->entries) present.insert(e.id);
    for (const std::string& id : present) {
      if (gone.count(id)) fail("deleted entry " + id + " came back");
    }
    for (const std::string& id : seen) {
      if (!present.count(id)) gone.insert(id);
    }
    seen.insert(present.begin(), present.end());
    for (int w = 0; w < workers; ++w) {
      const std::optional<int64_t> round = roundShown(*s, w);
      if (!round) {
        fail(workerKey(w) + "'s parts do not belong to one round");
      } else if (*round < highest[w]) {
        fail(workerKey(w) + "'s counter went back from " + std::to_string(highest[w]) + " to " +
             std::to_string(*round));
      } else {
        highest[w] = *round;
      }
    }
    pause(200);
  }
}

// Deletes the ".lock" file, or puts a new one in its place, over and over
// until the stop file appears, or deletes it once where a script says; then
// publishes how many times.
void runUnlinker() {
  const std::string lock = environment("TRACEMARK_STATE_PATH") + ".lock";
  const std::string stop = environment("TRACEMARK_STATE_STOP");
  const std::span<const Order> script = scriptNamed(environment("TRACEMARK_STATE_SCRIPT"));
  int64_t changes = 0;
  if (!script.empty()) {
    const ScriptPart part(environment("TRACEMARK_STATE_FOLDER"), kUnlinker, script);
    changes = part.take(Moment::deleteLock, [&] { return ::unlink(lock.c_str()); }) == 0;
  } else {
    while (!exists(stop)) {
      if (changes % 2 == 0) {
        changes += ::unlink(lock.c_str()) == 0;
      } else {
        touch(lock + ".new");
        changes += std::rename((lock + ".new").c_str(), lock.c_str()) == 0;
      }
      pause(100);
    }
  }
  publish(environment("TRACEMARK_STATE_RESULT"), std::to_string(changes));
}

// Saves once with calls that kill it while it holds the lock, after writing
// its temporary copy and before renaming it.
void runKilledSaver() {
  WorkerCalls calls;
  calls.dieAt = 1;
  StateFile<Shared> file(environment("TRACEMARK_STATE_PATH"), calls);
  Shared value = file.load().value_or(Shared{});
  playRound(value, 0, 1);
  file.save(value);
  ADD_FAILURE() << "the saver outlived its rename";
}

// Saves its round 1 once, meeting its partner at its first lock.
void runMeetingSaver() {
  const int worker = static_cast<int>(environmentNumber("TRACEMARK_STATE_WORKER"));
  MeetingCalls calls(environment("TRACEMARK_STATE_RESULT"), environment("TRACEMARK_STATE_PARTNER"));
  StateFile<Shared> file(environment("TRACEMARK_STATE_PATH"), calls);
  Shared value;
  playRound(value, worker, 1);
  EXPECT_TRUE(file.save(value).written);
}

// Claims the owner lock, publishes whether it got it, and holds it until the
// stop file appears.
void runClaimer() {
  StateFile<Shared> file(environment("TRACEMARK_STATE_PATH"));
  char ignored;
  while (read(0, &ignored, 1) > 0) {
  }
  publish(environment("TRACEMARK_STATE_RESULT"), file.claimOwner() ? "1" : "0");
  EXPECT_TRUE(waitFor([] { return exists(environment("TRACEMARK_STATE_STOP")); }));
}

pid_t spawnRole(const std::string& role, const std::vector<std::string>& settings, int input,
                const std::string& log);

// Claims the owner lock, starts a child with exec while holding it, publishes
// both, and waits to be killed.
void runHolder() {
  StateFile<Shared> file(environment("TRACEMARK_STATE_PATH"));
  const bool claimed = file.claimOwner();
  const pid_t child =
      spawnRole("sleeper", {"TRACEMARK_STATE_STOP=" + environment("TRACEMARK_STATE_STOP")}, -1,
                environment("TRACEMARK_STATE_RESULT") + ".child.log");
  publish(environment("TRACEMARK_STATE_RESULT"),
          std::string(claimed ? "1 " : "0 ") + std::to_string(child));
  waitFor([] { return false; });
}

void runSleeper() {
  waitFor([] { return exists(environment("TRACEMARK_STATE_STOP")); });
}

// What one process saw of a document through two objects of its own: the
// first claims it, loads and saves; after the second object's save the first
// re-reads.
struct Round {
  bool claimed = false;
  bool written = false;        // the first save said so and the document holds it
  bool reloaded = false;       // the re-read handed back the second object's change
  bool folderLocked = false;   // the document's folder was locked
  bool guardedLocked = false;  // a lock call went through the path `guarded`
};

Round saveAndReload(const std::string& path, const std::string& guarded) {
  FaultyCalls calls;
  Round round;
  StateFile<Doc> mine(path, calls);
  round.claimed = mine.claimOwner();
  mine.load();
  const Doc first{.name = "first", .n = 1};
  // Only a written document is read back: opening a FIFO would release its
  // peer.
  round.written = mine.save(first).written && readBytes(path) == encoded(first);
  StateFile<Doc> second(path, calls);
  second.load();
  const Doc changed{.name = "first", .n = 2};
  second.save(changed);
  round.reloaded = mine.reloadIfChanged(first) == changed;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (const FaultyCalls::Lock& l : calls.locks) {
    round.guardedLocked |= l.path == guarded;
    round.folderLocked |= l.path == folder && (l.operation & LOCK_EX) && l.result == 0;
  }
  return round;
}

std::string roundText(const Round& r) {
  std::string text;
  for (const bool b : {r.claimed, r.written, r.reloaded, r.folderLocked, r.guardedLocked}) {
    text += b ? '1' : '0';
  }
  return text;
}

// Claims the document and holds it; once the go file appears, a second
// object of this process saves and re-reads, and publishes what it saw.
void runLockOwner() {
  const std::string path = environment("TRACEMARK_STATE_PATH");
  const std::string result = environment("TRACEMARK_STATE_RESULT");
  StateFile<Doc> owner(path);
  publish(result + ".claimed", owner.claimOwner() ? "1" : "0");
  ASSERT_TRUE(waitFor([] { return exists(environment("TRACEMARK_STATE_GO")); }));
  publish(result, roundText(saveAndReload(path, path + ".lock")));
  EXPECT_TRUE(waitFor([] { return exists(environment("TRACEMARK_STATE_STOP")); }));
}

// The entry point of every child process; never run in the test process
// itself.
TEST(StateFileProcess, DISABLED_Role) {
  const std::string role = environment("TRACEMARK_STATE_ROLE");
  if (role == "worker") {
    runWorker();
  } else if (role == "observer") {
    runObserver();
  } else if (role == "claimer") {
    runClaimer();
  } else if (role == "holder") {
    runHolder();
  } else if (role == "sleeper") {
    runSleeper();
  } else if (role == "unlinker") {
    runUnlinker();
  } else if (role == "killedSaver") {
    runKilledSaver();
  } else if (role == "meetingSaver") {
    runMeetingSaver();
  } else if (role == "lockOwner") {
    runLockOwner();
  } else {
    GTEST_SKIP() << "runs only in the child processes of StateFileProcessTest";
  }
}

// ---- The test process's side

std::string thisProgram() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "/proc/self/exe";
}

// Starts this binary in `role` with the extra environment `settings`
// ("NAME=value"), standard input from `input` (-1: /dev/null) and both
// outputs into `log`.
pid_t spawnRole(const std::string& role, const std::vector<std::string>& settings, int input,
                const std::string& log) {
  const std::string program = thisProgram();
  std::vector<std::string> arguments = {program, "--gtest_filter=StateFileProcess.DISABLED_Role",
                                        "--gtest_also_run_disabled_tests"};
  // A child's settings are its own, never its parent's (a holder's child
  // must not read the holder's role).
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, 16) != "TRACEMARK_STATE_") env.emplace_back(*e);
  }
  env.push_back("TRACEMARK_STATE_ROLE=" + role);
  env.insert(env.end(), settings.begin(), settings.end());
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Ended {
  bool exited = false;  // else killed by a signal (or never started)
  int status = -1;      // exit status or signal
};

// Reaps `pid`, killing it first when it outlives `seconds`.
Ended reap(pid_t pid, int seconds = 45) {
  Ended ended;
  if (pid <= 0) return ended;
  int status = 0;
  const bool done = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ended.exited = WIFEXITED(status);
  ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return ended;
}

// A pipe whose write end, once closed, releases every child reading the
// other end at the same moment.
struct StartingGun {
  int fds[2] = {-1, -1};
  StartingGun() {
    if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  }
  ~StartingGun() { fire(); }
  int input() const { return fds[0]; }
  void fire() {
    for (int& fd : fds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
};

struct Race {
  int workers = 8;
  int64_t rounds = 300;
  int victim = -1;  // the worker that dies before its rename in round `dieAt`
  int64_t dieAt = 0;
  bool unlocked = false;    // the negative control
  bool unlinkLock = false;  // another process deletes and replaces ".lock" throughout
  bool lockCheck = true;    // off: a negative control for `unlinkLock`
  bool folderLock = true;   // off: a negative control for `unlinkLock`
  // Names the order of events that the unlinker and the workers keep in
  // round 1, the unlinker deleting ".lock" once, in place of its endless
  // deletions.
  const char* script = "";
};

struct RaceOutcome {
  bool workersClean = true;   // every worker's own checks passed (the victim died as planned)
  bool observerClean = true;  // every read decoded and showed no loss
  bool finalComplete = true;  // every worker's last round is in the document, whole
  bool copiesLeft = false;    // temporary copies of the document remain
  int64_t lockChanges = 0;    // times the ".lock" file was deleted or replaced
  std::string logs;           // of the processes that failed
};

RaceOutcome runRace(const TempFolder& folder, const Race& race) {
  RaceOutcome outcome;
  const std::string path = folder / "shared/state.json";
  const std::string stop = folder / "stop";
  StateFile<Shared> setup(path);
  EXPECT_TRUE(setup.save(Shared{}).written);

  const std::vector<std::string> common = {
      "TRACEMARK_STATE_PATH=" + path,
      "TRACEMARK_STATE_FOLDER=" + folder.path(),
      "TRACEMARK_STATE_STOP=" + stop,
      "TRACEMARK_STATE_WORKERS=" + std::to_string(race.workers),
      "TRACEMARK_STATE_ROUNDS=" + std::to_string(race.rounds),
      std::string("TRACEMARK_STATE_UNLOCKED=") + (race.unlocked ? "1" : "0"),
      std::string("TRACEMARK_STATE_LOCK_CHECK=") + (race.lockCheck ? "1" : "0"),
      std::string("TRACEMARK_STATE_FOLDER_LOCK=") + (race.folderLock ? "1" : "0"),
      std::string("TRACEMARK_STATE_SCRIPT=") + race.script,
  };
  const pid_t observer = spawnRole("observer", common, -1, folder / "observer.log");
  const std::string unlinks = folder / "unlinks";
  std::vector<std::string> unlinkerSettings = common;
  unlinkerSettings.push_back("TRACEMARK_STATE_RESULT=" + unlinks);
  const pid_t unlinker =
      race.unlinkLock ? spawnRole("unlinker", unlinkerSettings, -1, folder / "unlinker.log") : -1;
  StartingGun gun;
  std::vector<pid_t> workers;
  for (int w = 0; w < race.workers; ++w) {
    std::vector<std::string> settings = common;
    settings.push_back("TRACEMARK_STATE_WORKER=" + std::to_string(w));
    if (w == race.victim)
      settings.push_back("TRACEMARK_STATE_DIE_AT=" + std::to_string(race.dieAt));
    workers.push_back(spawnRole("worker", settings, gun.input(),
                                folder / ("worker" + std::to_string(w) + ".log")));
  }
  gun.fire();

  for (int w = 0; w < race.workers; ++w) {
    const Ended ended = reap(workers[w]);
    const bool asPlanned = w == race.victim ? !ended.exited && ended.status == SIGKILL
                                            : ended.exited && ended.status == 0;
    if (!asPlanned) {
      outcome.workersClean = false;
      outcome.logs += readBytes(folder / ("worker" + std::to_string(w) + ".log"));
    }
  }
  touch(stop);
  const Ended watched = reap(observer);
  if (!watched.exited || watched.status != 0) {
    outcome.observerClean = false;
    outcome.logs += readBytes(folder / "observer.log");
  }
  if (unlinker > 0) {
    const Ended ended = reap(unlinker);
    EXPECT_TRUE(ended.exited && ended.status == 0) << readBytes(folder / "unlinker.log");
    std::istringstream(readBytes(unlinks)) >> outcome.lockChanges;
  }

  const std::optional<Shared> last = StateFile<Shared>(path).load();
  EXPECT_TRUE(last);
  for (int w = 0; w < race.workers && last; ++w) {
    const int64_t expected = w == race.victim ? race.dieAt - 1 : race.rounds;
    if (roundShown(*last, w) != expected) outcome.finalComplete = false;
  }
  outcome.copiesLeft = !namesStartingWith(folder / "shared", "state.json.tmp-").empty();
  return outcome;
}

// Eight workers race under the lock, one of them killed while it holds it;
// nothing is lost and every read is whole.
TEST(StateFileProcessTest, RacingWritersLoseNothing) {
  TempFolder folder;
  const RaceOutcome outcome =
      runRace(folder, Race{.workers = 8, .rounds = 300, .victim = 7, .dieAt = 40});
  EXPECT_TRUE(outcome.workersClean);
  EXPECT_TRUE(outcome.observerClean);
  EXPECT_TRUE(outcome.finalComplete);
  // It died after writing its copy and before renaming it; the next save
  // removed the copy.
  EXPECT_FALSE(outcome.copiesLeft);
  if (!outcome.workersClean || !outcome.observerClean) ADD_FAILURE() << outcome.logs;
}

// Another process deletes the ".lock" file and puts new ones in its place all
// through the race. A writer that locked a file no longer at the path opens
// the path again, and every writer also holds the folder's lock, so writers
// still take turns and nothing is lost.
TEST(StateFileProcessTest, ADeletedOrReplacedLockFileLetsNoSecondWriterIn) {
  TempFolder folder;
  const RaceOutcome outcome =
      runRace(folder, Race{.workers = 8, .rounds = 200, .unlinkLock = true});
  EXPECT_TRUE(outcome.workersClean);
  EXPECT_TRUE(outcome.observerClean);
  EXPECT_TRUE(outcome.finalComplete);
  EXPECT_GT(outcome.lockChanges, 100);
  if (!outcome.workersClean || !outcome.observerClean) ADD_FAILURE() << outcome.logs;
}

// With the writers' defences switched off, the checks see changes lost.
// Writers waiting on a deleted file and writers that created its successor
// run at once; and checking the file once locked is not enough alone, as a
// file deleted while a writer is inside its step lets the next one in beside
// it. Each case's script makes that happen in round 1, where w1's change is
// the one lost, and w1 sees so at its next round.
TEST(StateFileProcessTest, WithoutTheirDefencesADeletedLockLosesChanges) {
  struct Case {
    const char* name;
    bool lockCheck;
    bool folderLock;
    const char* script;
  } cases[] = {
      {"neither the check nor the folder lock", false, false, "waiterBesideTheSuccessor"},
      {"the check alone", true, false, "deletedWhileInside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const RaceOutcome outcome = runRace(folder, Race{.workers = workersIn(scriptNamed(c.script)),
                                                     .rounds = 3,
                                                     .unlinkLock = true,
                                                     .lockCheck = c.lockCheck,
                                                     .folderLock = c.folderLock,
                                                     .script = c.script});
    EXPECT_EQ(outcome.lockChanges, 1);
    EXPECT_FALSE(outcome.workersClean && outcome.finalComplete);
    EXPECT_NE(outcome.logs.find("w1 lost its change before round 2"), std::string::npos)
        << outcome.logs;
    EXPECT_EQ(outcome.logs.find("waited in vain"), std::string::npos) << outcome.logs;
  }
}

// Savers killed while they hold the lock, between writing their temporary
// copy and renaming it: each later save removes the copies, and only them.
TEST(StateFileProcessTest, CopiesOfKilledSaversGoWithTheNextSaveAndNothingElse) {
  TempFolder folder;
  const std::string path = folder / "state.json";
  StateFile<Shared> here(path);
  ASSERT_TRUE(here.save(Shared{}).written);
  // Names a writer of this document never makes, and copies of other files.
  const char* const others[] = {
      "state.json.tmp-x",     "state.json.tmp-1-",   "state.json.tmp--1",
      "state.json.tmp-1-1-1", "state.json.tmp-01-1", "state.json.tmp-1-1.json",
      "state.json.tmp",       "state.json.tmp1-1",   "other.json.tmp-1-1",
      "xstate.json.tmp-1-1",  "state.jsonx.tmp-1-1", "state.json.lock.tmp-1-1",
  };
  for (const char* name : others) std::ofstream(folder / name) << name;
  // A copy as an earlier process with a reused id, long gone, left it.
  std::ofstream(folder / "state.json.tmp-4194304-0") << "{}";

  const auto killedSaver = [&](int i) {
    const std::string log = folder / ("saver" + std::to_string(i) + ".log");
    const pid_t pid = spawnRole("killedSaver", {"TRACEMARK_STATE_PATH=" + path}, -1, log);
    const Ended ended = reap(pid);
    EXPECT_TRUE(!ended.exited && ended.status == SIGKILL) << readBytes(log);
    return "state.json.tmp-" + std::to_string(pid) + "-";
  };
  const std::string first = killedSaver(0);
  EXPECT_EQ(namesStartingWith(folder.path(), first).size(), 1u);
  // The second saver's save removed the first one's copy and the old one.
  const std::string second = killedSaver(1);
  EXPECT_TRUE(namesStartingWith(folder.path(), first).empty());
  EXPECT_FALSE(exists(folder / "state.json.tmp-4194304-0"));
  EXPECT_EQ(namesStartingWith(folder.path(), second).size(), 1u);

  EXPECT_TRUE(here.save(Shared{}).written);
  for (const std::string& name : namesStartingWith(folder.path(), "state.json.tmp-")) {
    EXPECT_NE(std::find_if(std::begin(others), std::end(others),
                           [&](const char* o) { return name == o; }),
              std::end(others))
        << name << " is left";
  }
  for (const char* name : others) EXPECT_EQ(readBytes(folder / name), name);
}

// Two documents in two folders, the ".lock" of each a link to the other's
// folder. Were a link to a folder a lock file, each writer would hold the
// other's folder through its ".lock" and wait for its own, which the other
// holds the same way. It is none: each save runs under its own folder's lock
// alone, and both end.
TEST(StateFileProcessTest, LockFilesLinkedToEachOthersFoldersDeadlockNobody) {
  TempFolder folder;
  const std::string folders[2] = {folder / "a", folder / "b"};
  const std::string paths[2] = {folder / "a/a.json", folder / "b/b.json"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(std::filesystem::create_directory(folders[i]));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(symlink(folders[1 - i].c_str(), (paths[i] + ".lock").c_str()), 0);
  }
  const auto met = [&](int i) { return folder / ("met" + std::to_string(i)); };
  const auto log = [&](int i) { return folder / ("saver" + std::to_string(i) + ".log"); };
  pid_t savers[2];
  for (int i = 0; i < 2; ++i) {
    savers[i] = spawnRole(
        "meetingSaver",
        {"TRACEMARK_STATE_PATH=" + paths[i], "TRACEMARK_STATE_WORKER=" + std::to_string(i),
         "TRACEMARK_STATE_RESULT=" + met(i), "TRACEMARK_STATE_PARTNER=" + met(1 - i)},
        -1, log(i));
  }
  for (int i = 0; i < 2; ++i) {
    const Ended ended = reap(savers[i], 15);
    EXPECT_TRUE(ended.exited && ended.status == 0) << "saver " << i << ": " << readBytes(log(i));
    const std::optional<Shared> saved = StateFile<Shared>(paths[i]).load();
    EXPECT_TRUE(saved && roundShown(*saved, i) == 1) << "saver " << i;
  }
}

// The same checks catch the loss when saves run unlocked and are made to
// overlap: the test can fail.
TEST(StateFileProcessTest, WithoutTheLockTheSameChecksSeeChangesLost) {
  TempFolder folder;
  const RaceOutcome outcome = runRace(folder, Race{.workers = 2, .rounds = 10, .unlocked = true});
  EXPECT_FALSE(outcome.workersClean);
  EXPECT_FALSE(outcome.finalComplete);
  EXPECT_NE(outcome.logs.find("lost its change"), std::string::npos) << outcome.logs;
}

TEST(StateFileProcessTest, ExactlyOneProcessOwnsTheDocument) {
  TempFolder folder;
  const std::string path = folder / "fresh/state.json";
  const std::string stop = folder / "stop";
  StartingGun gun;
  std::vector<pid_t> claimers;
  std::vector<std::string> results;
  for (int i = 0; i < 8; ++i) {
    results.push_back(folder / ("claim" + std::to_string(i)));
    claimers.push_back(spawnRole("claimer",
                                 {"TRACEMARK_STATE_PATH=" + path, "TRACEMARK_STATE_STOP=" + stop,
                                  "TRACEMARK_STATE_RESULT=" + results.back()},
                                 gun.input(), results.back() + ".log"));
  }
  gun.fire();
  const bool allAnswered = waitFor([&] {
    return std::all_of(results.begin(), results.end(),
                       [](const std::string& r) { return exists(r); });
  });
  EXPECT_TRUE(allAnswered);
  int owners = 0;
  for (const std::string& r : results) owners += readBytes(r) == "1";
  EXPECT_EQ(owners, 1);
  // While the claimers hold on, this process is refused too.
  StateFile<Shared> here(path);
  EXPECT_FALSE(here.claimOwner());
  touch(stop);
  for (size_t i = 0; i < claimers.size(); ++i) {
    const Ended ended = reap(claimers[i]);
    EXPECT_TRUE(ended.exited && ended.status == 0) << readBytes(results[i] + ".log");
  }
  EXPECT_TRUE(here.claimOwner());
}

// Killing the holder frees the lock at once, although the child it started
// with exec while holding it lives on.
TEST(StateFileProcessTest, AKilledOwnersLockIsFreeAndItsChildNeverHadIt) {
  TempFolder folder;
  const std::string path = folder / "state.json";
  const std::string result = folder / "holder";
  const pid_t holder =
      spawnRole("holder",
                {"TRACEMARK_STATE_PATH=" + path, "TRACEMARK_STATE_STOP=" + (folder / "stop"),
                 "TRACEMARK_STATE_RESULT=" + result},
                -1, folder / "holder.log");
  ASSERT_TRUE(waitFor([&] { return exists(result); })) << readBytes(folder / "holder.log");
  int claimed = 0;
  pid_t child = -1;
  std::istringstream(readBytes(result)) >> claimed >> child;
  EXPECT_EQ(claimed, 1);
  ASSERT_GT(child, 0);

  StateFile<Shared> here(path);
  EXPECT_FALSE(here.claimOwner());
  kill(holder, SIGKILL);
  reap(holder);
  EXPECT_EQ(kill(child, 0), 0) << "the child is still running";
  EXPECT_TRUE(here.claimOwner());
  touch(folder / "stop");
  kill(child, SIGKILL);
}

// ---- Side files and documents planted by another user

// The user who plants things in the document's folder, which is theirs; the
// tests run as root.
constexpr uid_t kOtherUser = 1000;

// One test's document beside what another user planted.
struct Scene {
  std::string document;  // state.json, in a folder of kOtherUser's
  std::string lock;
  std::string owner;
  std::string rootOnly;  // a folder only root may write in, empty
  std::string precious;  // a file of root's, outside that folder
  pid_t peer = -1;       // waits in open() of a planted FIFO
};

void asOtherUser(const std::string& path) {
  // Only root may; run by another user, the shapes stand all the same.
  lchown(path.c_str(), kOtherUser, kOtherUser);
}

void plantLink(const std::string& target, const std::string& at) {
  ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
  asOtherUser(at);
}

// A FIFO at `at`, and a process waiting in open() to write to it until
// someone opens it to read.
void plantFifo(Scene& scene, const std::string& at) {
  ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
  asOtherUser(at);
  scene.peer = fork();
  if (scene.peer == 0) _exit(::open(at.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1);
}

// Where the kernel has `pid` wait; "wait_for_partner" while it waits in the
// open of a FIFO. A woken process is runnable, so it shows something else at
// once.
std::string waitChannel(pid_t pid) { return readBytes("/proc/" + std::to_string(pid) + "/wchan"); }

// What lstat shows at a path: which file, and what kind.
std::optional<std::pair<ino_t, mode_t>> identity(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair(info.st_ino, info.st_mode & S_IFMT);
}

// Shapes that another user can put where the document's side files belong,
// or the document itself. A link in a side file's place is neither followed
// nor created through: the save runs under the folder's lock and the claim
// answers false. A ".lock" that is the ".owner", in any of its forms, keeps
// no save waiting for the owner, neither in another process nor in the
// owner's. Nothing that is not a regular file is opened, so a peer waiting in
// the open of a FIFO is still waiting after everything. Whatever was planted
// is still there, as it was.
TEST(StateFileProcessTest, PlantedSideFilesAreNeitherFollowedNorWaitedFor) {
  struct Case {
    const char* name;
    void (*plant)(Scene&);
    bool ownerFirst;      // a process claims the document before the plant, and holds it
    const char* guarded;  // the side file no lock may go through ("": none)
    bool claimed;         // what another process's claim answers
    bool document;        // the document can be written and read back (it is no FIFO)
  } cases[] = {
      {".lock dangling into a folder only root may write",
       [](Scene& s) { plantLink(s.rootOnly + "/made", s.lock); }, false, ".lock", true, true},
      {".owner dangling into a folder only root may write",
       [](Scene& s) { plantLink(s.rootOnly + "/made", s.owner); }, false, ".owner", false, true},
      {".lock a link to root's file", [](Scene& s) { plantLink(s.precious, s.lock); }, false,
       ".lock", true, true},
      {".owner a link to root's file", [](Scene& s) { plantLink(s.precious, s.owner); }, false,
       ".owner", false, true},
      {".lock a hard link of the held .owner",
       [](Scene& s) { ASSERT_EQ(link(s.owner.c_str(), s.lock.c_str()), 0); }, true, ".lock", false,
       true},
      {".lock a link to the held .owner", [](Scene& s) { plantLink("state.json.owner", s.lock); },
       true, ".lock", false, true},
      {"the held .owner moved to .lock, .owner a link to it",
       [](Scene& s) {
         ASSERT_EQ(std::rename(s.owner.c_str(), s.lock.c_str()), 0);
         plantLink("state.json.lock", s.owner);
       },
       true, ".lock", false, true},
      {"a FIFO as the document, a peer in its open", [](Scene& s) { plantFifo(s, s.document); },
       false, "", true, false},
      {"a FIFO as .lock, a peer in its open", [](Scene& s) { plantFifo(s, s.lock); }, false,
       ".lock", true, true},
      {"a FIFO as .owner, a peer in its open", [](Scene& s) { plantFifo(s, s.owner); }, false,
       ".owner", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string shared = folder / "shared";
    Scene scene{.document = shared + "/state.json",
                .lock = shared + "/state.json.lock",
                .owner = shared + "/state.json.owner",
                .rootOnly = folder / "root-only",
                .precious = folder / "precious"};
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    asOtherUser(shared);
    ASSERT_TRUE(std::filesystem::create_directory(scene.rootOnly));
    std::ofstream(scene.precious) << "root's own";

    const std::string result = folder / "owner";
    pid_t owner = -1;
    if (c.ownerFirst) {
      owner = spawnRole(
          "lockOwner",
          {"TRACEMARK_STATE_PATH=" + scene.document, "TRACEMARK_STATE_RESULT=" + result,
           "TRACEMARK_STATE_GO=" + (folder / "go"), "TRACEMARK_STATE_STOP=" + (folder / "stop")},
          -1, folder / "owner.log");
      ASSERT_TRUE(waitFor([&] { return exists(result + ".claimed"); }, 10));
      EXPECT_EQ(readBytes(result + ".claimed"), "1");
    }
    c.plant(scene);
    if (scene.peer > 0) {
      ASSERT_TRUE(waitFor([&] { return waitChannel(scene.peer) == "wait_for_partner"; }, 10));
    }
    const std::string paths[] = {scene.document, scene.lock, scene.owner};
    std::vector<std::optional<std::pair<ino_t, mode_t>>> planted;
    for (const std::string& p : paths) planted.push_back(identity(p));

    const std::string guarded = *c.guarded ? scene.document + c.guarded : "";
    const std::optional<Round> seen =
        inChild(10, [&] { return saveAndReload(scene.document, guarded); });
    if (seen) {
      EXPECT_EQ(seen->claimed, c.claimed);
      EXPECT_EQ(seen->written, c.document);
      EXPECT_EQ(seen->reloaded, c.document);
      EXPECT_TRUE(seen->folderLocked);
      EXPECT_FALSE(seen->guardedLocked);
    } else {
      ADD_FAILURE() << "a claim, save or re-read never ended";
    }

    if (owner > 0) {
      touch(folder / "go");
      if (waitFor([&] { return exists(result); }, 10)) {
        // Its second object: the first holds the claim.
        EXPECT_EQ(readBytes(result), "01110");
      } else {
        ADD_FAILURE() << "the owner's second object never ended its save or re-read";
      }
      touch(folder / "stop");
      const Ended ended = reap(owner, 10);
      EXPECT_TRUE(ended.exited && ended.status == 0) << readBytes(folder / "owner.log");
    }
    if (scene.peer > 0) {
      EXPECT_EQ(waitChannel(scene.peer), "wait_for_partner") << "the peer's open returned";
      kill(scene.peer, SIGKILL);
      reap(scene.peer);
    }
    EXPECT_TRUE(std::filesystem::is_empty(scene.rootOnly));
    EXPECT_EQ(readBytes(scene.precious), "root's own");
    for (size_t i = 0; i < planted.size(); ++i) {
      if (planted[i]) {
        EXPECT_EQ(identity(paths[i]), planted[i]) << paths[i] << " was changed";
      }
    }
  }
}

}  // namespace
}  // namespace tracemark
