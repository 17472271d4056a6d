/*
 * Relays each local client connection to a second socket aimed at the target port, copying client
 * bytes into m_clientBytes and passing server bytes through the optional filter. For each
 * connection, client bytes that arrive before the upstream socket connects are held in a buffer
 * the lambdas share, then flushed once it connects. Closing either side closes the other.
 */
#include "RecordingProxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

RecordingProxy::RecordingProxy(quint16 targetPort, QObject *parent)
    : QObject(parent), m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingProxy::onNewConnection);
}

bool RecordingProxy::listen()
{
    // Port 0 lets the system choose a free port; port() reports it after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void RecordingProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connections;
        // Parented to the client, so the client's deleteLater also deletes it.
        auto *upstream = new QTcpSocket(client);
        // Bytes from the client wait here until the upstream connection is up.
        auto pending = std::make_shared<QByteArray>();

        connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, pending] {
            const QByteArray data = client->readAll();
            m_clientBytes += data;
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(data);
            else
                pending->append(data);
        });
        connect(upstream, &QTcpSocket::connected, client, [upstream, pending] {
            upstream->write(*pending);
            pending->clear();
        });
        connect(upstream, &QTcpSocket::readyRead, client,
                [this, client, upstream] {
                    const QByteArray data = upstream->readAll();
                    client->write(m_serverFilter ? m_serverFilter(data) : data);
                });
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}
