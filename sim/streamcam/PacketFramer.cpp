/*
 * Cuts content into packets of at most m_maxPayload bytes, each with a Net_Packet or StampedPacket
 * head, or for None passes it through as one packet.
 */
#include "PacketFramer.h"

#include <QtEndian>
#include <algorithm>

// The clamp keeps every payload within the u16 length field and at least one byte, so the loop in
// frame always advances.
PacketFramer::PacketFramer(Framing framing, int maxPayload)
    : m_framing(framing)
    , m_maxPayload(std::clamp(maxPayload, 1, int(k_maxPayload)))
{
}

QList<StreamPacket> PacketFramer::frame(const QByteArray &content, quint64 stampMs)
{
    QList<StreamPacket> packets;
    if (m_framing == Framing::None) {
        // None ignores the payload limit and the stamp; even empty content gives one packet.
        packets.append(StreamPacket{0, content});
        return packets;
    }
    // Empty content gives no packets here. For example, 10,000 bytes at 4,096 give payloads of
    // 4,096, 4,096 and 1,808.
    for (int offset = 0; offset < content.size(); offset += m_maxPayload) {
        const int length = std::min(m_maxPayload, int(content.size()) - offset);
        StreamPacket packet;
        char head[k_stampedHeadSize];
        if (m_framing == Framing::NetPacket) {
            // The index keeps counting across calls for the framer's whole life.
            packet.index = m_nextIndex++;
            qToLittleEndian(packet.index, head);
            qToLittleEndian(quint16(length), head + 4);
            qToLittleEndian(k_netPacketMagic, head + 6);
            packet.bytes.append(head, k_netHeadSize);
        } else {
            qToLittleEndian(k_stampedMagic, head);
            qToLittleEndian(quint32(length), head + 4);
            qToLittleEndian(stampMs, head + 8);
            packet.bytes.append(head, k_stampedHeadSize);
        }
        packet.bytes.append(content.constData() + offset, length);
        packets.append(packet);
    }
    return packets;
}
