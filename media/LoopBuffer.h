#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMutex>

// The 32 KiB circular sound buffer that QAudioOutput pulls from. The audio
// thread writes, the output's reads come from wherever QAudioOutput runs;
// m_mutex serialises the two and guards every field below it.
//
// A read always yields what was asked for, the sound held and then silence,
// so that the output never starves; bytes once read are overwritten with
// silence.
class loopBuffer : public QIODevice
{
    Q_OBJECT
public:
    static constexpr int k_size = 32768;
    static constexpr int k_keepAfterDrop = 8192;

    explicit loopBuffer(QObject *parent = nullptr);

    void reset(bool eightBit);
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    // Keeps only the newest 8,192 bytes (512 ms of 16-bit sound).
    void dropOld();

    // Public so that the audio thread writes without QIODevice's own,
    // unsynchronised bookkeeping.
    qint64 readData(char *data, qint64 maxLength) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    mutable QMutex m_mutex;
    QByteArray m_data; // guarded by m_mutex
    QByteArray m_silence; // guarded by m_mutex
    qint64 m_readPos = 0; // guarded by m_mutex, modulo k_size
    qint64 m_writePos = 0; // guarded by m_mutex, modulo k_size
    int m_available = 0; // guarded by m_mutex
};
