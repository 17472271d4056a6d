/*
 * Draws the test picture and encodes it with libavcodec as H.264 access units or JPEG previews,
 * and makes a beep track that is encoded as G.726 through libavcodec or as AMR-NB through
 * opencore. CodecState holds one codec context with a frame and a packet that are reused on every
 * call. allocate runs before the caller fills in the context, and openPictureEncoder runs after,
 * so the frame buffer takes the size and format of the opened context. Each encode call renders
 * into that one frame, sends it and takes exactly one packet back. H.264 output is cut into NAL
 * units through MediaPackager::findNalUnits so that SEI can be dropped and SPS and PPS can be
 * kept.
 */
#include "MediaEncoders.h"

#include "MediaPackager.h"

#include <QList>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {

QString avError(int code)
{
    // The buffer is zero-filled so that it holds a terminated string before av_strerror writes
    // into it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromLocal8Bit(text);
}

// The four-byte Annex B start code that is written in front of every NAL unit kept in an access
// unit.
constexpr char k_startCode[4] = {0, 0, 0, 1};
// These are H.264 NAL unit types, which encode compares against the low five bits of a unit's
// first byte.
constexpr int k_nalSei = 6;
constexpr int k_nalSps = 7;
constexpr int k_nalPps = 8;
constexpr int k_nalIdr = 5;

} // namespace

// Each unit is copied out of data at the offset and length that findNalUnits reports, so the list
// stays valid after data changes.
QList<QByteArray> splitAnnexB(const QByteArray &data)
{
    QList<QByteArray> units;
    for (const MediaPackager::NalUnit &nal : MediaPackager::findNalUnits(data.constData(), int(data.size())))
        units.append(data.mid(nal.offset, nal.length));
    return units;
}

// The libav free functions take the pointer's address and accept null, which covers a CodecState
// whose allocate failed part way or never ran.
CodecState::~CodecState()
{
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// A null codec means the named encoder is absent from this libavcodec build. error must be
// non-null. Whatever was allocated before a failure is freed by the destructor.
bool CodecState::allocate(const AVCodec *codec, const char *name, QString *error)
{
    if (!codec) {
        *error = QStringLiteral("the %1 encoder is not available").arg(QLatin1String(name));
        return false;
    }
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    return true;
}

// Runs after allocate and after the caller's setup of context. The frame takes its values from the
// context once it is open.
bool CodecState::openPictureEncoder(const AVCodec *codec, const char *name, QString *error)
{
    const int rc = avcodec_open2(context, codec, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(QLatin1String(name), avError(rc));
        return false;
    }
    frame->format = context->pix_fmt;
    frame->width = context->width;
    frame->height = context->height;
    // The range is copied because JpegEncoder marks full range; without it the frame would carry
    // the default range.
    frame->color_range = context->color_range;
    // Alignment 0 lets libavutil choose the alignment for the current CPU.
    if (av_frame_get_buffer(frame, 0) < 0) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    return true;
}

VideoEncoder::VideoEncoder(int width, int height, int noise)
    : m_width(width)
    , m_height(height)
    , m_pattern(width, height, noise)
{
}

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::open(int frameRate, int keyIntervalFrames, int bitrateKbps, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!m_codec.allocate(codec, "libx264", error))
        return false;
    AVCodecContext *ctx = m_codec.context;
    ctx->width = m_width;
    ctx->height = m_height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so the frame counter used as pts in encode maps to time: at 15 fps,
    // pts 30 is 2 s.
    ctx->time_base = AVRational{1, frameRate};
    ctx->framerate = AVRational{frameRate, 1};
    ctx->gop_size = keyIntervalFrames;
    // Minimum and maximum key interval are equal and scenecut is off below, so key frames keep a
    // fixed cadence: with 30, they fall on pictures 0, 30, 60 and so on.
    ctx->keyint_min = keyIntervalFrames;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1; // the machine is shared; one slice thread keeps latency at one picture
    // Converted in 64 bits: 1,400 kbps becomes 1,400,000 bit/s.
    ctx->bit_rate = int64_t(bitrateKbps) * 1000;
    // The peak rate equals the target rate, so bursts are capped at the average.
    ctx->rc_max_rate = ctx->bit_rate;
    ctx->rc_buffer_size = int(ctx->bit_rate); // one second of VBV
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx->priv_data, "profile", "baseline", 0);
    av_opt_set(ctx->priv_data, "forced-idr", "1", 0);
    // Key frames exactly on the interval: no scene-cut key frames. Warnings
    // and errors only: the statistics at close are noise in a simulator.
    av_opt_set(ctx->priv_data, "x264-params", "scenecut=0:repeat-headers=1:log=1", 0);
    // Also allocates the reusable frame at width x height in YUV 4:2:0.
    return m_codec.openPictureEncoder(codec, "libx264", error);
}

bool VideoEncoder::encode(qint64 mediaMs, const QString &clockText, bool forceKey,
                          QByteArray *accessUnit, bool *keyFrame)
{
    AVCodecContext *ctx = m_codec.context;
    AVFrame *frame = m_codec.frame;
    AVPacket *pkt = m_codec.packet;
    // The encoder may still hold a reference to the previous picture's buffer, so the frame gets a
    // buffer of its own before it is drawn over.
    if (av_frame_make_writable(frame) < 0)
        return false;
    m_pattern.render(frame, mediaMs, clockText);
    // The counter advances before send and receive, so a failure after this point still uses up a
    // pts.
    frame->pts = m_frameCount++;
    // NONE leaves the choice to the encoder, which with the settings in open means the fixed
    // interval.
    frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx, frame) < 0)
        return false;
    // zerolatency: every picture sent gives its packet at once.
    if (avcodec_receive_packet(ctx, pkt) < 0)
        return false;
    // The bytes are copied before the unref so that the packet can be reused on the next call.
    const QByteArray raw(reinterpret_cast<const char *>(pkt->data), pkt->size);
    *keyFrame = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(pkt);

    accessUnit->clear();
    for (const QByteArray &nal : splitAnnexB(raw)) {
        if (nal.isEmpty())
            continue;
        // The low five bits of the first byte give the H.264 unit type.
        const int type = quint8(nal.at(0)) & 0x1F;
        if (type == k_nalSei)
            continue;
        // Parameter sets are kept without start codes for sps() and pps() and still go into the
        // access unit. With repeat-headers they come with every key frame.
        if (type == k_nalSps)
            m_sps = nal;
        else if (type == k_nalPps)
            m_pps = nal;
        else if (type == k_nalIdr)
            *keyFrame = true;
        accessUnit->append(k_startCode, 4);
        accessUnit->append(nal);
    }
    return true;
}

JpegEncoder::JpegEncoder(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pattern(width, height)
{
}

JpegEncoder::~JpegEncoder() = default;

// Sets up a fixed-quantiser, intra-only encoder: one picture in, one complete JPEG out.
bool JpegEncoder::open(QString *error)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!m_codec.allocate(codec, "mjpeg", error))
        return false;
    AVCodecContext *ctx = m_codec.context;
    ctx->width = m_width;
    ctx->height = m_height;
    // Plain 4:2:0 marked full range is what the encoder takes without the
    // deprecated "J" formats.
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->color_range = AVCOL_RANGE_JPEG;
    ctx->time_base = AVRational{1, 1}; // one preview a second
    // A fixed quantiser (about quality 85) instead of a bit rate.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // global_quality is in lambda units, so FF_QP2LAMBDA times 3 asks for quantiser 3.
    ctx->global_quality = FF_QP2LAMBDA * 3;
    ctx->thread_count = 1;
    return m_codec.openPictureEncoder(codec, "mjpeg", error);
}

bool JpegEncoder::encode(qint64 mediaMs, const QString &clockText, QByteArray *jpeg)
{
    AVFrame *frame = m_codec.frame;
    AVPacket *pkt = m_codec.packet;
    if (av_frame_make_writable(frame) < 0)
        return false;
    m_pattern.render(frame, mediaMs, clockText);
    // The pts is in whole seconds, to match the one-second time base: mediaMs 4,500 gives pts 4.
    frame->pts = mediaMs / 1000;
    // With AV_CODEC_FLAG_QSCALE the quantiser is read from each frame's quality, so it is set
    // again on every picture.
    frame->quality = m_codec.context->global_quality;
    if (avcodec_send_frame(m_codec.context, frame) < 0)
        return false;
    // Intra-only: every picture sent gives its packet at once.
    if (avcodec_receive_packet(m_codec.context, pkt) < 0)
        return false;
    *jpeg = QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
    av_packet_unref(pkt);
    return true;
}

AudioEncoder::AudioEncoder(AudioCodec codec)
    : m_codec(codec)
{
}

// Only the opencore state is freed here; m_g726 frees its own libav objects.
AudioEncoder::~AudioEncoder()
{
    if (m_amr)
        Encoder_Interface_exit(m_amr);
}

// AudioCodec::None opens nothing and succeeds, but encode returns false for it.
bool AudioEncoder::open(QString *error)
{
    if (m_codec == AudioCodec::AmrNb) {
        m_amr = Encoder_Interface_init(0); // no DTX: every 20 ms gives a full frame
        if (!m_amr) {
            *error = QStringLiteral("cannot open the AMR-NB encoder");
            return false;
        }
        return true;
    }
    if (m_codec != AudioCodec::G726)
        return true;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726);
    if (!m_g726.allocate(codec, "G.726", error))
        return false;
    AVCodecContext *ctx = m_g726.context;
    AVFrame *frame = m_g726.frame;
    ctx->sample_rate = k_sampleRate;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx->ch_layout, 1);
    // The code size is this rate divided by the sample rate: 16,000 / 8,000 = 2 bits.
    ctx->bit_rate = 16000; // 2 bits per sample
    ctx->time_base = AVRational{1, k_sampleRate};
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("cannot open the G.726 encoder: %1").arg(avError(rc));
        return false;
    }
    // The encoder proposes 4,096-sample frames (512 ms); it packs whatever a
    // frame holds, and 800 samples of 2 bits end on a byte boundary, so the
    // camera's 100 ms packets are encoded one by one.
    ctx->frame_size = k_packetSamples;
    // The frame holds one packet: 800 mono S16 samples, 1,600 bytes, the size that encode copies
    // in.
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = k_sampleRate;
    frame->nb_samples = k_packetSamples;
    av_channel_layout_default(&frame->ch_layout, 1);
    if (av_frame_get_buffer(frame, 0) < 0) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    return true;
}

bool AudioEncoder::encode(qint64 clockMs, QByteArray *packet)
{
    qint16 samples[k_packetSamples];
    // m_packets counts calls, not successes, so only the first call is silent.
    const bool first = m_packets++ == 0;
    for (int i = 0; i < k_packetSamples; ++i) {
        // The absolute sample index on the clock. Since 8,000 / 1,000 = 8 it is exact: clockMs
        // 1,000 with i = 0 gives 8,000.
        const qint64 sampleIndex = clockMs * k_sampleRate / 1000 + i;
        const qint64 inSecond = sampleIndex % k_sampleRate;
        // The beep plays while the sample lies in the first 1,600 samples of its second. Packets
        // at clockMs 0 and 100 beep (unless first), and from 200 on they are silent until the next
        // second.
        const bool beep = !first && inSecond < k_sampleRate / 5;
        // The phase comes from the absolute index, which keeps the tone continuous across packets.
        samples[i] = beep ? qint16(8000.0 * std::sin(2.0 * M_PI * 1000.0 * double(sampleIndex) / k_sampleRate))
                          : qint16(0);
    }

    packet->clear();
    if (m_codec == AudioCodec::AmrNb) {
        unsigned char out[64];
        // 800 samples make five AMR frames of 160 samples. Each frame's bytes, header included,
        // are appended in order.
        for (int f = 0; f < k_packetSamples / 160; ++f) {
            const int n = Encoder_Interface_Encode(m_amr, MR122, samples + f * 160, out, 0);
            if (n <= 0)
                return false;
            packet->append(reinterpret_cast<const char *>(out), n);
        }
        return true;
    }
    // AudioCodec::None stops here after making the samples; only G.726 goes on.
    if (m_codec != AudioCodec::G726)
        return false;
    AVCodecContext *ctx = m_g726.context;
    AVFrame *frame = m_g726.frame;
    AVPacket *pkt = m_g726.packet;
    if (av_frame_make_writable(frame) < 0)
        return false;
    // Copies the whole 1,600 bytes of samples into the frame's buffer.
    std::memcpy(frame->data[0], samples, sizeof(samples));
    // The pts is counted in samples, to match the 1/8000 time base: clockMs 2,500 gives 20,000.
    frame->pts = clockMs * k_sampleRate / 1000;
    // frame_size equals one packet, so one frame gives one packet: 800 two-bit codes make 200
    // bytes.
    if (avcodec_send_frame(ctx, frame) < 0 || avcodec_receive_packet(ctx, pkt) < 0)
        return false;
    packet->append(reinterpret_cast<const char *>(pkt->data), pkt->size);
    av_packet_unref(pkt);
    return true;
}
