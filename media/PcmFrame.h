#pragma once

#include <QByteArray>
#include <QtGlobal>

// Decoded sound: 16-bit little-endian signed samples, mono, 8 kHz; a multiple
// of 320 bytes (20 ms blocks). Made by the decoder thread, taken by the audio
// thread through the decoder's audio queue.
struct PcmFrame
{
    QByteArray data;
    qint64 timestampMs = 0;
    int size() const { return data.size(); }
};
