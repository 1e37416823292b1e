// Bandwidth of the threaded byte stream between a writer and a reader
// thread, for values of 64 bytes to 64 KB through a 1 MB ring (the batch
// deletion stream's size) and an 8 MB ring (the graphics client's), beside
// memcpy of the same blocks into a ring of the same size on one thread; a
// table after the runs gives the stream's bandwidth as a share of memcpy's.
//
// Aim: the stream at least a quarter of memcpy's bandwidth for 4 KB values,
// a tenth for 64-byte ones.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t kBytesPerIteration = 64u << 20;

struct alignas(64) CacheLine
{
    char bytes[64];
};

void BM_ThreadedByteStream(benchmark::State& state)
{
    const std::int32_t valueSize = static_cast<std::int32_t>(state.range(0));
    const std::int32_t ringSize = static_cast<std::int32_t>(state.range(1));
    const std::size_t values = kBytesPerIteration / static_cast<std::size_t>(valueSize);
    std::vector<char> source(static_cast<std::size_t>(valueSize), 'x');
    std::vector<char> destination(static_cast<std::size_t>(valueSize));
    ThreadedByteStream stream(kStreamModeThreaded, ringSize);

    // One reader thread for all iterations, as the stream's users keep theirs:
    // a thread started per iteration began on whichever core the system chose,
    // often the writer's, and shared it for part of the iteration. Each
    // iteration still ends only once the reader holds every value.
    constexpr std::uint32_t kStop = ~0u;
    std::atomic<std::uint32_t> roundsStarted{0};
    std::atomic<std::uint32_t> roundsRead{0};
    std::thread reader([&] {
        for (std::uint32_t round = 0;; ++round)
        {
            std::uint32_t started = roundsStarted.load(std::memory_order_acquire);
            for (; started == round; started = roundsStarted.load(std::memory_order_acquire))
                roundsStarted.wait(started);
            if (started == kStop)
                return;
            for (std::size_t i = 0; i < values; ++i)
            {
                stream.ReadBytes(destination.data(), valueSize);
                stream.ReadReleaseData();
            }
            benchmark::DoNotOptimize(destination.data());
            roundsRead.store(round + 1, std::memory_order_release);
            roundsRead.notify_one();
        }
    });
    std::uint32_t rounds = 0;
    for (auto _ : state)
    {
        roundsStarted.store(++rounds, std::memory_order_release);
        roundsStarted.notify_one();
        for (std::size_t i = 0; i < values; ++i)
        {
            stream.WriteBytes(source.data(), valueSize);
            stream.WriteSubmitData();
        }
        for (std::uint32_t read = roundsRead.load(std::memory_order_acquire); read != rounds;
             read = roundsRead.load(std::memory_order_acquire))
            roundsRead.wait(read);
    }
    roundsStarted.store(kStop, std::memory_order_release);
    roundsStarted.notify_one();
    reader.join();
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
    // Both on cache lines, as the stream's ring is: the library's copy of 4 KB
    // and up is several times slower for some pairs of misaligned addresses on
    // some processors, so unaligned buffers left the peer's speed to where the
    // allocator happened to put them. Aligned, it always takes its fast path.
    std::vector<CacheLine> source(valueSize / sizeof(CacheLine));
    std::memset(source.data(), 'x', valueSize);
    std::vector<CacheLine> ring(static_cast<std::size_t>(state.range(1)) / sizeof(CacheLine));
    char* const ringBytes = reinterpret_cast<char*>(ring.data());
    const std::size_t ringBytesSize = ring.size() * sizeof(CacheLine);
    for (auto _ : state)
    {
        std::size_t offset = 0;
        for (std::size_t i = 0; i < values; ++i)
        {
            if (offset + valueSize > ringBytesSize)
                offset = 0;
            std::memcpy(ringBytes + offset, source.data(), valueSize);
            offset += valueSize;
        }
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values * valueSize));
}
BENCHMARK(BM_Memcpy)->ArgNames({"value", "ring"})->ArgsProduct({{64, 4096, 65536}, {1 << 20, 8 << 20}})->UseRealTime();

// Stream bandwidth relative to memcpy of the same value and ring sizes.
void PrintStreamRatios(RatioReporter& reporter)
{
    std::printf("\nStream bandwidth relative to memcpy (higher is faster):\n");
    const std::string prefix = "BM_ThreadedByteStream/";
    for (const std::string& name : reporter.Names())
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
            if (*aim)
                reporter.PrintCounterRatio("ByteStream " + args, name, "BM_Memcpy/" + args, "bytes_per_second",
                                           "%.1f%% of memcpy", aim, 100.0);
        }
    }
}
}

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    {
        RatioReporter reporter;
        if (RunWithRatios(argc, argv, reporter) != 0)
            return 1;
        PrintStreamRatios(reporter);
    }
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
