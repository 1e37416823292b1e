// The batch vertex transform of a small mesh (position, normal and texture
// coordinates 0, 300 vertices) beside a memcpy of the same output bytes.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/TransformVertices.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Both benchmarks read the same generated vertices and write 300 * 32 = 9600 bytes per iteration,
// so their times can be divided directly. They share no state: each builds its own source and
// output buffers before its timed loop. main starts the memory system first, runs the benchmarks
// through RunWithRatios, and prints the ratio only if that returns 0.
constexpr std::uint32_t kVertexCount = 300;
constexpr std::uint32_t kStride = 32;  // position, normal, two texture coordinates

std::vector<float> MakeSource()
{
    // The vector counts floats, not bytes: 300 * 32 / 4 = 2400, which is eight per vertex.
    std::vector<float> source(kVertexCount * kStride / 4);
    // The values cycle from -2.0 to 2.0 in steps of 0.25. The cycle of 17 shares no factor with
    // the eight floats of a vertex, so neighbouring vertices differ.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = float(i % 17) * 0.25f - 2.0f;
    return source;
}

void BM_TransformVertices(benchmark::State& state)
{
    const std::vector<float> source = MakeSource();
    std::vector<std::uint8_t> out(kVertexCount * kStride);
    Matrix4x4f matrix;
    const float data[16] = {0.8f, 0.1f, 0, 0, -0.1f, 0.8f, 0, 0, 0, 0, 1.2f, 0, 3, 4, 5, 1};
    std::memcpy(matrix.GetPtr(), data, sizeof(data));
    // Positions start at byte 0 of a vertex and texture coordinates after six floats, hence bytes
    // + 24 below.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            TransformVertices(out.data(), matrix, kVertexCount, bytes, 12, -1, kStride, bytes + 24, 8, kStride, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kVertexCount * kStride);
}
BENCHMARK(BM_TransformVertices);

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<float> source = MakeSource();
    std::vector<std::uint8_t> out(kVertexCount * kStride);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kVertexCount * kStride);
}
BENCHMARK(BM_Memcpy);

// The transform's time relative to a memcpy of its output bytes.
void PrintTransformRatio(RatioReporter& reporter)
{
    std::printf("\nTransformVertices time relative to memcpy of the output (lower is faster):\n");
    reporter.PrintRatio("BM_TransformVertices", "BM_Memcpy", "for reference");
}
}  // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    {
        RatioReporter reporter;
        if (RunWithRatios(argc, argv, reporter) != 0)
            return 1;
        PrintTransformRatio(reporter);
    }
    // The reporter's scope has closed, so it is destroyed before the thread's memory is ended.
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
