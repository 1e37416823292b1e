// Render-loop helpers against their peers in the same run:
// - the bilinear image blit of 2048 x 2048 RGBA32 down to 1024 x 1024 beside
//   a plain loop that halves the same pixels with the same arithmetic (at
//   2:1 every bilinear sample falls midway between two columns and two rows:
//   each channel is the mean of two means, each rounded down); the set-up
//   checks that both write the same bytes;
// - the packed four-planes-a-step box test over 100,000 boxes beside the
//   scalar one-plane-at-a-time test.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/RenderLoops/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Two pairs of benchmarks each do one job in two ways on equal input, and main prints the ratio of
// each pair from a single run. The inputs come from fixed seeds and are built before the timed
// loops, so both sides of a pair see the same data and set-up is not timed. SameHalving runs both
// halvings once before the benchmarks start; if their bytes differ, main records a failure in
// place of the blit ratio and returns 1, while the plane ratio is still printed.
constexpr int kSource = 2048;
constexpr int kTarget = 1024;
constexpr int kBoxes = 100000;

std::vector<std::uint8_t> MakePixels()
{
    std::vector<std::uint8_t> pixels(std::size_t(kSource) * kSource * 4);
    std::uint32_t seed = 12345;
    for (std::uint8_t& p : pixels)
    {
        // A linear congruential step whose unsigned arithmetic wraps modulo 2^32. The pixel takes
        // the top byte because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>(seed >> 24);
    }
    return pixels;
}

void BlitOurs(std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& target)
{
    // The third argument is the row length in bytes: 2048 * 4 = 8192 here and 1024 * 4 = 4096 for
    // the target.
    const ImageReference from(kSource, kSource, kSource * 4, TextureFormat::RGBA32, source.data());
    ImageReference to(kTarget, kTarget, kTarget * 4, TextureFormat::RGBA32, target.data());
    BlitImage(from, to, 2);
}

void HalvePlain(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& target)
{
    constexpr std::size_t kRow = std::size_t(kSource) * 4;
    for (std::size_t y = 0; y < std::size_t(kTarget); ++y)
    {
        // Target row y covers source rows 2y and 2y + 1. The last one, y = 1023, takes rows 2046
        // and 2047, so bottom stays inside the image.
        const std::uint8_t* top = source.data() + 2 * y * kRow;
        const std::uint8_t* bottom = top + kRow;
        std::uint8_t* out = target.data() + y * std::size_t(kTarget) * 4;
        for (std::size_t x = 0; x < std::size_t(kTarget) * 4; ++x)
        {
            // x counts bytes, so x % 4 is the channel and must not be doubled with the pixel. For
            // x = 5 (pixel 1, channel 1) this gives 10 - 1 = 9, channel 1 of source pixel 2; its
            // right neighbour is at 13.
            const std::size_t in = 2 * x - x % 4;
            // The order of rounding matters for equality with the blit: 0, 1 above 1, 2 gives 0
            // and 1, then 0, while a single mean of the four would give 1.
            const unsigned upper = (unsigned(top[in]) + top[in + 4]) >> 1;
            const unsigned lower = (unsigned(bottom[in]) + bottom[in + 4]) >> 1;
            out[x] = std::uint8_t((upper + lower) >> 1);
        }
    }
}

void BM_BlitImageBilinear(benchmark::State& state)
{
    std::vector<std::uint8_t> source = MakePixels();
    std::vector<std::uint8_t> target(std::size_t(kTarget) * kTarget * 4);
    for (auto _ : state)
    {
        BlitOurs(source, target);
        // Makes the compiler treat the target as read, so the writes of an iteration cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
}

void BM_PlainHalvingLoop(benchmark::State& state)
{
    const std::vector<std::uint8_t> source = MakePixels();
    std::vector<std::uint8_t> target(std::size_t(kTarget) * kTarget * 4);
    for (auto _ : state)
    {
        HalvePlain(source, target);
        benchmark::ClobberMemory();
    }
}

// Both halvings write the same bytes.
bool SameHalving()
{
    std::vector<std::uint8_t> source = MakePixels();
    std::vector<std::uint8_t> ours(std::size_t(kTarget) * kTarget * 4, 0);
    // The two buffers start with different values, so a byte that neither halving writes also
    // shows up as a difference.
    std::vector<std::uint8_t> plain(ours.size(), 1);
    BlitOurs(source, ours);
    HalvePlain(source, plain);
    const bool same = ours == plain;
    if (!same)
    {
        // The buffers have equal length and are known to differ, so mismatch stops before the end
        // and the index is valid for both.
        const std::size_t at = std::size_t(std::mismatch(ours.begin(), ours.end(), plain.begin()).first - ours.begin());
        std::printf("the plain halving differs from the blit at byte %zu: %d beside %d\n", at, ours[at], plain[at]);
    }
    return same;
}

struct PlaneScene
{
    std::vector<AABB> boxes;
    Plane planes[6];
    // Four planes to a pack, so six planes need two packs.
    PackedPlanes packed[2];
    int paddedCount = 0;

    PlaneScene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        // C++ leaves the order of the random draws within one call open, so the boxes may vary
        // between compilers. Both plane benchmarks share this constructor and still get the same
        // ones.
        for (int i = 0; i < kBoxes; ++i)
            boxes.emplace_back(Vector3f(position(random), position(random), position(random)),
                               Vector3f(size(random), size(random), size(random)));
        // A frustum-like set of six planes around the origin.
        const Vector3f normals[6] = {Vector3f(1, 0, 0.3f), Vector3f(-1, 0, 0.3f), Vector3f(0, 1, 0.3f),
                                     Vector3f(0, -1, 0.3f), Vector3f(0, 0, 1),    Vector3f(0, 0, -1)};
        // With unit normals the 40 means the same distance for all six planes, although the raw
        // normals differ in length.
        for (int i = 0; i < 6; ++i)
            planes[i] = Plane{Normalize(normals[i]), 40.0f};
        paddedCount = PackPlanes(planes, 6, packed);
    }
};

void BM_ScalarPlaneTests(benchmark::State& state)
{
    const PlaneScene scene;
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBPlanes(box, scene.planes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
}

void BM_PackedPlaneTests(benchmark::State& state)
{
    const PlaneScene scene;
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBPackedPlanes(box, scene.packed, scene.paddedCount) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
}
} // namespace

// UseRealTime appends "/real_time" to the benchmark's name, which is why the ratio look-ups in
// main carry that suffix.
BENCHMARK(BM_BlitImageBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainHalvingLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScalarPlaneTests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PackedPlaneTests)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    const bool sameHalving = SameHalving();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    if (sameHalving)
        reporter.PrintRatio("BM_BlitImageBilinear/real_time", "BM_PlainHalvingLoop/real_time", "aim: within 1.5x");
    else
        RecordFailure("BM_BlitImageBilinear/real_time / BM_PlainHalvingLoop/real_time", "the peer writes other bytes",
                      "aim: within 1.5x");
    reporter.PrintRatio("BM_PackedPlaneTests/real_time", "BM_ScalarPlaneTests/real_time", "aim: at most 0.5x");
    return sameHalving ? result : 1;
}
