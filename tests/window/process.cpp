#include "process.h"

#include <chrono>
#include <cstdlib>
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

Process::Process(const std::string &path, const std::vector<std::string> &args,
                 const std::vector<std::string> &environment, const std::string &workdir,
                 const std::function<void()> &inChild)
    : out_(std::tmpfile()), err_(std::tmpfile())
{
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;

    dup2(fileno(out_), STDOUT_FILENO);
    dup2(fileno(err_), STDERR_FILENO);
    for (const std::string &entry : environment) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    if (inChild) inChild();
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

Process::~Process()
{
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &waitStatus_, 0);
    }
    std::fclose(out_);
    std::fclose(err_);
}

bool Process::running()
{
    if (!ended_ && waitpid(pid_, &waitStatus_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

Finished Process::finish(double seconds)
{
    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            finished.timedOut = true;
            kill(pid_, SIGKILL);
            waitpid(pid_, &waitStatus_, 0);
            ended_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    finished.exited = WIFEXITED(waitStatus_);
    finished.status = finished.exited ? WEXITSTATUS(waitStatus_) : -1;
    finished.signal = WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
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
