#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/state/StateFile.h"
#include "tests/state/StateFileTestSupport.h"

namespace tracemark {
namespace {

using namespace StateFileTesting;

class StateFileTest : public ::testing::Test {
 protected:
  // The document sits in folders that do not exist yet.
  StateFileTest() : path(folder / "app/state/doc.json") {}

  // Another process's object on the same document.
  StateFile<Doc> other() { return StateFile<Doc>(path); }

  // A document written and seen by `file`: {name a, n 1, tags [x]}.
  Doc saveFirst(StateFile<Doc>& file) {
    const Doc first{.name = "a", .n = 1, .tags = {"x"}};
    EXPECT_TRUE(file.save(first).written);
    return first;
  }

  TempFolder folder;
  const std::string path;
  FaultyCalls calls;
};

TEST_F(StateFileTest, FirstUseCreatesTheFoldersAndWritesTheDefaultEncoding) {
  StateFile<Doc> file(path, calls);
  EXPECT_FALSE(file.load());
  const Doc value{.name = "a/b", .n = 3};
  const StateFile<Doc>::Saved saved = file.save(value);
  EXPECT_TRUE(saved.written);
  EXPECT_FALSE(saved.merged);
  // Keys in field order, "/" escaped, no sorting.
  EXPECT_EQ(readBytes(path), R"({"name":"a\/b","n":3,"tags":[],"scale":1})");
  EXPECT_EQ(file.load(), value);
  // The side file carries the lock and nothing else.
  EXPECT_EQ(readBytes(path + ".lock"), "");
  struct stat info {};
  ASSERT_EQ(stat((path + ".lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~umask(umask(0)));
}

TEST_F(StateFileTest, OwnSavesWriteTheCallersBytesAndNeedNoReread) {
  StateFile<Doc> file(path, calls);
  saveFirst(file);
  const Doc second{.name = "b", .n = 2};
  const StateFile<Doc>::Saved saved = file.save(second);
  EXPECT_TRUE(saved.written);
  EXPECT_FALSE(saved.merged);
  EXPECT_EQ(readBytes(path), encoded(second));
  // The stamp was taken after the write: no lock, no read.
  const int locks = calls.exclusiveLocks(), reads = calls.readOpens[path];
  EXPECT_FALSE(file.reloadIfChanged(second));
  EXPECT_EQ(calls.exclusiveLocks(), locks);
  EXPECT_EQ(calls.readOpens[path], reads);
  EXPECT_TRUE(namesStartingWith(folder / "app/state", "doc.json.tmp-").empty());
}

TEST_F(StateFileTest, AnotherWritersChangeIsMergedWrittenSortedAndHandedBack) {
  StateFile<Doc> file(path, calls);
  saveFirst(file);
  StateFile<Doc> theirs = other();
  ASSERT_TRUE(theirs.load());
  ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 2, .tags = {"x", "y"}}).written);

  const StateFile<Doc>::Saved saved = file.save(Doc{.name = "b", .n = 1, .tags = {"x"}});
  EXPECT_TRUE(saved.written);
  const Doc both{.name = "b", .n = 2, .tags = {"x", "y"}};
  EXPECT_EQ(saved.merged, both);
  EXPECT_EQ(readBytes(path), R"({"n":2,"name":"b","scale":1,"tags":["x","y"]})");

  // The merge is what was seen: saving it again merges nothing.
  const StateFile<Doc>::Saved again = file.save(*saved.merged);
  EXPECT_TRUE(again.written);
  EXPECT_FALSE(again.merged);
  EXPECT_EQ(readBytes(path), encoded(both));
}

TEST_F(StateFileTest, AFileCreatedAfterAnEmptyLoadMergesAgainstNoBase) {
  StateFile<Doc> file(path, calls);
  EXPECT_FALSE(file.load());
  ASSERT_TRUE(other().save(Doc{.name = "b", .n = 0, .tags = {"t"}}).written);
  // Every key is an addition: differing scalars keep mine, the lists unite.
  const StateFile<Doc>::Saved saved = file.save(Doc{.name = "a", .n = 5, .tags = {"m"}});
  EXPECT_TRUE(saved.written);
  EXPECT_EQ(saved.merged, (Doc{.name = "a", .n = 5, .tags = {"m", "t"}}));
}

// Whenever the merge cannot be completed, the caller's bytes go to disk as
// they are and nothing is handed back.
TEST_F(StateFileTest, WhatCannotBeMergedIsOverwrittenWithTheCallersBytes) {
  struct Case {
    const char* name;
    const char* disk;
  } cases[] = {
      {"not JSON", "{\"name\":"},
      {"an empty file", ""},
      {"a string at the top", "\"text\""},
      {"a number at the top", "42"},
      // Another version wrote a string where this one reads a number; the
      // merge takes it (only theirs changed "n") and fails to decode.
      {"a merge that does not decode", R"({"name":"a","n":"one","tags":["x"],"scale":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    replaceBytes(path, c.disk);
    const Doc mine{.name = "b", .n = 1, .tags = {"x"}};
    const StateFile<Doc>::Saved saved = file.save(mine);
    EXPECT_TRUE(saved.written);
    EXPECT_FALSE(saved.merged);
    EXPECT_TRUE(readBytes(path) == encoded(mine));
  }
}

TEST_F(StateFileTest, AValueThatDoesNotEncodeCreatesAndWritesNothing) {
  StateFile<Doc> file(path, calls);
  const StateFile<Doc>::Saved saved =
      file.save(Doc{.name = "a", .scale = std::numeric_limits<double>::quiet_NaN()});
  EXPECT_FALSE(saved.written);
  EXPECT_FALSE(std::filesystem::exists(folder / "app"));
}

TEST_F(StateFileTest, ReloadMergesAnotherWritersChangeWithoutWriting) {
  StateFile<Doc> file(path, calls);
  const Doc first = saveFirst(file);
  const int locks = calls.exclusiveLocks();
  EXPECT_FALSE(file.reloadIfChanged(first));
  EXPECT_EQ(calls.exclusiveLocks(), locks);

  StateFile<Doc> theirs = other();
  ASSERT_TRUE(theirs.load());
  ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 7, .tags = {"x"}}).written);
  const std::string onDisk = readBytes(path);
  const Doc current{.name = "c", .n = 1, .tags = {"x", "z"}};
  EXPECT_EQ(file.reloadIfChanged(current), (Doc{.name = "c", .n = 7, .tags = {"x", "z"}}));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);
  EXPECT_EQ(readBytes(path), onDisk);

  // The disk's version is now the one seen: no second look, and a save of the
  // merge writes it unmerged.
  const Doc adopted{.name = "c", .n = 7, .tags = {"x", "z"}};
  EXPECT_FALSE(file.reloadIfChanged(adopted));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);
  const StateFile<Doc>::Saved saved = file.save(adopted);
  EXPECT_FALSE(saved.merged);
  EXPECT_EQ(readBytes(path), encoded(adopted));
}

TEST_F(StateFileTest, ATouchedFileIsReadOnceThenLeftAlone) {
  StateFile<Doc> file(path, calls);
  const Doc first = saveFirst(file);
  const timespec later[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = 2000000000, .tv_nsec = 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  const int locks = calls.exclusiveLocks();
  EXPECT_FALSE(file.reloadIfChanged(first));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);
  EXPECT_FALSE(file.reloadIfChanged(first));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);
}

TEST_F(StateFileTest, AFileDeletedByAnotherProcessIsForgotten) {
  StateFile<Doc> file(path, calls);
  const Doc first = saveFirst(file);
  std::filesystem::remove(path);
  EXPECT_FALSE(file.reloadIfChanged(first));
  const Doc mine{.name = "b"};
  const StateFile<Doc>::Saved saved = file.save(mine);
  EXPECT_TRUE(saved.written);
  EXPECT_FALSE(saved.merged);
  EXPECT_EQ(readBytes(path), encoded(mine));
}

// A failed write leaves what was seen as it was, so the next save merges as
// if the failed one had never happened: the caller's edit stands and the
// other process's change is kept.
TEST_F(StateFileTest, AFailedWriteIsReportedAndForgotten) {
  struct Case {
    const char* name;
    void (*fault)(FaultyCalls&);
  } cases[] = {
      {"the temporary file cannot be created",
       [](FaultyCalls& c) { c.openFaults.push_back({.suffix = "", .accessMode = O_WRONLY}); }},
      {"the disk is full", [](FaultyCalls& c) { c.writeError = ENOSPC; }},
      {"the flush fails", [](FaultyCalls& c) { c.fsyncError = EIO; }},
      {"the rename fails", [](FaultyCalls& c) { c.renameError = EXDEV; }},
  };
  for (const Case& c : cases) {
    for (const bool anotherWriter : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (anotherWriter ? ", another writer" : ""));
      std::filesystem::remove_all(folder / "app");
      calls = FaultyCalls();
      StateFile<Doc> file(path, calls);
      saveFirst(file);
      if (anotherWriter) {
        StateFile<Doc> theirs = other();
        ASSERT_TRUE(theirs.load());
        ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 9, .tags = {"x"}}).written);
      }
      const std::string before = readBytes(path);
      const Doc mine{.name = "mine", .n = 1, .tags = {"x"}};
      c.fault(calls);
      const StateFile<Doc>::Saved failed = file.save(mine);
      EXPECT_FALSE(failed.written);
      EXPECT_FALSE(failed.merged);
      EXPECT_EQ(readBytes(path), before);
      EXPECT_TRUE(namesStartingWith(folder / "app/state", "doc.json.tmp-").empty());

      calls = FaultyCalls();
      const StateFile<Doc>::Saved saved = file.save(mine);
      EXPECT_TRUE(saved.written);
      if (anotherWriter) {
        EXPECT_EQ(saved.merged, (Doc{.name = "mine", .n = 9, .tags = {"x"}}));
      } else {
        EXPECT_FALSE(saved.merged);
        EXPECT_EQ(readBytes(path), encoded(mine));
      }
    }
  }
}

// Only a missing file is "no file". A document that exists but cannot be
// read is neither overwritten nor forgotten.
TEST_F(StateFileTest, AnUnreadableFileIsNeitherOverwrittenNorForgotten) {
  struct Case {
    const char* name;
    void (*fault)(FaultyCalls&, const std::string& path);
  } cases[] = {
      {"no access",
       [](FaultyCalls& c, const std::string& p) {
         c.openFaults.push_back({.suffix = p, .accessMode = O_RDONLY, .error = EACCES});
       }},
      {"too many open files",
       [](FaultyCalls& c, const std::string& p) {
         c.openFaults.push_back({.suffix = p, .accessMode = O_RDONLY, .error = EMFILE});
       }},
      {"a read error", [](FaultyCalls& c, const std::string&) { c.readError = EIO; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    calls = FaultyCalls();
    StateFile<Doc> file(path, calls);
    const Doc first = saveFirst(file);
    StateFile<Doc> theirs = other();
    ASSERT_TRUE(theirs.load());
    ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 2, .tags = {"x"}}).written);
    const std::string onDisk = readBytes(path);

    c.fault(calls, path);
    const Doc mine{.name = "mine", .n = 1, .tags = {"x"}};
    EXPECT_FALSE(file.save(mine).written);
    EXPECT_EQ(readBytes(path), onDisk);
    EXPECT_FALSE(file.load());
    EXPECT_FALSE(file.reloadIfChanged(first));

    calls = FaultyCalls();
    EXPECT_EQ(file.save(mine).merged, (Doc{.name = "mine", .n = 2, .tags = {"x"}}));
  }
}

// What stands where the document should be and is no file may be someone's:
// it is neither read nor replaced, and nothing waits on it (a FIFO for a
// writer) or reads it forever (a device).
TEST_F(StateFileTest, WhatIsNoFileWhereTheDocumentShouldBeIsLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    bool (*stillThere)(const std::string& path);
  } cases[] = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); },
       [](const std::string& p) { return std::filesystem::is_directory(p + "/inside"); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       [](const std::string& p) { return std::filesystem::is_fifo(p); }},
      {"a link to an endless device",
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       [](const std::string& p) { return std::filesystem::is_symlink(p); }},
  };
  struct Seen {
    bool loaded = true;
    bool saved = true;
    bool reloaded = true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    std::filesystem::create_directories(folder / "app/state");
    c.make(path);
    const std::optional<Seen> seen = inChild(10, [&] {
      StateFile<Doc> file(path, calls);
      return Seen{.loaded = file.load().has_value(),
                  .saved = file.save(Doc{.name = "a"}).written,
                  .reloaded = file.reloadIfChanged(Doc{.name = "b"}).has_value()};
    });
    ASSERT_TRUE(seen.has_value()) << "a load or save never ended";
    EXPECT_FALSE(seen->loaded);
    EXPECT_FALSE(seen->saved);
    EXPECT_FALSE(seen->reloaded);
    EXPECT_TRUE(c.stillThere(path));
  }
}

constexpr size_t cap = detail::StateDocument::maxBytes;

// A record whose default encoding is `length` bytes long.
Doc docOfLength(size_t length) {
  return Doc{.name = std::string(length - encoded(Doc{}).size(), 'a')};
}

// A document past the cap (a disk fault, a stray truncate, a copy gone wrong)
// is not read at all, however large the file claims to be, and a save
// replaces it with the caller's value. Each case runs in a child process, so
// that an attempt to read the whole file fails the case instead of ending the
// test binary.
TEST_F(StateFileTest, ADocumentOverTheCapIsNotReadButOverwritten) {
  struct Case {
    const char* name;
    off_t size;  // of a sparse file of zeros
  } cases[] = {
      {"one byte over", static_cast<off_t>(cap) + 1},
      {"1 GiB", off_t{1} << 30},
      {"64 GiB", off_t{64} << 30},
  };
  struct Outcome {
    bool loaded = true;
    bool reloaded = true;
    int64_t bytesRead = -1;
    bool written = false;
    bool merged = true;
  };
  const Doc mine{.name = "mine"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    std::filesystem::create_directories(folder / "app/state");
    std::ofstream(path).close();
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    const std::optional<Outcome> outcome = inChild(30, [&] {
      StateFile<Doc> file(path, calls);
      Outcome o;
      o.loaded = file.load().has_value();
      o.reloaded = StateFile<Doc>(path, calls).reloadIfChanged(mine).has_value();
      o.bytesRead = calls.bytesRead;
      const StateFile<Doc>::Saved saved = file.save(mine);
      o.written = saved.written;
      o.merged = saved.merged.has_value();
      return o;
    });
    ASSERT_TRUE(outcome.has_value()) << "the process ended or never answered";
    EXPECT_FALSE(outcome->loaded);
    EXPECT_FALSE(outcome->reloaded);
    EXPECT_EQ(outcome->bytesRead, 0);
    EXPECT_TRUE(outcome->written);
    EXPECT_FALSE(outcome->merged);
    EXPECT_TRUE(readBytes(path) == encoded(mine));
  }
}

// The cap counts the document's bytes: one of exactly the cap is read, one a
// byte longer counts as unreadable. A re-read that meets it forgets what was
// seen, so the next save merges whatever is on disk then, even the bytes
// seen before; and it looks again only once the file changes.
TEST_F(StateFileTest, ADocumentAtTheCapIsReadAndOneBytePastItIsForgotten) {
  const Doc atCap = docOfLength(cap);
  StateFile<Doc> file(path, calls);
  const Doc first = saveFirst(file);
  replaceBytes(path, encoded(atCap));
  EXPECT_TRUE(file.load() == atCap);

  replaceBytes(path, encoded(docOfLength(cap + 1)));
  EXPECT_FALSE(file.load());
  ASSERT_TRUE(file.save(first).written);

  replaceBytes(path, encoded(docOfLength(cap + 1)));
  const int locks = calls.exclusiveLocks();
  EXPECT_FALSE(file.reloadIfChanged(first));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);
  EXPECT_FALSE(file.reloadIfChanged(first));
  EXPECT_EQ(calls.exclusiveLocks(), locks + 1);

  // The bytes last seen are back, but they are no longer what was seen: the
  // save merges them, against no base.
  replaceBytes(path, encoded(first));
  const Doc mine{.name = "mine", .n = 1, .tags = {"x"}};
  EXPECT_EQ(file.save(mine).merged, mine);
}

// The library never writes a document that it would refuse to read: a value
// whose encoding is past the cap counts as one that does not encode, and a
// merge past it as one that cannot be made, so the caller's bytes are written.
TEST_F(StateFileTest, NothingPastTheCapIsWritten) {
  const Doc tooLong = docOfLength(cap + 1);
  {
    StateFile<Doc> file(path, calls);
    EXPECT_FALSE(file.save(tooLong).written);
    EXPECT_FALSE(std::filesystem::exists(folder / "app"));
  }
  {
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    const std::string before = readBytes(path);
    EXPECT_FALSE(file.save(tooLong).written);
    // Compared whole, so that a failure does not print 64 MiB.
    EXPECT_TRUE(readBytes(path) == before);
  }
  {
    // Each side adds five eighths of the cap: the merge of the two is past it.
    const std::string large(cap / 8 * 5, 'b');
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    StateFile<Doc> theirs = other();
    ASSERT_TRUE(theirs.load());
    ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 1, .tags = {"x", large}}).written);
    const Doc mine{.name = large, .n = 1, .tags = {"x"}};
    const StateFile<Doc>::Saved saved = file.save(mine);
    EXPECT_TRUE(saved.written);
    EXPECT_FALSE(saved.merged);
    EXPECT_TRUE(readBytes(path) == encoded(mine));
  }
}

// Reads that never reach an end: a file that keeps growing while it is read.
class EndlessReads : public FaultyCalls {
 public:
  int64_t largestBuffer = 0;  // the bytes read before a call and its room

  ssize_t read(int, void* buffer, size_t size) override {
    largestBuffer = std::max(largestBuffer, bytesRead + static_cast<int64_t>(size));
    std::memset(buffer, ' ', size);
    bytesRead += static_cast<int64_t>(size);
    return static_cast<ssize_t>(size);
  }
};

TEST_F(StateFileTest, AFileThatGrowsWhileItIsReadIsReadToOneBytePastTheCap) {
  StateFile<Doc> writer(path, calls);
  saveFirst(writer);
  struct Outcome {
    bool loaded = true;
    int64_t bytesRead = 0;
    int64_t largestBuffer = 0;
  };
  const std::optional<Outcome> outcome = inChild(30, [&] {
    EndlessReads endless;
    StateFile<Doc> file(path, endless);
    const bool loaded = file.load().has_value();
    return Outcome{loaded, endless.bytesRead, endless.largestBuffer};
  });
  ASSERT_TRUE(outcome.has_value()) << "the load never ended";
  EXPECT_FALSE(outcome->loaded);
  EXPECT_EQ(outcome->bytesRead, static_cast<int64_t>(cap) + 1);
  EXPECT_LE(outcome->largestBuffer, static_cast<int64_t>(cap) + 1);
}

// A re-read whose merge is not handed back leaves what was seen alone, so
// the next save still merges in the other process's change.
TEST_F(StateFileTest, AReloadThatHandsNothingBackKeepsTheChangeForTheNextSave) {
  StateFile<Doc> file(path, calls);
  saveFirst(file);
  StateFile<Doc> theirs = other();
  ASSERT_TRUE(theirs.load());
  ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 2, .tags = {"x"}}).written);

  // The caller's value cannot be encoded at this moment.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(file.reloadIfChanged(Doc{.name = "a", .n = 1, .tags = {"x"}, .scale = nan}));
  // Only the stamp moved on: the next check is one stat again.
  const int locks = calls.exclusiveLocks();
  EXPECT_FALSE(file.reloadIfChanged(Doc{.name = "a", .n = 1, .tags = {"x"}}));
  EXPECT_EQ(calls.exclusiveLocks(), locks);

  const StateFile<Doc>::Saved saved = file.save(Doc{.name = "b", .n = 1, .tags = {"x"}});
  EXPECT_EQ(saved.merged, (Doc{.name = "b", .n = 2, .tags = {"x"}}));
}

// The stamp describes the bytes read even when another process replaces the
// file between the read and the stamp: the change is found on the next check.
TEST_F(StateFileTest, TheStampComesFromTheDescriptorThatWasRead) {
  StateFile<Doc> file(path, calls);
  const Doc first = saveFirst(file);
  const Doc changed{.name = "a", .n = 4, .tags = {"x"}};
  calls.afterReadPath = path;
  calls.afterRead = [&] {
    StateFile<Doc> theirs = other();
    ASSERT_TRUE(theirs.load());
    ASSERT_TRUE(theirs.save(changed).written);
  };
  StateFile<Doc> fresh(path, calls);
  EXPECT_EQ(fresh.load(), first);
  EXPECT_EQ(fresh.reloadIfChanged(first), changed);
}

TEST_F(StateFileTest, TheLockIsTakenWheneverTheSideFileCanBeOpened) {
  struct Case {
    const char* name;
    void (*setUp)(FaultyCalls&, const std::string& lock);
    int lockedMode;  // access mode of the descriptor locked; -1: no lock
    int attempts;    // lock calls made, failed ones included
  } cases[] = {
      {"read-write", [](FaultyCalls&, const std::string&) {}, O_RDWR, 1},
      {"interrupted twice, then taken",
       [](FaultyCalls& c, const std::string&) {
         c.lockErrors = {EINTR, EINTR};
       },
       O_RDWR, 3},
      {"not writable (another user's): read-only",
       [](FaultyCalls& c, const std::string& lock) {
         std::ofstream{lock};
         c.openFaults.push_back({.suffix = lock, .accessMode = O_RDWR, .error = EACCES});
       },
       O_RDONLY, 1},
      // The side files are the library's own; nothing legitimate links them.
      {"a link to a file: not followed, unlocked",
       [](FaultyCalls&, const std::string& lock) {
         std::ofstream{lock + "-shared"};
         ASSERT_EQ(symlink((lock + "-shared").c_str(), lock.c_str()), 0);
       },
       -1, 0},
      {"cannot be opened at all: unlocked",
       [](FaultyCalls& c, const std::string& lock) {
         c.openFaults.push_back({.suffix = lock, .accessMode = -1, .error = EACCES});
       },
       -1, 0},
  };
  const std::string lock = path + ".lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    std::filesystem::create_directories(folder / "app/state");
    calls = FaultyCalls();
    c.setUp(calls, lock);
    const size_t pending = calls.lockErrors.size();
    StateFile<Doc> file(path, calls);
    const Doc value{.name = "a"};
    EXPECT_TRUE(file.save(value).written);
    EXPECT_EQ(readBytes(path), encoded(value));
    std::vector<FaultyCalls::Lock> taken;
    for (const FaultyCalls::Lock& l : calls.locks) {
      if (l.path == lock && (l.operation & LOCK_EX)) taken.push_back(l);
    }
    EXPECT_EQ(static_cast<int>(taken.size() + pending), c.attempts);
    if (c.lockedMode >= 0) {
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_EQ(taken[0].accessMode, c.lockedMode);
      EXPECT_EQ(taken[0].result, 0);
    }
  }
}

// Anything but a regular file where a side file belongs counts as a side
// file that cannot be opened: no lock goes through it, so a save runs under
// its folder's lock alone (".lock") or the owner is not claimed (".owner").
// Through a folder, the lock would meet the one that this step, or a save of
// the other document, takes on that folder from another open description,
// and wait forever even in one process; a FIFO opened read-only waits for a
// writer. Each case runs in a child process, so that such a wait fails it.
TEST_F(StateFileTest, ASideFileThatIsNotAFileIsNeverLocked) {
  struct Case {
    const char* name;
    // Puts the shape at `side`; `elsewhere` is another document's folder.
    void (*make)(const std::string& side, const std::string& elsewhere);
    // Opening it read-write is refused, as for another user's FIFO (the tests
    // run as root, who may open anything).
    bool writeDenied;
  } cases[] = {
      {"a link to its own folder",
       [](const std::string& side, const std::string&) {
         ASSERT_EQ(symlink(".", side.c_str()), 0);
       },
       false},
      {"a folder",
       [](const std::string& side, const std::string&) { std::filesystem::create_directory(side); },
       false},
      {"a link to another document's folder",
       [](const std::string& side, const std::string& elsewhere) {
         ASSERT_EQ(symlink(elsewhere.c_str(), side.c_str()), 0);
       },
       false},
      {"a FIFO",
       [](const std::string& side, const std::string&) {
         ASSERT_EQ(mkfifo(side.c_str(), 0644), 0);
       },
       false},
      {"a FIFO this process may not write",
       [](const std::string& side, const std::string&) {
         ASSERT_EQ(mkfifo(side.c_str(), 0644), 0);
       },
       true},
      {"a link to a device",
       [](const std::string& side, const std::string&) {
         ASSERT_EQ(symlink("/dev/null", side.c_str()), 0);
       },
       false},
  };
  struct Seen {
    bool claimed = false;
    bool saved = false;           // reported written, and the document holds the value
    bool elsewhereSaved = false;  // a save of the other document, from the same process
    bool sideLocked = false;      // a lock call went through the side file
    bool folderLocked = false;    // the document's folder was locked
  };
  const std::string documentFolder = folder / "app/state";
  const std::string elsewhere = folder / "app/elsewhere";
  for (const std::string_view suffix : {".lock", ".owner"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(suffix) + ", " + c.name);
      std::filesystem::remove_all(folder / "app");
      std::filesystem::create_directories(documentFolder);
      std::filesystem::create_directories(elsewhere);
      const std::string side = path + std::string(suffix);
      c.make(side, elsewhere);
      calls = FaultyCalls();
      if (c.writeDenied) calls.openFaults.push_back({.suffix = side, .accessMode = O_RDWR});
      const Doc value{.name = "saved"};
      const std::optional<Seen> seen = inChild(10, [&] {
        Seen s;
        StateFile<Doc> file(path, calls);
        s.claimed = file.claimOwner();
        s.saved = file.save(value).written && readBytes(path) == encoded(value);
        s.elsewhereSaved = StateFile<Doc>(elsewhere + "/other.json", calls).save(value).written;
        for (const FaultyCalls::Lock& l : calls.locks) {
          s.sideLocked |= l.path == side;
          s.folderLocked |= l.path == documentFolder && (l.operation & LOCK_EX) && l.result == 0;
        }
        return s;
      });
      if (!seen) {
        ADD_FAILURE() << "the claim or a save never ended";
        continue;
      }
      EXPECT_EQ(seen->claimed, suffix == ".lock");
      EXPECT_TRUE(seen->saved);
      EXPECT_TRUE(seen->elsewhereSaved);
      EXPECT_FALSE(seen->sideLocked);
      EXPECT_TRUE(seen->folderLocked);
    }
  }
}

// This object holds the ".owner" lock for as long as it owns the document, so
// a ".lock" that is the same file must not be locked a second time.
TEST_F(StateFileTest, ALockFileThatIsTheOwnerFileIsNotLockedAgain) {
  struct Case {
    const char* name;
    int (*make)(const char* owner, const char* lock);
  } cases[] = {
      {"a link to it",
       [](const char*, const char* lock) { return symlink("doc.json.owner", lock); }},
      {"a hard link", [](const char* owner, const char* lock) { return link(owner, lock); }},
  };
  const std::string owner = path + ".owner";
  const std::string lock = path + ".lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    const std::optional<bool> saved = inChild(10, [&] {
      StateFile<Doc> file(path, calls);
      if (!file.claimOwner() || c.make(owner.c_str(), lock.c_str()) != 0) return false;
      return file.save(Doc{.name = "a"}).written && readBytes(path) == encoded(Doc{.name = "a"});
    });
    ASSERT_TRUE(saved.has_value()) << "the save never ended";
    EXPECT_TRUE(*saved);
  }
}

// A side file deleted or replaced between a writer's open and its lock: the
// writer must not run its step under a lock that nobody opening the path now
// would wait for, but under the lock of the file the path names.
TEST_F(StateFileTest, TheLockTakenIsOnTheFileAtTheLockPath) {
  struct Case {
    const char* name;
    void (*replace)(const std::string& lock);
  } cases[] = {
      {"deleted, then created again by a newcomer",
       [](const std::string& lock) {
         std::filesystem::remove(lock);
         std::ofstream{lock};
       }},
      {"replaced by another file", [](const std::string& lock) { replaceBytes(lock, ""); }},
  };
  const std::string lock = path + ".lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    calls = FaultyCalls();
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    ino_t current = 0;
    calls.afterOpenPath = lock;
    calls.afterOpen = [&] {
      c.replace(lock);
      struct stat info {};
      ASSERT_EQ(stat(lock.c_str(), &info), 0);
      current = info.st_ino;
    };
    const int before = calls.exclusiveLocks();
    const Doc value{.name = "b"};
    EXPECT_TRUE(file.save(value).written);
    EXPECT_EQ(readBytes(path), encoded(value));
    // The lock on the old file was taken and dropped, then the new one taken.
    EXPECT_EQ(calls.exclusiveLocks(), before + 2);
    ASSERT_FALSE(calls.locks.empty());
    ino_t lastLocked = 0;
    for (const FaultyCalls::Lock& l : calls.locks) {
      if (l.path == lock && l.operation == LOCK_EX) lastLocked = l.fileNumber;
    }
    EXPECT_EQ(lastLocked, current);
  }
}

// A temporary copy that exists while the lock is held belongs to a writer
// that died; it goes, everything else stays. A save that runs unlocked
// cannot tell a dead writer's copy from a live one's and leaves them.
TEST_F(StateFileTest, LeftCopiesGoOnlyWhenTheSaveHoldsTheLock) {
  StateFile<Doc> file(path, calls);
  saveFirst(file);
  const std::string left = path + ".tmp-4194304-17";
  std::ofstream(left) << "a dead writer's copy";

  calls.openFaults.push_back({.suffix = ".lock", .accessMode = -1, .error = EACCES});
  EXPECT_TRUE(file.save(Doc{.name = "unlocked"}).written);
  EXPECT_EQ(readBytes(left), "a dead writer's copy");

  calls.openFaults.clear();
  EXPECT_TRUE(file.save(Doc{.name = "locked"}).written);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_EQ(file.load(), Doc{.name = "locked"});
}

// A name shaped like a temporary copy goes only when it is a regular file
// without side files of its own. A document of that name has its ".lock"
// (made before its first write) or its ".owner" beside it, and its saves
// would be lost with it; links and FIFOs are nothing a writer leaves.
TEST_F(StateFileTest, TheSweepRemovesLeftCopiesAndNothingElseOfTheirName) {
  struct Case {
    const char* name;
    void (*make)(const std::string& name);
    bool removed;
  } cases[] = {
      {"a copy a killed writer left", [](const std::string& n) { std::ofstream(n) << "{}"; }, true},
      {"a document of that name, saved under its own lock",
       [](const std::string& n) { ASSERT_TRUE(StateFile<Doc>(n).save(Doc{.name = "c"}).written); },
       false},
      {"a document of that name whose only side file is its owner's",
       [](const std::string& n) {
         std::ofstream(n) << "{}";
         ASSERT_TRUE(StateFile<Doc>(n).claimOwner());
       },
       false},
      {"a link to a file",
       [](const std::string& n) {
         std::ofstream(n + "-target") << "{}";
         ASSERT_EQ(symlink((n + "-target").c_str(), n.c_str()), 0);
       },
       false},
      {"a link to nothing",
       [](const std::string& n) { ASSERT_EQ(symlink("nowhere", n.c_str()), 0); }, false},
      {"a FIFO", [](const std::string& n) { ASSERT_EQ(mkfifo(n.c_str(), 0644), 0); }, false},
  };
  const std::string name = path + ".tmp-1-2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    c.make(name);
    const Doc value{.name = "b"};
    EXPECT_TRUE(file.save(value).written);
    EXPECT_EQ(readBytes(path), encoded(value));
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(name, ignored)), !c.removed);
  }
}

// The new file takes the permission bits of the one it replaces, exactly:
// fchmod after creating, so the umask takes nothing off.
TEST_F(StateFileTest, ASaveKeepsTheDocumentsPermissionBits) {
  struct Case {
    const char* name;
    mode_t mode;
    mode_t umask;
    bool merge;  // another writer changed the file first: the save writes a merge
  } cases[] = {
      {"private", 0600, 022, false},
      {"private, merged", 0600, 022, true},
      {"group-readable", 0640, 022, false},
      {"group-readable, merged", 0640, 022, true},
      // Created with 0640, the umask would leave 0600.
      {"group-readable under a narrower umask", 0640, 077, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    const mode_t saved = umask(c.umask);
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A new document gets 0644 less the umask, as before.
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~c.umask);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.merge) {
      StateFile<Doc> theirs = other();
      ASSERT_TRUE(theirs.load());
      ASSERT_TRUE(theirs.save(Doc{.name = "a", .n = 2, .tags = {"x"}}).written);
    }
    const StateFile<Doc>::Saved written = file.save(Doc{.name = "b", .n = 1, .tags = {"x"}});
    umask(saved);
    EXPECT_TRUE(written.written);
    EXPECT_EQ(written.merged.has_value(), c.merge);
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode);
  }
}

// Where fchmod fails (a file system without modes), the copy keeps the bits
// it was created with: the document's, less the umask, never more.
TEST_F(StateFileTest, ACopyThatCannotBeGivenTheBitsIsNeverWider) {
  struct Case {
    const char* name;
    mode_t mode;
    mode_t umask;
    mode_t expected;
  } cases[] = {
      {"private", 0600, 022, 0600},
      // 0640 less the umask 077.
      {"group-readable under a narrower umask", 0640, 077, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    calls = FaultyCalls();
    StateFile<Doc> file(path, calls);
    saveFirst(file);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    calls.fchmodError = EPERM;
    const mode_t saved = umask(c.umask);
    const Doc mine{.name = "b"};
    EXPECT_TRUE(file.save(mine).written);
    umask(saved);
    EXPECT_EQ(readBytes(path), encoded(mine));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected);
  }
}

TEST_F(StateFileTest, OneOwnerAtATime) {
  StateFile<Doc> first(path, calls);
  // The folder does not exist yet: claiming creates it.
  EXPECT_TRUE(first.claimOwner());
  EXPECT_TRUE(std::filesystem::exists(path + ".owner"));
  EXPECT_TRUE(first.claimOwner());
  {
    StateFile<Doc> second(path, calls);
    EXPECT_FALSE(second.claimOwner());
    first.releaseOwner();
    EXPECT_TRUE(second.claimOwner());
    EXPECT_FALSE(first.claimOwner());
  }
  // Destroying the holder released it.
  EXPECT_TRUE(first.claimOwner());
  // A moved object carries the lock with it.
  StateFile<Doc> moved = std::move(first);
  StateFile<Doc> third(path, calls);
  EXPECT_FALSE(third.claimOwner());
  moved.releaseOwner();
  EXPECT_TRUE(third.claimOwner());
}

TEST_F(StateFileTest, AnOwnerFileThatCannotBeOpenedMeansNotOwner) {
  calls.openFaults.push_back({.suffix = ".owner", .accessMode = -1, .error = EACCES});
  StateFile<Doc> file(path, calls);
  EXPECT_FALSE(file.claimOwner());
}

// An owner file deleted or replaced between this object's open and its lock,
// while another claimed the new file: locking the old one would make two
// owners.
TEST_F(StateFileTest, AnOwnerFileReplacedWhileBeingClaimedIsClaimedAgain) {
  struct Case {
    const char* name;
    void (*replace)(const std::string& owner);
  } cases[] = {
      {"deleted", [](const std::string& owner) { std::filesystem::remove(owner); }},
      {"replaced by another file", [](const std::string& owner) { replaceBytes(owner, ""); }},
  };
  const std::string owner = path + ".owner";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "app");
    calls = FaultyCalls();
    StateFile<Doc> first(path, calls);
    StateFile<Doc> second = other();
    bool secondClaimed = false;
    calls.afterOpenPath = owner;
    calls.afterOpen = [&] {
      c.replace(owner);
      secondClaimed = second.claimOwner();
    };
    EXPECT_FALSE(first.claimOwner());
    EXPECT_TRUE(secondClaimed);
    second.releaseOwner();
    EXPECT_TRUE(first.claimOwner());
    EXPECT_FALSE(other().claimOwner());
  }
}

}  // namespace
}  // namespace tracemark
