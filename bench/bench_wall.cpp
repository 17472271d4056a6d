// The wall of cameras: four cameras in the 2x2 wall against four ffplay
// processes showing the same four streams at the same size.
//
// The streams: the simulated camera's stream at the size small tiles ask
// for (320x180 at 15 fps; ORVANE_BENCH_WALL_SIZE=WxH for another), recorded
// once and replayed by four StreamReplays for every run, so that every
// program gets the same bytes at the camera's pace and no encoder competes
// for the CPU (RecordedStream).
//  - wall_cpu/viewer: bench_wall_viewer, four OxaPlayers on the helper
//    ports, each picture painted by the wall's own tile item in a 2x2 grid
//    of a 900x640 view.
//  - wall_cpu/ffplay4: four ffplay processes on the same four streams, each
//    window the size of a tile's picture (446x251), SDL's software renderer
//    (Qt's raster paints on the CPU too).
// Both without sound. Each runs ORVANE_BENCH_SECONDS (default 30) from its
// start; in the middle of the run the first stream is cut (its camera goes
// away, as at a reboot). The time of a run is CPU seconds (user + system,
// all threads, from wait4) per second of wall time, summed over the four
// ffplays, so "ratio" is the ratio of CPU use. Peak memory: the viewer's
// ru_maxrss against the sum of the four ffplays'. Gaps: the longest time
// between two pictures of the three streams that were not cut, before and
// after the cut, as the viewer saw them.
//
// Needs a display: run under xvfb-run (bench/README.md).
#include "ChildProcess.h"
#include "RatioReporter.h"
#include "RecordedStream.h"
#include "StreamReplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string k_bin = ORVANE_BIN_DIR;
constexpr int k_cameras = 4;
constexpr int k_fps = 15;
// A tile's picture area in the 900x640 wall, 16:9 kept.
const char *const k_tileWidth = "446";
const char *const k_tileHeight = "251";

int runSeconds()
{
    const char *given = std::getenv("ORVANE_BENCH_SECONDS");
    const int s = given ? std::atoi(given) : 30;
    return s > 0 ? s : 30;
}

RecordedStream::Spec streamSpec()
{
    RecordedStream::Spec spec{320, 180, k_fps};
    if (const char *size = std::getenv("ORVANE_BENCH_WALL_SIZE"))
        std::sscanf(size, "%dx%d", &spec.width, &spec.height);
    return spec;
}

std::vector<StreamReplay::Chunk> g_stream; // recorded once, replayed by every run
std::map<std::string, std::vector<double>> g_peakMiB;  // by side
std::vector<double> g_gapBeforeMs, g_gapAfterMs;       // per viewer run

// Four fresh replays of the stream; none when one did not start (the
// benchmark then ends with the error).
std::vector<std::unique_ptr<StreamReplay>> replays(benchmark::State &state)
{
    std::vector<std::unique_ptr<StreamReplay>> cameras;
    std::string error;
    for (int i = 0; i < k_cameras; ++i) {
        cameras.push_back(std::make_unique<StreamReplay>(g_stream));
        if (!cameras.back()->start(&error)) {
            state.SkipWithError(error.c_str());
            return {};
        }
    }
    return cameras;
}

void wallViewer(benchmark::State &state)
{
    const int seconds = runSeconds();
    for (auto _ : state) {
        std::vector<std::unique_ptr<StreamReplay>> cameras = replays(state);
        if (cameras.empty())
            break;
        std::vector<std::string> args{k_bin + "/bench_wall_viewer", std::to_string(seconds),
                                      std::to_string(seconds / 2.0)};
        for (const auto &camera : cameras)
            args.push_back(std::to_string(camera->port()));
        ChildProcess viewer;
        if (!viewer.start(args)) {
            state.SkipWithError("the viewer did not start");
            break;
        }
        std::string line;
        viewer.waitForLine("\x01", &line, seconds * 500); // no such line: half the run
        cameras.front().reset();   // the first camera goes away
        double before = 0, after = 0;
        int tiles = 0, fewest = -1;
        while (tiles < k_cameras && viewer.waitForLine("tile ", &line, (seconds + 20) * 1000)) {
            int index = 0, pictures = 0;
            long long gap = -1, gapAfter = -1;
            std::sscanf(line.c_str(), "%d pictures %d gap_ms %lld gap_after_ms %lld", &index, &pictures, &gap,
                        &gapAfter);
            ++tiles;
            if (index == 0)
                continue;
            before = std::max(before, double(gap));
            after = std::max(after, double(gapAfter));
            fewest = fewest < 0 ? pictures : std::min(fewest, pictures);
        }
        const ChildProcess::Usage u = viewer.waitFor(10000);
        if (tiles < k_cameras || fewest < k_fps * seconds / 2) {
            state.SkipWithError(("the viewer showed too few pictures: " + std::to_string(fewest)).c_str());
            break;
        }
        state.SetIterationTime(u.wallSeconds > 0 ? u.cpuSeconds / u.wallSeconds : 0);
        state.counters["cpu_s"] = u.cpuSeconds;
        state.counters["peak_MiB"] = double(u.peakRssKiB) / 1024.0;
        state.counters["gap_before_ms"] = before;
        state.counters["gap_after_ms"] = after;
        g_peakMiB["viewer"].push_back(double(u.peakRssKiB) / 1024.0);
        g_gapBeforeMs.push_back(before);
        g_gapAfterMs.push_back(after);
    }
}

void wallFfplay(benchmark::State &state)
{
    const int seconds = runSeconds();
    for (auto _ : state) {
        std::vector<std::unique_ptr<StreamReplay>> cameras = replays(state);
        if (cameras.empty())
            break;
        std::string error;
        std::vector<std::unique_ptr<ChildProcess>> players;
        for (const auto &camera : cameras) {
            players.push_back(std::make_unique<ChildProcess>());
            if (!players.back()->start({"/usr/bin/ffplay", "-hide_banner", "-loglevel", "error", "-an", "-x",
                                        k_tileWidth, "-y", k_tileHeight,
                                        "http://127.0.0.1:" + std::to_string(camera->port()) + "/xxx.mkv"},
                                       {"SDL_RENDER_DRIVER=software"})) {
                error = "ffplay did not start";
                break;
            }
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::string line;
        players.front()->waitForLine("\x01", &line, seconds * 500);
        cameras.front().reset();
        players.front()->waitForLine("\x01", &line, seconds * 500);
        double cpuPerSecond = 0, cpu = 0, peakMiB = 0;
        for (auto &player : players) {
            const ChildProcess::Usage u = player->terminate();
            cpuPerSecond += u.wallSeconds > 0 ? u.cpuSeconds / u.wallSeconds : 0;
            cpu += u.cpuSeconds;
            peakMiB += double(u.peakRssKiB) / 1024.0;
        }
        state.SetIterationTime(cpuPerSecond);
        state.counters["cpu_s"] = cpu;
        state.counters["peak_MiB"] = peakMiB;
        g_peakMiB["ffplay4"].push_back(peakMiB);
    }
}

} // namespace

BENCHMARK(wallViewer)->Name("wall_cpu/viewer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(wallFfplay)->Name("wall_cpu/ffplay4")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_wall: needs a display, e.g. xvfb-run -a -s '-screen 0 1280x1024x24' %s\n", argv[0]);
        return 2;
    }
    if (!RecordedStream::load(k_bin, streamSpec(), runSeconds() + 3, &g_stream))
        return 1;
    const char *suffix = "/iterations:1/manual_time";
    const int status = runWithRatios(
        argc, argv, {{std::string("wall_cpu/viewer") + suffix, std::string("wall_cpu/ffplay4") + suffix}});
    const double ours = median(g_peakMiB["viewer"]);
    const double peer = median(g_peakMiB["ffplay4"]);
    if (ours > 0 && peer > 0)
        std::printf("ratio peak memory viewer / four ffplays = %.3f (medians %.1f MiB / %.1f MiB)\n", ours / peer,
                    ours, peer);
    if (!g_gapBeforeMs.empty())
        std::printf("longest gap of the three other tiles: %.0f ms before the cut, %.0f ms after it (medians of %d "
                    "runs; one frame interval is %.1f ms)\n",
                    median(g_gapBeforeMs), median(g_gapAfterMs), int(g_gapBeforeMs.size()), 1000.0 / k_fps);
    return status;
}
