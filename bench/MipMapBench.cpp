// Building a full mip chain of a 2048 x 2048 RGBA32 image with the engine's
// bilinear halving, beside a plain 2x2 box-filter loop over the same chain.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Times two ways of filling the same chain buffer, in which the levels lie one behind another from
// the largest down. Each benchmark makes its own chain once, then rebuilds the smaller levels from
// the unchanged first level in each iteration. main finds the two results by name after the run
// and prints their ratio.
constexpr int kSize = 2048;

std::vector<std::uint8_t> MakeChain()
{
    std::vector<std::uint8_t> chain(static_cast<std::size_t>(CalculateImageMipMapSize(kSize, kSize, TextureFormat::RGBA32)));
    std::uint32_t seed = 12345;
    // Only the first level, 2048 * 2048 * 4 bytes, gets noise; the levels behind it are outputs.
    for (std::size_t i = 0; i < std::size_t(kSize) * kSize * 4; ++i)
    {
        // The unsigned product wraps, and the top byte is used because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        chain[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return chain;
}

void BM_CreateMipMap(benchmark::State& state)
{
    std::vector<std::uint8_t> chain = MakeChain();
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSize, kSize, 1, TextureFormat::RGBA32);
        benchmark::ClobberMemory();
    }
}

void BM_BoxFilterLoop(benchmark::State& state)
{
    std::vector<std::uint8_t> chain = MakeChain();
    for (auto _ : state)
    {
        std::uint8_t* level = chain.data();
        for (int w = kSize, h = kSize; w > 1 || h > 1;)
        {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            std::uint8_t* next = level + std::size_t(w) * h * 4;
            for (int y = 0; y < nh; ++y)
            {
                // The clamps repeat the last row or column once a side has shrunk to 1.
                const std::uint8_t* row0 = level + std::size_t(std::min(2 * y, h - 1)) * w * 4;
                const std::uint8_t* row1 = level + std::size_t(std::min(2 * y + 1, h - 1)) * w * 4;
                std::uint8_t* out = next + std::size_t(y) * nw * 4;
                for (int x = 0; x < nw; ++x)
                {
                    const int x0 = std::min(2 * x, w - 1) * 4, x1 = std::min(2 * x + 1, w - 1) * 4;
                    // Adding 2 before the shift rounds to nearest: 1, 2, 2 and 2 sum to 7, and 9
                    // >> 2 gives 2.
                    for (int c = 0; c < 4; ++c)
                        out[x * 4 + c] = static_cast<std::uint8_t>((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) >> 2);
                }
            }
            level = next;
            w = nw;
            h = nh;
        }
        benchmark::ClobberMemory();
    }
}
} // namespace

// UseRealTime appends "/real_time" to the reported name, so the names given to PrintRatio in main
// must carry it too.
BENCHMARK(BM_CreateMipMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxFilterLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_CreateMipMap/real_time", "BM_BoxFilterLoop/real_time", "aim: within 1.5x");
    return result;
}
