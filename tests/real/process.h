// Starts a program in its own process and collects what it printed and how it
// ended, killing it if it outlives a deadline.
#pragma once

#include <string>
#include <vector>

struct Finished {
    bool exited = false;   // ended through exit(), not a signal
    int status = -1;       // exit status, when exited
    int signal = 0;        // the signal that ended it, otherwise
    bool timedOut = false; // killed at the deadline
    std::string out;
    std::string err;
};

// `environment` holds NAME=VALUE entries to set and NAME entries to remove.
Finished runProgram(const std::string &path, const std::vector<std::string> &environment,
                    double seconds);
