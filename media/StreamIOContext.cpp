#include "StreamIOContext.h"

#include "LittleEndianFields.h"
#include "MediaFrame.h"
#include "StreamRing.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

// Waits of the blocking reads: how long one wait for the ring may last before
// the closed flag is looked at again. The ring wakes the reader on every write.
constexpr int k_probeWaitMs = 50;
constexpr int k_readWaitMs = 200;

} // namespace

StreamIOContext::~StreamIOContext()
{
    if (m_ioContext) {
        av_freep(&m_ioContext->buffer);
        avio_context_free(&m_ioContext);
    }
}

int StreamIOContext::open(StreamRing *ring, const QString &probeFileName)
{
    m_ring = ring;
    m_probeName = probeFileName.toUtf8();
    m_probe = QByteArray(k_probeSize + AVPROBE_PADDING_SIZE, '\0');
    // The whole probe window is waited for, so that the decision does not
    // depend on how the first bytes happened to be split into packets.
    while (m_probeSize < k_probeSize) {
        if (shouldEnd())
            return Failed;
        const int n = m_ring->read(m_probe.data() + m_probeSize, k_probeSize - m_probeSize);
        if (n < 0)
            return Failed;
        if (n == 0) {
            m_ring->waitForData(k_probeWaitMs);
            continue;
        }
        m_probeSize += n;
    }

    if (u32At(m_probe.constData()) == MediaFrameHead::k_magic) {
        m_framed = true;
        m_capacity = k_framedBuffer;
        m_buffer.reset(new char[k_framedBuffer]);
        std::memcpy(m_buffer.get(), m_probe.constData(), static_cast<size_t>(m_probeSize));
        m_held = m_probeSize;
        m_consumed = 0;
        m_waitKeyFrame = true;
        return Framed;
    }

    m_framed = false;
    m_capacity = k_demuxerBuffer;
    // FFmpeg may reallocate the I/O buffer, so it comes from av_malloc.
    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(k_demuxerBuffer));
    if (!ioBuffer)
        return Failed;
    m_ioContext = avio_alloc_context(ioBuffer, k_demuxerBuffer / 2, 0, this, &StreamIOContext::readPacket,
                                     nullptr, nullptr);
    if (!m_ioContext) {
        av_free(ioBuffer);
        return Failed;
    }
    m_ioContext->seekable = 0;
    AVProbeData probe;
    std::memset(&probe, 0, sizeof probe);
    probe.filename = m_probeName.constData();
    probe.buf = reinterpret_cast<unsigned char *>(m_probe.data());
    probe.buf_size = m_probeSize;
    m_inputFormat = av_probe_input_format(&probe, 1);
    if (!m_inputFormat)
        return Failed;
    if (!std::strstr(m_inputFormat->name, "matroska"))
        return Failed;
    return Demuxer;
}

bool StreamIOContext::shouldEnd() const
{
    return m_ring->isClosed() || (m_stop && m_stop->load()) || m_ring->drained();
}

int StreamIOContext::readPacket(void *opaque, uint8_t *buffer, int size)
{
    return static_cast<StreamIOContext *>(opaque)->readInto(buffer, size);
}

// Delivers the probed bytes first, so that the demuxer sees the stream from its
// first byte, then whatever the ring holds. A short count is returned as soon
// as anything was delivered: waiting for the whole request would hold the
// last bytes of a frame back until the next frame arrives.
int StreamIOContext::readInto(uint8_t *buffer, int size)
{
    if (size <= 0)
        return 0;
    int delivered = 0;
    if (m_probeDelivered < m_probeSize) {
        delivered = std::min(size, m_probeSize - m_probeDelivered);
        std::memcpy(buffer, m_probe.constData() + m_probeDelivered, static_cast<size_t>(delivered));
        m_probeDelivered += delivered;
    }
    while (delivered == 0) {
        if (shouldEnd())
            return AVERROR_EOF;
        const int n = m_ring->read(reinterpret_cast<char *>(buffer), size);
        if (n < 0)
            return AVERROR_EOF;
        if (n == 0)
            m_ring->waitForData(k_readWaitMs);
        delivered = n;
    }
    return delivered;
}

// Frames are handed out in place; the held bytes start at m_start and are
// moved to the front only when the tail has no room for a whole frame buffer's
// worth of reading, not once per frame.
void StreamIOContext::removeFront(int n)
{
    n = std::min(n, m_held);
    m_start += n;
    m_held -= n;
    m_heldOffset += n;
    if (m_held == 0)
        m_start = 0;
}

char *StreamIOContext::held() const
{
    return m_buffer.get() + m_start;
}

const char *StreamIOContext::nextFrame(int *length, quint32 *kind, qint64 *timestampMs)
{
    if (!m_framed)
        return nullptr;
    if (m_consumed > 0) {
        removeFront(m_consumed);
        m_consumed = 0;
    }
    if (m_start > 0 && m_start + m_held > m_capacity / 2) {
        std::memmove(m_buffer.get(), held(), static_cast<size_t>(m_held));
        m_start = 0;
    }
    if (m_start + m_held < m_capacity) {
        const int n = m_ring->read(held() + m_held, m_capacity - m_start - m_held);
        if (n > 0)
            m_held += n;
    }
    if (m_held >= 4 && u32At(held()) != MediaFrameHead::k_magic) {
        // Byte-wise search for the magic: first through what is held, then
        // through whatever the ring offers; resumed on the next call when the
        // ring runs dry.
        if (!m_searching) {
            qDebug("Magic not sync");
            m_searching = true;
        }
        int at = 1;
        for (; at + 4 <= m_held; ++at) {
            if (u32At(held() + at) == MediaFrameHead::k_magic)
                break;
        }
        removeFront(at);
        if (m_held < 4)
            return nullptr;
        m_searching = false;
        qDebug("Magic sync again");
    }
    if (m_held < MediaFrameHead::k_size)
        return nullptr;
    const MediaFrameHead head = MediaFrameHead::parse(held());
    if (head.length > quint32(m_capacity - MediaFrameHead::k_size)) {
        // Such a frame could never be completed in the buffer: its head is
        // dropped and the search for the next magic resumes on the next call.
        qDebug("Too big header");
        m_waitKeyFrame = true;
        qDebug("Need do head match");
        m_consumed = 1;
        return nullptr;
    }
    const int frameSize = MediaFrameHead::k_size + static_cast<int>(head.length);
    if (frameSize > m_held)
        return nullptr;
    if (m_waitKeyFrame) {
        if (!head.startsDecoding()) {
            removeFront(frameSize);
            return nullptr;
        }
        m_waitKeyFrame = false;
    }
    *length = static_cast<int>(head.length);
    *kind = head.kind;
    *timestampMs = head.timestampMs();
    m_frameArrivalMs = m_ring->arrivalAt(m_heldOffset);
    m_consumed = frameSize;
    return held() + MediaFrameHead::k_size;
}
