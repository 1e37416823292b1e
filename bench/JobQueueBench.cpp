// The global job queue: cost of dispatching empty jobs (one for-each group,
// and one-job groups published as a batch) and the latency of a for-each over
// N items split into block ranges, beside a plain loop and a std::thread
// fan-out over the same items in the same run.
//
// Aim: under 1 microsecond per dispatched job at N = 10,000 ("per_job").

#include "bench/RatioReporter.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
void EmptyJob(void*) {}
void EmptyForEachJob(void*, unsigned) {}

void SetPerJob(benchmark::State& state, double jobs)
{
    state.counters["per_job"] =
        benchmark::Counter(jobs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EmptyJobsOneGroup(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &EmptyForEachJob, nullptr, jobs, nullptr);
        SyncFence(fence);
    }
    SetPerJob(state, jobs);
}
BENCHMARK(BM_EmptyJobsOneGroup)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_EmptyJobsBatchedGroups(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    std::vector<JobFence> fences(static_cast<std::size_t>(jobs));
    for (auto _ : state)
    {
        {
            JobBatchDispatcher batch(0, JobBatchDispatcher::kKickNever);
            for (JobFence& fence : fences)
                batch.ScheduleJob(fence, &EmptyJob, nullptr);
        }
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    SetPerJob(state, jobs);
}
BENCHMARK(BM_EmptyJobsBatchedGroups)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

// The work per item: a little arithmetic, so that splitting pays off only
// for enough items.
struct Items
{
    explicit Items(std::size_t count) : in(count), out(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            in[i] = static_cast<float>(i % 1000) * 0.25f;
    }
    void Process(std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = std::sqrt(in[i]) * 1.5f + in[i] * 0.5f;
    }
    std::vector<float> in;
    std::vector<float> out;
};

struct ForEachData
{
    Items* items;
    BlockRange ranges[16];
};

void ProcessRange(void* data, unsigned index)
{
    ForEachData* forEach = static_cast<ForEachData*>(data);
    const BlockRange& range = forEach->ranges[index];
    forEach->items->Process(range.start, range.start + range.count);
}

void BM_ForEachJobs(benchmark::State& state)
{
    Items items(static_cast<std::size_t>(state.range(0)));
    ForEachData data{&items, {}};
    for (auto _ : state)
    {
        const int rangeCount =
            ConfigureBlockRangesWithMinIndicesPerJob(data.ranges, static_cast<int>(items.in.size()), 1024);
        JobFence fence;
        ScheduleJobForEach(fence, &ProcessRange, &data, rangeCount, nullptr);
        SyncFence(fence);
        benchmark::DoNotOptimize(items.out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForEachJobs)->Arg(1000)->Arg(100000)->Arg(1000000)->UseRealTime();

void BM_PlainLoop(benchmark::State& state)
{
    Items items(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        items.Process(0, items.in.size());
        benchmark::DoNotOptimize(items.out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoop)->Arg(1000)->Arg(100000)->Arg(1000000)->UseRealTime();

// A fresh thread per share, as code without a job queue would do it.
void BM_StdThreadFanOut(benchmark::State& state)
{
    Items items(static_cast<std::size_t>(state.range(0)));
    const std::size_t threads = GetJobQueueThreadCount() + 1;
    for (auto _ : state)
    {
        std::vector<std::thread> pool;
        const std::size_t per = (items.in.size() + threads - 1) / threads;
        for (std::size_t t = 1; t < threads; ++t)
        {
            const std::size_t begin = std::min(items.in.size(), t * per);
            const std::size_t end = std::min(items.in.size(), begin + per);
            pool.emplace_back([&items, begin, end] { items.Process(begin, end); });
        }
        items.Process(0, std::min(items.in.size(), per));
        for (std::thread& thread : pool)
            thread.join();
        benchmark::DoNotOptimize(items.out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdThreadFanOut)->Arg(1000)->Arg(100000)->Arg(1000000)->UseRealTime();
}

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateJobQueue();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("job_queue_workers", std::to_string(GetJobQueueThreadCount()));
    {
        // Records a run that errors as a failed figure.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    DestroyJobQueue();
    EndThreadMemory();
    return 0;
}
