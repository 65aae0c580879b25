// Runs a program as a real child process with exact arguments, environment,
// working folder and standard input, and collects its output and how it
// ended. The helper's tests use it to check what survives execv: process id,
// descriptors, streams and argument bytes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace tracemark::ChildProcess {

struct Run {
  std::string program;                 // the file given to execve
  std::vector<std::string> arguments;  // the whole argument list, argument 0 included
  std::vector<std::string> extraEnv;   // "NAME=value" entries added to this process's environment
  std::string workingFolder;           // empty: this process's
  std::string input;                   // written to standard input, which is then closed
  bool closedStandardError = false;    // standard error is a pipe whose reader is gone
  int inheritedFd = -1;                // a descriptor left open across exec
  int timeoutSeconds = 10;             // then the child is killed
};

struct Outcome {
  pid_t pid = -1;
  bool exited = false;  // ended by exit(); else by a signal (or timed out)
  int status = -1;      // the exit status, or the signal number
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Starts `run`, feeds its input, reads both outputs to the end and reaps it.
// A child still running after `run.timeoutSeconds` is killed.
inline Outcome start(const Run& run) {
  signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test with its stdin
  int in[2], out[2], err[2], dead[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) ||
      pipe2(dead, O_CLOEXEC)) {
    return {};
  }
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  for (const std::string& e : run.extraEnv) envText.push_back(e);
  std::vector<char*> argv, envp;
  for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (!run.workingFolder.empty() && chdir(run.workingFolder.c_str()) != 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (run.closedStandardError) {
      close(dead[0]);
      dup2(dead[1], 2);
    } else {
      dup2(err[1], 2);
    }
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != run.inheritedFd) close(fd);
    }
    execve(run.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(dead[0]);
  close(dead[1]);

  Outcome outcome;
  outcome.pid = pid;
  size_t fed = 0;
  int inFd = in[1];
  if (run.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  timespec began{};
  clock_gettime(CLOCK_MONOTONIC, &began);
  while (outFd >= 0 || errFd >= 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - began.tv_sec > run.timeoutSeconds) {
      kill(pid, SIGKILL);
      outcome.timedOut = true;
      break;
    }
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(fds, 3, 200) < 0) continue;
    char buffer[4096];
    for (int k = 0; k < 2; ++k) {
      int& fd = k == 0 ? outFd : errFd;
      std::string& sink = k == 0 ? outcome.out : outcome.err;
      if (fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          sink.append(buffer, static_cast<size_t>(n));
        } else {
          close(fd);
          fd = -1;
        }
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(inFd, run.input.data() + fed, run.input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n <= 0 || fed == run.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

}  // namespace tracemark::ChildProcess
