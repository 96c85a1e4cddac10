/*
 * Runs a program in a forked child whose output goes to two temporary files, so it can print any
 * amount without blocking on a reader. The constructor returns in the parent right after the fork,
 * while the child sets itself up and becomes the program. running() reaps the child and records
 * that in ended_, which finish() and the destructor consult before they signal or wait.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string readAll(std::FILE *file)
{
    std::string text;
    char buffer[4096];
    std::rewind(file);
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

} // namespace

void failInChild(const char *what, const char *path, int status)
{
    // In the new process of a forked test, so without allocating.
    char message[512];
    // snprintf returns the length the whole message would have had, so the write is capped at the
    // 511 characters that fit.
    const int length = std::snprintf(message, sizeof message, "cannot start %s: %s: %s\n", path,
                                     what, std::strerror(errno));
    if (length > 0)
        (void)!write(STDERR_FILENO, message,
                     std::min(static_cast<size_t>(length), sizeof message - 1));
    // Unlike exit(), this runs no exit handlers and flushes no stdio buffers copied from the
    // parent.
    _exit(status);
}

std::string howItEnded(const Finished &finished)
{
    // The deadline is tested first, because a program killed there also counts as ended by a
    // signal.
    std::string how = finished.timedOut ? "it was still running at its deadline, and was killed"
                      : finished.exited ? "it exited with status " + std::to_string(finished.status)
                                        : "it ended by signal " + std::to_string(finished.signal);
    if (!finished.out.empty()) how += "\nits standard output:\n" + finished.out;
    if (!finished.err.empty()) how += "\nits standard error:\n" + finished.err;
    return how;
}

Process::Process(const std::string &path, const std::vector<std::string> &args,
                 const std::vector<std::string> &environment, const std::string &workdir,
                 const std::function<void()> &inChild)
    : out_(std::tmpfile()), err_(std::tmpfile())
{
    // Built before the fork, so that reporting a failed chdir neither allocates nor disturbs
    // errno.
    const std::string intoWorkdir = "changing to the folder " + workdir;
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;

    dup2(fileno(out_), STDOUT_FILENO);
    dup2(fileno(err_), STDERR_FILENO);
    for (const std::string &entry : environment) {
        // The first '=' splits the entry, so A=B=C sets A to B=C.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // The streams and environment are already the program's here, but the working directory is
    // still the parent's.
    if (inChild) inChild();
    if (!workdir.empty() && chdir(workdir.c_str()) != 0)
        failInChild(intoWorkdir.c_str(), path.c_str(), 126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // Returns only on failure; a relative path is resolved from the new working directory.
    execv(path.c_str(), argv.data());
    failInChild("execv", path.c_str(), 127);
}

Process::~Process()
{
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &waitStatus_, 0);
    }
    std::fclose(out_);
    std::fclose(err_);
}

std::string Process::outSoFar() const
{
    // pread: the program writes through the same open file, whose offset must
    // stay where its writing left it.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = pread(fileno(out_), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool Process::running()
{
    // WNOHANG makes waitpid return 0 while the child runs; it returns the pid once, when it reaps
    // the child.
    if (!ended_ && waitpid(pid_, &waitStatus_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

Finished Process::finish(double seconds)
{
    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        // Checked after running(), so a program found to have ended is not reported as timed out,
        // however late that is noticed.
        if (std::chrono::steady_clock::now() > deadline) {
            finished.timedOut = true;
            kill(pid_, SIGKILL);
            waitpid(pid_, &waitStatus_, 0);
            ended_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a kill at the deadline this yields exited false, status -1 and signal SIGKILL, beside
    // timedOut.
    finished.exited = WIFEXITED(waitStatus_);
    finished.status = finished.exited ? WEXITSTATUS(waitStatus_) : -1;
    finished.signal = WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
    // Rewinding moves the offset the child shares, so the files are read this way after its end;
    // outSoFar() serves before that.
    finished.out = readAll(out_);
    finished.err = readAll(err_);
    return finished;
}

Finished runProgram(const std::string &path, const std::vector<std::string> &environment,
                    double seconds)
{
    Process process(path, {}, environment);
    return process.finish(seconds);
}
