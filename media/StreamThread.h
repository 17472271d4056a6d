#pragma once

#include <QMutex>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>

class DecoderContext;
class StreamRing;
struct PcmFrame;
struct YuvPicture;

// The decoding thread of a player: reads the ring as MediaFrame records or
// through the Matroska demuxer, decodes H.264 to YuvPictures and sound to
// 16-bit PcmFrames, and queues both with their millisecond timestamps.
//
// Threads: run() is the decoder thread, the only producer of both queues. The
// player's thread pops pictures, the audio thread pops sound; each queue has
// its own mutex, held only for one push, pop, peek or length read.
// stop(), resync(), startRecord() and stopRecord() come from the player's
// thread.
class StreamThread : public QThread
{
    Q_OBJECT
public:
    struct VideoEntry
    {
        qint64 timestampMs = 0;
        YuvPicture *picture = nullptr; // owned by whoever popped the entry
    };
    enum SyncState { Normal = 0, SkipUntilBreak = 1, WaitKeyFrame = 2 };
    // How a run ended, reported by stream_ended(int).
    enum EndReason { EndOfStream = 0, Stopped = 1, OpenFailed = 2 };
    static constexpr int k_maxQueuedPictures = 60;
    // Sound frames kept for a slow or missing audio thread (about 100 ms of
    // sound each); older ones are dropped.
    static constexpr int k_maxQueuedSound = 32;
    static constexpr qint64 k_timeBreakMs = 1000;

    explicit StreamThread(StreamRing *ring, QObject *parent = nullptr);
    ~StreamThread() override;

    void stop();
    bool stopRequested() const { return m_stopRequested; }

    bool peekVideo(qint64 *timestampMs);
    bool popVideo(VideoEntry *entry);
    int queuedVideo();
    void pushVideo(YuvPicture *picture, qint64 timestampMs);

    bool peekAudio(qint64 *timestampMs);
    PcmFrame *popAudio();
    // Queues a frame, dropping the oldest beyond k_maxQueuedSound.
    void pushAudio(PcmFrame *frame);
    int queuedAudio();
    // Whether anybody plays the sound: without an output it is not decoded
    // (it is still announced and recorded). Any thread.
    void setSoundWanted(bool wanted) { m_soundWanted = wanted; }

    int startRecord(const QString &path);
    void stopRecord();
    void resync();
    int syncState() const { return m_syncState; }

    // The synchronisation rule for one packet: whether it is handled (true)
    // or dropped, moving syncState as it goes. Decoder thread.
    bool admitPacket(bool video, bool keyFrame, qint64 timestampMs);
    // Codec kind of the first audio packet of a run: 1 AMR, 2 G.726, 0 other.
    static int framedAudioKind(quint32 kind);
    static int demuxedAudioKind(const char *data, int length);

    DecoderContext *decoder() { return m_decoder.get(); }

signals:
    void audio_encoder_detect(int kind);
    void signal_error();
    void stream_ended(int reason);

protected:
    void run() override;

private:
    void handle(const char *data, int length, bool video, bool keyFrame, qint64 timestampMs, quint32 framedKind,
                qint64 arrivalMs);
    void clearQueues();

    StreamRing *m_ring; // not owned
    std::unique_ptr<DecoderContext> m_decoder;

    QMutex m_videoMutex;
    std::deque<VideoEntry> m_videoQueue; // guarded by m_videoMutex
    QMutex m_audioMutex;
    std::deque<PcmFrame *> m_audioQueue; // guarded by m_audioMutex

    std::atomic<bool> m_running { false }; // cleared by stop() from the player's thread
    std::atomic<bool> m_stopRequested { false }; // set by the player's thread
    std::atomic<bool> m_soundWanted { true }; // set by the player's thread
    std::atomic<int> m_syncState { Normal }; // set to 1 by resync(), else decoder thread
    qint64 m_previousTs = 0; // decoder thread
    bool m_audioCodecAnnounced = false; // decoder thread
    int m_audioKind = 0; // decoder thread, fixed for the run once announced
    bool m_framed = false; // decoder thread
};
