#include "TracemarkCore/state/StateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/state/StateMerge.h"

namespace tracemark {

int StateFileCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t StateFileCalls::read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t StateFileCalls::write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}
int StateFileCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int StateFileCalls::stat(const char* path, struct stat* info) { return ::stat(path, info); }
int StateFileCalls::lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int StateFileCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int StateFileCalls::fsync(int fd) { return ::fsync(fd); }
int StateFileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int StateFileCalls::unlink(const char* path) { return ::unlink(path); }
int StateFileCalls::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int StateFileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int StateFileCalls::close(int fd) { return ::close(fd); }
DIR* StateFileCalls::opendir(const char* path) { return ::opendir(path); }
struct dirent* StateFileCalls::readdir(DIR* folder) {
  return ::readdir(folder);
}
int StateFileCalls::closedir(DIR* folder) { return ::closedir(folder); }

StateFileCalls& StateFileCalls::system() {
  static Immortal<StateFileCalls> calls;
  return *calls;
}

namespace detail {

namespace {

// Whether two attribute records describe one file.
bool sameInode(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Side files and the document's temporary copies are created with these
// permission bits (less the umask), folders with the usual ones.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kPermissionBits = 0777;

// Temporary copies written by this process so far, so that two objects on
// one document never pick the same name.
std::atomic<uint64_t> temporaryCount{0};

// The folder holding `path`: "." for a bare name, "/" for a file at the root.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A decimal number as std::to_string writes one: digits, no leading zero.
bool isWrittenNumber(std::string_view text) {
  if (text.empty() || (text[0] == '0' && text.size() > 1)) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `name` is one of the document's temporary copies: `copyPrefix`,
// the writer's process id, "-", its count; exactly the names write() makes.
bool isCopyName(std::string_view name, std::string_view copyPrefix) {
  if (name.substr(0, copyPrefix.size()) != copyPrefix) return false;
  const std::string_view rest = name.substr(copyPrefix.size());
  const size_t dash = rest.find('-');
  return dash != std::string_view::npos && isWrittenNumber(rest.substr(0, dash)) &&
         isWrittenNumber(rest.substr(dash + 1));
}

FileStamp stampFrom(const struct stat& info) {
  return FileStamp{.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec),
                   .modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec),
                   .size = static_cast<int64_t>(info.st_size),
                   .fileNumber = static_cast<uint64_t>(info.st_ino)};
}

// Only an object or an array counts as a JSON document.
std::optional<Json::Value> parseDocument(std::string_view bytes) {
  Outcome<Json::Value> tree = Json::parse(bytes);
  if (!tree.ok() || !(tree->isObject() || tree->isArray())) return std::nullopt;
  return std::move(tree).value();
}

// Runs `call` again while it is interrupted by a signal.
template <class Call>
auto retryingInterrupts(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

struct StateDocument::Read {
  // tooBig: a file over maxBytes, of which no bytes are kept.
  enum class Status { read, missing, tooBig, failed } status = Status::failed;
  std::string bytes;
  std::optional<FileStamp> stamp;     // of the descriptor the bytes came from
  std::optional<mode_t> permissions;  // from the same fstat
};

StateDocument::StateDocument(std::string path, StateFileCalls& calls)
    : path_(std::move(path)), calls_(&calls) {}

StateDocument::~StateDocument() { releaseOwner(); }

StateDocument::StateDocument(StateDocument&& other) noexcept
    : path_(std::move(other.path_)),
      calls_(other.calls_),
      seen_(std::move(other.seen_)),
      stamp_(other.stamp_),
      base_(std::move(other.base_)),
      baseParsed_(other.baseParsed_),
      owner_(std::exchange(other.owner_, -1)) {}

StateDocument& StateDocument::operator=(StateDocument&& other) noexcept {
  if (this != &other) {
    releaseOwner();
    path_ = std::move(other.path_);
    calls_ = other.calls_;
    seen_ = std::move(other.seen_);
    stamp_ = other.stamp_;
    base_ = std::move(other.base_);
    baseParsed_ = other.baseParsed_;
    owner_ = std::exchange(other.owner_, -1);
  }
  return *this;
}

// The attributes come from the descriptor the bytes are read through, so they
// describe those bytes even when another process replaces the file meanwhile.
// Only a regular file is read: a FIFO in the document's place would wait
// for a writer (so the open does not wait, as for side files) and a device
// such as /dev/zero would never end. Whatever stat shows to be of another
// kind is not even opened, as opening a FIFO releases a peer that waits in
// its own open and hands it an end of file; stat follows links, as the
// document may be one. fstat after the open still decides, should the file
// be swapped in between.
StateDocument::Read StateDocument::readFile() const {
  Read result;
  struct stat named {};
  if (calls_->stat(path_.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return result;
  const int fd = retryingInterrupts(
      [&] { return calls_->open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0); });
  if (fd < 0) {
    // Only a file that is not there is "no file": anything else (no access,
    // too many open files, a folder in the way) may hide a document that a
    // save must not overwrite.
    if (errno == ENOENT) result.status = Read::Status::missing;
    return result;
  }
  struct stat info {};
  if (calls_->fstat(fd, &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      calls_->close(fd);
      return result;
    }
    result.stamp = stampFrom(info);
    result.permissions = info.st_mode & kPermissionBits;
  }
  if (result.stamp && result.stamp->size > static_cast<int64_t>(maxBytes)) {
    calls_->close(fd);
    result.status = Read::Status::tooBig;
    return result;
  }
  // Room for one byte past the size fstat gave, so that a file read whole
  // shows its end on the next read without growing the buffer. A file that
  // grows while it is read is read to one byte past the cap at most, which
  // is the most the buffer ever holds.
  constexpr size_t limit = maxBytes + 1;
  const size_t expected =
      result.stamp ? static_cast<size_t>(std::max<int64_t>(result.stamp->size, 0)) : 0;
  result.bytes.resize(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == result.bytes.size()) {
      if (used == limit) {
        calls_->close(fd);
        result.bytes = std::string();
        result.status = Read::Status::tooBig;
        return result;
      }
      // A new string of the exact size: resize() may double the capacity,
      // which near the cap would more than double what is held.
      std::string larger(std::min(2 * used, limit), '\0');
      std::copy_n(result.bytes.data(), used, larger.data());
      result.bytes.swap(larger);
    }
    const ssize_t n = retryingInterrupts(
        [&] { return calls_->read(fd, result.bytes.data() + used, result.bytes.size() - used); });
    if (n < 0) {
      calls_->close(fd);
      return Read{};
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  calls_->close(fd);
  result.bytes.resize(used);
  result.status = Read::Status::read;
  return result;
}

std::optional<FileStamp> StateDocument::stampOf(int fd) const {
  struct stat info {};
  if (calls_->fstat(fd, &info) != 0) return std::nullopt;
  return stampFrom(info);
}

void StateDocument::remember(std::string bytes, std::optional<FileStamp> stamp,
                             std::optional<Json::Value> parsed) {
  seen_ = std::move(bytes);
  stamp_ = stamp;
  base_ = std::move(parsed);
  baseParsed_ = base_.has_value();
}

void StateDocument::forget() { forgetAllBut(std::nullopt); }

// The stamp stays so that a file over the cap, which is never read, is
// looked at again only once it changes.
void StateDocument::forgetAllBut(std::optional<FileStamp> stamp) {
  seen_.reset();
  stamp_ = stamp;
  base_.reset();
  baseParsed_ = true;
}

// The base is the parse of the bytes last seen. Saves of an unchanged file
// never need it, so it is parsed only when a merge does.
const Json::Value* StateDocument::base() {
  if (!baseParsed_) {
    base_ = seen_ ? parseDocument(*seen_) : std::nullopt;
    baseParsed_ = true;
  }
  return base_ ? &*base_ : nullptr;
}

// Atomically: a temporary copy beside the document, flushed, renamed over it,
// then the folder flushed so that the rename survives a crash. The copy gets
// `permissions`, those of the document it replaces: created with them, so the
// umask can only narrow them and no one may open the copy whom the document
// keeps out, then given them exactly with fchmod, which the umask does not
// touch. Where fchmod fails (a file system without modes) the copy stays as
// created, never wider than the document. The bytes and their stamp become
// what was seen only when the rename happened.
bool StateDocument::write(std::string bytes, std::optional<Json::Value> parsed,
                          std::optional<mode_t> permissions) {
  const std::string folder = folderOf(path_);
  const std::string prefix = path_ + ".tmp-" + std::to_string(::getpid()) + "-";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = prefix + std::to_string(temporaryCount.fetch_add(1));
    fd = retryingInterrupts([&] {
      return calls_->open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          permissions.value_or(kFileMode));
    });
    // A name left by an earlier process with this id: try the next one.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (permissions) calls_->fchmod(fd, *permissions);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = retryingInterrupts(
        [&] { return calls_->write(fd, bytes.data() + done, bytes.size() - done); });
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && calls_->fsync(fd) == 0;
  const std::optional<FileStamp> stamp = ok ? stampOf(fd) : std::nullopt;
  ok = calls_->close(fd) == 0 && ok;
  ok = ok && calls_->rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) {
    calls_->unlink(temporary.c_str());
    return false;
  }
  // The new bytes are in place for every reader now; a folder that cannot be
  // flushed leaves only the crash safety of the rename in doubt.
  const int folderFd = calls_->open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folderFd >= 0) {
    calls_->fsync(folderFd);
    calls_->close(folderFd);
  }
  remember(std::move(bytes), stamp, std::move(parsed));
  return true;
}

// A temporary copy is written only by a writer holding the lock, so one that
// exists while this object holds it was left by a writer that died before its
// rename (or by an earlier process with a reused id). The names are gathered
// first and removed after, as removing entries while the folder is being read
// may make it skip others. A folder that can be searched but not read cannot
// be listed, and its copies stay.
void StateDocument::removeLeftCopies() const {
  const size_t slash = path_.find_last_of('/');
  const std::string folderPrefix = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string copyPrefix = path_.substr(folderPrefix.size()) + ".tmp-";
  // A path ending in "/" names no document and so no copies of one.
  if (copyPrefix.size() == 5) return;
  DIR* folder = calls_->opendir(folderOf(path_).c_str());
  if (folder == nullptr) return;
  std::vector<std::string> copies;
  while (const struct dirent* entry = calls_->readdir(folder)) {
    if (isCopyName(entry->d_name, copyPrefix)) copies.push_back(folderPrefix + entry->d_name);
  }
  calls_->closedir(folder);
  for (const std::string& copy : copies) {
    if (isLeftCopy(copy)) calls_->unlink(copy.c_str());
  }
}

// A writer's copy is a regular file; a link, a FIFO or a folder of that name
// is someone else's. A name with side files of its own is a document that
// only looks like a copy (its ".lock" is made before its first write), and
// removing it would take its saves with it. Whatever cannot be looked at
// stays.
bool StateDocument::isLeftCopy(const std::string& path) const {
  struct stat info {};
  if (calls_->lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  for (const char* side : {".lock", ".owner"}) {
    if (calls_->lstat((path + side).c_str(), &info) == 0 || errno != ENOENT) return false;
  }
  return true;
}

// Side files are opened read-write; one that exists but cannot be opened for
// writing (another user's) is opened read-only, which flock accepts all the
// same. They are the library's own and nothing legitimate links them, so
// neither is followed as a link nor created through one: a link in a shared
// folder could otherwise make this process create a file wherever it points,
// or lock someone else's. An existing one is opened with O_NOFOLLOW, a
// missing one created with O_CREAT | O_EXCL, which neither follows a link nor
// replaces one. Whoever creates or removes the file between the look and the
// open (EEXIST, ENOENT) gets one more look.
//
// Only a regular file is kept: a lock through a folder in its place meets
// the lock that this step or another document's takes on that folder through
// another open description, and waits for it forever, even in one process; a
// FIFO or a device is nobody's lock file. What lstat shows is not a regular
// file is not opened at all, as opening a FIFO releases a peer that waits in
// its own open. fstat after the open still decides, so a swap in between is
// caught. Neither open waits: O_NONBLOCK keeps a FIFO from waiting for a
// writer and a device for its line (flock pays it no heed), and O_NOCTTY
// keeps a terminal from becoming ours. A descriptor whose type cannot be read
// is dropped too.
int StateDocument::openSideFile(const std::string& path) const {
  constexpr int kFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  const auto openAs = [&](int flags, mode_t mode) {
    return retryingInterrupts([&] { return calls_->open(path.c_str(), flags | kFlags, mode); });
  };
  int fd = -1;
  for (int look = 0; look < 2 && fd < 0; ++look) {
    struct stat named {};
    if (calls_->lstat(path.c_str(), &named) == 0) {
      if (!S_ISREG(named.st_mode)) return -1;
      fd = openAs(O_RDWR, 0);
      if (fd < 0 && errno != ENOENT) fd = openAs(O_RDONLY, 0);
      if (fd < 0 && errno != ENOENT) return -1;
    } else {
      if (errno != ENOENT) return -1;
      fd = openAs(O_RDWR | O_CREAT | O_EXCL, kFileMode);
      if (fd < 0 && errno != EEXIST) return -1;
    }
  }
  if (fd < 0) return -1;
  struct stat info {};
  if (calls_->fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    calls_->close(fd);
    return -1;
  }
  return fd;
}

// Whether the descriptor `fd` is still the file that `path` names. A lock on
// a side file that was deleted or replaced keeps out only those that opened
// the same file; whoever opens the path now gets the new one. When the
// answer cannot be had (fstat or stat fails for another reason than a missing
// file) the descriptor counts as the file, as it did before the check.
bool StateDocument::isFileAt(int fd, const std::string& path) const {
  struct stat held {};
  struct stat named {};
  if (calls_->fstat(fd, &held) != 0) return true;
  if (calls_->stat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  return sameInode(held, named);
}

// Whether two descriptors are one file; false when either cannot be read.
bool StateDocument::sameFile(int fd, int otherFd) const {
  struct stat one {};
  struct stat other {};
  if (calls_->fstat(fd, &one) != 0 || calls_->fstat(otherFd, &other) != 0) return false;
  return sameInode(one, other);
}

// Whether `path`, links followed, names the file open at `fd`; false when
// either cannot be read. Links are followed because older versions of this
// library, and other programs, lock side files through them.
bool StateDocument::namesFile(const std::string& path, int fd) const {
  struct stat held {};
  struct stat named {};
  if (calls_->fstat(fd, &held) != 0 || calls_->stat(path.c_str(), &named) != 0) return false;
  return sameInode(held, named);
}

// Opens `path` with `open` and takes an exclusive lock on it, waiting; the
// outcome of the lock call goes to `locked`. A file that is no longer the one
// at `path` once locked is dropped and the path opened again; each try opens
// it anew, so the loop ends as soon as the file stays in place for one open,
// lock and check. -1 when it cannot be opened.
int StateDocument::lockFileAt(const std::string& path, FunctionRef<int()> open,
                              bool& locked) const {
  for (;;) {
    const int fd = open();
    if (fd < 0) return -1;
    locked = retryingInterrupts([&] { return calls_->flock(fd, LOCK_EX); }) == 0;
    if (isFileAt(fd, path)) return fd;
    calls_->close(fd);
  }
}

// flock, not fcntl or lockf: those locks belong to the process and drop when
// any of its descriptors on the file closes. Only a side file that cannot be
// opened at all (a link, no regular file, or the document's owner file) lets
// the step run without it.
//
// The ".lock" file alone does not keep writers apart when it is deleted or
// replaced while a writer is inside its step: whoever opens the path then
// creates a new file, locks it and runs beside that writer. So the step also
// holds a lock on the document's folder, which cannot be deleted or replaced
// while the document is in it; the ".lock" file stays the lock that other
// programs and older versions of this one take. Always the ".lock" file
// first, then the folder, and nothing waited for while the folder is held, so
// two writers never wait on each other. The ".lock" file is a regular file
// and the folder a folder, so the step never locks one file twice: two locks
// on one file through two open descriptions conflict, even in one process.
//
// A folder that this process can search but not read cannot be opened, and
// flock refuses the O_PATH descriptor that could be had; there the ".lock"
// file alone keeps writers apart.
void StateDocument::withLock(FunctionRef<void(bool locked)> step) {
  const std::string lockPath = path_ + ".lock";
  const std::string folder = folderOf(path_);
  bool locked = false;
  bool folderLocked = false;
  struct Unlock {
    StateFileCalls* calls;
    int fd;
    ~Unlock() {
      if (fd < 0) return;
      calls->flock(fd, LOCK_UN);
      calls->close(fd);
    }
  };
  // A ".lock" that is the document's ".owner" (a hard link, or the ".owner"
  // a link to it) would wait for as long as the owner lives, which is the
  // owner's whole run, and forever in the owning process itself. Both the
  // file at the ".owner" path, whoever holds it, and the one this object
  // holds are compared: the latter may have been moved from that path.
  const std::string ownerPath = path_ + ".owner";
  const auto openLockFile = [&] {
    const int fd = openSideFile(lockPath);
    if (fd >= 0 && ((owner_ >= 0 && sameFile(fd, owner_)) || namesFile(ownerPath, fd))) {
      calls_->close(fd);
      return -1;
    }
    return fd;
  };
  const auto openFolder = [&] {
    return retryingInterrupts(
        [&] { return calls_->open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  };
  const Unlock sideFile{calls_, lockFileAt(lockPath, openLockFile, locked)};
  const Unlock wholeFolder{calls_, lockFileAt(folder, openFolder, folderLocked)};
  step(sideFile.fd >= 0 && locked);
}

// mkdir -p: the folder itself first, its parents only when it is missing.
void StateDocument::makeFolder() const {
  const std::string folder = folderOf(path_);
  if (calls_->mkdir(folder.c_str(), kFolderMode) == 0 || errno != ENOENT) return;
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    calls_->mkdir(folder.substr(0, slash).c_str(), kFolderMode);
  }
  calls_->mkdir(folder.c_str(), kFolderMode);
}

void StateDocument::load(FunctionRef<void(std::string_view bytes)> decode) {
  Read read = readFile();
  switch (read.status) {
    case Read::Status::missing:
      forget();
      return;
    case Read::Status::tooBig:
      forgetAllBut(read.stamp);
      return;
    case Read::Status::failed:
      return;
    case Read::Status::read:
      remember(std::move(read.bytes), read.stamp, std::nullopt);
      decode(*seen_);
      return;
  }
}

StateDocument::SaveOutcome StateDocument::save(
    std::string ours, FunctionRef<bool(const Json::Value& merged)> decode) {
  SaveOutcome outcome;
  if (ours.size() > maxBytes) return outcome;
  makeFolder();
  withLock([&](bool locked) {
    const Read disk = readFile();
    if (disk.status == Read::Status::failed) return;
    if (locked) removeLeftCopies();
    const auto writeOurs = [&] {
      outcome.written = write(std::move(ours), std::nullopt, disk.permissions);
    };
    if (disk.status == Read::Status::missing || disk.status == Read::Status::tooBig ||
        (seen_ && *seen_ == disk.bytes)) {
      writeOurs();
      return;
    }
    const std::optional<Json::Value> theirs = parseDocument(disk.bytes);
    const std::optional<Json::Value> mine = theirs ? parseDocument(ours) : std::nullopt;
    if (!mine) {
      writeOurs();
      return;
    }
    // With mine and theirs both present the merge always has a value. It is
    // decoded from the tree, whose text reads back as the same values, and
    // serves as the next base: the merge only ever compares a base.
    std::optional<Json::Value> merged = StateMerge::merge(base(), &*mine, &*theirs);
    Json::EncodeOptions sorted;
    sorted.sortedKeys = true;
    Outcome<std::string> bytes = Json::write(*merged, sorted);
    if (!bytes.ok() || bytes->size() > maxBytes || !decode(*merged)) {
      writeOurs();
      return;
    }
    outcome.written = write(std::move(bytes).value(), std::move(merged), disk.permissions);
    outcome.merged = outcome.written;
  });
  return outcome;
}

bool StateDocument::reloadIfChanged(FunctionRef<std::optional<std::string>()> encode,
                                    FunctionRef<bool(const Json::Value& merged)> decode) {
  struct stat info {};
  const std::optional<FileStamp> now =
      calls_->stat(path_.c_str(), &info) == 0 ? std::optional(stampFrom(info)) : std::nullopt;
  if (now == stamp_) return false;
  bool took = false;
  withLock([&](bool) {
    Read disk = readFile();
    if (disk.status == Read::Status::failed) return;
    if (disk.status == Read::Status::missing) {
      forget();
      return;
    }
    if (disk.status == Read::Status::tooBig) {
      forgetAllBut(disk.stamp);
      return;
    }
    // Until the merge is handed back, only the stamp moves on: it decides
    // when to look again, while `seen_` and the base decide what the next
    // save merges, and must not claim a change the caller has not got.
    stamp_ = disk.stamp;
    if (seen_ && *seen_ == disk.bytes) return;
    std::optional<Json::Value> theirs = parseDocument(disk.bytes);
    if (!theirs) return;
    const std::optional<std::string> ours = encode();
    const std::optional<Json::Value> mine = ours ? parseDocument(*ours) : std::nullopt;
    if (!mine) return;
    // Trees read from text always write back, so the merge goes to the
    // decoder as it is.
    const std::optional<Json::Value> merged = StateMerge::merge(base(), &*mine, &*theirs);
    if (!decode(*merged)) return;
    remember(std::move(disk.bytes), disk.stamp, std::move(theirs));
    took = true;
  });
  return took;
}

bool StateDocument::claimOwner() {
  if (owner_ >= 0) return true;
  makeFolder();
  // As for the ".lock" file: a lock on an owner file that another process
  // has just deleted or replaced would make a second owner beside the one
  // that locked the new file.
  const std::string ownerPath = path_ + ".owner";
  const std::string lockPath = path_ + ".lock";
  for (;;) {
    const int fd = openSideFile(ownerPath);
    if (fd < 0) return false;
    // An owner file that is also the ".lock" would keep every save waiting
    // for as long as this object owns the document.
    if (namesFile(lockPath, fd)) {
      calls_->close(fd);
      return false;
    }
    if (retryingInterrupts([&] { return calls_->flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      calls_->close(fd);
      return false;
    }
    if (isFileAt(fd, ownerPath)) {
      owner_ = fd;
      return true;
    }
    calls_->close(fd);
  }
}

void StateDocument::releaseOwner() {
  if (owner_ < 0) return;
  calls_->flock(owner_, LOCK_UN);
  calls_->close(owner_);
  owner_ = -1;
}

}  // namespace detail

}  // namespace tracemark
