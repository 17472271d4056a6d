#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class QAudioOutput;
class StreamThread;
class loopBuffer;

// Plays a decoder's sound: the thread moves PcmFrames from the decoder's audio
// queue into a loopBuffer that QAudioOutput pulls from.
//
// Threads: made, initialised, started, suspended and stopped by the player's
// thread, where the QAudioOutput lives; run() is the audio thread. It ends on
// its own stop flag, checked on every pass, so it is never stopped while
// holding a decoder queue mutex.
//
// The sound server may drop the output's stream (a device unplugged, the
// server restarted, a stream killed) without the output saying so: it then
// stays "active" and silent for good. A watch in the player's thread sees an
// output that is not suspended and has taken nothing for a while, and opens
// it again.
class audio : public QThread
{
    Q_OBJECT
public:
    static constexpr int k_playedFrameBytes = 1600; // 100 ms of 16-bit sound at 8 kHz
    static constexpr int k_fullThreshold = 29491; // 90 % of the loop buffer
    static constexpr int k_closeTimestampsMs = 200;
    static constexpr int k_outputBufferBytes = 1024;
    static constexpr int k_watchMs = 500;
    // Watches in a row without progress before the output is opened again:
    // counted in watches, not time, so that an event loop held up for a
    // while (the output cannot pull then either) is not taken for a stall.
    static constexpr int k_stalledWatches = 4;

    explicit audio(StreamThread *decoder, QObject *parent = nullptr);
    ~audio() override;

    // 0 on success, -1 when the default output device refuses the format.
    // Samples are always 16-bit signed: every decoder gives that.
    int init(bool eightBit);
    void startOutput();
    void stopOutput();
    void suspend();
    void resume();
    void requestStop();

    loopBuffer *buffer() const { return m_buffer.get(); }
    // How often the output was found stalled and opened again.
    int reopenCount() const { return m_reopens; }
    // One pass of run(): false when nothing was there to take.
    bool pass();

protected:
    void run() override;

private:
    void openOutput();
    void watchOutput();

    StreamThread *m_decoder; // not owned
    std::unique_ptr<loopBuffer> m_buffer;
    // The player's thread's, as are the fields up to m_reopens.
    std::unique_ptr<QAudioOutput> m_output;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    QTimer m_watch;
    qint64 m_lastProcessedUs = -1;
    int m_watchesWithoutProgress = 0;
    bool m_suspended = false;
    int m_reopens = 0;
    qint64 m_lastTs = 0; // audio thread
    std::atomic<bool> m_stop { false }; // set by the player's thread
};
