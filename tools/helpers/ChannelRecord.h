#pragma once

#include <QByteArray>
#include <QList>

// The records that travel over the ICE stream between a camera and a
// stream helper. The ICE stream is a reliable byte stream with no end of
// its own, so every byte belongs to a record. Little-endian:
//
//   0 u8  type
//   1 u8  0 (reserved)
//   2 u16 payload length (at most 65,535)
//   4     payload
//
// Types:
//   1 Media     camera -> helper: the camera's stream, Net_Packet framed,
//               bytes as they stand (records cut it anywhere)
//   2 Progress  camera -> helper, playback only: UTF-8
//               "position::range end::path" ("yyyy/MM/dd hh:mm:ss")
//   3 End       camera -> helper: the recorded range is complete; no record follows
//   4 Talk      helper -> camera (VARA_sender): bytes of the sending direction
//   5 Bye       either way: the sender is leaving; no record follows
struct ChannelRecord
{
    enum Type : quint8 { Media = 1, Progress = 2, End = 3, Talk = 4, Bye = 5 };
    static constexpr int k_headSize = 4;
    static constexpr int k_maxPayload = 65535;

    quint8 type = 0;
    QByteArray payload;

    // One or more records carrying payload (cut at k_maxPayload).
    static QByteArray encode(Type type, const QByteArray &payload = QByteArray());
};

// Cuts a received byte stream into records. A record whose type is unknown
// is passed on; the caller ignores it.
class ChannelDecoder
{
public:
    // Appends bytes and returns every record completed by them, in order.
    QList<ChannelRecord> feed(const QByteArray &bytes);
    int buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};
