// The whole decode pipeline (ring -> StreamThread -> converted pictures)
// against libavcodec decoding the same stream alone, both single-threaded
// decoders, on 720p H.264 from libx264.
#include "H264Fixture.h"
#include "MediaFrame.h"
#include "RatioReporter.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <QImage>
#include <QThread>

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int k_width = 1280;
constexpr int k_height = 720;
constexpr int k_pictures = 90;

const QVector<H264Packet> &packets()
{
    static const QVector<H264Packet> p = H264Fixture::encode(k_width, k_height, k_pictures, 30);
    return p;
}

const QByteArray &framed()
{
    static const QByteArray stream = [] {
        QByteArray out;
        for (const H264Packet &p : packets()) {
            MediaFrameHead head;
            head.length = quint32(p.data.size());
            head.kind = p.keyFrame ? 0 : 2;
            head.seconds = quint32(1000 + p.index / 15);
            head.microseconds = quint32((p.index % 15) * 66666);
            char bytes[MediaFrameHead::k_size];
            head.serialize(bytes);
            out.append(bytes, sizeof bytes);
            out.append(p.data);
        }
        return out;
    }();
    return stream;
}

void pipeline(benchmark::State &state)
{
    const QByteArray &stream = framed();
    YuvConverter converter;
    QImage image(k_width, k_height, QImage::Format_RGB32);
    for (auto _ : state) {
        // The stream is already in the ring, as after a burst from the camera.
        state.PauseTiming();
        auto ring = std::make_unique<StreamRing>();
        {
            QMutexLocker lock(ring->mutex());
            ring->write(stream.constData(), stream.size());
        }
        state.ResumeTiming();
        StreamThread decoder(ring.get());
        decoder.start();
        int shown = 0;
        while (shown < k_pictures) {
            StreamThread::VideoEntry entry;
            if (!decoder.popVideo(&entry)) {
                QThread::usleep(200);
                continue;
            }
            converter.convert(entry.picture->y, entry.picture->strideY, entry.picture->u,
                              entry.picture->strideU, entry.picture->v, entry.picture->strideV, k_width,
                              k_height, image.bits(), image.bytesPerLine());
            delete entry.picture;
            ++shown;
        }
        ring->close();
        decoder.stop();
        decoder.wait();
    }
    state.counters["pictures/s"] = benchmark::Counter(double(k_pictures), benchmark::Counter::kIsIterationInvariantRate);
}

void decodeAlone(benchmark::State &state)
{
    av_log_set_level(AV_LOG_ERROR);
    for (auto _ : state) {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        int decoded = 0;
        for (const H264Packet &p : packets()) {
            av_new_packet(packet, p.data.size());
            std::memcpy(packet->data, p.data.constData(), size_t(p.data.size()));
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            while (avcodec_receive_frame(context, frame) == 0)
                ++decoded;
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0)
            ++decoded;
        benchmark::DoNotOptimize(decoded);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    state.counters["pictures/s"] = benchmark::Counter(double(k_pictures), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(pipeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    packets(); // encode before timing
    // Time ratio: below 1.11 meets "at least 0.9 x the throughput".
    return runWithRatios(argc, argv, { { "pipeline/real_time", "decodeAlone/real_time" } });
}
