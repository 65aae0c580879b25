// A stand-in for the Mellowcap app in the helper's tests. It reports how it
// was started, then echoes standard input to standard output, as the MCP
// server would own both streams. Report lines, before the echo:
//   pid N | arg HEX (one per argument, bytes in hex) | env HEX or "-" |
//   fds N N ... | sigpipe default/ignored | end
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string hex(const char* text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

void writeAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, size);
    if (n <= 0) _exit(3);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string report = "pid " + std::to_string(getpid()) + "\n";
  for (int i = 0; i < argc; ++i) report += "arg " + hex(argv[i]) + "\n";
  const char* value = getenv("MELLOWCAP_TEST_VALUE");
  report += "env " + (value ? hex(value) : std::string("-")) + "\n";

  std::vector<int> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = atoi(entry->d_name);
      if (fd != dirfd(dir)) fds.push_back(fd);
    }
    closedir(dir);
  }
  std::sort(fds.begin(), fds.end());
  report += "fds";
  for (int fd : fds) report += " " + std::to_string(fd);
  report += "\n";

  struct sigaction action {};
  sigaction(SIGPIPE, nullptr, &action);
  report += std::string("sigpipe ") + (action.sa_handler == SIG_IGN ? "ignored" : "default") + "\n";
  report += "end\n";
  writeAll(report.data(), report.size());

  char buffer[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    writeAll(buffer, static_cast<size_t>(n));
  }
  return 0;
}
