// An internal call after its first resolution: one load of the call site's
// slot and an indirect call, beside calling the native function directly.

#include "Runtime/Mono/InternalCalls.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
__attribute__((noinline)) std::int32_t Accumulate(std::int32_t total, std::int32_t value)
{
    benchmark::ClobberMemory();
    return total + value;
}

void BM_DirectCall(benchmark::State& state)
{
    std::int32_t total = 0;
    for (auto _ : state)
    {
        total = Accumulate(total, 3);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DirectCall);

void BM_CachedInternalCall(benchmark::State& state)
{
    static InternalCallSite site("Bench.Calls::Accumulate(System.Int32,System.Int32)");
    std::int32_t total = 0;
    for (auto _ : state)
    {
        total = site.Call<std::int32_t>(total, std::int32_t(3));
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CachedInternalCall);
} // namespace

int main(int argc, char** argv)
{
    RegisterInternalCall("Bench.Calls::Accumulate", reinterpret_cast<InternalCallFunction>(&Accumulate));
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_CachedInternalCall", "BM_DirectCall", "aim: within 2x");
    return result;
}
