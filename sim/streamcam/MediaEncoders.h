#pragma once

#include "TestPattern.h"

#include <QByteArray>
#include <QList>
#include <QString>

extern "C" {
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
}

// An encoder's context with one frame and one packet to reuse, freed together.
struct CodecState
{
    CodecState() = default;
    ~CodecState();
    CodecState(const CodecState &) = delete;
    CodecState &operator=(const CodecState &) = delete;
    bool allocate(const AVCodec *codec, const char *name, QString *error);
    // For a picture encoder set up in `context`: opens it and gives `frame`
    // a buffer of the context's size, pixel format and range.
    bool openPictureEncoder(const AVCodec *codec, const char *name, QString *error);

    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
};

// The camera's H.264 encoder: libx264 through libavcodec, baseline profile,
// zerolatency tuning (one picture in, one access unit out, no B-frames), a
// key frame every keyIntervalFrames pictures and SPS + PPS in front of every
// key frame. Access units come out in Annex B form with 4-byte start codes;
// the encoder's own SEI is left out, as a camera sends only SPS, PPS and slices.
class VideoEncoder
{
public:
    VideoEncoder(int width, int height, int noise = 0);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    bool open(int frameRate, int keyIntervalFrames, int bitrateKbps, QString *error);
    // The name the test picture shows (TestPattern::setLabel).
    void setLabel(const QString &label) { m_pattern.setLabel(label); }

    // Draws the test picture for mediaMs with clockText and encodes it.
    // forceKey makes this picture a key frame (after a seek).
    bool encode(qint64 mediaMs, const QString &clockText, bool forceKey, QByteArray *accessUnit,
                bool *keyFrame);

    // SPS and PPS (without start codes) of the last key frame.
    QByteArray sps() const { return m_sps; }
    QByteArray pps() const { return m_pps; }

private:
    int m_width;
    int m_height;
    qint64 m_frameCount = 0;
    TestPattern m_pattern;
    CodecState m_codec;
    QByteArray m_sps;
    QByteArray m_pps;
};

// The camera's preview pictures: the test picture as a baseline JPEG through
// libavcodec's mjpeg encoder (full-range YUV 4:2:0, quality about 85 %).
class JpegEncoder
{
public:
    JpegEncoder(int width, int height);
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    bool open(QString *error);

    // Draws the test picture for mediaMs with clockText and encodes it as
    // one complete JPEG file.
    bool encode(qint64 mediaMs, const QString &clockText, QByteArray *jpeg);

private:
    int m_width;
    int m_height;
    TestPattern m_pattern;
    CodecState m_codec;
};

enum class AudioCodec { None, G726, AmrNb };

// Sound of the camera in 100 ms packets of 8 kHz mono: silence for the first
// packet, then a 1 kHz beep for the first 200 ms of every second of the clock.
// G.726 (libavcodec, 16 kbit/s, 2 bits per sample, big-endian bit packing):
// 200 bytes per packet. AMR-NB (opencore, 12.2 kbit/s, storage format with
// the one-byte frame header): 5 frames of 32 bytes, 160 bytes per packet.
class AudioEncoder
{
public:
    static constexpr int k_sampleRate = 8000;
    static constexpr int k_packetMs = 100;
    static constexpr int k_packetSamples = k_sampleRate * k_packetMs / 1000;

    explicit AudioEncoder(AudioCodec codec);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder &) = delete;
    AudioEncoder &operator=(const AudioEncoder &) = delete;

    bool open(QString *error);
    AudioCodec codec() const { return m_codec; }

    // Encodes the 100 ms of sound that start at clockMs.
    bool encode(qint64 clockMs, QByteArray *packet);

private:
    AudioCodec m_codec;
    CodecState m_g726;
    void *m_amr = nullptr; // opencore encoder state
    qint64 m_packets = 0;
};

// Splits an Annex B buffer into NAL units (start codes removed).
QList<QByteArray> splitAnnexB(const QByteArray &data);
