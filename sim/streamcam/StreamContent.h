#pragma once

#include "MediaEncoders.h"

#include <QByteArray>
#include <memory>

// One coded unit on its way out: a video access unit (Annex B, 4-byte start
// codes) or a 100 ms audio packet. clockMs is the camera clock of the unit in
// milliseconds since the epoch (live: capture time; playback: the recorded
// position).
struct MediaUnit
{
    bool audio = false;
    bool keyFrame = false;
    qint64 clockMs = 0;
    QByteArray data;
};

enum class ContentFormat { MediaFrame, Matroska };

struct ContentSetup
{
    int width = 0;
    int height = 0;
    AudioCodec audio = AudioCodec::None;
    // Matroska times are milliseconds since this clock value (live: start of
    // the session; playback: start of the recorded range).
    qint64 originMs = 0;
};

// Turns media units into the byte stream that the framing then cuts into
// packets.
class ContentWriter
{
public:
    virtual ~ContentWriter() = default;
    // Bytes that carry the unit; the first call also carries any stream head.
    virtual QByteArray write(const MediaUnit &unit) = 0;

    static std::unique_ptr<ContentWriter> create(ContentFormat format, const ContentSetup &setup);
};

// MediaFrame record, 20-byte head, little-endian:
//   0 u32 magic 0x54328765
//   4 u32 payload length in bytes
//   8 u32 kind: bit 0 audio; video 0 = key frame, 2 = other picture;
//            audio 0x21 = AMR-NB, 0x41 = G.726
//  12 u32 seconds since the epoch
//  16 u32 microseconds
//  20 payload
constexpr quint32 k_mediaFrameMagic = 0x54328765;
constexpr int k_mediaFrameHeadSize = 20;
quint32 mediaFrameKind(const MediaUnit &unit, AudioCodec audio);

// First audio block of a Matroska stream with G.726 sound: the viewer takes
// "RIFF" at the start of the first audio packet as the sign of G.726.
QByteArray g726MarkerBlock();
