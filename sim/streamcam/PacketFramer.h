#pragma once

#include <QByteArray>
#include <QList>

enum class Framing { NetPacket, StampedPacket, None };

// Cuts the content byte stream into transport packets. All fields are
// little-endian.
//
// Net_Packet, 8-byte head:
//   0 u32 index (1, 2, 3, ... one counter per stream, shared by both
//         connections of a helper pair)
//   4 u16 payload length (at most 65,535)
//   6 u16 magic 0x1115
//   8 payload
//
// StampedPacket, 16-byte head:
//   0 u32 magic 0x0ECACBE0
//   4 u32 payload length
//   8 u64 stamp: the camera clock of the content in milliseconds since the epoch
//  16 payload
//
// None: the content bytes as they stand.
struct StreamPacket
{
    quint32 index = 0; // Net_Packet index; 0 for the other framings
    QByteArray bytes;  // head and payload
};

class PacketFramer
{
public:
    static constexpr quint16 k_netPacketMagic = 0x1115;
    static constexpr quint32 k_stampedMagic = 0x0ECACBE0;
    static constexpr int k_netHeadSize = 8;
    static constexpr int k_stampedHeadSize = 16;
    static constexpr int k_maxPayload = 65535;

    PacketFramer(Framing framing, int maxPayload);

    Framing framing() const { return m_framing; }
    QList<StreamPacket> frame(const QByteArray &content, quint64 stampMs);

private:
    Framing m_framing;
    int m_maxPayload;
    quint32 m_nextIndex = 1; // the viewer's ring expects index 1 first
};
