#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

extern "C" {
struct AVBSFContext;
struct AVBufferRef;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SpeexPreprocessState_;
}

class QMkv;
class StreamIOContext;
struct PcmFrame;
struct YuvPicture;

// The codecs, the demuxer and the recorder of one decoder thread. Everything
// here runs on the decoder thread, except startRecord()/stopRecord(), which
// the player calls from its thread (the recorder guards itself and keeps the
// recording's timeline: gap removal and the audio clock).
class DecoderContext
{
public:
    // Audio codec kinds, as announced by audio_encoder_detect(int).
    enum AudioKind { OwnCodec = 0, Amr = 1, G726 = 2 };
    static constexpr int k_samplesCapacity = 288000; // bytes of decoded sound per packet
    static constexpr int k_pcmBlock = 320; // bytes: 160 samples, one preprocessor run

    DecoderContext();
    ~DecoderContext();
    DecoderContext(const DecoderContext &) = delete;
    DecoderContext &operator=(const DecoderContext &) = delete;

    // mode: what StreamIOContext::open() gave (1 framed, 0 demuxer). The
    // context keeps io for the demuxer. False after logging the failure.
    bool open(StreamIOContext *io, int mode);
    bool isFramed() const { return m_framed; }
    // Demuxer mode: the next packet of the video or audio stream. Returns
    // false at end of stream or on a read failure (packets of other streams
    // are skipped here).
    bool readPacket(const char **data, int *length, bool *video, bool *keyFrame, qint64 *timestampMs);
    void releasePacket();
    // Demuxer mode: the stream offset of the packet readPacket() gave, or -1.
    qint64 packetPosition() const;

    // Decodes one video packet; each picture it yields goes to sink. False when
    // the packet was refused (logged).
    bool decodeVideo(const char *data, int length, qint64 timestampMs, qint64 arrivalMs,
                     const std::function<void(YuvPicture *, qint64)> &sink);
    // Decodes one audio packet of the given kind into the sample buffer as
    // 16-bit signed mono samples; the byte count, or -1 when it was dropped.
    int decodeAudio(int kind, const char *data, int length);
    // Builds a frame of the decoded bytes behind the carry (a multiple of 320
    // bytes), keeps the remainder as the next carry and runs noise suppression
    // on each 320-byte block. nullptr when less than one block is held.
    PcmFrame *makePcmFrame(int decodedLength, qint64 timestampMs);
    const char *samples() const { return m_samples.constData(); }
    int carryLength() const { return m_carry.size(); }
    const QByteArray &carry() const { return m_carry; }

    // Recording (the player's thread).
    int startRecord(const QString &path);
    void stopRecord();
    bool isRecording() const { return m_recording; }
    // Recording hand-offs (decoder thread), before decoding.
    void recordVideo(const char *data, int length, bool keyFrame, qint64 timestampMs);
    void recordAudio(const char *data, int length);

private:
    bool openVideoDecoder(int codecId, const struct AVCodecParameters *parameters);
    bool openFixedAudioDecoders();
    bool appendDecoded(AVCodecContext *context, const char *data, int length);
    bool fillPacket(const char *data, int length);
    bool appendFrameSamples(const AVFrame *frame);

    // Demuxer and codecs (decoder thread).
    AVFormatContext *m_formatContext = nullptr;
    StreamIOContext *m_ioInput = nullptr; // not owned
    bool m_framed = false;
    AVCodecContext *m_videoContext = nullptr;
    int m_videoStreamIndex = -1;
    AVCodecContext *m_audioContext = nullptr;
    int m_audioStreamIndex = -1;
    AVCodecContext *m_amrContext = nullptr;
    AVCodecContext *m_g726Context = nullptr;
    AVPacket *m_packet = nullptr;
    AVPacket *m_framedPacket = nullptr;
    // The padded copy every framed packet is sent from, reused while the
    // codec holds no reference to it and grown when a packet does not fit:
    // no allocation and no page faults per packet.
    AVBufferRef *m_scratch = nullptr;
    AVFrame *m_picture = nullptr;
    AVFrame *m_audioFrame = nullptr;
    AVBSFContext *m_annexB = nullptr; // demuxer mode: length-prefixed video to start codes for the recorder
    AVPacket *m_recordPacket = nullptr;
    QByteArray m_samples; // k_samplesCapacity bytes
    int m_decodedLength = 0;
    // Decoded bytes left over from the last frame (0..319), per decoder.
    QByteArray m_carry;
    SpeexPreprocessState_ *m_preprocessor = nullptr;

    // Recording.
    std::unique_ptr<QMkv> m_recorder; // guards itself
    std::atomic<bool> m_recording { false }; // set by the player's thread
};
