#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Loopback ports for servers a test starts, its own for as long as it runs.
//
// A test often holds a port number for minutes and binds it only now and
// then (a stream helper per test function). Two things may take it in
// between: any outgoing connection on the machine, whose local port the
// kernel picks from its ephemeral range, and another test program that
// picked the same number. So the ports come from below the ephemeral
// range, where the kernel picks none, and each is claimed with a lock file
// in a folder all test programs share; the lock goes with the process,
// however it ends. The local stack (sim/stack) takes its own ports from a
// band below this one.
namespace FreePorts {

constexpr int k_first = 27000;

// The first port of the kernel's ephemeral range (32768 by default).
inline int ephemeralStart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    const int first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt();
    return first > 0 ? first : 32768;
}

// Locks PORT's file without waiting: the descriptor, or -1 when another
// process holds it.
inline int claim(const QString &dir, int port)
{
    const int fd = ::open(QFile::encodeName(QStringLiteral("%1/%2").arg(dir).arg(port)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace FreePorts

// PORT such that PORT .. PORT+count-1 are free and this process's alone
// (a stream helper pair, and the talk port after it); 0 when none is.
inline quint16 freePortRun(int count)
{
    // Held until the process ends.
    static std::vector<int> held;
    const QString dir = QDir::tempPath() + QStringLiteral("/orvane-test-ports");
    const int last = std::max(FreePorts::k_first + 100, FreePorts::ephemeralStart()) - count;
    if (count < 1 || count > 4 || !QDir().mkpath(dir))
        return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int first = FreePorts::k_first + int(QRandomGenerator::global()->bounded(last - FreePorts::k_first));
        std::vector<int> locks;
        bool free = true;
        for (int i = 0; free && i < count; ++i) {
            const int fd = FreePorts::claim(dir, first + i);
            if (fd >= 0)
                locks.push_back(fd);
            QTcpServer probe;
            free = fd >= 0 && probe.listen(QHostAddress::LocalHost, quint16(first + i));
        }
        if (free) {
            held.insert(held.end(), locks.begin(), locks.end());
            return quint16(first);
        }
        for (int fd : locks)
            ::close(fd);
    }
    return 0;
}

// PORT such that PORT and PORT+1 are both free (a stream helper pair).
inline quint16 freePortPair()
{
    return freePortRun(2);
}
