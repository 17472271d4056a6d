// Start-up to the login dialog: from starting the viewer to its login
// dialog being shown (first painted into the exposed window), against a Qt
// Widgets program that shows an empty QDialog (bench_startup_peer), both
// started the same way in the same run. Each child prints the
// CLOCK_MONOTONIC time of that paint (ORVANE_STARTUP_PROBE=1 in the viewer);
// the time of a run is that minus this process's clock just before fork(),
// and a repetition is the mean of four starts. The viewer runs on an empty
// data folder and working directory, as on a first start.
//
// Uses the platform the environment gives Qt: under xvfb-run the real X11
// path (bench/README.md), or QT_QPA_PLATFORM=offscreen.
#include "ChildProcess.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string k_bin = ORVANE_BIN_DIR;

void startUp(benchmark::State &state, const std::string &program, const std::string &line,
             const std::vector<std::string> &env)
{
    for (auto _ : state) {
        // A first start every time: nothing remembered, no lang.txt.
        char folder[] = "/tmp/bench_startup-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("no temporary folder");
            break;
        }
        std::vector<std::string> environment = env;
        environment.push_back(std::string("ORVANE_DATA_DIR=") + folder);
        ChildProcess child;
        const double started = ChildProcess::monotonicMs();
        if (!child.start({ program }, environment, folder)) {
            state.SkipWithError("the program did not start");
            break;
        }
        std::string shown;
        if (!child.waitForLine(line + " monotonic_ms=", &shown, 20000)) {
            state.SkipWithError("nothing was shown");
            break;
        }
        child.waitFor(5000);
        std::filesystem::remove_all(folder);
        state.SetIterationTime((std::atof(shown.c_str()) - started) / 1e3);
    }
}

void viewer(benchmark::State &state)
{
    startUp(state, k_bin + "/orvane", "login dialog shown", { "ORVANE_STARTUP_PROBE=1" });
}

void emptyDialog(benchmark::State &state)
{
    startUp(state, k_bin + "/bench_startup_peer", "dialog shown", {});
}

} // namespace

BENCHMARK(viewer)->Name("startup/viewer")->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(emptyDialog)->Name("startup/empty_dialog")->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_startup: needs a display (xvfb-run -a %s) or QT_QPA_PLATFORM=offscreen\n", argv[0]);
        return 2;
    }
    return runWithRatios(argc, argv,
                         { { "startup/viewer/iterations:4/manual_time",
                             "startup/empty_dialog/iterations:4/manual_time" } });
}
