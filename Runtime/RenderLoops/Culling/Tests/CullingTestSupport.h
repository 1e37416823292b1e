/*
 * Builds the inputs that culling runs read through raw pointers, so these objects must outlive the
 * jobs that use them. In a random scene, entries and bounds are parallel arrays sharing one index,
 * and the entries point at renderers the scene owns. The job queue is global state, created and
 * destroyed with its scope object, so work must be synced before that scope ends.
 */
#pragma once
// Small fixtures of the culling tests: a renderer that only carries its
// data block, a global job queue with a chosen worker count, and a random
// scene of entries and bounds.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class CullingTestRenderer : public BaseRenderer
{
public:
    CullingTestRenderer() : BaseRenderer(kRendererMesh) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override {}
    void SetCastShadows(int mode)
    {
        // Clears the old mode before setting the new one. The mode is not masked and must fit its
        // field; the tests pass 0 to 3.
        m_Data.flags = std::uint16_t((m_Data.flags & ~kCastShadowsMask) | (std::uint32_t(mode) << kCastShadowsShift));
    }
    void SetLightmapIndex(std::uint16_t index) { m_Data.lightmapIndex = index; }
    void SetTransform(const Matrix4x4f& world, const AABB& local)
    {
        m_Data.transformInfo.worldMatrix = world;
        m_Data.transformInfo.localAABB = local;
    }
};

// The global queue for one test.
class ScopedGlobalJobQueue
{
public:
    explicit ScopedGlobalJobQueue(unsigned workers) { CreateJobQueue(workers); }
    ~ScopedGlobalJobQueue() { DestroyJobQueue(); }
    // A copy would destroy the global queue a second time.
    ScopedGlobalJobQueue(const ScopedGlobalJobQueue&) = delete;
    ScopedGlobalJobQueue& operator=(const ScopedGlobalJobQueue&) = delete;
};

struct RandomCullingScene
{
    // Held by pointer so that renderer addresses stay fixed while the vector grows; the entries
    // keep those addresses.
    std::vector<std::unique_ptr<CullingTestRenderer>> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    std::vector<std::uint8_t> lodLevels;
    LODCameraResults lod;

    RandomCullingScene(int count, std::mt19937& random)
    {
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> extent(0.0f, 6.0f);
        std::uniform_int_distribution<int> byte(0, 255);
        lodLevels.resize(8);
        // One random bit of the lowest four, so each group has exactly one active level.
        for (std::uint8_t& level : lodLevels)
            level = std::uint8_t(1u << (byte(random) % 4));
        // Taken after the resize, since resizing later could leave this pointer dangling.
        lod.levelMasks = lodLevels.data();
        lod.groupCount = int(lodLevels.size());
        for (int i = 0; i < count; ++i)
        {
            renderers.push_back(std::make_unique<CullingTestRenderer>());
            renderers.back()->SetCastShadows(byte(random) % 4);
            if (byte(random) < 32)
                renderers.back()->SetLightmapIndex(3);
            RendererSceneEntry entry{};
            // About 1 entry in 32 has no renderer, which culling must reject.
            entry.renderer = byte(random) < 8 ? nullptr : renderers.back().get();
            entry.layer = std::uint32_t(byte(random) % 32);
            entry.occlusionIndex = -1;
            if (byte(random) < 64)
            {
                entry.lodGroupIndex = std::uint16_t(byte(random) % 8);
                // May come out as 0, which counts as having no LOD group.
                entry.lodMask = std::uint32_t(byte(random) % 16);
            }
            entry.removalPending = byte(random) < 8 ? 1 : 0;
            entries.push_back(entry);
            // The order in which arguments draw random numbers is unspecified, so scenes can
            // differ between compilers. Compare with computed results, not stored constants.
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(extent(random), extent(random), extent(random)));
        }
    }
};
