/*
 * Serves the camera side of ICE sessions opened by a viewer's helpers. CameraIceService keeps at
 * most one StreamCamServer per viewer account, keyed by lowercased bare JID; provide() sets it up
 * and withdrawAll() tears everything down. onSignal checks each incoming offer against the trust
 * callback, that map and the TURN settings, then creates a CameraIceSession as its child. A
 * session answers once its candidates are gathered. After the link connects, it opens a local TCP
 * bridge to the stream's helper-pair port, strips the HTTP reply head and forwards the body as
 * Media records, throttled by the link's pending bytes. Playback sessions also send Progress
 * records and, at the end, one End record; sessions in the sending direction only count Talk
 * bytes.
 */
#include "CameraIce.h"

#include "ChannelRecord.h"

#include <QDebug>

#include <QXmppClient.h>
#include <QXmppUtils.h>

namespace {

// The stream is read from its local port only while the ICE transport
// keeps up; this much may wait in the link (bytes).
constexpr qint64 k_maxPending = 1024 * 1024;
// Bytes read from the bridge per step; the bridge's read buffer holds four of these.
constexpr int k_readPiece = 16 * 1024;
// Limit on the HTTP reply head; a stream that sends more than this without a blank line closes the
// session.
constexpr int k_maxReplyHead = 8192;
// After the last record of a range, the helper closes; if it does not,
// the camera does after this long (ms).
constexpr int k_lingerMs = 10000;

const QString k_timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

// A camera records one file an hour on its card.
QString recordingPath(const QDateTime &t)
{
    // Names the file for the hour that contains t: 14:37:12 maps to 140000.mkv in that day's
    // yyyyMMdd folder, since the 0000 is literal text.
    return QStringLiteral("/mnt/sd/record/%1/%2.mkv")
        .arg(t.toString(QStringLiteral("yyyyMMdd")), t.toString(QStringLiteral("hh0000")));
}

void sendReject(IceSignalling *signalling, const IceMessage &offer, const QString &reason)
{
    // The reject carries the offer's sid so the helper can match it to its offer.
    qInfo().noquote() << "camsim: ICE offer from" << offer.from << "refused:" << reason;
    IceMessage m;
    m.to = offer.from;
    m.sid = offer.sid;
    m.action = QStringLiteral("reject");
    m.reason = reason;
    signalling->send(m);
}

} // namespace

CameraIceService::CameraIceService(QXmppClient *client, TrustCheck trusted, QObject *parent)
    : QObject(parent), m_signalling(new IceSignalling), m_trusted(std::move(trusted))
{
    // A failed TURN setup is only logged: sessions still start, but offers that ask for a relay
    // are refused in onSignal.
    client->addExtension(m_signalling);
    connect(m_signalling, &IceSignalling::received, this, &CameraIceService::onSignal);
    QString error;
    m_turn = TurnServer::fromEnvironment(&error);
    if (!error.isEmpty())
        qWarning().noquote() << "camsim: no TURN relay:" << error;
}

CameraIceService::~CameraIceService()
{
    // Closes the sessions and deletes the servers this service owns.
    withdrawAll();
}

void CameraIceService::provide(const QString &viewer, const StreamCamOptions &options)
{
    // Keyed by lowercased bare JID, so every resource of an account shares one provided stream.
    const QString account = QXmppUtils::jidToBareJid(viewer).toLower();
    StreamCamOptions pair = options;
    pair.mode = StreamCamOptions::Mode::HelperPair;
    pair.address = QHostAddress(QHostAddress::LocalHost);
    pair.port = 0; // a free pair of its own, read only by this camera
    auto *server = new StreamCamServer(pair, this);
    QString error;
    // A server that fails to start is discarded, and any stream already provided for the account
    // stays in place.
    if (!server->start(&error)) {
        qWarning().noquote() << "camsim: stream for the helpers not started:" << error;
        delete server;
        return;
    }
    // The new stream replaces the account's previous one, whose server is deleted.
    if (m_provided.contains(account))
        delete m_provided.take(account).server;
    m_provided.insert(account, Provided{server, pair.isPlayback()});
    qInfo().noquote() << "camsim: stream for the helpers of" << account << (pair.isPlayback() ? "(playback)" : "(live)");
}

void CameraIceService::withdrawAll()
{
    // Only direct child sessions are closed; close() defers their deletion, so the list stays
    // valid during the loop.
    for (CameraIceSession *session : findChildren<CameraIceSession *>(QString(), Qt::FindDirectChildrenOnly))
        session->close(QStringLiteral("stream stopped"));
    for (const Provided &p : qAsConst(m_provided))
        delete p.server;
    m_provided.clear();
}

void CameraIceService::seek(const QDateTime &position)
{
    // Live servers are skipped.
    for (const Provided &p : qAsConst(m_provided)) {
        if (p.playback)
            p.server->seek(position);
    }
}

void CameraIceService::reject(const IceMessage &offer, const QString &reason)
{
    sendReject(m_signalling, offer, reason);
}

void CameraIceService::onSignal(const IceMessage &message)
{
    const QString account = QXmppUtils::jidToBareJid(message.from).toLower();
    const auto sessions = findChildren<CameraIceSession *>(QString(), Qt::FindDirectChildrenOnly);
    // A close takes effect only when both sid and sender match the session.
    if (message.action == QLatin1String("close")) {
        for (CameraIceSession *session : sessions) {
            if (session->sid() == message.sid && session->peer() == message.from)
                session->close(QStringLiteral("the helper closed"));
        }
        return;
    }
    if (message.action != QLatin1String("offer"))
        return;
    // Checks run in order: trust, then an existing stream for receiving offers, then relay
    // availability; the first failure names the reason.
    if (!m_trusted(account)) {
        reject(message, QStringLiteral("not-authorized"));
        return;
    }
    // Any direction other than "send" means the helper receives the camera's stream.
    const bool sending = message.direction == QLatin1String("send");
    const auto provided = m_provided.constFind(account);
    if (!sending && provided == m_provided.constEnd()) {
        reject(message, QStringLiteral("no-stream"));
        return;
    }
    if (message.relay && !m_turn.isSet()) {
        reject(message, QStringLiteral("no-relay"));
        return;
    }
    // A sending session gets no server, so it never opens the bridge and only takes in Talk
    // records.
    StreamCamServer *server = sending ? nullptr : provided->server;
    auto *session = new CameraIceSession(message, m_signalling, m_turn, server,
                                         !sending && provided->playback, this);
    QString error;
    // A session that cannot start is deleted at once and the helper gets the error text as reason.
    if (!session->start(&error)) {
        delete session;
        reject(message, error);
    }
}

CameraIceSession::CameraIceSession(const IceMessage &offer, IceSignalling *signalling, const TurnServer &turn,
                                   StreamCamServer *server, bool playback, QObject *parent)
    : QObject(parent),
      m_offer(offer),
      m_signalling(signalling),
      m_link(IceSettings{false, false, turn, QStringLiteral("127.0.0.1")}),
      m_server(server),
      m_playback(playback)
{
    connect(&m_link, &IceLink::gatheringDone, this, &CameraIceSession::onGathered);
    connect(&m_link, &IceLink::connected, this, &CameraIceSession::onConnected);
    connect(&m_link, &IceLink::failed, this, [this](const QString &why) { close(why); });
    connect(&m_link, &IceLink::received, this, &CameraIceSession::onReceived);
    connect(&m_link, &IceLink::drained, this, &CameraIceSession::pump);
    // Capping the buffer at four pieces makes reading stop while the link is backed up, so the
    // stream server is held back by TCP.
    m_bridge.setReadBufferSize(k_readPiece * 4);
    connect(&m_bridge, &QTcpSocket::readyRead, this, &CameraIceSession::pump);
    // pump first forwards what it can of the buffered bytes. A playback then sends a single End
    // record and waits k_lingerMs for the helper to close; a live stream closes at once. m_ended
    // keeps this from running twice.
    connect(&m_bridge, &QTcpSocket::disconnected, this, [this] {
        pump();
        if (m_playback && !m_ended) {
            m_ended = true;
            qInfo().noquote() << "camsim: range sent to" << m_offer.from;
            m_link.send(ChannelRecord::encode(ChannelRecord::End));
            m_linger.start(k_lingerMs);
        } else if (!m_ended) {
            close(QStringLiteral("the stream ended"));
        }
    });
    m_linger.setSingleShot(true);
    connect(&m_linger, &QTimer::timeout, this, [this] { close(QStringLiteral("the helper did not close")); });
    // Progress goes only to playback sessions that have a server.
    if (m_server && m_playback)
        connect(m_server, &StreamCamServer::playbackPosition, this, &CameraIceSession::sendProgress);
}

CameraIceSession::~CameraIceSession() = default;

bool CameraIceSession::start(QString *error)
{
    qInfo().noquote() << "camsim: ICE offer" << m_offer.sid << "from" << m_offer.from
                      << (m_offer.relay ? "(relay)" : "") << m_offer.direction;
    return m_link.start(error);
}

void CameraIceSession::onGathered(const QString &sdp)
{
    QString error;
    // The offer's SDP is applied only after local gathering ends; on failure the helper is
    // rejected and the session closes.
    if (!m_link.setRemoteDescription(m_offer.sdp, &error)) {
        sendReject(m_signalling, m_offer, error);
        close(error);
        return;
    }
    IceMessage answer;
    answer.to = m_offer.from;
    answer.sid = m_offer.sid;
    answer.action = QStringLiteral("answer");
    // The answer echoes the offer's sid and direction.
    answer.direction = m_offer.direction;
    answer.sdp = sdp;
    m_signalling->send(answer);
}

void CameraIceSession::onConnected()
{
    qInfo().noquote() << "camsim: ICE session" << m_offer.sid << "connected, pair local" << m_link.localPairType()
                      << "remote" << m_link.remotePairType();
    if (m_server)
        openBridge();
}

void CameraIceSession::openBridge()
{
    // jv reads PORT, the relay receiver PORT+1: one stream, one index counter.
    const quint16 port = quint16(m_server->port() + (m_offer.relay ? 1 : 0));
    // The request goes out once the socket connects; pump skips the reply head that comes back.
    connect(&m_bridge, &QTcpSocket::connected, this, [this] {
        m_bridge.write("GET /ice HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: camera\r\n\r\n");
    });
    m_bridge.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

void CameraIceSession::pump()
{
    // After close nothing more is forwarded.
    if (m_closed)
        return;
    // Reading stops once the link holds k_maxPending bytes; drained calls pump again, so the rest
    // waits in the socket.
    while (m_link.pendingBytes() < k_maxPending && m_bridge.bytesAvailable() > 0) {
        QByteArray bytes = m_bridge.read(k_readPiece);
        // Bytes collect in m_head until the blank line: a 196-byte head plus its 4-byte blank
        // line, then 1000 bytes of media in one read, yields one 1000-byte Media record.
        if (!m_headSkipped) {
            m_head.append(bytes);
            const int end = m_head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_head.size() > k_maxReplyHead)
                    close(QStringLiteral("bad reply from the stream"));
                continue;
            }
            m_headSkipped = true;
            bytes = m_head.mid(end + 4);
            m_head.clear();
        }
        // A read that held only the head leaves no body, so no empty record is sent.
        if (!bytes.isEmpty())
            m_link.send(ChannelRecord::encode(ChannelRecord::Media, bytes));
    }
}

void CameraIceSession::sendProgress(qint64 clockMs)
{
    if (!m_server)
        return;
    // clockMs is epoch milliseconds; the text joins position, range end and that hour's card path
    // with double colons.
    const QDateTime position = QDateTime::fromMSecsSinceEpoch(clockMs);
    const QString text = QStringLiteral("%1::%2::%3")
                             .arg(position.toString(k_timeFormat),
                                  m_server->options().rangeEnd.toString(k_timeFormat), recordingPath(position));
    m_link.send(ChannelRecord::encode(ChannelRecord::Progress, text.toUtf8()));
}

void CameraIceSession::onReceived(const QByteArray &bytes)
{
    // The sending direction: the viewer's bytes (two-way talk), counted.
    for (const ChannelRecord &record : m_decoder.feed(bytes)) {
        // Other record types from the helper are ignored.
        if (record.type != ChannelRecord::Talk)
            continue;
        if (m_talkBytes == 0)
            qInfo().noquote() << "camsim: talk from" << m_offer.from;
        const qint64 before = m_talkBytes;
        m_talkBytes += record.payload.size();
        // Each whole kilobyte, so that a test knows its bytes are in
        // before it ends the session.
        if (m_talkBytes / 1000 > before / 1000)
            qInfo().noquote() << "camsim: talk" << (m_talkBytes / 1000) * 1000 << "bytes so far";
    }
}

void CameraIceSession::close(const QString &why)
{
    // The first reason given wins; later calls do nothing.
    if (m_closed)
        return;
    m_closed = true;
    qInfo().noquote() << "camsim: ICE session" << m_offer.sid << "closed:" << why
                      << (m_talkBytes ? QStringLiteral("(%1 talk bytes)").arg(m_talkBytes) : QString());
    // Disconnecting first keeps the socket's disconnected handler from sending End or starting the
    // linger timer during teardown.
    m_bridge.disconnect(this);
    m_bridge.abort();
    m_link.disconnect(this);
    m_link.close();
    // Deferred deletion, because close can run from within this object's own signal handlers.
    deleteLater();
}
