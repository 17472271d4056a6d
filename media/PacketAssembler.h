#pragma once

#include <QtGlobal>

#include <memory>

class StreamRing;

// Strips the transport framing of one receiver's byte stream and writes the
// payload into the player's ring. One per receiver, used by its thread only.
//
// The framing is detected once, when the first 16 bytes are held:
//
// Net_Packet (all fields little-endian), 8-byte head:
//   0      4      6      8
//   +------+------+------+----------------+
//   |index |length|0x1115| payload[length]|
//   | u32  | u16  | u16  |                |
//   +------+------+------+----------------+
// index: sequence number; the two receivers of a pair share the ring's expected
// index, so a packet that arrives over both connections is written once. A
// packet at or above the expected index is written and the expected index
// becomes its index + 1: packets may be lost, never reordered or doubled.
// The first packet of a stream is taken whatever its index. Later, an index
// more than k_maxIndexJump away from the expected one (ahead or behind) is
// not taken on one connection's word: one packet could otherwise make every
// genuine packet of the other connection look old. Such packets are dropped
// until k_rebasePackets of them have come in sequence on one connection
// while no other packet was written (the sender restarted its count, or
// this connection is the only one left); then the stream follows them.
//
// StampedPacket, 16-byte head:
//   0          4      8          16
//   +----------+------+----------+----------------+
//   |0x0ECACBE0|length|  stamp   | payload[length]|
//   |   u32    | u32  |   u64    |                |
//   +----------+------+----------+----------------+
// stamp is carried, not interpreted.
//
// Anything else is unframed and passed through as it stands when
// rawPassThrough is set (the first receiver of a pair, every LAN stream).
class PacketAssembler
{
public:
    enum Format { NetPacket = 0, StampedPacket = 1, Unframed = 2 };
    static constexpr int k_capacity = 0x20000;
    static constexpr quint16 k_netPacketMagic = 0x1115;
    static constexpr quint32 k_stampedMagic = 0x0ECACBE0;
    static constexpr int k_netHead = 8;
    static constexpr int k_stampedHead = 16;
    static constexpr int k_detectBytes = 16;
    // Net_Packet indices; far more than two connections of one stream ever
    // lag behind each other (the helper keeps at most 32 MiB).
    static constexpr quint32 k_maxIndexJump = 1u << 16;
    static constexpr int k_rebasePackets = 8;

    PacketAssembler(StreamRing *ring, bool rawPassThrough);
    ~PacketAssembler();

    // Where the next receive may write and how much; a length below 1 means no
    // room and the caller must not receive.
    char *writeWindow(int *length);
    // n bytes were just written at the window by a receive that returned
    // now: the arrival stamp of those bytes is taken here.
    void feed(int n);
    // The same with the arrival (steady ms, MediaClock.h) given.
    void feed(int n, qint64 arrivalMs);
    // Convenience for tests and fuzzers: copies data through the window.
    // Returns the bytes taken (less than length when the window is short).
    int feedBytes(const char *data, int length);

    bool formatKnown() const { return m_formatKnown; }
    Format format() const { return m_format; }
    int fill() const { return m_fill; }

private:
    void processNetPacket();
    void processStampedPacket();
    void compact();
    bool resyncTo(int magicOffset, bool stamped);
    void noteInSync(bool stamped);
    qint64 arrivalOf(int offset) const;
    void writeToRing(const char *data, int length, qint64 arrivalMs);
    bool takeIndex(quint32 index); // caller holds the ring's mutex

    StreamRing *m_ring; // shared with the other receiver and the decoder; not owned
    std::unique_ptr<char[]> m_buffer;
    int m_fill = 0; // bytes held
    int m_pos = 0; // start of the unprocessed bytes while feed() runs; 0 between calls
    // Arrival of the held bytes: those before m_lastFeedStart came with
    // earlier receives and are dated to the oldest of them (m_frontArrivalMs),
    // the rest to the last receive. Steady ms.
    int m_lastFeedStart = 0;
    qint64 m_frontArrivalMs = 0;
    qint64 m_lastArrivalMs = 0;
    bool m_resyncing = false; // a lost head is being searched for
    bool m_rawPassThrough;
    Format m_format = Unframed;
    bool m_formatKnown = false;
    // This connection's run of far-off Net_Packet indices (see above).
    int m_farRun = 0;
    quint32 m_lastFarIndex = 0;
    quint64 m_farRunMark = 0; // the ring's indexedPackets() when the run began
};
