/*
 * Builds the byte streams the media tests feed into the player code. The wire framings come from
 * three header builders: the 8-byte Net_Packet head, the 16-byte stamped head and the 20-byte
 * MediaFrame head. Real sound comes from a 440 Hz tone encoded with libavcodec's G.726 encoder and
 * opencore's AMR-NB encoder. framedStream merges video and sound into MediaFrame records ordered
 * by timestamp. matroska and matroskaAudioOnly mux into an in-memory libavformat buffer that
 * finish turns into a QByteArray. mergePair pushes Net_Packets through two PacketAssemblers that
 * share one StreamRing and reads back which packets came out, in order.
 */
#include "MediaStreams.h"

#include "PacketAssembler.h"
#include "StreamRing.h"

#include <QtEndian>

#include <cmath>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace MediaStreams {

QByteArray drain(StreamRing &ring)
{
    // The buffer is sized to what the ring reports, then shrunk to what read() actually returned,
    // so a short read never leaves trailing zeros.
    QByteArray out(ring.used(), '\0');
    out.resize(ring.read(out.data(), out.size()));
    return out;
}

std::optional<QVector<quint32>> mergePair(const IndexSteps &steps)
{
    StreamRing ring;
    // The two assemblers differ only in the boolean passed; step.first picks which one takes the
    // packet.
    PacketAssembler assemblers[2] = { PacketAssembler(&ring, true), PacketAssembler(&ring, false) };
    for (const auto &step : steps) {
        QByteArray index(4, '\0');
        // The packet's own index is written as its first four payload bytes, so the drained ring
        // says which packets got through.
        qToLittleEndian<quint32>(step.second, reinterpret_cast<uchar *>(index.data()));
        // Padded to the 16 bytes that a packet needs to be taken.
        const QByteArray packet = netPacket(step.second, index + QByteArray(12, 'p'));
        // A feed that takes fewer bytes than the whole packet ends the run with nullopt.
        if (assemblers[step.first].feedBytes(packet.constData(), packet.size()) != packet.size())
            return std::nullopt;
    }
    const QByteArray out = drain(ring);
    // Every packet written carries 16 payload bytes, so a remainder means only part of a packet
    // reached the ring.
    if (out.size() % 16 != 0)
        return std::nullopt;
    QVector<quint32> indices;
    // Reads the index at the start of each 16-byte record.
    for (int at = 0; at < out.size(); at += 16)
        indices.append(qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(out.constData() + at)));
    return indices;
}

QByteArray mediaFrame(quint32 kind, qint64 timestampMs, const QByteArray &payload)
{
    // Head layout: magic, payload length, kind, whole seconds, then the leftover milliseconds as
    // microseconds.
    QByteArray out(20, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(0x54328765, p);
    qToLittleEndian<quint32>(quint32(payload.size()), p + 4);
    qToLittleEndian<quint32>(kind, p + 8);
    qToLittleEndian<quint32>(quint32(timestampMs / 1000), p + 12);
    // For example, 5066 ms gives 5 in the seconds field and 66000 in the microseconds field.
    qToLittleEndian<quint32>(quint32((timestampMs % 1000) * 1000), p + 16);
    return out + payload;
}

QByteArray netPacket(quint32 index, const QByteArray &payload)
{
    // Head layout: 32-bit index, 16-bit payload length, then a fixed 16-bit tag.
    QByteArray out(8, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(index, p);
    qToLittleEndian<quint16>(quint16(payload.size()), p + 4);
    qToLittleEndian<quint16>(0x1115, p + 6);
    return out + payload;
}

QByteArray stampedPacket(const QByteArray &payload, quint64 stamp)
{
    // Head layout: magic, 32-bit payload length, then the 64-bit stamp.
    QByteArray out(16, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(0x0ECACBE0, p);
    qToLittleEndian<quint32>(quint32(payload.size()), p + 4);
    qToLittleEndian<quint64>(stamp, p + 8);
    return out + payload;
}

namespace {

// A 440 Hz sine of amplitude 8000 at 8000 samples a second; offset continues the phase, so
// consecutive blocks join without a jump.
QVector<qint16> tone(int samples, int offset)
{
    QVector<qint16> out(samples);
    for (int i = 0; i < samples; ++i)
        out[i] = qint16(8000 * std::sin(2 * M_PI * 440 * (i + offset) / 8000.0));
    return out;
}

} // namespace

QVector<QByteArray> g726Packets(int count)
{
    QVector<QByteArray> packets;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726);
    AVCodecContext *c = avcodec_alloc_context3(codec);
    // 800 samples at 8 kHz make 100 ms, and 16 kbit/s over 100 ms is 1600 bits, so each packet
    // holds 200 bytes.
    c->sample_rate = 8000;
    c->bit_rate = 16000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    c->frame_size = 800;
    // If the encoder cannot be opened, the result is an empty list.
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return packets;
    }
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    QByteArray pending;
    for (int i = 0; i < count; ++i) {
        frame->nb_samples = 800;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&frame->ch_layout, 1);
        av_frame_get_buffer(frame, 0);
        const QVector<qint16> samples = tone(800, i * 800);
        // 800 16-bit mono samples are 1600 bytes.
        memcpy(frame->data[0], samples.constData(), 1600);
        avcodec_send_frame(c, frame);
        av_frame_unref(frame);
        while (avcodec_receive_packet(c, packet) == 0) {
            pending.append(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        // Encoder output gathers in pending and is cut into exact 200-byte packets, so packet
        // edges do not depend on how the encoder sizes its output; a remainder under 200 bytes is
        // dropped.
        while (pending.size() >= 200) {
            packets.append(pending.left(200));
            pending.remove(0, 200);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return packets;
}

QVector<QByteArray> amrPackets(int count)
{
    QVector<QByteArray> packets;
    void *encoder = Encoder_Interface_init(0);
    for (int i = 0; i < count; ++i) {
        QByteArray packet;
        // Five 160-sample frames are 5 × 20 ms = 100 ms per packet, in 12.2 kbit/s mode.
        for (int f = 0; f < 5; ++f) {
            const QVector<qint16> samples = tone(160, (i * 5 + f) * 160);
            unsigned char out[64];
            const int n = Encoder_Interface_Encode(encoder, MR122, samples.constData(), out, 0);
            packet.append(reinterpret_cast<const char *>(out), n);
        }
        packets.append(packet);
    }
    Encoder_Interface_exit(encoder);
    return packets;
}

QByteArray framedStream(const QVector<H264Packet> &video, qint64 startMs, int audioPackets, quint32 audioKind)
{
    // Only k_amrKind selects AMR; any other kind gets G.726 sound.
    const QVector<QByteArray> sound
        = audioKind == k_amrKind ? amrPackets(audioPackets) : g726Packets(audioPackets);
    std::multimap<qint64, QByteArray> frames;
    for (const H264Packet &p : video) {
        // Integer milliseconds at 15 pictures a second: index 1 gives startMs + 66, index 2 gives
        // startMs + 133.
        const qint64 ts = startMs + p.index * 1000 / 15;
        frames.emplace(ts, mediaFrame(videoKind(p.keyFrame), ts, p.data));
    }
    for (int i = 0; i < sound.size(); ++i) {
        // The extra millisecond keeps a sound packet off a picture's timestamp. For example,
        // picture 3 is at +200 and sound packet 2 at +201, so the sound follows the picture in the
        // multimap's order.
        const qint64 ts = startMs + i * 100 + 1;
        frames.emplace(ts, mediaFrame(audioKind, ts, sound[i]));
    }
    QByteArray out;
    for (const auto &f : frames)
        out += f.second;
    return out;
}

namespace {

QByteArray finish(AVFormatContext *oc)
{
    // The trailer must be written before the dynamic buffer is closed. Closing the buffer also
    // releases the AVIO context, so only the buffer and the format context are freed afterwards.
    av_write_trailer(oc);
    uint8_t *buffer = nullptr;
    const int size = avio_close_dyn_buf(oc->pb, &buffer);
    QByteArray out(reinterpret_cast<const char *>(buffer), size);
    av_free(buffer);
    avformat_free_context(oc);
    return out;
}

} // namespace

QByteArray matroska(const QVector<H264Packet> &video, int width, int height)
{
    AVFormatContext *oc = nullptr;
    avformat_alloc_output_context2(&oc, nullptr, "matroska", nullptr);
    avio_open_dyn_buf(&oc->pb);
    AVStream *st = avformat_new_stream(oc, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->width = width;
    st->codecpar->height = height;
    st->time_base = AVRational { 1, 1000 };
    // The parameter sets: everything of the first key frame before its first
    // slice (type 5).
    const QByteArray first = video.value(0).data;
    // With no IDR start code found, the whole first packet becomes the extradata; an empty video
    // list gives a length of 0.
    int slice = first.size();
    for (int i = 0; i + 4 < first.size(); ++i) {
        if (first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1F) == 5) {
            // A zero before 00 00 01 is a four-byte start code, so the cut moves back one byte.
            // For example, 30 bytes of parameter sets followed by 00 00 00 01 65 give slice = 30.
            slice = (i > 0 && first[i - 1] == 0) ? i - 1 : i;
            break;
        }
    }
    // libavcodec requires AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes after the extradata, hence the
    // zeroing allocation.
    st->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(size_t(slice) + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(st->codecpar->extradata, first.constData(), size_t(slice));
    st->codecpar->extradata_size = slice;
    if (avformat_write_header(oc, nullptr) < 0)
        return {};
    AVPacket *pkt = av_packet_alloc();
    for (const H264Packet &p : video) {
        av_new_packet(pkt, p.data.size());
        memcpy(pkt->data, p.data.constData(), size_t(p.data.size()));
        // The rescale uses the stream's time base as it stands after the header is written,
        // because the muxer may set its own time base.
        pkt->pts = pkt->dts = av_rescale_q(p.index * 1000 / 15, AVRational { 1, 1000 }, st->time_base);
        pkt->flags = p.keyFrame ? AV_PKT_FLAG_KEY : 0;
        pkt->stream_index = 0;
        // av_interleaved_write_frame takes the packet's data and leaves pkt blank, so
        // av_new_packet can refill it on the next pass.
        av_interleaved_write_frame(oc, pkt);
    }
    av_packet_free(&pkt);
    return finish(oc);
}

QByteArray matroskaAudioOnly(int packets)
{
    AVFormatContext *oc = nullptr;
    avformat_alloc_output_context2(&oc, nullptr, "matroska", nullptr);
    avio_open_dyn_buf(&oc->pb);
    AVStream *st = avformat_new_stream(oc, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    st->codecpar->sample_rate = 8000;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
    st->time_base = AVRational { 1, 1000 };
    if (avformat_write_header(oc, nullptr) < 0)
        return {};
    AVPacket *pkt = av_packet_alloc();
    for (int i = 0; i < packets; ++i) {
        // Each packet holds 800 raw 16-bit samples (1600 bytes), i.e. 100 ms, stamped i × 100 ms.
        const QVector<qint16> samples = tone(800, i * 800);
        av_new_packet(pkt, 1600);
        memcpy(pkt->data, samples.constData(), 1600);
        pkt->pts = pkt->dts = av_rescale_q(i * 100, AVRational { 1, 1000 }, st->time_base);
        pkt->stream_index = 0;
        av_interleaved_write_frame(oc, pkt);
    }
    av_packet_free(&pkt);
    return finish(oc);
}

} // namespace MediaStreams
