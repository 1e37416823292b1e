// Delta-packing the state of 1,000 transforms (position, rotation, scale:
// ten floats each) against the last state, every transform's position x
// drifting past its delta, beside a memcpy of the same floats.
//
// Aim: packing within 8x the memcpy.

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkStatePacker.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kTransforms = 1000;

void BM_DeltaPackTransforms(benchmark::State& state)
{
    std::vector<NetworkTransformState> transforms(kTransforms);
    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> next;
    NetKit::BitStream stream;
    float step = 0;
    for (auto _ : state)
    {
        step += 1.0f;
        for (NetworkTransformState& t : transforms)
            t.position.x = step;
        stream.Reset();
        // As a view sends: packed over the buffer of the state before the
        // last, which then ends at the new state.
        int stateSize;
        {
            NetworkStatePacker packer(stream, &next, reference.empty() ? nullptr : reference.data(),
                                      static_cast<int>(reference.size()), NetworkStatePacker::Direction::Writing);
            packer.SerializeTransforms(transforms, 0.001f, 0.001f, 0.001f);
            stateSize = packer.GetNewStateSize();
        }
        next.resize(static_cast<std::size_t>(stateSize));
        reference.swap(next);
        benchmark::DoNotOptimize(stream.GetData());
    }
}
BENCHMARK(BM_DeltaPackTransforms);

void BM_MemcpyTransforms(benchmark::State& state)
{
    std::vector<NetworkTransformState> transforms(kTransforms);
    std::vector<std::uint8_t> out(sizeof(NetworkTransformState) * kTransforms);
    for (auto _ : state)
    {
        std::memcpy(out.data(), transforms.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyTransforms);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DeltaPackTransforms", "BM_MemcpyTransforms", "aim within 8x");
    benchmark::Shutdown();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
