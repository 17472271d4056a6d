// The viewer's live view at 1080p25 against ffplay on the same stream, and
// the first picture against FFmpeg's own time to the first decoded frame.
//
// The stream: orvane-streamcam in helper mode serving Matroska (H.264 from
// libx264 with sensor grain, AMR-NB sound), recorded once at the start and
// then served again by StreamReplay for every run (the recording is kept
// in build/bench-data for later runs), from a fresh connection
// and key frame, each packet at its time stamp (a camera that keeps 25 fps
// even when this shared machine did not let the encoder keep it). All runs
// get the same bytes, and no encoder competes for the CPU with the
// programs measured.
//  - live_cpu/viewer: bench_liveview_viewer, the viewer's OxaPlayer on the
//    helper port pair (the main window's route) decoding into QImages shown
//    by its picture item in a 722x517 view.
//  - live_cpu/ffplay: ffplay on http://127.0.0.1:PORT/xxx.mkv, the same
//    bytes, shown in a 722x517 window. SDL's software renderer, as Qt's
//    raster paints on the CPU too (under Xvfb SDL would otherwise pick
//    Mesa's software OpenGL). -nodisp would not be a peer: ffplay then
//    decodes no video at all.
//  - live_cpu/ffmpeg_floor: ffmpeg decoding the same bytes on one thread
//    at their real pace (-threads 1 -re ... -f null), sound left out: the
//    floor of any software player, which must decode every picture too;
//    "viewer / ffmpeg_floor" is what everything after decoding costs.
//  Neither plays sound (no sound device here): ffplay -an, the viewer with
//  its audio output off. Each runs ORVANE_BENCH_SECONDS (default 15) from
//  its start, connection and probing included; the time of a run is the
//  child's CPU seconds (user + system, all threads, from wait4) per second
//  of its wall time, so "ratio" is the ratio of CPU use. Peak memory is the
//  child's ru_maxrss.
//  - first_picture/viewer: from connectHelper() to the first update_display.
//  - first_picture/ffmpeg: libavformat/libavcodec with their defaults (as
//    ffplay and ffmpeg open a stream): from avformat_open_input() to the
//    first decoded video frame.
//
// Needs a display for both windows: run under xvfb-run (bench/README.md).
#include "ChildProcess.h"
#include "RatioReporter.h"
#include "RecordedStream.h"
#include "StreamReplay.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string k_bin = ORVANE_BIN_DIR;

int runSeconds()
{
    const char *given = std::getenv("ORVANE_BENCH_SECONDS");
    const int s = given ? std::atoi(given) : 15;
    return s > 0 ? s : 15;
}

// Peak memory in MiB of each run, by side ("viewer", "ffplay").
std::map<std::string, std::vector<double>> g_peakMiB;

constexpr int k_fps = 25;
std::vector<StreamReplay::Chunk> g_stream; // recorded once, replayed by every run

void report(benchmark::State &state, const std::string &side, const ChildProcess::Usage &u)
{
    state.SetIterationTime(u.wallSeconds > 0 ? u.cpuSeconds / u.wallSeconds : 0);
    state.counters["cpu_s"] = u.cpuSeconds;
    state.counters["wall_s"] = u.wallSeconds;
    state.counters["peak_MiB"] = double(u.peakRssKiB) / 1024.0;
    g_peakMiB[side].push_back(double(u.peakRssKiB) / 1024.0);
}

// Runs body(port) once per iteration against a fresh replay of the stream;
// a non-empty answer is an error that ends the benchmark.
template <typename Body>
void eachOnFreshReplay(benchmark::State &state, Body body)
{
    for (auto _ : state) {
        StreamReplay camera(g_stream);
        std::string error;
        if (camera.start(&error))
            error = body(camera.port());
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void liveViewer(benchmark::State &state)
{
    const int seconds = runSeconds();
    eachOnFreshReplay(state, [&](int port) -> std::string {
        ChildProcess viewer;
        viewer.start({ k_bin + "/bench_liveview_viewer", std::to_string(port), std::to_string(seconds) });
        std::string pictures;
        viewer.waitForLine("pictures ", &pictures, (seconds + 20) * 1000);
        const ChildProcess::Usage u = viewer.waitFor(10000);
        if (std::atoi(pictures.c_str()) < k_fps * seconds / 2)
            return "the viewer showed only " + pictures + " pictures";
        report(state, "viewer", u);
        state.counters["pictures"] = std::atoi(pictures.c_str());
        return {};
    });
}

void liveFfplay(benchmark::State &state)
{
    const int seconds = runSeconds();
    eachOnFreshReplay(state, [&](int port) -> std::string {
        ChildProcess ffplay;
        if (!ffplay.start({ "/usr/bin/ffplay", "-hide_banner", "-loglevel", "error", "-an", "-x", "722", "-y", "517",
                            "http://127.0.0.1:" + std::to_string(port) + "/xxx.mkv" },
                          { "SDL_RENDER_DRIVER=software" }))
            return "ffplay did not start";
        std::string ignored;
        ffplay.waitForLine("\x01", &ignored, seconds * 1000); // no such line: the run's duration
        const ChildProcess::Usage u = ffplay.terminate();
        // ffplay ends with status 123 on SIGTERM.
        if (!WIFSIGNALED(u.status) && !(WIFEXITED(u.status) && WEXITSTATUS(u.status) == 123))
            return "ffplay ended before its time";
        report(state, "ffplay", u);
        return {};
    });
}

void liveFfmpegFloor(benchmark::State &state)
{
    const int seconds = runSeconds();
    eachOnFreshReplay(state, [&](int port) -> std::string {
        ChildProcess ffmpeg;
        if (!ffmpeg.start({ "/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-re",
                            "-i", "http://127.0.0.1:" + std::to_string(port) + "/xxx.mkv", "-an", "-f", "null", "-" }))
            return "ffmpeg did not start";
        std::string ignored;
        ffmpeg.waitForLine("\x01", &ignored, seconds * 1000); // no such line: the run's duration
        const ChildProcess::Usage u = ffmpeg.terminate();
        if (u.wallSeconds < seconds)
            return "ffmpeg ended before its time";
        report(state, "ffmpeg_floor", u);
        return {};
    });
}

void firstPictureViewer(benchmark::State &state)
{
    eachOnFreshReplay(state, [&](int port) -> std::string {
        ChildProcess viewer;
        viewer.start({ k_bin + "/bench_liveview_viewer", std::to_string(port), "20", "--first-picture" });
        std::string ms;
        if (!viewer.waitForLine("first_picture_ms ", &ms, 25000))
            return "no picture";
        viewer.waitFor(10000);
        state.SetIterationTime(std::atof(ms.c_str()) / 1e3);
        return {};
    });
}

// Seconds from opening the stream to its first decoded video frame, or a
// negative number when none came.
double ffmpegFirstFrame(const std::string &url)
{
    const double start = ChildProcess::monotonicMs();
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, url.c_str(), nullptr, nullptr) < 0)
        return -1;
    double seconds = -1;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const AVCodec *decoder = nullptr;
    const int video = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                          : -1;
    if (video >= 0 && (codec = avcodec_alloc_context3(decoder))
        && avcodec_parameters_to_context(codec, format->streams[video]->codecpar) >= 0
        && avcodec_open2(codec, decoder, nullptr) >= 0) {
        while (seconds < 0 && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video && avcodec_send_packet(codec, packet) >= 0
                && avcodec_receive_frame(codec, frame) >= 0)
                seconds = (ChildProcess::monotonicMs() - start) / 1e3;
            av_packet_unref(packet);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return seconds;
}

void firstPictureFfmpeg(benchmark::State &state)
{
    eachOnFreshReplay(state, [&](int port) -> std::string {
        const double seconds = ffmpegFirstFrame("http://127.0.0.1:" + std::to_string(port) + "/xxx.mkv");
        if (seconds < 0)
            return "FFmpeg decoded no frame";
        state.SetIterationTime(seconds);
        return {};
    });
}

} // namespace

BENCHMARK(liveViewer)->Name("live_cpu/viewer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(liveFfplay)->Name("live_cpu/ffplay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(liveFfmpegFloor)->Name("live_cpu/ffmpeg_floor")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstPictureViewer)->Name("first_picture/viewer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstPictureFfmpeg)->Name("first_picture/ffmpeg")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_liveview: needs a display, e.g. xvfb-run -a -s '-screen 0 1280x1024x24' %s\n", argv[0]);
        return 2;
    }
    if (!RecordedStream::load(k_bin, RecordedStream::Spec{1920, 1080, k_fps}, runSeconds() + 3, &g_stream))
        return 1;
    const char *suffix = "/iterations:1/manual_time";
    const int status = runWithRatios(argc, argv,
                                     { { std::string("live_cpu/viewer") + suffix, std::string("live_cpu/ffplay") + suffix },
                                       { std::string("live_cpu/viewer") + suffix,
                                         std::string("live_cpu/ffmpeg_floor") + suffix },
                                       { std::string("first_picture/viewer") + suffix,
                                         std::string("first_picture/ffmpeg") + suffix } });
    const double ours = median(g_peakMiB["viewer"]);
    const double peer = median(g_peakMiB["ffplay"]);
    if (ours > 0 && peer > 0)
        std::printf("ratio peak memory viewer / ffplay = %.3f (medians %.1f MiB / %.1f MiB)\n", ours / peer, ours, peer);
    return status;
}
