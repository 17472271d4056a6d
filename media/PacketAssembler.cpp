#include "PacketAssembler.h"

#include "LittleEndianFields.h"
#include "MediaClock.h"
#include "StreamRing.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cstring>

PacketAssembler::PacketAssembler(StreamRing *ring, bool rawPassThrough)
    : m_ring(ring)
    , m_buffer(new char[k_capacity])
    , m_rawPassThrough(rawPassThrough)
{
}

PacketAssembler::~PacketAssembler() = default;

char *PacketAssembler::writeWindow(int *length)
{
    int ringFree;
    {
        QMutexLocker lock(m_ring->mutex());
        ringFree = m_ring->freeSpace();
    }
    *length = std::min(ringFree - m_fill, k_capacity - m_fill);
    return m_buffer.get() + m_fill;
}

int PacketAssembler::feedBytes(const char *data, int length)
{
    int window = 0;
    char *target = writeWindow(&window);
    const int n = std::min(window, length);
    if (n <= 0)
        return 0;
    std::memcpy(target, data, static_cast<size_t>(n));
    feed(n);
    return n;
}

void PacketAssembler::feed(int n)
{
    feed(n, steadyNowMs());
}

void PacketAssembler::feed(int n, qint64 arrivalMs)
{
    if (n <= 0)
        return;
    if (m_fill == 0)
        m_frontArrivalMs = arrivalMs;
    m_lastFeedStart = m_fill;
    m_lastArrivalMs = arrivalMs;
    m_fill = std::min(m_fill + n, k_capacity);
    if (m_fill < k_detectBytes)
        return;
    if (!m_formatKnown) {
        const char *b = m_buffer.get();
        if (u16At(b + 6) == k_netPacketMagic)
            m_format = NetPacket;
        else if (u32At(b) == k_stampedMagic)
            m_format = StampedPacket;
        else
            m_format = Unframed;
        m_formatKnown = true;
    }
    switch (m_format) {
    case Unframed: {
        // The second receiver of a pair contributes only framed packets; its
        // unframed bytes are read and discarded so that the sender never
        // blocks on this connection.
        if (m_rawPassThrough)
            writeToRing(m_buffer.get(), m_fill, m_frontArrivalMs);
        m_fill = 0;
        return;
    }
    case NetPacket:
        processNetPacket();
        break;
    case StampedPacket:
        processStampedPacket();
        break;
    }
    compact();
}

void PacketAssembler::compact()
{
    if (m_pos > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, static_cast<size_t>(m_fill - m_pos));
        m_frontArrivalMs = arrivalOf(m_pos);
        m_lastFeedStart = std::max(0, m_lastFeedStart - m_pos);
        m_fill -= m_pos;
        m_pos = 0;
    }
}

// When the held byte at offset left the socket; a byte of an earlier receive
// is dated to the oldest one held, so a delay is never understated.
qint64 PacketAssembler::arrivalOf(int offset) const
{
    return offset >= m_lastFeedStart ? m_lastArrivalMs : m_frontArrivalMs;
}

void PacketAssembler::writeToRing(const char *data, int length, qint64 arrivalMs)
{
    QMutexLocker lock(m_ring->mutex());
    m_ring->write(data, length, arrivalMs);
}

// Skips bytes from the front until the magic stands at magicOffset. The two
// resynchronisation lines appear once per lost head, even when the search
// spans several receives. Returns false when the held bytes ran out first (a
// tail that might still begin a head is kept).
bool PacketAssembler::resyncTo(int magicOffset, bool stamped)
{
    if (!m_resyncing) {
        qDebug("@@@@@@@@@@@@@!!!!!!!!!!!!!!!! error header!!!!!");
        m_resyncing = true;
    }
    const int width = stamped ? 4 : 2;
    const char *b = m_buffer.get();
    int at = m_pos + 1;
    for (; at + magicOffset + width <= m_fill; ++at) {
        const char *p = b + at + magicOffset;
        if (stamped ? u32At(p) == k_stampedMagic : u16At(p) == k_netPacketMagic)
            break;
    }
    m_pos = at;
    return m_pos + magicOffset + width <= m_fill;
}

// A head with its magic stands at the front: ends a running search.
void PacketAssembler::noteInSync(bool stamped)
{
    if (m_resyncing) {
        m_resyncing = false;
        qDebug(stamped ? "sync StampedPacket Head again" : "sync Net_Packet Head again");
    }
}

void PacketAssembler::processNetPacket()
{
    const char *b = m_buffer.get();
    while (m_fill - m_pos >= k_detectBytes) {
        const char *head = b + m_pos;
        if (u16At(head + 6) != k_netPacketMagic) {
            if (!resyncTo(6, false))
                return;
            continue;
        }
        noteInSync(false);
        const quint32 index = u32At(head);
        const int length = u16At(head + 4);
        if (m_fill - m_pos < k_netHead + length)
            return;
        {
            QMutexLocker lock(m_ring->mutex());
            if (takeIndex(index)) {
                m_ring->write(head + k_netHead, length, arrivalOf(m_pos));
                // Past this packet, not past the one expected: after a jump
                // the skipped indices may still come over the other
                // connection, and taking them now would put them behind
                // later packets or write a packet twice. They are lost.
                m_ring->noteIndexTaken(index);
            }
        }
        m_pos += k_netHead + length;
    }
}

bool PacketAssembler::takeIndex(quint32 index)
{
    const quint32 expected = m_ring->expectedIndex();
    const quint64 written = m_ring->indexedPackets();
    const quint32 ahead = index - expected; // modulo 2^32
    const quint32 behind = expected - index;
    if (written == 0 || ahead <= k_maxIndexJump) {
        m_farRun = 0;
        if (index != expected)
            qDebug("unneed mkv index %u , need %u", index, expected);
        return true;
    }
    if (behind <= k_maxIndexJump) {
        m_farRun = 0;
        return false; // already written, or skipped for good
    }
    // Far off: the count of one connection, not yet the stream's.
    if (m_farRun > 0 && index == m_lastFarIndex + 1 && written == m_farRunMark) {
        ++m_farRun;
    } else {
        m_farRun = 1;
        m_farRunMark = written;
        qDebug("Net_Packet index %u is far from the expected %u; not taken", index, expected);
    }
    m_lastFarIndex = index;
    if (m_farRun < k_rebasePackets)
        return false;
    qDebug("the stream goes on at Net_Packet index %u", index);
    m_farRun = 0;
    return true;
}

void PacketAssembler::processStampedPacket()
{
    const char *b = m_buffer.get();
    while (m_fill - m_pos >= k_stampedHead) {
        const char *head = b + m_pos;
        const quint32 length = u32At(head + 4);
        // A head whose length cannot fit the assembly buffer would never
        // complete: it is taken as corrupt, like a head without the magic, and
        // the search for the next magic goes on byte by byte.
        if (u32At(head) != k_stampedMagic || length > quint32(k_capacity - k_stampedHead)) {
            if (!resyncTo(0, true))
                return;
            continue;
        }
        noteInSync(true);
        if (quint32(m_fill - m_pos) < k_stampedHead + length)
            return;
        writeToRing(head + k_stampedHead, static_cast<int>(length), arrivalOf(m_pos));
        m_pos += k_stampedHead + static_cast<int>(length);
    }
}
