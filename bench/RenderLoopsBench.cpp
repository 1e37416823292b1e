// Render-loop helpers against their peers in the same run:
// - the bilinear image blit of 2048 x 2048 RGBA32 down to 1024 x 1024 beside
//   the single-header resizer's triangle filter on the same pixels;
// - the packed four-planes-a-step box test over 100,000 boxes beside the
//   scalar one-plane-at-a-time test.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/RenderLoops/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/Image.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr int kSource = 2048;
constexpr int kTarget = 1024;
constexpr int kBoxes = 100000;

std::vector<std::uint8_t> MakePixels()
{
    std::vector<std::uint8_t> pixels(std::size_t(kSource) * kSource * 4);
    std::uint32_t seed = 12345;
    for (std::uint8_t& p : pixels)
    {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>(seed >> 24);
    }
    return pixels;
}

void BM_BlitImageBilinear(benchmark::State& state)
{
    std::vector<std::uint8_t> source = MakePixels();
    std::vector<std::uint8_t> target(std::size_t(kTarget) * kTarget * 4);
    const ImageReference from(kSource, kSource, kSource * 4, TextureFormat::RGBA32, source.data());
    ImageReference to(kTarget, kTarget, kTarget * 4, TextureFormat::RGBA32, target.data());
    for (auto _ : state)
    {
        BlitImage(from, to, 2);
        benchmark::ClobberMemory();
    }
}

void BM_ResizeTriangleFilter(benchmark::State& state)
{
    std::vector<std::uint8_t> source = MakePixels();
    std::vector<std::uint8_t> target(std::size_t(kTarget) * kTarget * 4);
    for (auto _ : state)
    {
        stbir_resize_uint8_generic(source.data(), kSource, kSource, kSource * 4, target.data(), kTarget, kTarget,
                                   kTarget * 4, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
}

struct PlaneScene
{
    std::vector<AABB> boxes;
    Plane planes[6];
    PackedPlanes packed[2];
    int paddedCount = 0;

    PlaneScene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        for (int i = 0; i < kBoxes; ++i)
            boxes.emplace_back(Vector3f(position(random), position(random), position(random)),
                               Vector3f(size(random), size(random), size(random)));
        // A frustum-like set of six planes around the origin.
        const Vector3f normals[6] = {Vector3f(1, 0, 0.3f), Vector3f(-1, 0, 0.3f), Vector3f(0, 1, 0.3f),
                                     Vector3f(0, -1, 0.3f), Vector3f(0, 0, 1),    Vector3f(0, 0, -1)};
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

BENCHMARK(BM_BlitImageBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeTriangleFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScalarPlaneTests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PackedPlaneTests)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_BlitImageBilinear/real_time", "BM_ResizeTriangleFilter/real_time", "aim: within 1.5x");
    reporter.PrintRatio("BM_PackedPlaneTests/real_time", "BM_ScalarPlaneTests/real_time", "aim: at most 0.5x");
    return result;
}
