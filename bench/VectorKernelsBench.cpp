// Per-frame vertex work of batching and skinning: throughput of the kernels
// over interleaved streams.
#include "bench/RatioReporter.h"
#include "Runtime/Core/Containers/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Times two vertex kernels, one transforming interleaved vertices by a single matrix and one
// blending four bone matrices per vertex. Each benchmark builds its streams before the timed loop,
// so only kernel calls and a compiler barrier are measured. Both use this affine matrix, whose
// translation sits in elements 12 to 14.
const float kMatrix[16] = {0.8f, 0.1f, 0.0f, 0, -0.1f, 0.9f, 0.2f, 0, 0.0f, -0.2f, 1.1f, 0, 5, -3, 2, 1};

void TransformVerticesPositionNormalExtra12(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int stride = 36;  // position, normal, 12 bytes of colour and uv
    // Ordinary float values: tiny ones would make denormal products.
    std::vector<float> floats(std::size_t(count) * stride / 4, 0.5f);
    // Nine floats per vertex, so 4096 vertices make 147456 bytes.
    std::vector<std::uint8_t> source(floats.size() * 4);
    std::memcpy(source.data(), floats.data(), source.size());
    std::vector<std::uint8_t> out(std::size_t(count) * stride);
    const TransformVerticesKernel kernel = kTransformVerticesKernels[TransformVerticesKernelIndex(1, 12)];
    for (auto _ : state)
    {
        // The third pointer starts at byte 24, past the first vertex's 12-byte position and
        // 12-byte normal.
        kernel(source.data(), source.data() + source.size(), source.data() + 24, kMatrix, out.data(), stride,
               nullptr);
        // Makes the compiler treat the output as read, so the stores can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(TransformVerticesPositionNormalExtra12)->Arg(4096);

void SkinVerticesFourBonesWithTangents(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<float> bones(16 * 32);
    for (int b = 0; b < 32; ++b)
        for (int e = 0; e < 16; ++e)
            bones[b * 16 + e] = kMatrix[e];
    // Ten floats per vertex: position 3, normal 3, tangent 4.
    std::vector<float> source(std::size_t(count) * 10, 0.5f);
    std::vector<float> out(source.size());
    struct Influence
    {
        float weight[4];
        std::int32_t index[4];
    };
    std::vector<Influence> influences(static_cast<std::size_t>(count));
    // Weights sum to 1, and the modulo keeps indices inside the 32 matrices; vertex 30 uses bones
    // 30, 5, 11 and 19.
    for (int v = 0; v < count; ++v)
        influences[v] = {{0.4f, 0.3f, 0.2f, 0.1f}, {v % 32, (v + 7) % 32, (v + 13) % 32, (v + 21) % 32}};
    const SkinVerticesKernel kernel = GetSkinVerticesKernel(4, true, true);
    for (auto _ : state)
    {
        kernel(bones.data(), source.data(), source.data() + source.size(), influences.data(), out.data());
        benchmark::ClobberMemory();
    }
    // Counts vertices, so the reported rate is vertices per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SkinVerticesFourBonesWithTangents)->Arg(4096);
}
int main(int argc, char** argv)
{
    // Records a run that errors as a failed figure.
    RatioReporter reporter;
    return RunWithRatios(argc, argv, reporter);
}
