#pragma once

#include "StreamCamServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

// One stream to one viewer: its own encoders, content writer and packet
// counter, sent over one connection (LAN) or spread over the two connections
// of a helper pair (slot 0 = PORT, slot 1 = PORT+1). Lives on the server's
// worker thread.
class StreamSession : public QObject
{
    Q_OBJECT

public:
    StreamSession(const StreamCamOptions &options, QObject *parent = nullptr);
    ~StreamSession() override;

    bool open(QString *error);
    bool hadSlot(int slot) const { return m_attached[slot]; }
    bool isFinishing() const { return m_finishing; }
    // Takes the connection; the first one starts the stream.
    void attach(int slot, QTcpSocket *socket);
    void seek(const QDateTime &position);
    QString peer() const { return m_peer; }

signals:
    void finished();
    // Playback: the recorded position (ms since the epoch), once a second of it.
    void position(qint64 clockMs);

private:
    void tick();
    qint64 frameDueMs(qint64 frame) const; // capture time of a live picture, ms since the first connection
    void produceFrame();
    // Through the camera's tally when it has one (its sound switch).
    void send(const MediaUnit &unit);
    void sendUnit(const MediaUnit &unit);
    QList<int> targets() const;
    void writeTo(int slot, const QByteArray &bytes);
    qint64 largestBacklog() const;
    void endOfRange();
    void onDisconnected();

    StreamCamOptions m_options;
    bool m_playback;
    std::unique_ptr<VideoEncoder> m_video;
    std::unique_ptr<AudioEncoder> m_audio;
    std::unique_ptr<ContentWriter> m_content;
    PacketFramer m_framer;
    QPointer<QTcpSocket> m_sockets[2];
    bool m_attached[2] = {false, false};
    QString m_peer;
    QTimer m_timer;
    QElapsedTimer m_wall; // since the first connection
    bool m_started = false;
    bool m_finishing = false; // no more media: end of range or connections gone
    bool m_ended = false;     // finished() was emitted

    // Media clock: frame n shows m_segmentClockMs + (n - m_segmentFrame) frame periods.
    qint64 m_frame = 0;
    qint64 m_segmentFrame = 0;
    qint64 m_segmentClockMs = 0;
    qint64 m_audioClockMs = 0; // start of the next audio packet
    bool m_forceKey = false;
    qint64 m_lastPositionS = -1; // whole seconds of the last position() sent
    qint64 m_units = 0;
    qint64 m_packets = 0;
};
