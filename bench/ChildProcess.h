#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program the benchmark measures from outside: started with fork/exec, its
// standard output read line by line through a pipe, and reaped with wait4()
// for the CPU time and peak memory of the process and its threads. Plain
// POSIX, without QProcess, whose child-reaping would race wait4().
class ChildProcess
{
public:
    struct Usage
    {
        double cpuSeconds = 0;   // user + system
        double wallSeconds = 0;  // from start() to the reaping
        long peakRssKiB = 0;     // ru_maxrss
        int status = -1;         // as from waitpid
    };

    ChildProcess() = default;
    ~ChildProcess(); // kills and reaps a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // args[0] is the program's path. env entries ("NAME=value") are added to
    // (or replace those of) this process's environment. Standard error goes
    // to /dev/null. False when the program cannot be started.
    bool start(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
               const std::string &workDir = {});
    // The next line of standard output without its newline; false at the end
    // of the output or when none came within timeoutMs.
    bool readLine(std::string *line, int timeoutMs);
    // The first line that begins with prefix, the rest of it in *rest.
    bool waitForLine(const std::string &prefix, std::string *rest, int timeoutMs);
    // SIGTERM, then reaps. waitFor() reaps a child that ends by itself,
    // killing it after timeoutMs.
    Usage terminate();
    Usage waitFor(int timeoutMs);
    pid_t pid() const { return m_pid; }

    // CLOCK_MONOTONIC in milliseconds, the clock the start-up probes print.
    static double monotonicMs();

private:
    Usage reap();
    // wait4() with flags; true when the child was reaped into *u.
    bool reap(int flags, Usage *u);

    pid_t m_pid = -1;
    int m_out = -1;
    double m_startedMs = 0;
    std::string m_buffer;
};
