/*
 * Makes encoded media for recording tests and inspects the files those tests write. encodeH264 and
 * encodeG726 drive libavcodec encoders through the shared drain helper, which sends one frame or
 * the flush and passes every finished packet to a sink. The probe and decode functions run ffprobe
 * or ffmpeg through runTool. runTool gives -1 for a tool that could not start, ran past 60 seconds
 * or crashed, and the exit code otherwise.
 */
#include "RecordingFixture.h"

#include <QProcess>
#include <QtGlobal>

#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace RecordingFixture {

namespace {

// Sends one frame (or the flush when frame is null) and collects packets.
template <typename Sink>
bool drain(AVCodecContext *context, AVFrame *frame, AVPacket *packet, Sink sink)
{
    if (avcodec_send_frame(context, frame) < 0)
        return false;
    while (true) {
        const int ret = avcodec_receive_packet(context, packet);
        // EAGAIN means the encoder wants more input and EOF means the flush is finished; both end
        // this call successfully.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        sink(packet);
        av_packet_unref(packet);
    }
}

} // namespace

QVector<VideoPacket> encodeH264(const VideoOptions &options)
{
    QVector<VideoPacket> out;
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        std::fprintf(stderr, "libx264 encoder missing\n");
        return out;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = options.width;
    context->height = options.height;
    context->time_base = AVRational{1, options.fps};
    context->framerate = AVRational{options.fps, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = options.keyInterval;
    context->max_b_frames = 0;
    // No global header: x264 then repeats SPS and PPS before every key frame,
    // as the cameras do.
    // x264 picks the lowest profile its tools need, so the tools follow the
    // wanted profile: ultrafast stays baseline, main has CABAC, high 8x8 DCT.
    const bool baseline = options.profile == "baseline";
    av_opt_set(context->priv_data, "preset", baseline ? "ultrafast" : "veryfast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "profile", options.profile.constData(), 0);
    // Without 8x8dct=0, the veryfast preset's tools would lift a main request to high, following
    // the profile rule above.
    av_opt_set(context->priv_data, "x264-params",
               options.profile == "main" ? "scenecut=0:8x8dct=0" : "scenecut=0", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        std::fprintf(stderr, "cannot open libx264\n");
        avcodec_free_context(&context);
        return out;
    }
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = options.width;
    frame->height = options.height;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    auto sink = [&](AVPacket *p) {
        VideoPacket v;
        v.data = QByteArray(reinterpret_cast<const char *>(p->data), p->size);
        v.keyFrame = (p->flags & AV_PKT_FLAG_KEY) != 0;
        // Timestamps in milliseconds come from picture numbers: at 15 fps, picture 3 gets 3 * 1000
        // / 15 = 200 ms.
        v.ts = p->pts * 1000 / options.fps;
        out.append(v);
    };
    bool ok = true;
    // The loop stops at the first encoder error.
    for (int i = 0; i < options.frames && ok; ++i) {
        av_frame_make_writable(frame);
        // A moving diagonal gradient: enough detail for real slices.
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = quint8(x + y + i * 4);
        // Chroma planes are written at half size, rounded down, and their values wrap within eight
        // bits.
        for (int y = 0; y < options.height / 2; ++y)
            for (int x = 0; x < options.width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = quint8(128 + x - i);
                frame->data[2][y * frame->linesize[2] + x] = quint8(128 + y + i);
            }
        frame->pts = i;
        ok = drain(context, frame, packet, sink);
    }
    if (ok)
        ok = drain(context, nullptr, packet, sink);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // Any encoder error empties the result, so a caller gets either every packet or none.
    if (!ok)
        out.clear();
    return out;
}

QVector<QByteArray> encodeG726(int count)
{
    QVector<QByteArray> packets;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726);
    if (!codec || count <= 0)
        return packets;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->sample_rate = 8000;
    // 16000 bit/s at 8000 samples a second is 2 bits a sample, four samples a byte, so each
    // 200-byte packet holds 100 ms of audio.
    context->bit_rate = 16000;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, 1);
    context->time_base = AVRational{1, 8000};
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return packets;
    }
    // The coder packs 4 samples a byte with no frame structure, so the coded
    // stream can be cut anywhere on a byte into 200-byte (800-sample) packets.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 800;
    // A count of 5 needs 1000 coded bytes; the loop feeds 440 Hz sine frames until that many have
    // come out.
    const qint64 wanted = qint64(count) * 200;
    QByteArray coded;
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = frameSize;
    av_channel_layout_default(&frame->ch_layout, 1);
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    auto sink = [&](AVPacket *p) { coded.append(reinterpret_cast<const char *>(p->data), p->size); };
    qint64 sample = 0;
    while (coded.size() < wanted) {
        av_frame_make_writable(frame);
        auto *pcm = reinterpret_cast<qint16 *>(frame->data[0]);
        for (int i = 0; i < frameSize; ++i, ++sample)
            pcm[i] = qint16(8000 * std::sin(2 * M_PI * 440 * double(sample) / 8000));
        // sample has already moved past this frame, so subtracting frameSize gives the frame's
        // first sample: with 800-sample frames the first frame gets pts 0 and the second 800.
        frame->pts = sample - frameSize;
        if (!drain(context, frame, packet, sink))
            break;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // Only whole 200-byte packets are kept, so fewer than count come back when encoding stopped
    // early.
    for (int i = 0; i < count && (i + 1) * 200 <= coded.size(); ++i)
        packets.append(coded.mid(i * 200, 200));
    return packets;
}

int runTool(const QString &program, const QStringList &arguments, QByteArray *out,
            QByteArray *err)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // Closing standard input lets a tool that reads it see the end of input instead of waiting.
    process.closeWriteChannel();
    // A tool still running after 60 seconds is killed and reaped, and the call gives -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    // A crash gives -1 even when exitCode holds a number.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QVector<ProbedPacket> probePackets(const QString &path, bool *ok)
{
    QVector<ProbedPacket> packets;
    QByteArray out;
    const int code = runTool(QStringLiteral("ffprobe"),
                             {"-v", "error", "-show_entries", "packet=codec_type,pts_time,flags,size",
                              "-of", "csv=p=0", path},
                             &out);
    *ok = code == 0;
    // ok reflects only ffprobe's exit code; lines with fewer than four fields are skipped.
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 4)
            continue;
        // Fields come in ffprobe's own order: codec_type, pts_time, size, flags.
        ProbedPacket p;
        p.codecType = QString::fromLatin1(f.at(0));
        // pts_time is in seconds, so "0.066667" becomes 67 ms.
        p.ptsMs = qRound64(f.at(1).toDouble() * 1000);
        p.size = f.at(2).toInt();
        // ffprobe's flags start with K for a key packet.
        p.keyFrame = f.at(3).startsWith('K');
        packets.append(p);
    }
    return packets;
}

QString probeStreamField(const QString &path, const QString &stream, const QString &field)
{
    QByteArray out;
    // default=nw=1:nk=1 prints bare values without section wrappers or key names, so the trimmed
    // output is the field's value alone, or empty when nothing was printed.
    runTool(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", stream, "-show_entries", "stream=" + field, "-of",
             "default=nw=1:nk=1", path},
            &out);
    return QString::fromUtf8(out).trimmed();
}

QByteArray decodeErrors(const QString &path, int *exitCode)
{
    // ffmpeg decodes the input into the null muxer, so err holds only messages at the error level,
    // and exitCode gets runTool's result.
    QByteArray err;
    *exitCode = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"},
                        nullptr, &err);
    return err;
}

int decodedPictureCount(const QString &path)
{
    QByteArray out;
    // -count_frames makes ffprobe decode the first video stream and count its pictures; the result
    // is -1 when the output is not a number.
    runTool(QStringLiteral("ffprobe"),
            {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path},
            &out);
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    return ok ? n : -1;
}

} // namespace RecordingFixture
