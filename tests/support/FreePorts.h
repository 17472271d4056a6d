#pragma once

#include <QTcpServer>

// Free loopback ports for servers a test starts: taken by nobody at the
// moment of asking.

// PORT such that PORT .. PORT+count-1 are all free (a stream helper pair,
// and the talk port after it).
inline quint16 freePortRun(int count)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer servers[4];
        if (count < 1 || count > 4 || !servers[0].listen(QHostAddress::LocalHost))
            return 0;
        const int first = servers[0].serverPort();
        bool free = first + count - 1 <= 65535;
        for (int i = 1; free && i < count; ++i)
            free = servers[i].listen(QHostAddress::LocalHost, quint16(first + i));
        if (free)
            return quint16(first);
    }
    return 0;
}

// PORT such that PORT and PORT+1 are both free (a stream helper pair).
inline quint16 freePortPair()
{
    return freePortRun(2);
}
