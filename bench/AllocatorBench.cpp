// Cost of an allocate/free pair of 16 to 4096 bytes through the memory
// manager, under Default (the general heap), TempAlloc (the calling thread's
// stack) and TempJobAlloc (the shared lock-free linear allocator), beside the
// system heap's malloc/free in the same run, on 1 and 8 threads; and of plain
// new/delete of 32 to 88 bytes (label NewDelete) beside malloc/free of the
// same sizes. After the runs a table gives each throughput as a multiple of
// its peer's.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSizeCount = 4096; // a power of two
constexpr std::uint64_t kThreadStackSize = 1048576;

// kSizeCount random multiples of step from first to last, the same for
// every allocator and thread.
std::vector<std::uint32_t> RandomSizes(unsigned seed, std::uint32_t first, std::uint32_t last, std::uint32_t step)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> pick(first / step, last / step);
    std::vector<std::uint32_t> sizes(kSizeCount);
    for (std::uint32_t& size : sizes)
        size = pick(random) * step;
    return sizes;
}

const std::vector<std::uint32_t>& Sizes()
{
    static const std::vector<std::uint32_t> sizes = RandomSizes(42, 16, 4096, 1);
    return sizes;
}

// Small object sizes, as plain new sees them most.
const std::vector<std::uint32_t>& SmallSizes()
{
    static const std::vector<std::uint32_t> sizes = RandomSizes(7, 32, 88, 8);
    return sizes;
}

// Benchmark threads other than the main one start and end their memory like
// engine threads, so each has its own TempAlloc stack.
class ThreadMemoryScope
{
public:
    ThreadMemoryScope() : m_Started(!CurrentThread::IsMainThread())
    {
        if (m_Started)
            GetMemoryManager()->StartThread(kThreadStackSize);
    }
    ~ThreadMemoryScope()
    {
        if (m_Started)
            GetMemoryManager()->EndThread();
    }

private:
    bool m_Started;
};

// malloc/free of the given sizes: the peer of each row.
void MallocFree(benchmark::State& state, const std::vector<std::uint32_t>& sizes)
{
    std::size_t i = std::size_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* p = std::malloc(sizes[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(p);
        static_cast<char*>(p)[0] = 1;
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NewDelete(benchmark::State& state)
{
    ThreadMemoryScope memory;
    const std::vector<std::uint32_t>& sizes = SmallSizes();
    std::size_t i = std::size_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        char* p = new char[sizes[i++ & (kSizeCount - 1)]];
        benchmark::DoNotOptimize(p);
        p[0] = 1;
        delete[] p;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Labelled(benchmark::State& state, MemoryLabel label)
{
    ThreadMemoryScope memory;
    const std::vector<std::uint32_t>& sizes = Sizes();
    std::size_t i = std::size_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* p = LabelledAlloc(sizes[i++ & (kSizeCount - 1)], 16, label, 0, "", 0);
        benchmark::DoNotOptimize(p);
        static_cast<char*>(p)[0] = 1;
        LabelledFree(p, label);
    }
    state.SetItemsProcessed(state.iterations());
    // Let a stack that overflowed grow, as the frame loop would.
    ThreadFrameMaintenance();
}

// Throughput of each allocator relative to malloc/free in the same run.
void PrintAllocatorRatios(RatioReporter& reporter)
{
    std::printf("\nThroughput relative to malloc/free (higher is faster):\n");
    for (int threads : {1, 8})
    {
        std::string suffix = "/real_time/threads:" + std::to_string(threads);
        const double base = reporter.Counter("Alloc/malloc" + suffix, "items_per_second");
        if (base > 0)
        {
            for (const char* label : {"Default", "TempAlloc", "TempJobAlloc"})
            {
                const double rate = reporter.Counter(std::string("Alloc/") + label + suffix, "items_per_second");
                if (rate > 0)
                {
                    // One thread: Default two thirds of malloc's rate, TempAlloc five times it.
                    const std::string name = label;
                    const char* aim = threads != 1 ? "" : name == "Default" ? "aim: at least 0.67x" : name == "TempAlloc" ? "aim: at least 5x" : "";
                    std::printf("  %-13s %d thread%s: %6.2fx malloc%s%s%s\n", label, threads, threads == 1 ? " " : "s",
                                rate / base, *aim ? " (" : "", aim, *aim ? ")" : "");
                    if (*aim)
                        reporter.PrintCounterRatio("Alloc " + name + " 1 thread", "Alloc/" + name + suffix,
                                                   "Alloc/malloc" + suffix, "items_per_second", "%.2fx malloc", aim);
                }
            }
        }
        const double small = reporter.Counter("Alloc/malloc_small" + suffix, "items_per_second");
        const double newDelete = reporter.Counter("Alloc/new_delete" + suffix, "items_per_second");
        if (small > 0 && newDelete > 0)
            std::printf("  %-13s %d thread%s: %6.2fx malloc (32-88 bytes)\n", "new/delete", threads, threads == 1 ? " " : "s",
                        newDelete / small);
    }
}
}

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    Sizes();
    SmallSizes();

    auto add = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)->UseRealTime()->Threads(1)->Threads(8);
    };
    add("Alloc/malloc", [](benchmark::State& state) { MallocFree(state, Sizes()); });
    add("Alloc/Default", [](benchmark::State& state) { BM_Labelled(state, kMemDefault); });
    add("Alloc/TempAlloc", [](benchmark::State& state) { BM_Labelled(state, kMemTempAlloc); });
    add("Alloc/TempJobAlloc", [](benchmark::State& state) { BM_Labelled(state, kMemTempJobAlloc); });
    add("Alloc/malloc_small", [](benchmark::State& state) { MallocFree(state, SmallSizes()); });
    add("Alloc/new_delete", BM_NewDelete);

    {
        RatioReporter reporter;
        RunWithRatios(argc, argv, reporter);
        PrintAllocatorRatios(reporter);
    }

    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
