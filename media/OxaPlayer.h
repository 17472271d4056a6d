#pragma once

#include "PictureScaler.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class StreamReceiver;
class StreamRing;
class StreamThread;
class UpnpStream;
class audio;

// One camera view: owns the ring, starts the receivers (a helper pair or one
// LAN stream) and the decoder, paces the decoded pictures on a 10 ms timer,
// converts them to RGB32 and plays the sound.
//
// Every operation runs on the thread that made the player (the GUI thread,
// or the probe's main thread). Teardown order: stop the timer, tell every
// stage to stop, close the ring, join every thread, then destroy.
class OxaPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int k_timerIntervalMs = 10;
    static constexpr qint64 k_timeBreakMs = 2000;
    static constexpr int k_queueLimit = 60; // pictures kept in playback; live keeps none behind the shown one

    explicit OxaPlayer(QObject *parent = nullptr);
    ~OxaPlayer() override;

    void setMode(const QString &mode) { m_mode = mode; }
    QString mode() const { return m_mode; }

    // One stream helper the view reads: its local port and the session key
    // it requires (empty: none, e.g. a test's stream server).
    struct HelperEndpoint
    {
        int port = 0;
        QByteArray sessionKey;
    };
    // Reads a pair without keys: host:port and host:port+1 (the probe, tests).
    void connectHelper(const QString &host, int port, const QString &path);
    // Reads exactly the given helpers (at most two; the first is the primary
    // of the pair): only those this viewer started, so that nothing another
    // local user serves on a helper's usual port is merged into the view.
    void connectHelpers(const QString &host, const QVector<HelperEndpoint> &helpers, const QString &path);
    // -1 when the address is not "IPv4:port"; otherwise 0 at once, and the
    // outcome follows as lanConnected() or lanFailed(): the connect runs on
    // the stream's thread, within the LAN open limit.
    int connectLan(const QString &address);
    void setLanOpenLimit(int ms) { m_lanOpenLimitMs = ms; }
    void startDecoding();
    void stop();
    int bufferingPercent() const;
    int startRecord(const QString &path);
    void stopRecord();
    // Holds the sound back (or lets it go); kept for the outputs of decoders
    // started later.
    void muteAudio(bool mute);
    bool audioMuted() const { return m_audioMuted; }
    void resync();

    // Milliseconds since the epoch as the pacer sees them; tests inject a clock.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Whether startDecoding() makes the audio output (off for tests and
    // headless runs that want no sound).
    void setAudioEnabled(bool enabled) { m_audioEnabled = enabled; }
    // Makes the sound output of a new decoder, initialised, or nullptr when
    // there is none. The default opens the system's output; tests give one
    // that needs no sound device.
    using AudioFactory = std::function<std::unique_ptr<audio>(StreamThread *decoder)>;
    void setAudioFactory(AudioFactory factory) { m_audioFactory = std::move(factory); }
    bool hasAudioOutput() const { return m_audioOut != nullptr; }
    bool audioEightBit() const { return m_audioEightBit; }

    StreamRing *ring() const { return m_ring.get(); }
    StreamThread *decoder() const { return m_decoder.get(); }
    YuvConverter &converter() { return m_converter; }
    QSize pictureSize() const { return QSize(m_pictureWidth, m_pictureHeight); }
    // The area the pictures are shown in: update_display gives them at the
    // largest size inside it with their own proportions, larger or smaller
    // than they came. Empty: as they came.
    void setDisplaySize(const QSize &size) { m_displaySize = size; }
    // The last shown picture at its full size (snapshots); null before the first.
    QImage fullPicture() const;
    // Late pictures dropped by the queue limit since the player was made.
    int droppedPictures() const { return m_droppedPictures; }

signals:
    void initBufferingDone();
    void jv_received();
    void stop_vara();
    void update_display(const QImage &image);
    void rp_time_break(int seconds);
    void player_error();
    // For diagnostics: each shown picture's timestamp and the steady-clock ms
    // at which the first byte of its frame left the socket.
    void pictureShown(qint64 timestampMs, qint64 arrivalMs);
    void audioCodecDetected(int kind);
    // Once per decoding run, with StreamThread::EndReason. EndOfStream: the
    // sender closed the stream (every connection of the view) and all that
    // came was decoded.
    void streamEnded(int reason);
    // connectHelpers(): the first helper's port could not be opened (the
    // helper is not listening yet, or is gone).
    void helperUnreachable();
    // connectLan(): the camera sent its first bytes, or, once, why not.
    void lanConnected();
    void lanFailed(const QString &reason);

public slots:
    void on_timer_timeout();
    void audio_codec_detect(int kind);

private:
    void disposeReceivers();
    void disposeLanStream();
    void disposeDecoder();
    void disposeAudio();
    void reopenRingIfClosed();
    void writerEnded();

    QString m_mode;
    std::unique_ptr<StreamRing> m_ring;
    std::unique_ptr<StreamReceiver> m_receivers[2];
    std::unique_ptr<UpnpStream> m_lanStream;
    std::unique_ptr<StreamThread> m_decoder;
    std::unique_ptr<audio> m_audioOut;
    bool m_audioEnabled = true;
    bool m_audioMuted = false;
    bool m_audioEightBit = false;
    bool m_live = true; // not "play_back": newest picture at once, no pacing
    bool m_initBuffering = false;
    QTimer m_timer;
    QMutex m_displayMutex; // serialises picture taking
    qint64 m_now = 0;
    qint64 m_lastShownWall = 0;
    qint64 m_nextTs = 0;
    qint64 m_dueTs = 0;
    qint64 m_baseTs = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_droppedPictures = 0;
    YuvConverter m_converter;
    QSize m_displaySize;
    std::unique_ptr<YuvPicture> m_lastPicture; // the one shown last, for fullPicture()
    PictureScaler m_scaler;                            // player's thread
    std::function<qint64()> m_clock;
    AudioFactory m_audioFactory;
    int m_lanOpenLimitMs = 5000;
    // Bumped whenever the receiver pair or the LAN stream is replaced or
    // stopped: its signals still queued from before are then ignored.
    quint64 m_helperGeneration = 0;
    quint64 m_lanGeneration = 0;
};
