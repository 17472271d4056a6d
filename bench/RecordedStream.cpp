#include "RecordedStream.h"

#include "ChildProcess.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace RecordedStream {

namespace {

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
    char path[] = "/tmp/bench_stream-XXXXXX";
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

} // namespace

// Records the camera's stream for the runs, as long as a run plus a margin
// in time stamps, and paces it by them: a shared machine may keep the
// encoder from real time while it records. A recording with pictures
// missing is taken again, up to three times. The recording is kept in the
// build folder and used again by later runs of the benchmark.
bool load(const std::string &bin, const Spec &spec, double seconds, std::vector<StreamReplay::Chunk> *chunks)
{
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    const std::string cache = bin + "/../bench-data/streamcam-" + size + "-" + std::to_string(spec.fps) + "fps-"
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
            if (!camera.start({ bin + "/orvane-streamcam", "--mode", "helper", "--port", "0", "--bind",
                                "127.0.0.1", "--framing", "none", "--content", "mkv", "--audio", "amr", "--size",
                                size, "--fps", std::to_string(spec.fps), "--noise", "8" })
                || !camera.waitForLine("listening on ", &address, 10000)) {
                std::fprintf(stderr, "stream: the camera did not start\n");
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
        std::printf("stream: %s at %d fps, %d pictures over %.1f s, %.0f kbit/s (%s)\n", size.c_str(), spec.fps, int(frames),
                    span, span > 0 ? double(content.size()) * 8 / span / 1000 : 0.0,
                    attempt == 0 ? cache.c_str() : ("recording " + std::to_string(attempt)).c_str());
        if (span >= seconds - 1 && frames >= int(0.95 * spec.fps * span)) {
            *chunks = paced(content, packets);
            if (attempt > 0) {
                std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
                std::ofstream(cache, std::ios::binary).write(content.data(), std::streamsize(content.size()));
            }
            return true;
        }
    }
    std::fprintf(stderr, "stream: the camera did not keep its frame rate on this machine now\n");
    return false;
}


} // namespace RecordedStream
