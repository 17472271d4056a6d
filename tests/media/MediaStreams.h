#pragma once

#include "H264Fixture.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <optional>

class StreamRing;

// Byte streams for the media tests: the wire framings, MediaFrame records,
// real G.726 and AMR-NB sound, and Matroska made by libavformat.
namespace MediaStreams {

QByteArray mediaFrame(quint32 kind, qint64 timestampMs, const QByteArray &payload);
QByteArray netPacket(quint32 index, const QByteArray &payload);
QByteArray stampedPacket(const QByteArray &payload, quint64 stamp = 0);

// Video kind of a MediaFrame: 0 for a key frame, 2 for any other.
inline quint32 videoKind(bool keyFrame) { return keyFrame ? 0u : 2u; }
constexpr quint32 k_amrKind = 0x21;
constexpr quint32 k_g726Kind = 0x41;

// 100 ms packets of a 440 Hz tone: G.726 at 16 kbit/s (200 bytes each) and
// AMR-NB 12.2 kbit/s (five 32-byte frames each).
QVector<QByteArray> g726Packets(int count);
QVector<QByteArray> amrPackets(int count);

// Video pictures and, optionally, 100 ms G.726 packets as MediaFrame records,
// 15 pictures a second from startMs.
QByteArray framedStream(const QVector<H264Packet> &video, qint64 startMs, int audioPackets = 0,
                        quint32 audioKind = k_g726Kind);

// A Matroska stream with the video track, or with an audio (PCM) track only.
QByteArray matroska(const QVector<H264Packet> &video, int width, int height);
QByteArray matroskaAudioOnly(int packets);

// Everything the ring holds, read out.
QByteArray drain(StreamRing &ring);

// Net_Packets on the two connections of a pair, one whole packet per step:
// (connection 0 or 1, index). Each packet carries its own index; returns
// the indices that reached the ring, in order, or nullopt when an
// assembler refused bytes or the ring holds a piece of a packet.
using IndexSteps = QVector<QPair<int, quint32>>;
std::optional<QVector<quint32>> mergePair(const IndexSteps &steps);

} // namespace MediaStreams
