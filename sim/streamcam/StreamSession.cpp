#include "StreamSession.h"

#include "StreamTally.h"

#include <QDebug>
#include <algorithm>

namespace {

// A live viewer that lets this much pile up is not reading any more.
constexpr qint64 k_liveBacklogLimit = 8 * 1024 * 1024;
// Playback sends ahead only while the viewer keeps up with this backlog.
constexpr qint64 k_playbackBacklogLimit = 512 * 1024;
constexpr char k_garbageByte = char(0xA5); // forms none of the framing magics

} // namespace

StreamSession::StreamSession(const StreamCamOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_playback(options.isPlayback())
    , m_framer(options.framing, options.packetPayload)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StreamSession::tick);
}

StreamSession::~StreamSession()
{
    // No disconnected() back into a session that is going away.
    for (auto &socket : m_sockets) {
        if (socket)
            socket->disconnect(this);
    }
}

bool StreamSession::open(QString *error)
{
    const int fps = m_options.frameRate;
    m_video = std::make_unique<VideoEncoder>(m_options.width, m_options.height, m_options.noise);
    m_video->setLabel(m_options.label);
    const int keyFrames = std::max(1, m_options.keyIntervalMs * fps / 1000);
    if (!m_video->open(fps, keyFrames, m_options.effectiveBitrateKbps(), error))
        return false;
    if (m_options.audio != AudioCodec::None) {
        m_audio = std::make_unique<AudioEncoder>(m_options.audio);
        if (!m_audio->open(error))
            return false;
    }
    m_segmentClockMs = m_playback ? m_options.rangeStart.toMSecsSinceEpoch()
                                  : QDateTime::currentMSecsSinceEpoch();
    m_audioClockMs = m_segmentClockMs;
    ContentSetup setup;
    setup.width = m_options.width;
    setup.height = m_options.height;
    setup.audio = m_options.audio;
    setup.originMs = m_segmentClockMs;
    m_content = ContentWriter::create(m_options.content, setup);
    return true;
}

void StreamSession::attach(int slot, QTcpSocket *socket)
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_sockets[slot] = socket;
    m_attached[slot] = true;
    connect(socket, &QTcpSocket::disconnected, this, &StreamSession::onDisconnected);
    // A camera ignores what the viewer sends after its request.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    if (m_peer.isEmpty())
        m_peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    // Without Net_Packet indices only PORT carries the stream (targets()): it
    // starts when that connection is there, or its head would go nowhere.
    const bool portOnly = m_options.mode == StreamCamOptions::Mode::HelperPair
                          && m_options.framing != Framing::NetPacket;
    if (m_started || (portOnly && slot != 0))
        return;
    m_started = true;
    m_wall.start();
    if (m_playback) {
        m_timer.start(std::max(1, int(1000.0 / (m_options.frameRate * m_options.playbackSpeed))));
    } else {
        m_timer.setSingleShot(true); // tick() schedules each picture at its capture time
    }
    if (m_options.dropAfterMs > 0) {
        QTimer::singleShot(m_options.dropAfterMs, this, [this] {
            qInfo("streamcam: dropping the connection of %s", qPrintable(m_peer));
            for (auto &s : m_sockets) {
                if (s)
                    s->abort();
            }
            onDisconnected();
        });
    }
    tick(); // the first picture goes out at once
}

void StreamSession::seek(const QDateTime &position)
{
    if (!m_playback)
        return;
    const qint64 start = m_options.rangeStart.toMSecsSinceEpoch();
    const qint64 end = m_options.rangeEnd.toMSecsSinceEpoch();
    m_segmentClockMs = std::clamp(position.toMSecsSinceEpoch(), start, end);
    m_segmentFrame = m_frame;
    m_audioClockMs = m_segmentClockMs;
    m_forceKey = true;
}

qint64 StreamSession::frameDueMs(qint64 frame) const
{
    return frame * 1000 / m_options.frameRate;
}

void StreamSession::tick()
{
    if (m_finishing)
        return;
    const qint64 elapsed = m_wall.elapsed();
    const qint64 stallEnd = qint64(m_options.stallAfterMs) + m_options.stallForMs;
    if (m_options.stallForMs > 0 && elapsed >= m_options.stallAfterMs && elapsed < stallEnd) {
        if (!m_playback)
            m_timer.start(int(stallEnd - elapsed));
        return;
    }
    if (m_playback) {
        // Recorded media goes out faster than real time, held back by the
        // viewer's reading.
        if (largestBacklog() < k_playbackBacklogLimit)
            produceFrame();
        return;
    }
    // Live: every picture whose capture time has come (after a stall, the
    // backlog, at most a second of it per turn so the sockets get written),
    // then sleep until the next one is due.
    for (int i = 0; i < m_options.frameRate && !m_finishing && frameDueMs(m_frame) <= elapsed; ++i)
        produceFrame();
    if (!m_finishing)
        m_timer.start(int(std::max<qint64>(0, frameDueMs(m_frame) - m_wall.elapsed())));
}

void StreamSession::produceFrame()
{
    const qint64 clock = m_segmentClockMs + (m_frame - m_segmentFrame) * 1000 / m_options.frameRate;
    if (m_playback && clock >= m_options.rangeEnd.toMSecsSinceEpoch()) {
        endOfRange();
        return;
    }
    MediaUnit picture;
    picture.clockMs = clock;
    if (!m_video->encode(clock, TestPattern::clockText(clock), m_forceKey, &picture.data, &picture.keyFrame)) {
        qWarning("streamcam: video encoding failed");
        return;
    }
    ++m_frame;
    m_forceKey = false;
    send(picture);
    if (m_playback && picture.clockMs / 1000 != m_lastPositionS) {
        m_lastPositionS = picture.clockMs / 1000;
        emit position(picture.clockMs);
    }

    // An audio packet leaves once its 100 ms have been captured.
    while (m_audio && m_audioClockMs + AudioEncoder::k_packetMs <= clock) {
        MediaUnit sound;
        sound.audio = true;
        sound.keyFrame = true;
        sound.clockMs = m_audioClockMs;
        m_audioClockMs += AudioEncoder::k_packetMs;
        if (!m_audio->encode(sound.clockMs, &sound.data)) {
            qWarning("streamcam: audio encoding failed");
            continue;
        }
        send(sound);
    }
}

QList<int> StreamSession::targets() const
{
    // Only Net_Packet carries the index that lets the viewer merge two
    // connections; anything else goes on PORT alone.
    const bool spread = m_options.mode == StreamCamOptions::Mode::HelperPair
                        && m_options.framing == Framing::NetPacket;
    if (!spread)
        return {0};
    if (m_sockets[0] && m_sockets[1]) {
        if (m_options.split == StreamCamOptions::HelperSplit::Duplicate)
            return {0, 1};
        return {int(m_units % 2)};
    }
    return {m_sockets[1] ? 1 : 0};
}

void StreamSession::send(const MediaUnit &unit)
{
    if (m_options.tally)
        m_options.tally->send(unit.audio, [&] { sendUnit(unit); });
    else
        sendUnit(unit);
}

void StreamSession::sendUnit(const MediaUnit &unit)
{
    const QList<int> destinations = targets();
    ++m_units;
    const QByteArray content = m_content->write(unit);
    for (const StreamPacket &packet : m_framer.frame(content, quint64(unit.clockMs))) {
        ++m_packets;
        const bool garbage = m_options.garbageBytes > 0 && m_packets == m_options.garbageBeforePacket;
        const bool twice = m_options.duplicateEvery > 0 && m_packets % m_options.duplicateEvery == 0;
        for (int slot : destinations) {
            if (garbage)
                writeTo(slot, QByteArray(m_options.garbageBytes, k_garbageByte));
            writeTo(slot, packet.bytes);
            if (twice)
                writeTo(slot, packet.bytes);
        }
    }
}

void StreamSession::writeTo(int slot, const QByteArray &bytes)
{
    QTcpSocket *socket = m_sockets[slot];
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!m_playback && socket->bytesToWrite() > k_liveBacklogLimit) {
        qWarning("streamcam: %s does not read, closing", qPrintable(m_peer));
        socket->abort();
        return;
    }
    socket->write(bytes);
}

qint64 StreamSession::largestBacklog() const
{
    qint64 most = 0;
    for (const auto &socket : m_sockets) {
        if (socket)
            most = std::max(most, socket->bytesToWrite());
    }
    return most;
}

void StreamSession::endOfRange()
{
    qInfo("streamcam: end of the recorded range for %s", qPrintable(m_peer));
    m_finishing = true;
    m_timer.stop();
    for (auto &socket : m_sockets) {
        if (socket)
            socket->disconnectFromHost(); // after the pending bytes
    }
}

void StreamSession::onDisconnected()
{
    for (auto &socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            socket = nullptr;
        }
    }
    if (m_sockets[0] || m_sockets[1] || m_ended)
        return;
    m_timer.stop();
    m_finishing = true;
    m_ended = true;
    emit finished();
}
