#include "HelperSession.h"

#include "HelperStatus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSslCertificate>

#include <QXmppConfiguration.h>
#include <QXmppPresence.h>
#include <QXmppUtils.h>

#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr int k_answerTimeoutMs = 10000;
constexpr int k_retryMs = 1000;
constexpr int k_maxAttempts = 5;
constexpr int k_maxRequestHead = 8192;
// Stream kept for a viewer that has not connected yet (bytes).
constexpr int k_maxBacklog = 32 * 1024 * 1024;
// How long EXIT waits for the goodbye to leave before signing out (ms).
constexpr int k_shutdownGraceMs = 300;

QString randomHex(int bytes)
{
    QString out;
    for (int i = 0; i < bytes; ++i)
        out += QString::number(QRandomGenerator::global()->bounded(256) | 0x100, 16).mid(1);
    return out;
}

// Hands bytes to a viewer's socket. While Qt holds nothing back for it they
// go to the kernel at once: QTcpSocket::write would switch the socket's
// write notifier on and off around every piece, and each switch wakes the
// GLib loop for one more idle turn, which on a 15 fps stream was most of
// the helper's CPU. Whatever the kernel does not take (or an error) is left
// to Qt, behind which nothing is sent directly.
void writeToViewer(QTcpSocket *socket, const QByteArray &bytes)
{
    qint64 sent = 0;
    if (socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket->socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        sent = qMax<qint64>(0, n);
    }
    if (sent < bytes.size())
        socket->write(bytes.constData() + sent, bytes.size() - sent);
}

} // namespace

QString HelperConfig::name() const
{
    switch (kind) {
    case Kind::Jingle:
        return QStringLiteral("jv");
    case Kind::RelayReceiver:
        return QStringLiteral("VARA_Reciever");
    case Kind::RelaySender:
        return QStringLiteral("VARA_sender");
    }
    return QString();
}

HelperSession::HelperSession(const HelperConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_signalling(new IceSignalling)
{
    m_clock.start();
    m_client.addExtension(m_signalling);
    connect(m_signalling, &IceSignalling::received, this, &HelperSession::onSignal);
    connect(&m_client, &QXmppClient::connected, this, &HelperSession::onXmppConnected);
    connect(&m_client, &QXmppClient::disconnected, this, &HelperSession::onXmppDisconnected);
    connect(&m_client, &QXmppClient::presenceReceived, this, &HelperSession::onPresence);
    connect(&m_client, &QXmppClient::error, this, [this](QXmppClient::Error e) {
        log(QStringLiteral("XMPP error %1").arg(int(e)));
    });
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { retryLater(QStringLiteral("no answer from the camera")); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &HelperSession::offer);
    connect(&m_server, &QTcpServer::newConnection, this, &HelperSession::onLocalConnection);
}

HelperSession::~HelperSession()
{
    delete m_link;
}

QString HelperSession::cameraJid() const
{
    return m_config.camera + QStringLiteral("/useragent");
}

void HelperSession::log(const QString &text)
{
    const QString line = QStringLiteral("%1 %2: %3\n")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")),
                                  m_config.name(), text);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    if (m_logFile.isOpen()) {
        m_logFile.write(line.toUtf8());
        m_logFile.flush();
    }
}

void HelperSession::sessionStatus(int status)
{
    if (status == m_lastStatus)
        return;
    m_lastStatus = status;
    log(QStringLiteral("status %1").arg(status));
    sendStatus(HelperStatus::sessionDatagram(m_config.camera, status));
}

void HelperSession::sendStatus(const QByteArray &datagram)
{
    std::fwrite(datagram.constData(), 1, size_t(datagram.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool HelperSession::start(QString *error)
{
    if (!m_config.logPath.isEmpty()) {
        // The viewer passes a Windows-style relative path.
        QString path = m_config.logPath;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        m_logFile.setFileName(path);
        if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            log(QStringLiteral("cannot open the log %1: %2").arg(path, m_logFile.errorString()));
    }
    if (!m_server.listen(QHostAddress::LocalHost, m_config.localPort)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_config.localPort).arg(m_server.errorString());
        return false;
    }
    log(QStringLiteral("listening on 127.0.0.1:%1 for %2").arg(m_config.localPort).arg(m_config.camera));

    QXmppConfiguration config;
    config.setJid(m_config.jid + QLatin1Char('/') + m_config.name() + QLatin1Char('_') + randomHex(4));
    config.setPassword(m_config.password);
    config.setHost(m_config.server);
    config.setPort(m_config.xmppPort);
    config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    config.setIgnoreSslErrors(false);
    if (!m_config.caFile.isEmpty())
        config.setCaCertificates(QSslCertificate::fromPath(m_config.caFile));
    config.setAutoReconnectionEnabled(true);
    // The answer must be due before the next ping (seconds), or a frozen
    // server is never noticed: each ping restarts the wait.
    config.setKeepAliveInterval(10);
    config.setKeepAliveTimeout(5);
    sessionStatus(HelperStatus::SigningIn);
    // Negative priority: the viewer's own resource stays the account's preferred one.
    QXmppPresence presence(QXmppPresence::Available);
    presence.setPriority(-1);
    m_client.connectToServer(config, presence);
    return true;
}

void HelperSession::onXmppConnected()
{
    log(QStringLiteral("signed in as %1").arg(m_client.configuration().jid()));
    if (m_wasOnline) {
        // Signalling is back; a running stream never depended on it.
        if (m_link && m_link->isConnected())
            sessionStatus(HelperStatus::Connected);
        return;
    }
    m_wasOnline = true;
    maybeOffer();
}

void HelperSession::maybeOffer()
{
    // A receiving helper asks for the stream only once the player is
    // there: the camera starts it with a key frame at that moment, and no
    // backlog (which a live player would take seconds to catch up on)
    // builds up in between.
    const bool wanted = m_config.sending() || !m_viewers.isEmpty();
    if (wanted && m_wasOnline && !m_offered && !m_shuttingDown) {
        m_offered = true;
        offer();
    }
}

void HelperSession::onXmppDisconnected()
{
    if (m_shuttingDown || !m_wasOnline)
        return;
    log(QStringLiteral("signalling lost"));
    sessionStatus(HelperStatus::SignallingLost);
}

void HelperSession::onPresence(const QXmppPresence &presence)
{
    if (presence.type() != QXmppPresence::Unavailable
        || presence.from().compare(cameraJid(), Qt::CaseInsensitive) != 0 || !m_link)
        return;
    log(QStringLiteral("the camera went offline"));
    dropLink(false);
    sessionStatus(HelperStatus::Failed);
}

void HelperSession::offer()
{
    if (m_shuttingDown || m_ended)
        return;
    dropLink(false);
    ++m_attempts;
    m_sid = randomHex(8);
    IceSettings settings;
    settings.controlling = true;
    settings.relayOnly = m_config.relayOnly();
    settings.turn = m_config.turn;
    m_link = new IceLink(settings, this);
    connect(m_link, &IceLink::gatheringDone, this, &HelperSession::onGathered);
    connect(m_link, &IceLink::connected, this, &HelperSession::onIceConnected);
    connect(m_link, &IceLink::failed, this, &HelperSession::onIceFailed);
    connect(m_link, &IceLink::received, this, &HelperSession::onIceData);
    QString error;
    if (!m_link->start(&error)) {
        onIceFailed(error);
        return;
    }
    sessionStatus(HelperStatus::Negotiating);
    if (m_config.sending())
        forwardTalk();
}

void HelperSession::onGathered(const QString &sdp)
{
    IceMessage m;
    m.to = cameraJid();
    m.sid = m_sid;
    m.action = QStringLiteral("offer");
    m.direction = m_config.sending() ? QStringLiteral("send") : QStringLiteral("receive");
    m.relay = m_config.relayOnly();
    m.sdp = sdp;
    log(QStringLiteral("offer %1 to %2 (attempt %3)").arg(m_sid, m.to).arg(m_attempts));
    m_signalling->send(m);
    m_answerTimer.start(k_answerTimeoutMs);
}

void HelperSession::onSignal(const IceMessage &message)
{
    if (QXmppUtils::jidToBareJid(message.from).compare(m_config.camera, Qt::CaseInsensitive) != 0
        || message.sid != m_sid || !m_link)
        return; // not from our camera, or an older attempt
    if (message.action == QLatin1String("answer")) {
        m_answerTimer.stop();
        QString error;
        if (!m_link->setRemoteDescription(message.sdp, &error))
            retryLater(error);
    } else if (message.action == QLatin1String("reject")) {
        m_answerTimer.stop();
        retryLater(QStringLiteral("the camera refused: %1").arg(message.reason));
    } else if (message.action == QLatin1String("close")) {
        log(QStringLiteral("the camera closed the session"));
        dropLink(false);
        closeViewers();
        sessionStatus(HelperStatus::Closed);
    }
}

void HelperSession::onIceConnected()
{
    m_attempts = 0;
    log(QStringLiteral("ICE connected, selected pair local %1 remote %2")
            .arg(m_link->localPairType(), m_link->remotePairType()));
    sessionStatus(HelperStatus::Connected);
}

void HelperSession::onIceFailed(const QString &reason)
{
    retryLater(reason);
}

void HelperSession::retryLater(const QString &why)
{
    log(why);
    dropLink(true);
    sessionStatus(HelperStatus::Failed);
    if (m_attempts < k_maxAttempts && !m_shuttingDown)
        m_retryTimer.start(k_retryMs);
}

void HelperSession::dropLink(bool tellCamera)
{
    m_answerTimer.stop();
    if (!m_link)
        return;
    if (tellCamera && m_client.isConnected()) {
        IceMessage m;
        m.to = cameraJid();
        m.sid = m_sid;
        m.action = QStringLiteral("close");
        m_signalling->send(m);
    }
    IceLink *link = m_link;
    m_link = nullptr;
    link->disconnect(this);
    connect(link, &IceLink::closed, link, &QObject::deleteLater);
    link->close();
    m_decoder = ChannelDecoder();
}

void HelperSession::onIceData(const QByteArray &bytes)
{
    for (const ChannelRecord &record : m_decoder.feed(bytes))
        onRecord(record);
}

void HelperSession::onRecord(const ChannelRecord &record)
{
    switch (record.type) {
    case ChannelRecord::Media:
        toViewers(record.payload);
        break;
    case ChannelRecord::Progress: {
        const QStringList f = QString::fromUtf8(record.payload).split(QStringLiteral("::"));
        if (f.size() != 3)
            break;
        m_rangeEnd = f[1];
        m_downloadPath = f[2];
        sendStatus(HelperStatus::downloadDatagram(m_config.camera, HelperStatus::Connected, f[0], f[1], f[2]));
        break;
    }
    case ChannelRecord::End:
        log(QStringLiteral("the camera sent the whole range"));
        m_ended = true;
        sendStatus(HelperStatus::downloadDatagram(m_config.camera, HelperStatus::Finished, m_rangeEnd, m_rangeEnd,
                                                  m_downloadPath));
        closeViewers();
        dropLink(true); // the camera may let go of the session now
        sessionStatus(HelperStatus::Closed);
        break;
    case ChannelRecord::Bye:
        log(QStringLiteral("the camera left the stream"));
        dropLink(false);
        closeViewers();
        sessionStatus(HelperStatus::Closed);
        break;
    default:
        break; // a newer camera's record
    }
}

void HelperSession::onLocalConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_config.sending()) {
            // The sending direction: raw bytes from the viewer to the camera.
            m_viewers.append(socket);
            connect(socket, &QTcpSocket::readyRead, this, &HelperSession::forwardTalk);
            forwardTalk();
            continue;
        }
        // The viewer's receiver sends "GET /path HTTP/1.0 ..." and a blank line.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
            if (m_viewers.contains(socket)) {
                socket->readAll(); // nothing more is expected from the viewer
                return;
            }
            head->append(socket->read(k_maxRequestHead + 1 - head->size()));
            if (!head->contains("\r\n\r\n")) {
                if (head->size() > k_maxRequestHead)
                    socket->abort();
                return;
            }
            if (hasSessionKey(*head)) {
                acceptViewer(socket);
                return;
            }
            // Any local user can connect; only the viewer that started us has the key.
            log(QStringLiteral("refused a local connection from port %1 without the session key")
                    .arg(socket->peerPort()));
            socket->disconnect(this);
            socket->write("HTTP/1.0 403 Forbidden\r\n\r\n");
            socket->disconnectFromHost();
        });
    }
}

// The request head must carry "Authorization: Bearer KEY" with this run's
// session key.
bool HelperSession::hasSessionKey(const QByteArray &head) const
{
    const QByteArray wanted = QByteArrayLiteral("bearer ") + m_config.sessionKey;
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "authorization")
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (value.size() != wanted.size() || value.left(7).toLower() != wanted.left(7))
            return false;
        // Same time whatever the first wrong byte.
        unsigned char diff = 0;
        for (int i = 7; i < value.size(); ++i)
            diff |= uchar(value[i]) ^ uchar(wanted[i]);
        return diff == 0;
    }
    return false;
}

void HelperSession::forwardTalk()
{
    // Until there is an ICE stream the bytes wait in the sockets.
    if (!m_link)
        return;
    for (const QPointer<QTcpSocket> &socket : qAsConst(m_viewers)) {
        if (socket && socket->bytesAvailable() > 0)
            m_link->send(ChannelRecord::encode(ChannelRecord::Talk, socket->readAll()));
    }
}

void HelperSession::acceptViewer(QTcpSocket *socket)
{
    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nCache-Control: no-cache\r\n\r\n");
    m_viewers.append(socket);
    log(QStringLiteral("viewer connected from port %1").arg(socket->peerPort()));
    if (!m_backlog.isEmpty()) {
        socket->write(m_backlog);
        m_backlog.clear();
    }
    if (m_ended)
        socket->disconnectFromHost();
    maybeOffer();
}

void HelperSession::toViewers(const QByteArray &bytes)
{
    bool delivered = false;
    for (const QPointer<QTcpSocket> &viewer : qAsConst(m_viewers)) {
        if (viewer && viewer->state() == QAbstractSocket::ConnectedState) {
            writeToViewer(viewer, bytes);
            delivered = true;
        }
    }
    if (delivered || m_backlogDropped)
        return;
    if (m_backlog.size() + bytes.size() > k_maxBacklog) {
        log(QStringLiteral("no viewer connected; dropping the stream kept for it"));
        m_backlog.clear();
        m_backlogDropped = true;
        return;
    }
    m_backlog.append(bytes);
}

void HelperSession::closeViewers()
{
    for (const QPointer<QTcpSocket> &viewer : qAsConst(m_viewers)) {
        if (viewer)
            viewer->disconnectFromHost(); // after what is still queued
    }
}

void HelperSession::shutdown()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    log(QStringLiteral("EXIT"));
    m_retryTimer.stop();
    dropLink(true); // the close message tells the camera to stop sending
    closeViewers();
    m_server.close();
    sessionStatus(HelperStatus::Closed);
    // A moment for the goodbye and the close message to leave.
    QTimer::singleShot(k_shutdownGraceMs, this, [this] {
        m_client.disconnectFromServer();
        emit finished(0);
    });
}
