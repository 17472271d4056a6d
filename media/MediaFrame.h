#pragma once

#include <QtEndian>
#include <QtGlobal>

// The camera's frame record, 20-byte head, little-endian, then the payload:
//
//   0          4        8       12        16             20
//   +----------+--------+-------+---------+--------------+----------------+
//   |0x54328765| length | kind  | seconds | microseconds | payload[length]|
//   |   u32    |  u32   |  u32  |   u32   |     u32      |                |
//   +----------+--------+-------+---------+--------------+----------------+
//
// kind bit 0: 1 audio, 0 video. Video with bits 1-2 clear is a key frame.
// Audio kind & 0x60: 0x20 AMR-NB, 0x40 G.726 (16 kbit/s).
// Payload: one H.264 access unit (Annex B) or coded audio.
struct MediaFrameHead
{
    static constexpr quint32 k_magic = 0x54328765;
    static constexpr int k_size = 20;
    static constexpr quint32 k_audio = 0x1;
    static constexpr quint32 k_amr = 0x20;
    static constexpr quint32 k_g726 = 0x40;
    static constexpr quint32 k_codecMask = 0x60;

    quint32 magic = k_magic;
    quint32 length = 0;
    quint32 kind = 0;
    quint32 seconds = 0;
    quint32 microseconds = 0;

    static MediaFrameHead parse(const char *p)
    {
        const auto *u = reinterpret_cast<const uchar *>(p);
        MediaFrameHead h;
        h.magic = qFromLittleEndian<quint32>(u);
        h.length = qFromLittleEndian<quint32>(u + 4);
        h.kind = qFromLittleEndian<quint32>(u + 8);
        h.seconds = qFromLittleEndian<quint32>(u + 12);
        h.microseconds = qFromLittleEndian<quint32>(u + 16);
        return h;
    }
    void serialize(char *p) const
    {
        auto *u = reinterpret_cast<uchar *>(p);
        qToLittleEndian(magic, u);
        qToLittleEndian(length, u + 4);
        qToLittleEndian(kind, u + 8);
        qToLittleEndian(seconds, u + 12);
        qToLittleEndian(microseconds, u + 16);
    }
    // Milliseconds, 64-bit.
    qint64 timestampMs() const { return qint64(seconds) * 1000 + microseconds / 1000; }
    bool isAudio() const { return kind & k_audio; }
    // A frame decoding can start at: a video key frame.
    bool startsDecoding() const { return (kind & 7) == 0; }
};
