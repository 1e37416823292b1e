#pragma once
// A console reporter that also keeps each benchmark's real time per
// iteration, so a program can print its figure beside the peer measured in
// the same run.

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
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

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
    std::map<std::string, double> m_Times;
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
