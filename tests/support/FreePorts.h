#pragma once

#include <QTcpServer>

// Free loopback ports for servers a test starts: taken by nobody at the
// moment of asking.

// PORT such that PORT and PORT+1 are both free (a stream helper pair).
inline quint16 freePortPair()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first, second;
        if (first.listen(QHostAddress::LocalHost) && first.serverPort() < 65535
            && second.listen(QHostAddress::LocalHost, first.serverPort() + 1))
            return first.serverPort();
    }
    return 0;
}
