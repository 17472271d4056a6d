#pragma once

#include <QThread>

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
class audio : public QThread
{
    Q_OBJECT
public:
    static constexpr int k_playedFrameBytes = 1600; // 100 ms of 16-bit sound at 8 kHz
    static constexpr int k_fullThreshold = 29491; // 90 % of the loop buffer
    static constexpr int k_closeTimestampsMs = 200;
    static constexpr int k_outputBufferBytes = 1024;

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
    // One pass of run(): false when nothing was there to take.
    bool pass();

protected:
    void run() override;

private:
    StreamThread *m_decoder; // not owned
    std::unique_ptr<loopBuffer> m_buffer;
    std::unique_ptr<QAudioOutput> m_output; // player's thread
    qint64 m_lastTs = 0; // audio thread
    std::atomic<bool> m_stop { false }; // set by the player's thread
};
