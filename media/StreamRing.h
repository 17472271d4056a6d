#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <memory>

// The byte ring between the stream receivers (writers) and the decoder thread
// (reader) of one player: 4 MiB, allocated once, never grown.
//
// Writers lock mutex() around write() and around their use of the expected
// packet index; read() locks by itself. bufferingMode is set by the player
// before decoding starts, ready is changed only by the reader, closed is set
// by the player's thread and polled by the reader.
class StreamRing
{
public:
    static constexpr int k_capacity = 0x400000;
    // Buffering mode (remote playback): reads deliver once more than
    // k_startThreshold bytes are held, until fewer than k_stopThreshold remain.
    static constexpr int k_startThreshold = 0x100000;
    static constexpr int k_stopThreshold = 102400;

    // dumpPath: when not empty, every byte read is appended to this file.
    explicit StreamRing(const QString &dumpPath = QString(), int capacity = k_capacity);
    ~StreamRing();
    StreamRing(const StreamRing &) = delete;
    StreamRing &operator=(const StreamRing &) = delete;

    QMutex *mutex() { return &m_mutex; }

    // The caller holds mutex(). Copies as much as fits, at most two pieces
    // around the wrap, and returns the count (0 at once when full).
    // arrivalMs (steady clock, MediaClock.h) is when the first of these bytes
    // left the socket; 0 when unknown (the bytes count as arriving now).
    int write(const char *source, int length, qint64 arrivalMs = 0);
    // Locks by itself; returns the count delivered, possibly 0.
    int read(char *destination, int length);
    // Blocks the reader for at most timeoutMs until a read could deliver
    // something or the ring is closed. Replaces fixed-length polling sleeps, so
    // a frame reaches the decoder as soon as its last byte arrives.
    void waitForData(int timeoutMs);

    // When the byte at a stream offset (counted from the first byte ever
    // written, 0-based) left the socket: the arrival of the last write that
    // began at or before it. Offsets are asked in rising order by the one
    // reader; marks before the asked offset are forgotten. Locks by itself.
    qint64 arrivalAt(qint64 offset);
    // Stream offset of the next byte read() delivers.
    qint64 readOffset() const;

    // 0..100: how far the ring is from the start threshold of buffering mode.
    int fillPercent() const;
    int used() const;
    int capacity() const { return m_capacity; }
    int freeSpace() const; // caller holds mutex()

    // Expected Net_Packet index, shared by the two receivers of a pair. The
    // caller holds mutex().
    quint32 expectedIndex() const { return m_expectedIndex; }
    void setExpectedIndex(quint32 index) { m_expectedIndex = index; }
    // A Net_Packet with this index was written: the expected index moves
    // past it. The caller holds mutex().
    void noteIndexTaken(quint32 index)
    {
        m_expectedIndex = index + 1;
        ++m_indexedPackets;
    }
    // Net_Packets written so far, by every writer. The caller holds mutex().
    quint64 indexedPackets() const { return m_indexedPackets; }

    // Called before decoding starts; in buffering mode nothing is delivered
    // until the start threshold is passed.
    void setBufferingMode(bool on)
    {
        m_bufferingMode = on;
        m_ready = !on;
    }
    bool bufferingMode() const { return m_bufferingMode; }
    bool isReady() const { return m_ready; }

    void close();
    bool isClosed() const { return m_closed; }
    // The writers are done (their peers closed the stream): the reader gets
    // what is held, in buffering mode without waiting for the start
    // threshold, and then sees drained(). Unlike close(), nothing is cut off.
    void endInput();
    bool inputEnded() const { return m_inputEnded; }
    bool drained() const; // input ended and every byte read

private:
    bool deliverableLocked() const;
    void addArrivalMarkLocked(qint64 offset, qint64 arrivalMs);

    // One mark per write with a new arrival time: (stream offset of the
    // write's first byte, steady ms). A fixed circle, so that writers never
    // allocate; when it is full a new mark is left out, which dates the
    // later bytes to an earlier arrival (the delay is overstated, never
    // understated).
    struct ArrivalMark
    {
        qint64 offset = 0;
        qint64 arrivalMs = 0;
    };
    static constexpr int k_arrivalMarks = 4096;
    std::array<ArrivalMark, k_arrivalMarks> m_marks; // guarded by m_mutex
    int m_firstMark = 0; // guarded by m_mutex
    int m_markCount = 0; // guarded by m_mutex

    const int m_capacity;
    std::unique_ptr<char[]> m_data; // guarded by m_mutex
    int m_readPos = 0; // guarded by m_mutex
    int m_used = 0; // guarded by m_mutex
    qint64 m_readOffset = 0; // stream offset of m_readPos, guarded by m_mutex
    quint32 m_expectedIndex = 1; // guarded by m_mutex
    quint64 m_indexedPackets = 0; // guarded by m_mutex
    std::atomic<bool> m_bufferingMode { false }; // set by the player before decoding
    bool m_ready = true; // decoder thread only
    std::atomic<bool> m_closed { false }; // set by the player's thread
    std::atomic<bool> m_inputEnded { false }; // set by the player's thread, under m_mutex
    mutable QMutex m_mutex;
    QWaitCondition m_dataArrived; // with m_mutex
    QFile m_dumpFile; // decoder thread (read) until close()
};
