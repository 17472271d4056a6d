// The viewer's live view at 1080p25 against ffplay on the same stream, and
// the first picture against FFmpeg's own time to the first decoded frame.
//
// The stream: orvane-streamcam in helper mode serving Matroska (H.264 from
// libx264 with sensor grain, AMR-NB sound), recorded once at the start and
// then served again by StreamReplay with its original timing for every run,
// from a fresh connection and key frame. All runs get the same bytes, and
// no encoder competes for the CPU with the programs measured.
//  - live_cpu/viewer: bench_liveview_viewer, the viewer's OxaPlayer on the
//    helper port pair (the main window's route) decoding into QImages shown
//    by its picture item in a 722x517 view.
//  - live_cpu/ffplay: ffplay on http://127.0.0.1:PORT/xxx.mkv, the same
//    bytes, shown in a 722x517 window. SDL's software renderer, as Qt's
//    raster paints on the CPU too (under Xvfb SDL would otherwise pick
//    Mesa's software OpenGL). -nodisp would not be a peer: ffplay then
//    decodes no video at all.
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
#include "StreamReplay.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Video frames in a Matroska stream held in memory, or -1 when it does not
// open.
int videoFrames(const std::vector<StreamReplay::Chunk> &stream)
{
    char path[] = "/tmp/bench_liveview-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    bool written = true;
    for (const StreamReplay::Chunk &c : stream)
        written = written && ::write(fd, c.bytes.data(), c.bytes.size()) == ssize_t(c.bytes.size());
    ::close(fd);
    int frames = -1;
    AVFormatContext *format = nullptr;
    if (written && avformat_open_input(&format, path, nullptr, nullptr) >= 0) {
        const int video = avformat_find_stream_info(format, nullptr) >= 0
                              ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                              : -1;
        AVPacket *packet = av_packet_alloc();
        frames = video >= 0 ? 0 : -1;
        while (video >= 0 && av_read_frame(format, packet) >= 0) {
            frames += packet->stream_index == video;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&format);
    }
    ::unlink(path);
    return frames;
}

// Records the camera's stream for the runs, as long as a run plus a margin.
// A shared machine may keep the encoder from its 25 fps for a while: such a
// recording is taken again, up to three times.
bool recordStream(double seconds)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ChildProcess camera;
        std::string address, error;
        if (!camera.start({ k_bin + "/orvane-streamcam", "--mode", "helper", "--port", "0", "--bind", "127.0.0.1",
                            "--framing", "none", "--content", "mkv", "--audio", "amr", "--size", "1920x1080",
                            "--fps", std::to_string(k_fps), "--noise", "8", "--seconds",
                            std::to_string(int(seconds) + 30) })
            || !camera.waitForLine("listening on ", &address, 10000)) {
            std::fprintf(stderr, "bench_liveview: the camera did not start\n");
            return false;
        }
        const int port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
        if (!StreamReplay::record(port, seconds, &g_stream, &error)) {
            std::fprintf(stderr, "bench_liveview: %s\n", error.c_str());
            return false;
        }
        camera.terminate();
        size_t bytes = 0;
        for (const StreamReplay::Chunk &c : g_stream)
            bytes += c.bytes.size();
        const int frames = videoFrames(g_stream);
        std::printf("stream: 1920x1080 at %d fps, %d pictures in %.1f s, %.0f kbit/s (recording %d)\n", k_fps, frames,
                    seconds, double(bytes) * 8 / seconds / 1000, attempt);
        if (frames >= int(0.95 * k_fps * seconds))
            return true;
    }
    std::fprintf(stderr, "bench_liveview: the camera did not keep its frame rate on this machine now\n");
    return false;
}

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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

BENCHMARK(liveViewer)->Name("live_cpu/viewer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(liveFfplay)->Name("live_cpu/ffplay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstPictureViewer)->Name("first_picture/viewer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstPictureFfmpeg)->Name("first_picture/ffmpeg")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_liveview: needs a display, e.g. xvfb-run -a -s '-screen 0 1280x1024x24' %s\n", argv[0]);
        return 2;
    }
    if (!recordStream(runSeconds() + 3))
        return 1;
    const char *suffix = "/iterations:1/manual_time";
    const int status = runWithRatios(argc, argv,
                                     { { std::string("live_cpu/viewer") + suffix, std::string("live_cpu/ffplay") + suffix },
                                       { std::string("first_picture/viewer") + suffix,
                                         std::string("first_picture/ffmpeg") + suffix } });
    const double ours = median(g_peakMiB["viewer"]);
    const double peer = median(g_peakMiB["ffplay"]);
    if (ours > 0 && peer > 0)
        std::printf("ratio peak memory viewer / ffplay = %.3f (medians %.1f MiB / %.1f MiB)\n", ours / peer, ours, peer);
    return status;
}
