#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and then prints, for each pair (ours, peer),
// the ratio of their times in this same run: "ratio ours / peer = 0.73". A
// ratio is what the speed goals are stated in; absolute times vary with the
// machine and its load.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    double seconds(const std::string &name) const;

private:
    std::map<std::string, double> m_seconds; // per iteration, by benchmark name
};

// Main of a benchmark program: runs everything, then prints the ratios.
int runWithRatios(int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &pairs);
