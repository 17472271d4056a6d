// The decoder thread against libavcodec on the same 1080p H.264 (libx264),
// like with like:
//   decode:          our ring -> StreamThread -> picture queue, against
//                    libavcodec alone on one thread (what a one-thread
//                    "decode to nothing" does), both one-thread decoders;
//   decode+convert:  the same with the main thread converting every picture
//                    to RGB32 (our tables), against a libavcodec decoder
//                    thread handing frames to a main thread that converts
//                    them with libswscale: two threads on each side.
// Our side gets the stream fed into its ring as fast as it takes it, as a
// receiver on a fast link does; the peer gets its packets ready in memory.
#include "H264Fixture.h"
#include "MediaFrame.h"
#include "RatioReporter.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <QImage>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr int k_pictures = 60;
constexpr int k_feedBlock = 65536; // one receive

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
            head.seconds = quint32(1000 + p.index / 25);
            head.microseconds = quint32((p.index % 25) * 40000);
            char bytes[MediaFrameHead::k_size];
            head.serialize(bytes);
            out.append(bytes, sizeof bytes);
            out.append(p.data);
        }
        return out;
    }();
    return stream;
}

// Our side: the framed stream goes into a ring whose pages are already
// touched (as in a running player), a StreamThread decodes it, and the
// calling thread takes every picture, converting it when asked.
void ours(benchmark::State &state, bool convert)
{
    const QByteArray &stream = framed();
    YuvConverter converter;
    QImage image(k_width, k_height, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto ring = std::make_unique<StreamRing>();
        {
            const QByteArray touch(StreamRing::k_capacity, '\0');
            QMutexLocker lock(ring->mutex());
            ring->write(touch.constData(), touch.size());
        }
        QByteArray sink(StreamRing::k_capacity, '\0');
        ring->read(sink.data(), sink.size());
        state.ResumeTiming();
        std::thread feeder([&] {
            for (int at = 0; at < stream.size() && !ring->isClosed();) {
                int n;
                {
                    QMutexLocker lock(ring->mutex());
                    n = ring->write(stream.constData() + at, std::min(k_feedBlock, int(stream.size()) - at));
                }
                if (n == 0)
                    QThread::usleep(1000); // full: the decoder is behind by 4 MiB
                at += n;
            }
        });
        StreamThread decoder(ring.get());
        decoder.start();
        int shown = 0;
        while (shown < k_pictures) {
            StreamThread::VideoEntry entry;
            if (!decoder.popVideo(&entry)) {
                // A light poll (the player's own tick is 10 ms): taking each
                // picture soon lets the codec reuse its picture buffers, as
                // the peer's do, without stealing the decoder's core.
                QThread::usleep(500);
                continue;
            }
            if (convert)
                converter.convert(entry.picture->y, entry.picture->strideY, entry.picture->u, entry.picture->strideU,
                                  entry.picture->v, entry.picture->strideV, k_width, k_height, image.bits(),
                                  image.bytesPerLine());
            delete entry.picture;
            ++shown;
        }
        ring->close();
        feeder.join();
        decoder.stop();
        decoder.wait();
    }
    state.counters["pictures/s"] = benchmark::Counter(double(k_pictures), benchmark::Counter::kIsIterationInvariantRate);
}

void oursDecode(benchmark::State &state) { ours(state, false); }
void oursDecodeConvert(benchmark::State &state) { ours(state, true); }

// The peer's packets: reference-counted, so that sending one only takes a
// reference, the cheapest input libavcodec has.
const std::vector<AVPacket *> &peerPackets()
{
    static const std::vector<AVPacket *> list = [] {
        std::vector<AVPacket *> out;
        for (const H264Packet &p : packets()) {
            AVPacket *packet = av_packet_alloc();
            av_new_packet(packet, int(p.data.size()));
            std::memcpy(packet->data, p.data.constData(), size_t(p.data.size()));
            out.push_back(packet);
        }
        return out;
    }();
    return list;
}

// Decodes every packet on the calling thread with the settings of our decoder
// (one thread, low delay), handing each frame to sink.
template<typename Sink>
void libavcodecDecode(Sink &&sink)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    AVFrame *frame = av_frame_alloc();
    for (AVPacket *packet : peerPackets()) {
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0)
            sink(frame);
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0)
        sink(frame);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

void libavcodecAlone(benchmark::State &state)
{
    for (auto _ : state) {
        int decoded = 0;
        libavcodecDecode([&](AVFrame *frame) {
            ++decoded;
            av_frame_unref(frame);
        });
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["pictures/s"] = benchmark::Counter(double(k_pictures), benchmark::Counter::kIsIterationInvariantRate);
}

// A libavcodec decoder thread hands frames (by reference) to the calling
// thread, which converts them with libswscale: the same two threads as ours.
void libavcodecSwscale(benchmark::State &state)
{
    SwsContext *sws = sws_getContext(k_width, k_height, AV_PIX_FMT_YUV420P, k_width, k_height, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    QImage image(k_width, k_height, QImage::Format_RGB32);
    uint8_t *dst[1] = { image.bits() };
    const int dstStride[1] = { int(image.bytesPerLine()) };
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<AVFrame *> queue;
        std::thread decoder([&] {
            libavcodecDecode([&](AVFrame *frame) {
                AVFrame *handed = av_frame_alloc();
                av_frame_move_ref(handed, frame);
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(handed);
                ready.notify_one();
            });
        });
        for (int shown = 0; shown < k_pictures; ++shown) {
            AVFrame *frame;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return !queue.empty(); });
                frame = queue.front();
                queue.pop_front();
            }
            sws_scale(sws, frame->data, frame->linesize, 0, k_height, dst, dstStride);
            av_frame_free(&frame);
        }
        decoder.join();
    }
    sws_freeContext(sws);
    state.counters["pictures/s"] = benchmark::Counter(double(k_pictures), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Wall time decides; the process's CPU time is printed beside it (the
// feeding and polling threads of our side count against it).
BENCHMARK(oursDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(libavcodecAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(oursDecodeConvert)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(libavcodecSwscale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    av_log_set_level(AV_LOG_ERROR);
    packets(); // encode before timing
    peerPackets();
    // Time ratios: below 1.11 meets "at least 0.9 x the peer's throughput".
    return runWithRatios(argc, argv,
                         { { "oursDecode/process_time/real_time", "libavcodecAlone/process_time/real_time" },
                           { "oursDecodeConvert/process_time/real_time",
                             "libavcodecSwscale/process_time/real_time" } });
}
