/*
 * Serves each loopback HTTP request by reading until the blank line that ends its headers,
 * recording the request target, and then either answering in the current mode or, in Hold mode,
 * parking the socket until release(). Each client disconnect is counted and frees that socket's
 * request buffer.
 */
#include "FakeQueryServer.h"

FakeQueryServer::FakeQueryServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeQueryServer::onConnection);
}

QByteArray FakeQueryServer::headers(qint64 length)
{
    QByteArray h = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n";
    // A negative length leaves out Content-Length, so with Connection: close the body ends only
    // when the connection does.
    if (length >= 0)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return h + "\r\n";
}

void FakeQueryServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Null once the request was read: later bytes are ignored.
        auto *request = new QByteArray("");
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, request] {
            ++m_closed;
            delete request;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            if (request->isNull())
                return;   // answered already
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            // The target is the second space-separated word of the request line: "GET
            // /query/?jid=a HTTP/1.1" gives "/query/?jid=a".
            const QString target = QString::fromLatin1(request->split(' ').value(1));
            *request = QByteArray();
            m_targets << target;
            if (m_mode == Mode::Hold)
                m_held << socket;
            else
                answer(socket);
            emit requestReceived(target);
        });
    }
}

void FakeQueryServer::answer(QTcpSocket *socket)
{
    switch (m_mode) {
    case Mode::Answer:
    case Mode::Hold:
        socket->write(headers(m_body.size()) + m_body);
        socket->disconnectFromHost();
        break;
    case Mode::Trickle: {
        socket->write(headers(-1));
        auto *timer = new QTimer(socket);
        // The byte position lives on the heap, shared by the timer's calls, and is deleted when
        // the timer goes with its parent socket.
        int *next = new int(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, next] {
            socket->write(m_body.mid(*next % m_body.size(), 1));
            ++*next;
        });
        connect(timer, &QObject::destroyed, [next] { delete next; });
        timer->start(50);
        break;
    }
    case Mode::Flood: {
        socket->write(headers(-1));
        // Refill whenever the kernel took what was written.
        const QByteArray chunk = m_body.repeated(qMax(1, 16384 / qMax(1, m_body.size())));
        // A 100-byte body is repeated 163 times into a 16300-byte chunk, and a new chunk is queued
        // only while less than one chunk is still waiting to be written.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
            if (socket->bytesToWrite() < chunk.size())
                socket->write(chunk);
        });
        socket->write(chunk);
        break;
    }
    }
}

void FakeQueryServer::release()
{
    // The held list is copied and emptied before answering; sockets already deleted after their
    // client left read as null through their QPointer and are skipped.
    const QList<QPointer<QTcpSocket>> held = m_held;
    m_held.clear();
    for (const QPointer<QTcpSocket> &socket : held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            answer(socket);
    }
}
