/*
 * Runs a measured program as a child process. start() forks and execs it with stdout on a pipe and
 * stderr on /dev/null. readLine() and waitForLine() pull its output through a line buffer under
 * poll() deadlines, and terminate() or waitFor() reaps it with wait4() to fill Usage. m_pid is -1
 * whenever no child is held and reaping sets it back to -1, so later terminate() calls and the
 * destructor leave the old pid alone.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

double ChildProcess::monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 2 s and 500000000 ns give 2500 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        terminate();
    if (m_out >= 0)
        ::close(m_out);
}

bool ChildProcess::start(const std::vector<std::string> &args, const std::vector<std::string> &env,
                         const std::string &workDir)
{
    // Everything the child needs is made before fork(): after it, only
    // async-signal-safe calls until exec.
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // An inherited entry is dropped when some env entry starts with its name plus "=": env
        // {"PATH=/x"} drops PATH but keeps PATHX.
        const bool replaced = std::any_of(env.begin(), env.end(),
                                          [&](const std::string &v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    int pipeFds[2];
    // The read end is close-on-exec so the exec'd program does not hold it; the copy dup2 puts on
    // stdout does not carry that flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // If /dev/null cannot be opened, the child keeps this process's stderr.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_startedMs = monotonicMs();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        if (devNull >= 0)
            ::dup2(devNull, STDERR_FILENO);
        // A failed chdir or execve exits with 127; start() still returns true, and 127 shows up in
        // the reaped status.
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (m_pid < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    // The write end was closed above, so read() sees end of file once the child's copies are
    // closed.
    m_out = pipeFds[0];
    m_buffer.clear();
    return true;
}

bool ChildProcess::readLine(std::string *line, int timeoutMs)
{
    const double deadline = monotonicMs() + timeoutMs;
    for (;;) {
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            *line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return true;
        }
        // The time left is computed again on each pass; a poll timeout or interruption loops back
        // to this check.
        const int left = int(deadline - monotonicMs());
        if (m_out < 0 || left <= 0)
            return false;
        pollfd p { m_out, POLLIN, 0 };
        if (::poll(&p, 1, left) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(m_out, chunk, sizeof chunk);
        // End of file or an error closes the pipe; buffered text without a final newline is never
        // returned.
        if (n <= 0) {
            ::close(m_out);
            m_out = -1;
            return false;
        }
        m_buffer.append(chunk, size_t(n));
    }
}

bool ChildProcess::waitForLine(const std::string &prefix, std::string *rest, int timeoutMs)
{
    const double deadline = monotonicMs() + timeoutMs;
    std::string line;
    // The deadline covers all the lines read, not each one; lines without the prefix are
    // discarded.
    while (readLine(&line, std::max(0, int(deadline - monotonicMs())))) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            *rest = line.substr(prefix.size());
            return true;
        }
    }
    return false;
}

ChildProcess::Usage ChildProcess::terminate()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
    return reap();
}

ChildProcess::Usage ChildProcess::waitFor(int timeoutMs)
{
    const double deadline = monotonicMs() + timeoutMs;
    Usage u;
    while (m_pid > 0 && monotonicMs() < deadline) {
        if (reap(WNOHANG, &u))
            return u;
        // Drain the output meanwhile, so that a talkative child never blocks.
        std::string ignored;
        // Once the pipe is closed, readLine returns at once, so the sleep keeps the loop from
        // spinning.
        if (!readLine(&ignored, 20) && m_out < 0)
            ::usleep(20000);
    }
    // On timeout, or with no child, the result comes from terminate(); with no child that is a
    // default Usage with status -1.
    return terminate();
}

ChildProcess::Usage ChildProcess::reap()
{
    Usage u;
    reap(0, &u);
    return u;
}

bool ChildProcess::reap(int flags, Usage *u)
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    rusage usage {};
    if (::wait4(m_pid, &status, flags, &usage) != m_pid)
        return false;
    u->cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    u->wallSeconds = (monotonicMs() - m_startedMs) / 1e3;
    u->peakRssKiB = usage.ru_maxrss;
    u->status = status;
    m_pid = -1;
    return true;
}
