// One update of the GI kit's stand-in for a 64-cluster system with a
// 256x256 output (solve, bounce, both outputs written through the
// updaters) beside a plain loop writing those texels from stored values.

#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "bench/RatioReporter.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSide = 256;
// kSide / kTile must stay 8, the clusters per row that both texel maps have written into them.
constexpr int kTile = 32;  // 8 x 8 clusters of 32 x 32 texels

// A bumpy floor of 8 x 8 patches tilted towards one another, so that every
// cluster sees many others.
GIKit::PrecomputeSystem Patches()
{
    GIKit::PrecomputeSystem system;
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
        {
            GIKit::PrecomputeCluster c;
            // Heights step through 0, 0.3 and 0.6 as x + z grows, so neighbours along either axis
            // differ.
            c.centre = {float(x), 0.3f * float((x + z) % 3), float(z)};
            const float tx = 0.4f * std::sin(float(x)), tz = 0.4f * std::cos(float(z));
            // Dividing (tx, 1, tz) by its length makes a unit normal. For x = z = 0 that is (0, 1,
            // 0.4) / 1.077, about (0, 0.93, 0.37).
            const float length = std::sqrt(tx * tx + 1.0f + tz * tz);
            c.normal = {tx / length, 1.0f / length, tz / length};
            c.albedo = {0.6f, 0.5f, 0.4f};
            system.clusters.push_back(c);
        }
    system.outputWidth = system.outputHeight = kSide;
    // Rows run outermost, and the index matches the order the clusters were pushed in, z * 8 + x.
    // The texel at x = 70, y = 40 lies in tile 2 of row 1, so it belongs to cluster 10.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            system.texelClusters.push_back((y / kTile) * 8 + x / kTile);
    return system;
}

// Holds all that one update touches. Members are destroyed in reverse order, so the heap, declared
// first, outlasts the rest.
struct Scene
{
    GIKit::HeapAllocator heap;
    GIKit::InputWorkspace workspace;
    GIKit::RadSystemCore core;
    GIKit::ClusterAlbedoWorkspaceMaterialData materials;
    GIKit::MemoryOutputTexture outputs[2] = {{kSide, kSide}, {kSide, kSide}};
    GIKit::MultithreadCpuUpdateManager* manager = nullptr;
    GIKit::SystemSolutionSpace* space = nullptr;

    Scene()
    {
        // Set before the first GIKit call, so that the blocks and the manager made below come from
        // this heap.
        GIKit::SetAllocator(&heap);
        GIKit::PrecomputedSystem blocks;
        GIKit::Precompute(Patches(), GIKit::Guid{{1, 2, 3, 4}}, blocks);
        GIKit::BuildObject(blocks.inputWorkspace, workspace);
        GIKit::BuildObject(blocks.core, core);
        GIKit::BuildObject(blocks.materialData, materials);
        GIKit::UpdateManagerProperties properties;
        properties.queueCommands = false;
        manager = GIKit::New<GIKit::MultithreadCpuUpdateManager>(properties);
        GIKit::IGpuTexture* textures[2] = {&outputs[0], &outputs[1]};
        space = manager->AllocateSystemSolutionSpace(&core, textures, GIKit::kOutputFormatRGBM);
        GIKit::BaseSystem* system = manager->AllocateSystem(&workspace, nullptr, 1);
        system->SetGuid(GIKit::Guid{{1, 2, 3, 4}});
        system->SetMaterialData(&materials);
        system->SetSolutionSpace(space);
        // Enqueued only once its guid, materials and solution space are set. The destructor names
        // the same guid to take it out again.
        manager->EnqueueAddSystem(system);
    }
    ~Scene()
    {
        // Teardown runs from user to used: the system, its solution space, the manager, then the
        // blocks they worked on. The allocator is cleared last because freeing the blocks still
        // needs it.
        manager->EnqueueRemoveSystem(GIKit::Guid{{1, 2, 3, 4}}, false);
        manager->EnqueueReleaseSolutionSpaces(&space, 1);
        manager->Release();
        GIKit::FreeBlocks(workspace.blocks, GIKit::InputWorkspace::kBlockCount);
        GIKit::FreeBlocks(core.blocks, GIKit::RadSystemCore::kBlockCount);
        GIKit::FreeBlocks(materials.blocks, GIKit::ClusterAlbedoWorkspaceMaterialData::kBlockCount);
        GIKit::SetAllocator(nullptr);
    }
};

void BM_GIKitUpdate64Clusters256(benchmark::State& state)
{
    Scene scene;
    GIKit::DirectionalLight light;
    light.colour = {1, 1, 1, 1};
    float angle = 0.0f;
    for (auto _ : state)
    {
        // A turning sun, so every update solves again.
        angle += 0.01f;
        // The horizontal part has length 0.5 at any angle, so the sun circles at a constant slant
        // and only its heading changes.
        light.direction = {std::sin(angle) * 0.5f, -1.0f, std::cos(angle) * 0.5f, 0};
        // The guid is the same each time, so one light is updated over and over instead of a new
        // one being added. It is enqueued before Update so that this pass can take it in.
        GIKit::Enqueue(scene.manager->GetWorker(), GIKit::UpdateLightCommand<GIKit::DirectionalLight>(GIKit::Guid{{9, 9, 9, 9}}, light, GIKit::LightRecord{}));
        scene.manager->Update();
        benchmark::DoNotOptimize(scene.outputs[0].pixels.data());
    }
}
BENCHMARK(BM_GIKitUpdate64Clusters256);

void BM_PlainTexelWrite256(benchmark::State& state)
{
    std::vector<std::int32_t> map;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            map.push_back((y / kTile) * 8 + x / kTile);
    // 64 clusters of 4 bytes for each of two outputs, 512 in all. The second output's values start
    // at 64 * 4 = 256, the offset used in the loop.
    std::vector<std::uint8_t> stored(64 * 4 * 2);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = std::uint8_t(i * 13);
    std::vector<std::uint8_t> outputs[2] = {std::vector<std::uint8_t>(std::size_t(kSide) * kSide * 4),
                                            std::vector<std::uint8_t>(std::size_t(kSide) * kSide * 4)};
    for (auto _ : state)
    {
        for (int output = 0; output < 2; ++output)
        {
            std::uint8_t* pixels = outputs[output].data();
            const std::uint8_t* values = stored.data() + output * 256;
            // Copies one 4-byte value a texel, 65,536 for each output. A texel of cluster 10 in
            // the second output reads from byte 256 + 40 = 296.
            for (std::size_t t = 0; t < map.size(); ++t)
                std::memcpy(pixels + t * 4, values + map[t] * 4, 4);
        }
        benchmark::DoNotOptimize(outputs[0].data());
        // Changes an input on each pass, so the copies can't be treated as the same work repeated.
        // The byte wraps after 255.
        stored[0] += 1;
    }
}
BENCHMARK(BM_PlainTexelWrite256);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after the run, when the reporter has both figures. The names have no suffix because
    // neither benchmark uses UseRealTime.
    reporter.PrintRatio("BM_GIKitUpdate64Clusters256", "BM_PlainTexelWrite256", "within 3x");
    benchmark::Shutdown();
    return 0;
}
