// Bandwidth of the threaded byte stream between a writer and a reader
// thread, for values of 64 bytes to 64 KB through a 1 MB ring (the batch
// deletion stream's size) and an 8 MB ring (the graphics client's), beside
// memcpy of the same blocks into a ring of the same size on one thread; a
// table after the runs gives the stream's bandwidth as a share of memcpy's.
//
// Aim: the stream at least a quarter of memcpy's bandwidth for 4 KB values.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t kBytesPerIteration = 64u << 20;

void BM_ThreadedByteStream(benchmark::State& state)
{
    const std::int32_t valueSize = static_cast<std::int32_t>(state.range(0));
    const std::int32_t ringSize = static_cast<std::int32_t>(state.range(1));
    const std::size_t values = kBytesPerIteration / static_cast<std::size_t>(valueSize);
    std::vector<char> source(static_cast<std::size_t>(valueSize), 'x');
    std::vector<char> destination(static_cast<std::size_t>(valueSize));
    ThreadedByteStream stream(kStreamModeThreaded, ringSize);
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (std::size_t i = 0; i < values; ++i)
            {
                stream.ReadBytes(destination.data(), valueSize);
                stream.ReadReleaseData();
            }
        });
        for (std::size_t i = 0; i < values; ++i)
        {
            stream.WriteBytes(source.data(), valueSize);
            stream.WriteSubmitData();
        }
        reader.join();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values * valueSize));
    state.counters["readerSleeps"] = benchmark::Counter(stream.GetReaderSleepCount(), benchmark::Counter::kAvgIterations);
    state.counters["writerSleeps"] = benchmark::Counter(stream.GetWriterSleepCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThreadedByteStream)
    ->ArgNames({"value", "ring"})
    ->ArgsProduct({{64, 4096, 65536}, {1 << 20, 8 << 20}})
    ->UseRealTime();

void BM_Memcpy(benchmark::State& state)
{
    const std::size_t valueSize = static_cast<std::size_t>(state.range(0));
    const std::size_t values = kBytesPerIteration / valueSize;
    std::vector<char> source(valueSize, 'x');
    std::vector<char> ring(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
    {
        std::size_t offset = 0;
        for (std::size_t i = 0; i < values; ++i)
        {
            if (offset + valueSize > ring.size())
                offset = 0;
            std::memcpy(ring.data() + offset, source.data(), valueSize);
            offset += valueSize;
        }
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values * valueSize));
}
BENCHMARK(BM_Memcpy)->ArgNames({"value", "ring"})->ArgsProduct({{64, 4096, 65536}, {1 << 20, 8 << 20}})->UseRealTime();

// Stream bandwidth relative to memcpy of the same value and ring sizes.
void PrintStreamRatios(const RatioReporter& reporter)
{
    std::printf("\nStream bandwidth relative to memcpy (higher is faster):\n");
    const std::string prefix = "BM_ThreadedByteStream/";
    for (const auto& [name, time] : reporter.Times())
    {
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string args = name.substr(prefix.size());
        const double rate = reporter.Counter(name, "bytes_per_second");
        const double peer = reporter.Counter("BM_Memcpy/" + args, "bytes_per_second");
        if (rate > 0 && peer > 0)
        {
            // 4 KB values at a quarter of memcpy at least, 64-byte ones at a tenth.
            const std::string value = args.substr(0, args.find('/'));
            const char* aim = value == "value:64" ? "aim: at least 10%" : value == "value:4096" ? "aim: at least 25%" : "";
            const double share = 100.0 * rate / peer;
            std::printf("  %-40s %6.1f%% of memcpy%s%s%s\n", args.c_str(), share, *aim ? " (" : "", aim, *aim ? ")" : "");
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.1f%% of memcpy", share);
            if (*aim)
                RecordFigure("ByteStream " + args, share, shown, aim);
        }
    }
}
}

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintStreamRatios(reporter);
    benchmark::Shutdown();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
