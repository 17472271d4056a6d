/*
 * Records each repetition's time per iteration as the library reports it, then computes medians
 * and prints ratios. runWithRatios adds default flags and runs all benchmarks through a
 * RatioReporter. Its ReportRuns stores seconds by benchmark name and passes the runs on to the
 * console output. After the run, runWithRatios looks up both medians of each pair.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregates (mean, median, ...) are computed here from the
        // repetitions themselves.
        if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The per-iteration time in the run's unit, divided by that unit's multiplier, gives
            // seconds: 2.5 in milliseconds (multiplier 1e3) gives 0.0025.
            m_seconds[run.benchmark_name()].push_back(run.GetAdjustedRealTime() / unit);
            m_cpuSeconds[run.benchmark_name()].push_back(run.GetAdjustedCPUTime() / unit);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Example: {3,1,2} gives 2; {4,1,3,2} sorts to 1,2,3,4 and gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

double medianOf(const std::map<std::string, std::vector<double>> &samples, const std::string &name)
{
    const auto it = samples.find(name);
    return it == samples.end() ? 0.0 : median(it->second);
}

} // namespace

double RatioReporter::median(const std::string &name) const
{
    return medianOf(m_seconds, name);
}

double RatioReporter::medianCpu(const std::string &name) const
{
    return medianOf(m_cpuSeconds, name);
}

int RatioReporter::repetitions(const std::string &name) const
{
    const auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0 : int(it->second.size());
}

int runWithRatios(int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &pairs)
{
    std::vector<char *> args(argv, argv + argc);
    // Static arrays give writable char storage that lasts for the whole run.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char *flag) {
        // A flag counts as given when some argument begins with it; the defaults go right after
        // the program name.
        return std::any_of(args.begin(), args.end(), [&](const char *a) { return std::strstr(a, flag) == a; });
    };
    if (!given("--benchmark_repetitions"))
        args.insert(args.begin() + 1, repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto &[ours, peer] : pairs) {
        const double a = reporter.median(ours);
        const double b = reporter.median(peer);
        const double cpuA = reporter.medianCpu(ours);
        const double cpuB = reporter.medianCpu(peer);
        // A pair is skipped when either median is 0; the CPU ratio prints 0 when the peer has no
        // CPU time. Example: 0.0073 s and 0.01 s print 0.730 and 7.300 ms / 10.000 ms.
        if (a > 0 && b > 0)
            std::printf("ratio %s / %s = %.3f (medians of %d and %d repetitions: %.3f ms / %.3f ms; "
                        "CPU time %.3f)\n",
                        ours.c_str(), peer.c_str(), a / b, reporter.repetitions(ours), reporter.repetitions(peer),
                        a * 1e3, b * 1e3, cpuB > 0 ? cpuA / cpuB : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
