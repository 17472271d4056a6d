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

struct Packet
{
    int64_t pos = 0; // of the packet's block in the stream
    double ms = 0;   // its time stamp
    bool video = false;
};

// The packets of a Matroska stream held in memory, in stream order; empty
// when it does not open.
std::vector<Packet> demux(const std::string &content)
{
    std::vector<Packet> packets;
    char path[] = "/tmp/bench_liveview-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return packets;
    const bool written = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    ::close(fd);
    AVFormatContext *format = nullptr;
    if (written && avformat_open_input(&format, path, nullptr, nullptr) >= 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            AVPacket *packet = av_packet_alloc();
            while (av_read_frame(format, packet) >= 0) {
                const AVStream *stream = format->streams[packet->stream_index];
                if (packet->pts != AV_NOPTS_VALUE && packet->pos >= 0)
                    packets.push_back({ packet->pos, double(packet->pts) * av_q2d(stream->time_base) * 1e3,
                                        stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO });
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
        avformat_close_input(&format);
    }
    ::unlink(path);
    return packets;
}

// The content cut at each packet, each piece due at its packet's time
// stamp: the pace of a camera that keeps its frame rate, whatever the
// encoder's pace was while it was recorded. What precedes the first packet
// (the stream head) goes at once.
std::vector<StreamReplay::Chunk> paced(const std::string &content, const std::vector<Packet> &packets)
{
    std::vector<StreamReplay::Chunk> chunks;
    double latest = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const int64_t from = i == 0 ? 0 : packets[i].pos;
        const int64_t to = i + 1 < packets.size() ? packets[i + 1].pos : int64_t(content.size());
        if (to <= from)
            continue;
        latest = std::max(latest, packets[i].ms - packets[0].ms);
        chunks.push_back({ latest, content.substr(size_t(from), size_t(to - from)) });
    }
    return chunks;
}

// Records the camera's stream for the runs, as long as a run plus a margin
// in time stamps, and paces it by them: a shared machine may keep the
// encoder from real time while it records. A recording with pictures
// missing is taken again, up to three times. The recording is kept in the
// build folder and used again by later runs of the benchmark.
bool recordStream(double seconds)
{
    const std::string cache = k_bin + "/../bench-data/streamcam-1920x1080-" + std::to_string(k_fps) + "fps-"
                              + std::to_string(int(seconds)) + "s.mkv";
    for (int attempt = 0; attempt <= 3; ++attempt) {
        std::string content, error;
        if (attempt == 0) {
            std::ifstream kept(cache, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>());
            if (content.empty())
                continue;
        } else {
            ChildProcess camera;
            std::string address;
            if (!camera.start({ k_bin + "/orvane-streamcam", "--mode", "helper", "--port", "0", "--bind",
                                "127.0.0.1", "--framing", "none", "--content", "mkv", "--audio", "amr", "--size",
                                "1920x1080", "--fps", std::to_string(k_fps), "--noise", "8" })
                || !camera.waitForLine("listening on ", &address, 10000)) {
                std::fprintf(stderr, "bench_liveview: the camera did not start\n");
                return false;
            }
            const int port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
            const auto enough = [seconds](const std::string &c) {
                const std::vector<Packet> p = demux(c);
                return p.size() > 1 && p.back().ms - p.front().ms >= seconds * 1e3;
            };
            const bool recorded = StreamReplay::record(port, 2, 10 * seconds, enough, &content, &error);
            camera.terminate();
            if (!recorded) {
                std::printf("stream: %s (recording %d)\n", error.c_str(), attempt);
                continue;
            }
        }
        const std::vector<Packet> packets = demux(content);
        const auto frames = std::count_if(packets.begin(), packets.end(), [](const Packet &p) { return p.video; });
        const double span = packets.empty() ? 0 : (packets.back().ms - packets.front().ms) / 1e3;
        std::printf("stream: 1920x1080 at %d fps, %d pictures over %.1f s, %.0f kbit/s (%s)\n", k_fps, int(frames),
                    span, span > 0 ? double(content.size()) * 8 / span / 1000 : 0.0,
                    attempt == 0 ? cache.c_str() : ("recording " + std::to_string(attempt)).c_str());
        if (span >= seconds - 1 && frames >= int(0.95 * k_fps * span)) {
            g_stream = paced(content, packets);
            if (attempt > 0) {
                std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
                std::ofstream(cache, std::ios::binary).write(content.data(), std::streamsize(content.size()));
            }
            return true;
        }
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
