#pragma once

#include "UserIOContext.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

class StreamRing;

// Reads the ring for the decoder thread in one of two ways chosen from the
// first bytes of the stream: a run of MediaFrame records (framed mode, cut
// into frames here), or Matroska handed to the demuxer through a custom,
// non-seekable byte input whose read callback blocks until data arrives.
//
// Owned and used by the decoder thread alone. Every blocking wait ends when
// the ring is closed, which is how the player releases the decoder, or when
// its input ended and it is read out (the end of the stream).
class StreamIOContext : public UserIOContext
{
public:
    enum Mode { Failed = -1, Demuxer = 0, Framed = 1 };
    static constexpr int k_probeSize = 128;
    static constexpr int k_demuxerBuffer = 256;
    static constexpr int k_framedBuffer = 0x80000;

    StreamIOContext() = default;
    ~StreamIOContext() override;
    StreamIOContext(const StreamIOContext &) = delete;
    StreamIOContext &operator=(const StreamIOContext &) = delete;

    int open(StreamRing *ring, const QString &probeFileName);
    // A flag that ends every blocking wait like a closed ring does: the
    // decoder's stop request, so that a decoder can be replaced while its
    // ring stays open.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    // Framed mode: the next whole frame's payload (valid until the next call),
    // or nullptr when none is available yet.
    const char *nextFrame(int *length, quint32 *kind, qint64 *timestampMs);
    // Framed mode: when the first byte of the frame nextFrame() last gave
    // left the socket (steady ms, MediaClock.h).
    qint64 frameArrivalMs() const { return m_frameArrivalMs; }

    // Demuxer mode: the read callback given to FFmpeg.
    static int readPacket(void *opaque, uint8_t *buffer, int size);

    AVIOContext *ioContext() override { return m_ioContext; }
    const AVInputFormat *inputFormat() override { return m_inputFormat; }
    bool isFramed() const { return m_framed; }
    // Framed mode: bytes held that were not handed out as frames. When a
    // nextFrame() that gave nothing left this unchanged, only more bytes
    // from the ring can make a frame.
    int unreadBytes() const { return m_held - m_consumed; }

private:
    bool shouldEnd() const;
    int readInto(uint8_t *buffer, int size);
    void removeFront(int n);
    char *held() const;

    StreamRing *m_ring = nullptr; // not owned
    const std::atomic<bool> *m_stop = nullptr; // not owned
    bool m_framed = false;
    AVIOContext *m_ioContext = nullptr; // demuxer mode
    const AVInputFormat *m_inputFormat = nullptr;
    std::unique_ptr<char[]> m_buffer; // framed mode
    int m_capacity = 0;
    int m_start = 0; // framed mode: offset of the first held byte
    int m_held = 0;
    qint64 m_heldOffset = 0; // framed mode: stream offset of the first held byte
    qint64 m_frameArrivalMs = 0;
    bool m_waitKeyFrame = true;
    int m_consumed = 0;
    bool m_searching = false; // a lost magic is being searched for
    QByteArray m_probeName;
    QByteArray m_probe; // k_probeSize + AVPROBE_PADDING_SIZE zeroed bytes
    int m_probeSize = 0;
    int m_probeDelivered = 0;
};
