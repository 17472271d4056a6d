#pragma once

#include <QTcpServer>
#include <QUdpSocket>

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

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

// Points the stream helpers' status datagrams (ORVANE_HELPER_STATUS_PORT)
// at a free port of this test instead of a running viewer's.
inline bool useOwnHelperStatusPort()
{
    const quint16 port = freeUdpPort();
    if (port == 0)
        return false;
    qputenv("ORVANE_HELPER_STATUS_PORT", QByteArray::number(port));
    return true;
}
