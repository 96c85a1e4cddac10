// Starts a program in its own process and collects what it printed and how it
// ended, killing it if it outlives a deadline.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct Finished {
    bool exited = false;   // ended through exit(), not a signal
    int status = -1;       // exit status, when exited
    int signal = 0;        // the signal that ended it, otherwise
    bool timedOut = false; // killed at the deadline
    std::string out;
    std::string err;
};

class Process {
  public:
    // `environment` holds NAME=VALUE entries to set and NAME entries to remove;
    // `workdir`, when not empty, is the directory it starts in; `inChild`, when
    // given, runs in the new process just before the program is started (to
    // set limits or drop privileges).
    Process(const std::string &path, const std::vector<std::string> &args,
            const std::vector<std::string> &environment, const std::string &workdir = "",
            const std::function<void()> &inChild = {});
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // What it has written to its standard output so far.
    std::string outSoFar() const;
    // Waits up to `seconds` for the end, then kills it.
    Finished finish(double seconds);

  private:
    pid_t pid_ = -1;
    int waitStatus_ = 0;
    bool ended_ = false;
    std::FILE *out_ = nullptr;
    std::FILE *err_ = nullptr;
};

// In the new process, before its program starts: says on its standard error
// that `path` cannot start, at `what`, with errno's reason, and ends it with
// `status`.
[[noreturn]] void failInChild(const char *what, const char *path, int status);

// How a program ended, with what it printed, for a test's message.
std::string howItEnded(const Finished &finished);

Finished runProgram(const std::string &path, const std::vector<std::string> &environment,
                    double seconds);
