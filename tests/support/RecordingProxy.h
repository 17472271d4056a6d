#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A TCP relay on 127.0.0.1 that forwards every connection to a target port
// and keeps a copy of what the clients sent, so that a test can check what
// actually went over the wire in the clear. Runs on the test's event loop:
// wait with QSignalSpy/QTRY_* while the client talks through it.
class RecordingProxy : public QObject
{
    Q_OBJECT
public:
    explicit RecordingProxy(quint16 targetPort, QObject *parent = nullptr);

    bool listen();
    // Rewrites what the server sends before the client gets it (e.g. a
    // relay that strips an offer); applied to each chunk as it arrives.
    void setServerFilter(std::function<QByteArray(const QByteArray &)> filter) { m_serverFilter = std::move(filter); }
    quint16 port() const { return m_server.serverPort(); }

    // Everything the clients sent, all connections in order of arrival.
    QByteArray clientBytes() const { return m_clientBytes; }
    int connectionCount() const { return m_connections; }

private:
    void onNewConnection();

    QTcpServer m_server;
    quint16 m_targetPort;
    std::function<QByteArray(const QByteArray &)> m_serverFilter;
    QByteArray m_clientBytes;
    int m_connections = 0;
};
