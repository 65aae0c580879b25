// One JSON document on disk that several processes of the app read and write:
// the app's own and every agent's. A save never drops another process's
// change: when the file changed since this object last saw it, the caller's
// version and the disk's are merged three ways against the last one seen
// (StateMerge), and the merge is written and handed back. Writers take turns
// under advisory locks on the ".lock" side file and on the document's folder;
// the ".owner" side file marks the one process that owns the document. This
// is the library's only contact with the disk.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonValue.h"
#include "TracemarkCore/platform/FunctionRef.h"

namespace tracemark {

// The system calls behind a StateFile, each with its POSIX meaning (-1 and
// errno on failure), so that a test can make any one of them fail or wait.
// system() makes the real calls.
class StateFileCalls {
 public:
  virtual ~StateFileCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buffer, size_t size);
  virtual ssize_t write(int fd, const void* buffer, size_t size);
  virtual int fstat(int fd, struct stat* info);
  virtual int stat(const char* path, struct stat* info);
  virtual int lstat(const char* path, struct stat* info);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int mkdir(const char* path, mode_t mode);
  virtual int flock(int fd, int operation);
  virtual int close(int fd);
  virtual DIR* opendir(const char* path);
  virtual struct dirent* readdir(DIR* folder);
  virtual int closedir(DIR* folder);

  // The real calls; stateless, shared by every StateFile.
  static StateFileCalls& system();
};

namespace detail {

// What identifies one version of the file: its modification time, size and
// file number, from one fstat or stat.
struct FileStamp {
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t size = 0;
  uint64_t fileNumber = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Everything of a StateFile but its stored type: the document's bytes, the
// bytes last seen, their stamp, the locks. StateFile<T> only encodes and
// decodes around it.
class StateDocument {
 public:
  StateDocument(std::string path, StateFileCalls& calls);
  ~StateDocument();
  StateDocument(StateDocument&& other) noexcept;
  StateDocument& operator=(StateDocument&& other) noexcept;
  StateDocument(const StateDocument&) = delete;
  StateDocument& operator=(const StateDocument&) = delete;

  // The largest document read or written, in bytes: no app state comes near
  // it, and a file past it (a disk fault, a stray truncate, a copy gone
  // wrong) would otherwise be read whole, or end the process when its size
  // cannot be allocated. A file that fstat shows to be larger is not read at
  // all; one that grows past it while it is read is read no further than
  // one byte past it. Either counts as a document that is not JSON, of which
  // nothing is kept.
  static constexpr size_t maxBytes = size_t{64} << 20;

  const std::string& path() const { return path_; }

  // Reads the file and hands its bytes to `decode`; the bytes and their stamp
  // become what was seen. A missing file forgets what was seen; a file over
  // maxBytes forgets it too, and only its stamp is kept; neither calls
  // `decode`. Any other read error changes nothing and calls nothing.
  void load(FunctionRef<void(std::string_view bytes)> decode);

  struct SaveOutcome {
    bool written = false;  // `ours` or the merge replaced the file
    bool merged = false;   // what was written is the merge that `decode` accepted
  };
  // Writes `ours` under the lock, or the merge with the disk's changes (keys
  // sorted) when the file changed since it was last seen and `decode` accepts
  // the merge and it is no longer than maxBytes. Writes nothing when the file
  // exists but cannot be read, and neither creates nor writes anything when
  // `ours` is longer than maxBytes. A file over maxBytes is overwritten with
  // `ours`, as one that is not JSON is. Only a write that reached the file
  // changes what was seen. What is written keeps
  // the permission bits of the document it replaces. Under the lock (not when
  // the step runs unlocked), first removes the temporary copies that writers
  // killed before their rename left beside the document: regular files of
  // their names with no ".lock" or ".owner" of their own. Finds none in a
  // folder that this process can search but not read.
  SaveOutcome save(std::string ours, FunctionRef<bool(const Json::Value& merged)> decode);

  // When the file's stamp changed: under the lock, merges the disk's version
  // into `encode()` and offers the merge to `decode`; true when it took it.
  // The disk's bytes become what was seen only then. A file over maxBytes
  // forgets what was seen, and only its stamp is kept.
  bool reloadIfChanged(FunctionRef<std::optional<std::string>()> encode,
                       FunctionRef<bool(const Json::Value& merged)> decode);

  bool claimOwner();
  void releaseOwner();

 private:
  struct Read;

  Read readFile() const;
  std::optional<FileStamp> stampOf(int fd) const;
  void remember(std::string bytes, std::optional<FileStamp> stamp,
                std::optional<Json::Value> parsed);
  void forget();
  void forgetAllBut(std::optional<FileStamp> stamp);
  const Json::Value* base();
  bool write(std::string bytes, std::optional<Json::Value> parsed,
             std::optional<mode_t> permissions);
  void removeLeftCopies() const;
  bool isLeftCopy(const std::string& path) const;
  // Runs `step` with true when it holds the lock, false when it runs unlocked.
  void withLock(FunctionRef<void(bool locked)> step);
  void makeFolder() const;
  int openSideFile(const std::string& path) const;
  bool isFileAt(int fd, const std::string& path) const;
  bool sameFile(int fd, int otherFd) const;
  bool namesFile(const std::string& path, int fd) const;
  int lockFileAt(const std::string& path, FunctionRef<int()> open, bool& locked) const;

  std::string path_;
  StateFileCalls* calls_;
  std::optional<std::string> seen_;
  std::optional<FileStamp> stamp_;  // absent: the attributes could not be read
  // The parse of `seen_`, made when a merge first needs it.
  std::optional<Json::Value> base_;
  bool baseParsed_ = false;
  int owner_ = -1;
};

}  // namespace detail

// A stored value of type T (any record with a Json::Codec), encoded and
// decoded with the default settings: keys in field order, dates as seconds
// since 2001. One object serves one caller at a time; any number of objects
// and processes may share one document.
template <class T>
class StateFile {
 public:
  struct Saved {
    // The bytes reached the file. False when the value does not encode, when
    // the file exists but cannot be read, or when the write failed: nothing
    // was written and the next save merges as if this one never happened.
    bool written = false;
    // Present when another process had changed the file: the merge of its
    // changes with the caller's value, as written. The caller adopts it.
    std::optional<T> merged;
  };

  // Does no input or output. `calls` must outlive the object.
  explicit StateFile(std::string path, StateFileCalls& calls = StateFileCalls::system())
      : document_(std::move(path), calls) {}

  const std::string& path() const { return document_.path(); }

  // The stored value; absent when the file is missing, unreadable, not a
  // regular file (a FIFO or device there is not opened; a link to a regular
  // file is read through), longer than detail::StateDocument::maxBytes (64
  // MiB; no more than one byte past it is read) or does not decode (the
  // caller starts from its default). Takes no lock.
  std::optional<T> load() {
    std::optional<T> value;
    document_.load([&](std::string_view bytes) {
      value = Json::decode<T>(bytes, Json::DecodeOptions{}).optional();
    });
    return value;
  }

  // Writes `value` under the lock. When another process changed the file
  // since this object last read or wrote it, writes the three-way merge (keys
  // sorted) instead and returns it in `merged`; when that merge cannot be made
  // (the file is not JSON or is over the 64 MiB cap), does not decode as T or
  // is itself over the cap, writes the caller's bytes as they are. A value
  // whose encoding is over the cap counts as one that does not encode:
  // nothing is created or written, so the library never writes a document
  // that it would refuse to read. Creates the folder and its parents first.
  // The new file keeps the permission bits of the one it replaces (a new
  // document gets 0644 less the umask), and temporary copies of this
  // document left by writers that were killed are removed: only regular
  // files, never a name with a ".lock" or ".owner" of its own (a document of
  // that name). No other file is touched. A ".lock"
  // that is a symbolic link (to anything, or dangling), that is not a regular
  // file (a folder, a FIFO, a device), or that is the same file as the
  // document's ".owner" (a hard link, or an ".owner" that links to it) counts
  // as one that cannot be opened: it is not opened, nor created through the
  // link, and the save runs under the folder's lock alone and removes no
  // copies. A document that is not a regular file (a link to one is) is not
  // opened either: nothing is written, and a load gives absent. In a folder
  // that this process can search but not read, the folder can be neither
  // locked nor listed: only ".lock" keeps writers apart there, and no copies
  // are removed.
  Saved save(const T& value) {
    Saved saved;
    Outcome<std::string> ours = Json::encode(value, Json::EncodeOptions{});
    if (!ours.ok()) return saved;
    const detail::StateDocument::SaveOutcome outcome =
        document_.save(std::move(ours).value(), [&](const Json::Value& merged) {
          saved.merged = Json::fromTree<T>(merged, Json::DecodeOptions{}).optional();
          return saved.merged.has_value();
        });
    saved.written = outcome.written;
    if (!outcome.merged) saved.merged.reset();
    return saved;
  }

  // The caller's `current` value merged with another process's changes, when
  // the file's modification time, size or file number changed since this
  // object last saw it; the caller adopts it. Absent when nothing changed (one
  // stat, no lock, no read), when only the stamp changed, when the file is
  // gone or unreadable or not JSON, when `current` does not encode, or when
  // the merge does not decode; what was seen then stays as it was, so the
  // next save still merges the other process's change. Absent too when the
  // file is over the 64 MiB cap, which is not read: what was seen is then
  // forgotten, and the next save overwrites the file. Never writes.
  std::optional<T> reloadIfChanged(const T& current) {
    std::optional<T> value;
    document_.reloadIfChanged(
        [&]() { return Json::encode(current, Json::EncodeOptions{}).optional(); },
        [&](const Json::Value& merged) {
          value = Json::fromTree<T>(merged, Json::DecodeOptions{}).optional();
          return value.has_value();
        });
    return value;
  }

  // True when this object holds the document's owner lock: already held, or
  // taken now without waiting (the folder is created first). False when
  // another object or process holds it, when the owner file cannot be opened,
  // is a symbolic link (to anything, or dangling; it is neither followed nor
  // created through it) or is not a regular file (a folder, a FIFO, a
  // device), and when it is the same file as the document's ".lock" (a hard
  // link, or a ".lock" that links to it), which every save would wait for
  // while this object owns the document. An owner file deleted or replaced
  // while it was being locked is opened again, so the lock taken is on the
  // file the path names. Held until releaseOwner() or destruction; a child
  // process started with exec does not inherit it.
  bool claimOwner() { return document_.claimOwner(); }

  // Gives the owner lock up; does nothing when it is not held.
  void releaseOwner() { document_.releaseOwner(); }

 private:
  detail::StateDocument document_;
};

}  // namespace tracemark
