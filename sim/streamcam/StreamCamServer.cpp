/*
 * Runs the camera's listening sockets on a thread of their own. StreamCamServer checks the
 * options, moves a StreamCamWorker to its QThread, and calls into it with blocking or queued
 * invocations. The worker accepts connections and, in HelperPair mode, reads the HTTP request head
 * first. It hands each socket to a StreamSession, which it keeps as a direct child and finds again
 * by scanning its children. Session signals are relayed through the worker to the server's signals
 * across the threads, and stop deletes the worker on its own thread before quitting that thread.
 */
#include "StreamCamServer.h"

#include "StreamSession.h"

#include <QPointer>
#include <QSharedPointer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace {

// A request head longer than this without a blank line closes the connection.
constexpr int k_maxRequestHead = 8192;
constexpr int k_requestTimeoutMs = 5000;
// The number of tries to find a free adjacent pair when the system picks the port.
constexpr int k_pairSearchTries = 50;

} // namespace

// Owns the listening sockets and the sessions; lives on the server's thread.
class StreamCamWorker : public QObject
{
    Q_OBJECT

public:
    explicit StreamCamWorker(const StreamCamOptions &options)
        : m_options(options)
    {
    }

    // A system-picked first port in pair mode is tried with its successor. If the successor is
    // taken, both are closed and a new pick is made. A fixed port gets one try, and error keeps
    // the last failure's message.
    bool listen(quint16 *port, QString *error)
    {
        const bool pair = m_options.mode == StreamCamOptions::Mode::HelperPair;
        const int tries = pair && m_options.port == 0 ? k_pairSearchTries : 1;
        for (int attempt = 0; attempt < tries; ++attempt) {
            // Closes the servers of a failed try so that a half pair does not stay open.
            closeServers();
            if (!listenOne(0, m_options.port, error))
                continue;
            if (!pair || listenOne(1, quint16(m_servers[0]->serverPort() + 1), error)) {
                *port = m_servers[0]->serverPort();
                return true;
            }
        }
        closeServers();
        return false;
    }

    void seek(const QDateTime &position)
    {
        for (StreamSession *session : findChildren<StreamSession *>(QString(), Qt::FindDirectChildrenOnly))
            session->seek(position);
    }

signals:
    void sessionStarted(const QString &peer);
    void sessionFinished(const QString &peer);
    void playbackPosition(qint64 clockMs);

private:
    bool listenOne(int slot, quint16 port, QString *error)
    {
        // The server is parented to the worker, so it is destroyed with the worker on the worker's
        // thread.
        auto *server = new QTcpServer(this);
        if (!server->listen(m_options.address, port)) {
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(m_options.address.toString())
                         .arg(port)
                         .arg(server->errorString());
            delete server;
            return false;
        }
        m_servers[slot] = server;
        connect(server, &QTcpServer::newConnection, this, [this, slot] { onNewConnection(slot); });
        return true;
    }

    void closeServers()
    {
        for (auto &server : m_servers) {
            // The QPointer may already be null, and deleting null does nothing.
            delete server.data();
            server = nullptr;
        }
    }

    void onNewConnection(int slot)
    {
        // Drains every pending connection, because one newConnection signal can stand for several.
        while (QTcpSocket *socket = m_servers[slot]->nextPendingConnection()) {
            if (m_options.mode == StreamCamOptions::Mode::HelperPair)
                readRequest(slot, socket);
            else
                attach(slot, socket);
        }
    }

    // The helpers answer the viewer's "GET /<path> HTTP/1.0" with a reply
    // head; the stream follows the blank line.
    void readRequest(int slot, QTcpSocket *socket)
    {
        // The head lives as long as the connections that read it.
        const auto head = QSharedPointer<QByteArray>::create();
        // The signals are dropped before the abort so that the disconnected and readyRead handlers
        // do not run on a socket being torn down.
        auto refuse = [socket](const char *why) {
            qWarning("streamcam: %s, closing", why);
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        };
        connect(socket, &QTcpSocket::disconnected, socket, [socket] {
            socket->disconnect();
            socket->deleteLater();
        });
        // The timer's context is the socket, so a socket deleted first cancels the timer. The
        // streaming property tells the timer that a request already came.
        QTimer::singleShot(k_requestTimeoutMs, socket, [socket, refuse] {
            if (!socket->property("streaming").toBool())
                refuse("no request in time");
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, slot, socket, head, refuse] {
            // Reads at most one byte past the limit, so a head that is too long shows up without
            // reading further.
            head->append(socket->read(k_maxRequestHead + 1 - head->size()));
            const int end = head->indexOf("\r\n\r\n");
            if (end < 0) {
                // A terminator found in the bytes read takes precedence over this size check.
                if (head->size() > k_maxRequestHead)
                    refuse("request head too long");
                return;
            }
            const QByteArray requestLine = head->left(head->indexOf("\r\n"));
            if (!requestLine.startsWith("GET ")) {
                refuse("not a GET request");
                return;
            }
            qInfo("streamcam: %s on port %u", requestLine.constData(), unsigned(socket->localPort()));
            // Removes the request handlers, the disconnected cleanup among them, before the
            // session takes over the socket.
            socket->disconnect();
            socket->setProperty("streaming", true);
            socket->write("HTTP/1.0 200 OK\r\n"
                          "Content-Type: application/octet-stream\r\n"
                          "Cache-Control: no-cache\r\n"
                          "\r\n");
            // The reply head is written before attach, so it comes before any stream bytes.
            attach(slot, socket);
        });
    }

    void attach(int slot, QTcpSocket *socket)
    {
        // The second connection of a helper pair joins the newest stream
        // that never had a connection on its port.
        if (m_options.mode == StreamCamOptions::Mode::HelperPair) {
            // Children are scanned from the last to the first. A session that is finishing or
            // already had this slot is skipped, and if none fits a new session is made.
            const auto sessions = findChildren<StreamSession *>(QString(), Qt::FindDirectChildrenOnly);
            for (auto it = sessions.crbegin(); it != sessions.crend(); ++it) {
                if (!(*it)->isFinishing() && !(*it)->hadSlot(slot)) {
                    (*it)->attach(slot, socket);
                    return;
                }
            }
        }
        auto *session = new StreamSession(m_options, this);
        QString error;
        // On failure the socket is closed and freed, and no signal is emitted.
        if (!session->open(&error)) {
            qWarning("streamcam: %s", qPrintable(error));
            delete session;
            socket->abort();
            socket->deleteLater();
            return;
        }
        connect(session, &StreamSession::position, this, &StreamCamWorker::playbackPosition);
        connect(session, &StreamSession::finished, this, [this, session] {
            emit sessionFinished(session->peer());
            // Deleted later, so the session's emission of finished returns before the session is
            // destroyed.
            session->deleteLater();
        });
        session->attach(slot, socket);
        qInfo("streamcam: stream to %s", qPrintable(session->peer()));
        emit sessionStarted(session->peer());
    }

    StreamCamOptions m_options;
    QPointer<QTcpServer> m_servers[2];
};

quint16 StreamCamOptions::defaultPort(Mode mode)
{
    switch (mode) {
    case Mode::LanLive:
        return 10547;
    case Mode::LanPlayback:
        return 10548;
    case Mode::HelperPair:
        return 36184;
    }
    // Reached only for a value outside the enum.
    return 0;
}

int StreamCamOptions::effectiveBitrateKbps() const
{
    // An explicit rate wins. Otherwise 640x360 at 15 fps gives 3,456,000 / 10,000 = 345 kbps, and
    // the floor is 128.
    if (bitrateKbps > 0)
        return bitrateKbps;
    // About 0.1 bit per pixel: 1280x720 at 15 fps gives 1.4 Mbit/s.
    return std::max(128, int(qint64(width) * height * frameRate / 10000));
}

// Checks the groups in order and reports only the first one that fails.
bool StreamCamOptions::validate(QString *error) const
{
    if (width < 16 || height < 16 || width > 1920 || height > 1080 || width % 2 || height % 2) {
        *error = QStringLiteral("size must be even and between 16x16 and 1920x1080");
        return false;
    }
    if (frameRate < 1 || frameRate > 60) {
        *error = QStringLiteral("frame rate must be 1 to 60");
        return false;
    }
    if (noise < 0 || noise > 64) {
        *error = QStringLiteral("noise must be 0 to 64");
        return false;
    }
    if (keyIntervalMs < 1) {
        *error = QStringLiteral("key frame interval must be positive");
        return false;
    }
    if (packetPayload < 1 || packetPayload > PacketFramer::k_maxPayload) {
        *error = QStringLiteral("packet payload must be 1 to 65535 bytes");
        return false;
    }
    // In pair mode, port 65,535 would leave no PORT+1 in quint16. Port 0 passes because a free
    // pair is searched for.
    if (mode == Mode::HelperPair && port == 65535) {
        *error = QStringLiteral("the helper pair needs PORT+1");
        return false;
    }
    if (isPlayback()
        && (!rangeStart.isValid() || !rangeEnd.isValid() || rangeStart >= rangeEnd || playbackSpeed <= 0)) {
        *error = QStringLiteral("playback needs a range start before its end and a positive speed");
        return false;
    }
    if (garbageBytes < 0 || garbageBeforePacket < 1 || duplicateEvery < 0 || dropAfterMs < 0 || stallAfterMs < 0
        || stallForMs < 0) {
        *error = QStringLiteral("fault settings must not be negative");
        return false;
    }
    return true;
}

StreamCamServer::StreamCamServer(const StreamCamOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

StreamCamServer::~StreamCamServer()
{
    stop();
}

// A null error is pointed at a local string so that the callees can always write into it. A second
// start while running returns true without listening again.
bool StreamCamServer::start(QString *error)
{
    QString message;
    if (!error)
        error = &message;
    if (m_worker)
        return true;
    if (!m_options.validate(error))
        return false;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("streamcam"));
    m_worker = new StreamCamWorker(m_options);
    // The worker has no parent, so it can change threads; stop deletes it explicitly.
    m_worker->moveToThread(m_thread);
    connect(m_worker, &StreamCamWorker::sessionStarted, this, &StreamCamServer::sessionStarted);
    connect(m_worker, &StreamCamWorker::sessionFinished, this, &StreamCamServer::sessionFinished);
    connect(m_worker, &StreamCamWorker::playbackPosition, this, &StreamCamServer::playbackPosition);
    m_thread->start();
    bool ok = false;
    quint16 port = 0;
    // Blocks until listen has run on the worker's thread, which is why the lambda may write ok,
    // port and error by reference.
    QMetaObject::invokeMethod(
        m_worker, [&] { ok = m_worker->listen(&port, error); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        // Tears down the thread and the worker that were already started.
        stop();
        return false;
    }
    m_port = port;
    return true;
}

void StreamCamServer::stop()
{
    if (!m_worker)
        return;
    // Sockets, timers and encoders are destroyed on the thread that owns them.
    StreamCamWorker *worker = m_worker;
    m_worker = nullptr;
    // Blocking, so the sessions and sockets are gone before the thread is asked to quit.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_port = 0;
}

void StreamCamServer::seek(const QDateTime &position)
{
    if (!m_worker)
        return;
    StreamCamWorker *worker = m_worker;
    // Queued without waiting, so position is captured by value. A seek while not running is
    // dropped.
    QMetaObject::invokeMethod(worker, [worker, position] { worker->seek(position); }, Qt::QueuedConnection);
}

#include "StreamCamServer.moc"
