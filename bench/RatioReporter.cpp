#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.iterations > 0 && !run.error_occurred)
            m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::seconds(const std::string &name) const
{
    const auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0.0 : it->second;
}

int runWithRatios(int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto &[ours, peer] : pairs) {
        const double a = reporter.seconds(ours);
        const double b = reporter.seconds(peer);
        if (a > 0 && b > 0)
            std::printf("ratio %s / %s = %.3f\n", ours.c_str(), peer.c_str(), a / b);
    }
    benchmark::Shutdown();
    return 0;
}
