#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and then prints, for each pair (ours, peer),
// the ratio of their median times per iteration over the repetitions of this
// same run: "ratio ours / peer = 0.73 (medians of 5 ...)". A ratio is what
// the speed goals are stated in; absolute times vary with the machine and
// its load, and the median keeps one disturbed repetition from deciding it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    // Median seconds per iteration of the named benchmark's repetitions; 0
    // when it did not run.
    double median(const std::string &name) const;
    // The same for the CPU time (of the process, for benchmarks that
    // measure it): a busy shared machine stretches wall time far more.
    double medianCpu(const std::string &name) const;
    int repetitions(const std::string &name) const;

private:
    std::map<std::string, std::vector<double>> m_seconds; // per iteration, one per repetition, by name
    std::map<std::string, std::vector<double>> m_cpuSeconds; // the same, CPU time
};

// The median of some values; 0 for none.
double median(std::vector<double> values);

// Main of a benchmark program: runs everything, then prints the ratios.
// Unless the command line says otherwise, each benchmark is repeated 5 times
// and the repetitions of all benchmarks are interleaved in random order, so
// that a change of the machine's load falls on both sides of a ratio.
int runWithRatios(int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &pairs);
