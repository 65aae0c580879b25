// What the state-file tests share: a fresh folder per test, the records they
// store, plain file access beside the StateFile under test, and system calls
// that fail on demand and record what was asked of them (the tests run as
// root, where permissions stop nothing).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateFile.h"

namespace tracemark::StateFileTesting {

// A folder made for one test and removed, with everything in it, after.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tracemark-state-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the file as another process's atomic write would: a new file
// renamed over the old one.
inline void replaceBytes(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".other";
  std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes;
  std::filesystem::rename(temporary, path);
}

// The names in `folder` that start with `prefix`.
inline std::vector<std::string> namesStartingWith(const std::string& folder,
                                                  std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

// What `body` returns when run in a child process of its own; absent when
// the child gave no answer within `seconds` (it is killed then) or died. A
// step that waits forever fails its test this way instead of hanging the
// suite. The child ends with _exit, so the test's folders outlive it, and a
// child whose body throws ends there too, rather than run the rest of the
// suite as a second test process.
template <class Body>
auto inChild(int seconds, Body body) -> std::optional<decltype(body())> {
  using Result = decltype(body());
  static_assert(std::is_trivially_copyable_v<Result>);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    try {
      const Result result = body();
      const bool sent = ::write(fds[1], &result, sizeof result) == sizeof result;
      _exit(sent ? 0 : 1);
    } catch (...) {
      _exit(1);
    }
  }
  ::close(fds[1]);
  std::optional<Result> answer;
  if (pid > 0) {
    pollfd ready{.fd = fds[0], .events = POLLIN, .revents = 0};
    Result result{};
    if (::poll(&ready, 1, seconds * 1000) == 1 &&
        ::read(fds[0], &result, sizeof result) == sizeof result) {
      answer = result;
    } else {
      ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
  }
  ::close(fds[0]);
  return answer;
}

// A small settings record. Its keys are not in sorted order ("n" sorts
// before "name"), so a merged write shows.
struct Doc {
  std::string name{};
  int64_t n = 0;
  std::vector<std::string> tags{};
  double scale = 1;  // NaN makes the record fail to encode
};

}  // namespace tracemark::StateFileTesting

namespace tracemark {

template <>
struct Json::Codec<StateFileTesting::Doc> : Json::RecordCodec<StateFileTesting::Doc> {
  template <class Io, class D>
  static void fields(Io& io, D& d) {
    io.defaulted("name", d.name);
    io.defaulted("n", d.n);
    io.defaulted("tags", d.tags);
    io.defaulted("scale", d.scale);
  }
};

}  // namespace tracemark

namespace tracemark::StateFileTesting {

inline bool operator==(const Doc& a, const Doc& b) { return Json::fieldsEqual(a, b); }

inline std::ostream& operator<<(std::ostream& out, const Doc& d) {
  const Outcome<std::string> text = Json::encode(d, {});
  return out << (text.ok() ? *text : "(unencodable)");
}

// The bytes a StateFile writes for `d` unmerged.
inline std::string encoded(const Doc& d) { return *Json::encode(d, {}); }

// The real system calls, with faults switched on by the test and a record of
// the opens and locks made.
class FaultyCalls : public StateFileCalls {
 public:
  // open() of a path ending in `suffix` fails with `error`, for one access
  // mode (O_RDONLY, O_WRONLY, O_RDWR) or, with -1, for all.
  struct OpenFault {
    std::string suffix;
    int accessMode = -1;
    int error = EACCES;
  };
  std::vector<OpenFault> openFaults;
  int readError = 0;  // each fails with its error when not 0
  int writeError = 0;
  int fsyncError = 0;
  int renameError = 0;
  int fchmodError = 0;
  // The next lock calls fail with these errors, in order, before reaching
  // the system.
  std::vector<int> lockErrors;
  // Runs once, when a read() of the file at `afterReadPath` reaches its end.
  std::string afterReadPath;
  std::function<void()> afterRead;
  // Runs once, right after an open() of `afterOpenPath` succeeded.
  std::string afterOpenPath;
  std::function<void()> afterOpen;

  struct Lock {
    std::string path;
    int accessMode;  // of the descriptor locked
    int operation;
    int result;
    ino_t fileNumber;  // of the file locked
  };
  std::vector<Lock> locks;               // every flock() that reached the system
  std::map<std::string, int> readOpens;  // successful read-only opens by path
  int64_t bytesRead = 0;                 // by every read() that succeeded

  // Exclusive lock calls on a ".lock" side file that succeeded.
  int exclusiveLocks() const {
    int count = 0;
    for (const Lock& l : locks) {
      const bool sideFile =
          l.path.size() >= 5 && l.path.compare(l.path.size() - 5, 5, ".lock") == 0;
      count += sideFile && (l.operation & LOCK_EX) && l.result == 0;
    }
    return count;
  }

  int open(const char* path, int flags, mode_t mode) override {
    const std::string_view p(path);
    for (const OpenFault& f : openFaults) {
      const bool suffix = p.size() >= f.suffix.size() &&
                          p.compare(p.size() - f.suffix.size(), f.suffix.size(), f.suffix) == 0;
      if (suffix && (f.accessMode < 0 || (flags & O_ACCMODE) == f.accessMode)) {
        errno = f.error;
        return -1;
      }
    }
    const int fd = StateFileCalls::open(path, flags, mode);
    if (fd >= 0) {
      descriptors_[fd] = Descriptor{path, flags & O_ACCMODE};
      if ((flags & O_ACCMODE) == O_RDONLY) ++readOpens[path];
      if (afterOpen && p == afterOpenPath) {
        std::function<void()> once = std::move(afterOpen);
        afterOpen = nullptr;
        once();
      }
    }
    return fd;
  }
  ssize_t read(int fd, void* buffer, size_t size) override {
    if (readError != 0) return fail(readError);
    const ssize_t n = StateFileCalls::read(fd, buffer, size);
    if (n > 0) bytesRead += n;
    if (n == 0 && afterRead && descriptors_[fd].path == afterReadPath) {
      std::function<void()> once = std::move(afterRead);
      afterRead = nullptr;
      once();
    }
    return n;
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    if (writeError != 0) return fail(writeError);
    return StateFileCalls::write(fd, buffer, size);
  }
  int fsync(int fd) override {
    if (fsyncError != 0) return fail(fsyncError);
    return StateFileCalls::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    if (renameError != 0) return fail(renameError);
    return StateFileCalls::rename(from, to);
  }
  int fchmod(int fd, mode_t mode) override {
    if (fchmodError != 0) return fail(fchmodError);
    return StateFileCalls::fchmod(fd, mode);
  }
  int flock(int fd, int operation) override {
    if ((operation & LOCK_EX) && !lockErrors.empty()) {
      const int error = lockErrors.front();
      lockErrors.erase(lockErrors.begin());
      return fail(error);
    }
    const int result = StateFileCalls::flock(fd, operation);
    struct stat info {};
    ::fstat(fd, &info);
    locks.push_back(
        Lock{descriptors_[fd].path, descriptors_[fd].accessMode, operation, result, info.st_ino});
    return result;
  }
  int close(int fd) override {
    descriptors_.erase(fd);
    return StateFileCalls::close(fd);
  }

 private:
  struct Descriptor {
    std::string path;
    int accessMode = -1;
  };
  static int fail(int error) {
    errno = error;
    return -1;
  }
  std::map<int, Descriptor> descriptors_;
};

}  // namespace tracemark::StateFileTesting
