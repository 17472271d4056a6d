#include "DecoderContext.h"

#include "PcmFrame.h"
#include "QMkv.h"
#include "StreamIOContext.h"
#include "YuvPicture.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <speex/speex_preprocess.h>
}

namespace {

constexpr int k_sampleRate = 8000;
constexpr int k_preprocessFrame = 160; // samples

// Storage size of an AMR-NB frame body by mode (bits 3-6 of its first byte).
constexpr int k_amrFrameBytes[16] = { 12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0 };

void ffmpegLog(void *, int level, const char *format, va_list args)
{
    if (level > av_log_get_level())
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    const size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n')
        line[n - 1] = '\0';
    qDebug("%s", line);
}

void initialiseFfmpegOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&ffmpegLog); });
}

AVCodecContext *openAudioDecoder(AVCodecID id, int bitsPerCodedSample, int bitRate)
{
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec) {
        qDebug("Can't find fake audio codec .");
        return nullptr;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->sample_rate = k_sampleRate;
    av_channel_layout_default(&context->ch_layout, 1);
    context->bits_per_coded_sample = bitsPerCodedSample;
    context->bit_rate = bitRate;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        qDebug("Can't open fack audio codec .");
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

inline qint16 clip16(long v)
{
    return static_cast<qint16>(std::clamp<long>(v, -32768, 32767));
}

} // namespace

DecoderContext::DecoderContext()
    : m_samples(k_samplesCapacity, '\0')
    , m_recorder(new QMkv)
{
    initialiseFfmpegOnce();
    m_preprocessor = speex_preprocess_state_init(k_preprocessFrame, k_sampleRate);
    int on = 1, off = 0, level = 8000;
    float zero = 0.0f;
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DEREVERB_DECAY, &zero);
    speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, &zero);
}

DecoderContext::~DecoderContext()
{
    stopRecord();
    if (m_preprocessor)
        speex_preprocess_state_destroy(m_preprocessor);
    avcodec_free_context(&m_videoContext);
    avcodec_free_context(&m_audioContext);
    avcodec_free_context(&m_amrContext);
    avcodec_free_context(&m_g726Context);
    av_packet_free(&m_packet);
    av_packet_free(&m_framedPacket);
    av_buffer_unref(&m_scratch);
    av_packet_free(&m_recordPacket);
    av_frame_free(&m_picture);
    av_frame_free(&m_audioFrame);
    av_bsf_free(&m_annexB);
    // The I/O context belongs to the StreamIOContext (custom I/O).
    avformat_close_input(&m_formatContext);
}

bool DecoderContext::openVideoDecoder(int codecId, const AVCodecParameters *parameters)
{
    const AVCodec *codec = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (!codec) {
        qDebug("Can't find video codec .");
        return false;
    }
    m_videoContext = avcodec_alloc_context3(codec);
    if (!m_videoContext) {
        qDebug("alloc video codec context error!");
        return false;
    }
    if (parameters && avcodec_parameters_to_context(m_videoContext, parameters) < 0) {
        qDebug("Can't open video codec .");
        return false;
    }
    // One picture out for each packet in: the live view cannot wait for
    // frame threads to fill.
    m_videoContext->thread_count = 1;
    m_videoContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_videoContext, codec, nullptr) < 0) {
        qDebug(m_framed ? "Can't open video codec." : "Can't open video codec .");
        return false;
    }
    m_picture = av_frame_alloc();
    m_audioFrame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_framedPacket = av_packet_alloc();
    if (!m_picture || !m_audioFrame || !m_packet || !m_framedPacket) {
        qDebug("Can't avcodec_alloc_frame for pCurrentYUVFrame.");
        return false;
    }
    return true;
}

bool DecoderContext::openFixedAudioDecoders()
{
    m_amrContext = openAudioDecoder(AV_CODEC_ID_AMR_NB, 0, 0);
    if (!m_amrContext)
        return false;
    m_g726Context = openAudioDecoder(AV_CODEC_ID_ADPCM_G726, 2, 16000);
    return m_g726Context != nullptr;
}

bool DecoderContext::open(StreamIOContext *io, int mode)
{
    m_framed = mode == StreamIOContext::Framed;
    if (m_framed)
        return openVideoDecoder(AV_CODEC_ID_H264, nullptr) && openFixedAudioDecoders();

    m_ioInput = io;
    m_formatContext = avformat_alloc_context();
    if (!m_formatContext)
        return false;
    m_formatContext->pb = io->ioContext();
    m_formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_formatContext->probesize = 8000;
    if (avformat_open_input(&m_formatContext, "", io->inputFormat(), nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        qDebug("MKV demux error and can't be recovered!!!");
        return false;
    }
    if (avformat_find_stream_info(m_formatContext, nullptr) < 0) {
        qDebug("MKV demux error and can't be recovered!!!");
        return false;
    }
    for (unsigned i = 0; i < m_formatContext->nb_streams; ++i) {
        const AVMediaType type = m_formatContext->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO)
            m_videoStreamIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO)
            m_audioStreamIndex = int(i);
    }
    if (m_videoStreamIndex < 0) {
        qDebug("There is no video stream.");
        return false;
    }
    AVStream *video = m_formatContext->streams[m_videoStreamIndex];
    if (!openVideoDecoder(video->codecpar->codec_id, video->codecpar))
        return false;
    if (m_audioStreamIndex >= 0) {
        AVStream *audio = m_formatContext->streams[m_audioStreamIndex];
        const AVCodec *codec = avcodec_find_decoder(audio->codecpar->codec_id);
        if (!codec) {
            qDebug("Can't find audio codec .");
            return false;
        }
        m_audioContext = avcodec_alloc_context3(codec);
        if (!m_audioContext || avcodec_parameters_to_context(m_audioContext, audio->codecpar) < 0
            || avcodec_open2(m_audioContext, codec, nullptr) < 0) {
            qDebug("Can't open audio codec .");
            return false;
        }
    }
    // The recorder takes Annex B packets with SPS and PPS in front of key
    // frames; a Matroska stream carries length-prefixed units and the
    // parameter sets in its codec private data.
    if (video->codecpar->codec_id == AV_CODEC_ID_H264 && video->codecpar->extradata_size > 0) {
        const AVBitStreamFilter *filter = av_bsf_get_by_name("h264_mp4toannexb");
        if (filter && av_bsf_alloc(filter, &m_annexB) == 0) {
            avcodec_parameters_copy(m_annexB->par_in, video->codecpar);
            m_annexB->time_base_in = video->time_base;
            if (av_bsf_init(m_annexB) < 0)
                av_bsf_free(&m_annexB);
        }
        m_recordPacket = av_packet_alloc();
    }
    return openFixedAudioDecoders();
}

bool DecoderContext::readPacket(const char **data, int *length, bool *video, bool *keyFrame,
                                qint64 *timestampMs)
{
    for (;;) {
        av_packet_unref(m_packet);
        if (av_read_frame(m_formatContext, m_packet) < 0) {
            qDebug("MKV demux error and can't be recovered!!!");
            return false;
        }
        const int index = m_packet->stream_index;
        if (index != m_videoStreamIndex && index != m_audioStreamIndex)
            continue;
        // Every packet is timed in the video stream's time base.
        const AVRational base = m_formatContext->streams[m_videoStreamIndex]->time_base;
        const qint64 pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        *timestampMs = pts == AV_NOPTS_VALUE ? 0 : av_rescale(pts * 1000, base.num, base.den);
        *video = index == m_videoStreamIndex;
        *keyFrame = m_packet->flags & AV_PKT_FLAG_KEY;
        *data = reinterpret_cast<const char *>(m_packet->data);
        *length = m_packet->size;
        return true;
    }
}

void DecoderContext::releasePacket()
{
    if (m_packet)
        av_packet_unref(m_packet);
}

qint64 DecoderContext::packetPosition() const
{
    return m_packet ? m_packet->pos : -1;
}

// Points m_framedPacket at a padded copy of data in the scratch buffer. The
// decoder may read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end,
// which must be zero; only those are cleared. A buffer the codec still holds
// a reference to is left to it and a new one is made.
bool DecoderContext::fillPacket(const char *data, int length)
{
    const size_t needed = size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!m_scratch || !av_buffer_is_writable(m_scratch) || m_scratch->size < needed) {
        const size_t grown = m_scratch ? std::max(needed, size_t(m_scratch->size) * 2) : needed;
        av_buffer_unref(&m_scratch);
        m_scratch = av_buffer_alloc(grown);
        if (!m_scratch)
            return false;
    }
    std::memcpy(m_scratch->data, data, size_t(length));
    std::memset(m_scratch->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(m_framedPacket);
    // A reference-counted packet: the codec takes a reference instead of
    // copying the bytes into a fresh buffer of its own.
    m_framedPacket->buf = av_buffer_ref(m_scratch);
    if (!m_framedPacket->buf)
        return false;
    m_framedPacket->data = m_scratch->data;
    m_framedPacket->size = length;
    return true;
}

bool DecoderContext::decodeVideo(const char *data, int length, qint64 timestampMs, qint64 arrivalMs,
                                 const std::function<void(YuvPicture *, qint64)> &sink)
{
    if (!m_videoContext || length <= 0)
        return false;
    // The payload sits in the frame buffer without the zeroed padding that
    // the decoder may read past its end: copy it into a padded packet.
    if (!fillPacket(data, length))
        return false;
    m_framedPacket->pts = timestampMs;
    // The arrival travels with the packet through any reordering, so that a
    // picture carries its own packet's arrival.
    m_videoContext->reordered_opaque = arrivalMs;
    const int sent = avcodec_send_packet(m_videoContext, m_framedPacket);
    av_packet_unref(m_framedPacket);
    int received = 0;
    int result = sent;
    while (sent >= 0) {
        result = avcodec_receive_frame(m_videoContext, m_picture);
        if (result < 0)
            break;
        const int w = m_picture->width;
        const int h = m_picture->height;
        const bool planar420 = m_picture->format == AV_PIX_FMT_YUV420P || m_picture->format == AV_PIX_FMT_YUVJ420P;
        if (planar420 && w > 0 && h > 0) {
            const qint64 ts = m_picture->pts != AV_NOPTS_VALUE ? m_picture->pts : timestampMs;
            // No copy: the picture keeps a reference to the frame's buffers.
            auto *picture = YuvPicture::fromFrame(m_picture);
            picture->arrivalMs = m_picture->reordered_opaque > 0 ? m_picture->reordered_opaque : arrivalMs;
            sink(picture, ts);
            ++received;
        }
        av_frame_unref(m_picture);
    }
    if (sent < 0 || (received == 0 && result != AVERROR(EAGAIN))) {
        qDebug("avcodec_decode_video failed, ret = %d, got_frame = %d", sent < 0 ? sent : result, received);
        return false;
    }
    return true;
}

bool DecoderContext::appendFrameSamples(const AVFrame *frame)
{
    const int count = frame->nb_samples;
    const int channels = std::max(1, frame->ch_layout.nb_channels);
    if (count <= 0)
        return true;
    if (m_decodedLength + count * 2 > k_samplesCapacity)
        return false;
    auto *out = reinterpret_cast<qint16 *>(m_samples.data() + m_decodedLength);
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int step = planar ? 1 : channels; // the first channel only: output is mono
    for (int i = 0; i < count; ++i) {
        const int at = i * step;
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16:
            out[i] = reinterpret_cast<const qint16 *>(frame->data[0])[at];
            break;
        case AV_SAMPLE_FMT_S32:
            out[i] = static_cast<qint16>(reinterpret_cast<const qint32 *>(frame->data[0])[at] >> 16);
            break;
        case AV_SAMPLE_FMT_FLT:
            out[i] = clip16(std::lrint(reinterpret_cast<const float *>(frame->data[0])[at] * 32768.0f));
            break;
        case AV_SAMPLE_FMT_DBL:
            out[i] = clip16(std::lrint(reinterpret_cast<const double *>(frame->data[0])[at] * 32768.0));
            break;
        case AV_SAMPLE_FMT_U8:
            out[i] = static_cast<qint16>((int(frame->data[0][at]) - 128) << 8);
            break;
        default:
            return false;
        }
    }
    m_decodedLength += count * 2;
    return true;
}

// Sends one packet and appends every frame it yields. False on a decoder
// error or an overfull sample buffer.
bool DecoderContext::appendDecoded(AVCodecContext *context, const char *data, int length)
{
    if (!context || length <= 0 || !fillPacket(data, length))
        return false;
    const int sent = avcodec_send_packet(context, m_framedPacket);
    av_packet_unref(m_framedPacket);
    if (sent < 0)
        return false;
    for (;;) {
        const int result = avcodec_receive_frame(context, m_audioFrame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        const bool ok = appendFrameSamples(m_audioFrame);
        av_frame_unref(m_audioFrame);
        if (!ok)
            return false;
    }
}

int DecoderContext::decodeAudio(int kind, const char *data, int length)
{
    m_decodedLength = 0;
    if (length <= 0)
        return -1;
    switch (kind) {
    case Amr: {
        // A packet holds several frames; each is one mode byte and its body.
        int at = 0;
        while (at < length) {
            const int frameBytes = 1 + k_amrFrameBytes[(uchar(data[at]) >> 3) & 0x0F];
            if (at + frameBytes > length || !appendDecoded(m_amrContext, data + at, frameBytes))
                return -1;
            at += frameBytes;
        }
        return m_decodedLength;
    }
    case G726:
        return appendDecoded(m_g726Context, data, length) ? m_decodedLength : -1;
    default:
        // The stream's own codec; without one (framed mode) the sound is dropped.
        return appendDecoded(m_audioContext, data, length) ? m_decodedLength : -1;
    }
}

PcmFrame *DecoderContext::makePcmFrame(int decodedLength, qint64 timestampMs)
{
    decodedLength = std::clamp(decodedLength, 0, m_decodedLength);
    const int total = m_carry.size() + decodedLength;
    const int rest = total % k_pcmBlock;
    const int size = total - rest;
    if (size == 0) {
        // Less than a block in all: the new bytes join the carry. (The
        // remainder then includes the old carry, so it cannot be cut from
        // the sample buffer alone.)
        m_carry.append(m_samples.constData(), decodedLength);
        return nullptr;
    }
    auto *frame = new PcmFrame;
    frame->timestampMs = timestampMs;
    frame->data.reserve(size);
    frame->data.append(m_carry);
    frame->data.append(m_samples.constData(), decodedLength - rest);
    auto *blocks = reinterpret_cast<spx_int16_t *>(frame->data.data());
    for (int at = 0; at < size / 2; at += k_preprocessFrame)
        speex_preprocess_run(m_preprocessor, blocks + at);
    // A block was formed, so it took the whole old carry: rest < decodedLength.
    m_carry = QByteArray(m_samples.constData() + decodedLength - rest, rest);
    return frame;
}

int DecoderContext::startRecord(const QString &path)
{
    if (m_recorder->open(path) < 0) {
        m_recording = false;
        return -1;
    }
    m_recorder->setVideo(1280, 720, 15);
    m_recorder->setAudio(1);
    m_recording = true;
    return 0;
}

void DecoderContext::stopRecord()
{
    m_recording = false;
    m_recorder->close();
}

void DecoderContext::recordVideo(const char *data, int length, bool keyFrame, qint64 timestampMs)
{
    if (!m_recording)
        return;
    if (!m_annexB) {
        m_recorder->recordVideo(data, length, keyFrame, timestampMs);
        return;
    }
    // Demuxer mode: the packet being handled is m_packet.
    if (av_packet_ref(m_recordPacket, m_packet) < 0)
        return;
    if (av_bsf_send_packet(m_annexB, m_recordPacket) < 0) {
        av_packet_unref(m_recordPacket);
        return;
    }
    while (av_bsf_receive_packet(m_annexB, m_recordPacket) == 0) {
        m_recorder->recordVideo(reinterpret_cast<const char *>(m_recordPacket->data), m_recordPacket->size,
                                keyFrame, timestampMs);
        av_packet_unref(m_recordPacket);
    }
}

void DecoderContext::recordAudio(const char *data, int length)
{
    if (!m_recording)
        return;
    m_recorder->recordAudio(data, length);
}
