#pragma once
// A console reporter that also keeps each benchmark's real time per
// iteration and its counters (items_per_second, bytes_per_second, ...), so a
// program can print its figure beside the peer measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters)
                m_Counters[run.benchmark_name() + " " + counter] = double(value);
        }
    }

    // Real time per iteration of a run, or 0 when it did not run.
    double Time(const std::string& name) const { return Find(m_Times, name); }
    // A counter of a run, or 0 when it did not run or has no such counter.
    double Counter(const std::string& name, const char* counter) const
    {
        return Find(m_Counters, name + " " + counter);
    }
    // Every run, by name, with its real time per iteration.
    const std::map<std::string, double>& Times() const { return m_Times; }

    // Prints ours / peer as a time ratio (below 1 is faster than the peer).
    void PrintRatio(const std::string& ours, const std::string& peer, const char* aim) const
    {
        auto a = m_Times.find(ours);
        auto b = m_Times.find(peer);
        if (a == m_Times.end() || b == m_Times.end() || b->second <= 0)
            return;
        std::printf("%s takes %.2fx the time of %s (%s)\n", ours.c_str(), a->second / b->second, peer.c_str(), aim);
    }

private:
    static double Find(const std::map<std::string, double>& values, const std::string& key)
    {
        auto it = values.find(key);
        return it == values.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Counters;
};

inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
