#pragma once
// A console reporter that keeps each benchmark's run (real time per
// iteration, counters, error), and measures figures against their peers in
// interleaved rounds: one run of ours, one of the peer, again and again in
// the same process, so that load from elsewhere on the machine falls on both
// sides of each round alike. A figure is the median of its per-round values,
// printed with the lowest and highest round beside it.
//
// Every figure printed with its aim is also judged against the aim and, when
// ORVAN_BENCH_SUMMARY names a file, appended to it as one tab-separated line
// (name, figure, spread, aim, verdict); `make bench` prints those lines as
// one table at its end. An aim reads "within N", "at most N" or "aim N" (the
// figure may be N), "below N" or "under N" (less than N), "at least N" (N or
// more); a text without a number, such as "for reference", judges nothing.
// A benchmark that errors, in the first run or in a round, fails its figure
// (and a run that errors outside any figure gets a failed line of its own):
// a figure that was not measured is never counted as met.
//
// ORVAN_BENCH_ROUNDS sets the number of rounds (5 by default).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// Adds one line to the run's summary file, if there is one.
inline void RecordLine(const std::string& name, const std::string& shown, const std::string& spread,
                       const std::string& aim, const char* verdict)
{
    const char* path = std::getenv("ORVAN_BENCH_SUMMARY");
    if (path == nullptr || *path == '\0')
        return;
    if (std::FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s\t%s\t%s\t%s\t%s\n", name.c_str(), shown.c_str(), spread.c_str(), aim.c_str(), verdict);
        std::fclose(file);
    }
}

// A figure that could not be measured because a benchmark errored.
inline void RecordFailure(const std::string& name, const std::string& reason, const std::string& aim)
{
    RecordLine(name, "error: " + reason, "", aim, "failed");
}

// The number of interleaved rounds a figure is measured over.
inline int BenchRounds()
{
    const char* text = std::getenv("ORVAN_BENCH_ROUNDS");
    const long rounds = text != nullptr ? std::strtol(text, nullptr, 10) : 5;
    return rounds < 1 ? 1 : rounds > 99 ? 99 : int(rounds);
}

// A figure over its rounds.
struct RoundsFigure
{
    std::vector<double> values;
    std::string error; // the first error of a run in a round, if any
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

inline std::string FormatFigure(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    ~RatioReporter() override
    {
        // A run that errored and was not part of a figure still fails.
        for (const auto& [name, run] : m_Runs)
            if (run.error_occurred && m_Claimed.count(name) == 0)
                RecordFailure(name, run.error_message, "");
        if (m_OwnsLibrary)
            benchmark::Shutdown();
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_Runs[run.benchmark_name()] = run;
    }

    // Real seconds per iteration of a run of the first pass, or 0 when it did
    // not run or errored.
    double Time(const std::string& name) const
    {
        const Run* run = Find(name);
        return run != nullptr ? SecondsPerIteration(*run) : 0.0;
    }
    // A counter of a run of the first pass, or 0 when it did not run, errored
    // or has no such counter.
    double Counter(const std::string& name, const char* counter) const
    {
        const Run* run = Find(name);
        return run != nullptr ? CounterOf(*run, counter) : 0.0;
    }
    // The names of every run of the first pass.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, run] : m_Runs)
            names.push_back(name);
        return names;
    }

    static double SecondsPerIteration(const Run& run)
    {
        return run.iterations > 0 ? run.real_accumulated_time / double(run.iterations) : 0.0;
    }
    static double CounterOf(const Run& run, const char* counter)
    {
        auto it = run.counters.find(counter);
        return it == run.counters.end() ? 0.0 : double(it->second);
    }

    // Runs the named benchmarks one after another, once each per round, for
    // BenchRounds() rounds, and gives each round's runs (in the order named)
    // to figure. Names are full run names ("BM_Cull/2/real_time"). The
    // figure's error is set when a run errored, did not run, or the figure
    // came out as no finite positive number.
    RoundsFigure MeasureRounds(const std::vector<std::string>& names,
                               const std::function<double(const std::vector<Run>&)>& figure)
    {
        RoundsFigure result;
        for (const std::string& name : names)
        {
            m_Claimed.insert(name);
            const Run* first = m_Runs.count(name) != 0 ? &m_Runs.at(name) : nullptr;
            if (first != nullptr && first->error_occurred)
                result.error = name + ": " + first->error_message;
        }
        const int rounds = BenchRounds();
        for (int round = 0; round < rounds && result.error.empty(); ++round)
        {
            std::vector<Run> runs;
            for (const std::string& name : names)
            {
                Capture capture;
                benchmark::RunSpecifiedBenchmarks(&capture, ExactFilter(name));
                const Run* run = capture.Find(name);
                if (run == nullptr)
                    result.error = name + ": did not run";
                else if (run->error_occurred)
                    result.error = name + ": " + run->error_message;
                else
                {
                    runs.push_back(*run);
                    continue;
                }
                break;
            }
            if (!result.error.empty())
                break;
            const double value = figure(runs);
            if (!(value > 0.0) || value > 1e300)
            {
                result.error = "no figure in round " + std::to_string(round + 1);
                break;
            }
            result.values.push_back(value);
        }
        if (result.error.empty() && !result.values.empty())
        {
            std::vector<double> sorted = result.values;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t n = sorted.size();
            result.median = n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
            result.low = sorted.front();
            result.high = sorted.back();
        }
        return result;
    }

    // Measures a figure over rounds of the named benchmarks, prints it with
    // its spread and aim and records it under label. format prints one value
    // ("%.2fx", "%.1f%% of memcpy"). Nothing is measured or recorded when a
    // named benchmark is not in the first pass (filtered out, or left out
    // because what it needs is missing here), but a first pass that errored
    // fails the figure.
    bool PrintFigure(const std::string& label, const std::vector<std::string>& names,
                     const std::function<double(const std::vector<Run>&)>& figure, const char* format,
                     const std::string& aim)
    {
        for (const std::string& name : names)
            if (m_Runs.count(name) == 0)
                return false;
        const RoundsFigure measured = MeasureRounds(names, figure);
        if (!measured.error.empty())
        {
            std::printf("%s: FAILED, %s (%s)\n", label.c_str(), measured.error.c_str(), aim.c_str());
            RecordFailure(label, measured.error, aim);
            return false;
        }
        const std::string shown = FormatFigure(format, measured.median);
        const std::string spread = FormatFigure(format, measured.low) + " - " + FormatFigure(format, measured.high);
        const char* verdict = JudgeAim(measured.median, aim);
        std::printf("%s: %s, median of %zu rounds (%s)%s%s%s\n", label.c_str(), shown.c_str(), measured.values.size(),
                    spread.c_str(), aim.empty() ? "" : " (", aim.c_str(), aim.empty() ? "" : ")");
        RecordLine(label, shown, spread, aim, verdict);
        return true;
    }

    // Prints ours / peer as a time ratio per iteration (below 1 is faster
    // than the peer), from interleaved rounds.
    void PrintRatio(const std::string& ours, const std::string& peer, const std::string& aim,
                    const char* format = "%.2fx")
    {
        PrintFigure(
            ours + " / " + peer, {ours, peer},
            [](const std::vector<Run>& runs) { return SecondsPerIteration(runs[0]) / SecondsPerIteration(runs[1]); },
            format, aim);
    }

    // Prints ours' counter over the peer's (e.g. items_per_second: above 1 is
    // faster than the peer), from interleaved rounds; scale multiplies the
    // ratio (100 for a percentage).
    void PrintCounterRatio(const std::string& label, const std::string& ours, const std::string& peer,
                           const char* counter, const char* format, const std::string& aim, double scale = 1.0)
    {
        PrintFigure(
            label, {ours, peer},
            [counter, scale](const std::vector<Run>& runs) {
                const double peerValue = CounterOf(runs[1], counter);
                return peerValue > 0.0 ? scale * CounterOf(runs[0], counter) / peerValue : 0.0;
            },
            format, aim);
    }

    // Marks RunWithRatios' set-up, ended with the reporter.
    void OwnLibrary() { m_OwnsLibrary = true; }

private:
    // Keeps the runs of one round quietly.
    class Capture : public benchmark::BenchmarkReporter
    {
    public:
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                if (run.run_type == Run::RT_Iteration)
                    m_Runs.push_back(run);
        }
        const Run* Find(const std::string& name) const
        {
            for (const Run& run : m_Runs)
                if (run.benchmark_name() == name)
                    return &run;
            return nullptr;
        }

    private:
        std::vector<Run> m_Runs;
    };

    // A filter that matches exactly one run name.
    static std::string ExactFilter(const std::string& name)
    {
        std::string filter = "^";
        for (char c : name)
        {
            if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
                filter += '\\';
            filter += c;
        }
        return filter + "$";
    }

    const Run* Find(const std::string& name) const
    {
        auto it = m_Runs.find(name);
        if (it == m_Runs.end() || it->second.error_occurred || it->second.iterations <= 0)
            return nullptr;
        return &it->second;
    }

    std::map<std::string, Run> m_Runs;
    std::set<std::string> m_Claimed;
    bool m_OwnsLibrary = false;
};

// Sets the library up and runs every benchmark once through the reporter;
// the library is shut down when the reporter ends, so that the reporter's
// figures can run their rounds after this returns.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    reporter.OwnLibrary();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
