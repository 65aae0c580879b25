#include "helper/Startup.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TracemarkCore/bridge/Bridge.h"

namespace tracemark::HelperStartup {
namespace {

// `path` made absolute against the current folder, every symbolic link
// resolved. A path that cannot be resolved (it no longer exists) stays as
// given, made absolute.
std::string resolved(const std::string& path) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string out(real);
    free(real);
    return out;
  }
  if (!path.empty() && path.front() == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// The path without its last component: "/a/b" -> "/a", "/b" -> "/".
std::string withoutLastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  path.resize(slash);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Writes `line` to standard error and ends the process with status 1. A
// closed standard error must not turn the failure into a death by SIGPIPE;
// the signal is ignored only here, after any hand-over has failed, so the app
// never inherits an ignored SIGPIPE.
[[noreturn]] void fail(const std::string& line) {
  signal(SIGPIPE, SIG_IGN);
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    left -= static_cast<size_t>(written);
  }
  exit(1);
}

// Number of bytes of the well-formed sequence that starts at `s[i]`, or the
// length of its maximal ill-formed prefix negated (at least 1).
long sequenceLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlongs
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlongs
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) return -static_cast<long>(k);
    const unsigned char b = byte(i + k);
    const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return -static_cast<long>(k);
  }
  return static_cast<long>(length);
}

}  // namespace

std::optional<std::string> mainExecutable() {
  char buffer[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(length));
}

std::optional<std::string> helperFolder(const std::optional<std::string>& mainExecutable,
                                        std::string_view argument0) {
  std::optional<std::string> fallback;
  if (argument0.find('/') != std::string_view::npos) fallback = resolved(std::string(argument0));
  if (mainExecutable && !mainExecutable->empty()) {
    return withoutLastComponent(resolved(*mainExecutable));
  }
  if (fallback) return withoutLastComponent(*fallback);
  return std::nullopt;
}

std::string appPath(std::string_view folder) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path + appName;
}

bool isExecutableFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const long length = sequenceLength(text, i);
    if (length > 0) {
      out.append(text.substr(i, static_cast<size_t>(length)));
      i += static_cast<size_t>(length);
    } else {
      out += "\xEF\xBF\xBD";
      i += static_cast<size_t>(-length);
    }
  }
  return out;
}

std::vector<std::string> appArguments(const std::string& app, int argc, const char* const* argv) {
  std::vector<std::string> arguments{app, Bridge::flag};
  for (int i = 1; i < argc; ++i) arguments.push_back(repairUtf8(argv[i]));
  return arguments;
}

std::string notBesideText(std::string_view folder) {
  return "mellowcap-mcp: Mellowcap is not beside this helper (" + std::string(folder) +
         "). Run it from Mellowcap.app/Contents/MacOS.\n";
}

std::string couldNotStartText(int error) {
  return "mellowcap-mcp: could not start Mellowcap (" + std::string(strerror(error)) + ")\n";
}

void run(int argc, char** argv) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) fail(couldNotStartText(EINVAL));
  const std::optional<std::string> folder = helperFolder(mainExecutable(), argv[0]);
  if (!folder) fail(couldNotStartText(ENOENT));
  const std::string app = appPath(*folder);
  if (!isExecutableFile(app)) fail(notBesideText(*folder));

  // Fresh copies that are never freed: the process is replaced, or it ends.
  std::vector<char*> vector;
  for (const std::string& argument : appArguments(app, argc, argv)) {
    char* copy = strdup(argument.c_str());
    if (copy == nullptr) fail(couldNotStartText(ENOMEM));
    vector.push_back(copy);
  }
  vector.push_back(nullptr);
  execv(app.c_str(), vector.data());
  const int error = errno;
  fail(couldNotStartText(error));
}

}  // namespace tracemark::HelperStartup
