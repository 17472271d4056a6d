/*
 * encode cuts a payload into consecutive records of at most k_maxPayload bytes; ChannelDecoder
 * keeps unread bytes between feed calls, so records split across reads come out whole.
 */
#include "ChannelRecord.h"

#include <QtEndian>

QByteArray ChannelRecord::encode(Type type, const QByteArray &payload)
{
    QByteArray out;
    int offset = 0;
    // A do-while, so an empty payload still yields one header-only record; 70000 bytes give
    // records of 65535 and 4465.
    do {
        const int length = qMin(payload.size() - offset, k_maxPayload);
        char head[k_headSize] = {char(type), 0, 0, 0};
        qToLittleEndian<quint16>(quint16(length), head + 2);
        out.append(head, k_headSize);
        out.append(payload.constData() + offset, length);
        offset += length;
    } while (offset < payload.size());
    return out;
}

QList<ChannelRecord> ChannelDecoder::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QList<ChannelRecord> records;
    int offset = 0;
    while (m_buffer.size() - offset >= ChannelRecord::k_headSize) {
        const char *head = m_buffer.constData() + offset;
        const int length = qFromLittleEndian<quint16>(head + 2);
        // An incomplete record stays buffered for the next feed.
        if (m_buffer.size() - offset < ChannelRecord::k_headSize + length)
            break;
        ChannelRecord record;
        record.type = quint8(head[0]);
        record.payload = m_buffer.mid(offset + ChannelRecord::k_headSize, length);
        records.append(record);
        offset += ChannelRecord::k_headSize + length;
    }
    m_buffer.remove(0, offset);
    return records;
}
