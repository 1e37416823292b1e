#pragma once
// A console reporter that also keeps each benchmark's real time per
// iteration and its counters (items_per_second, bytes_per_second, ...), so a
// program can print its figure beside the peer measured in the same run.
//
// Every figure printed with its aim is also judged against the aim and, when
// ORVAN_BENCH_SUMMARY names a file, appended to it as one tab-separated line
// (name, figure, aim, verdict); `make bench` prints those lines as one table
// at its end. An aim reads "within N", "at most N" or "aim N" (the figure
// may be N), "below N" or "under N" (less than N), "at least N" (N or more);
// a text without a number, such as "for reference", judges nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

// "met", "missed", or "-" when the aim names no bound. An aim that gives a
// rate and then the ratio it means ("at least 90% of its throughput, i.e. at
// most 1.11x") is judged by the ratio, the figure printed beside it.
inline const char* JudgeAim(double figure, const std::string& aim)
{
    static const std::regex ratioBound(R"((at most)\s*([0-9]*\.?[0-9]+))");
    static const std::regex bound(R"((within|at most|below|under|at least|aim:?)\s*([0-9]*\.?[0-9]+))");
    std::smatch match;
    if (!std::regex_search(aim, match, ratioBound) && !std::regex_search(aim, match, bound))
        return "-";
    const std::string kind = match[1].str();
    const double limit = std::strtod(match[2].str().c_str(), nullptr);
    bool met;
    if (kind == "below" || kind == "under")
        met = figure < limit;
    else if (kind == "at least")
        met = figure >= limit;
    else
        met = figure <= limit;
    return met ? "met" : "missed";
}

// Adds one line to the run's summary file, if there is one. shown is the
// figure as printed (e.g. "1.23x", "296x real time", "12.5% of memcpy").
inline void RecordFigure(const std::string& name, double figure, const std::string& shown, const std::string& aim)
{
    const char* path = std::getenv("ORVAN_BENCH_SUMMARY");
    if (path == nullptr || *path == '\0')
        return;
    if (std::FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s\t%s\t%s\t%s\n", name.c_str(), shown.c_str(), aim.c_str(), JudgeAim(figure, aim));
        std::fclose(file);
    }
}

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
        const double ratio = a->second / b->second;
        std::printf("%s takes %.2fx the time of %s (%s)\n", ours.c_str(), ratio, peer.c_str(), aim);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2fx", ratio);
        RecordFigure(ours + " / " + peer, ratio, shown, aim);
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
