/*
 * Answers queries from public fields that tests set directly, counts the calls it receives, and
 * runs optional callbacks from the visibility messages so a test can change the scene in the
 * middle of a walk. Bounds set in the field reach the renderer data only when UpdateTransformInfo
 * runs.
 */
#pragma once
// A renderer with no component behind it, recording what the scene and the
// node queue ask of it.

#include "Runtime/Camera/BaseRenderer.h"

#include <functional>
#include <vector>

class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(int type = kRendererMesh, int id = 0) : BaseRenderer(type), id(id) {}

    std::uint32_t GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return int(materials.size()); }
    std::int32_t GetMaterial(int index) const override { return materials[std::size_t(index)]; }
    std::int32_t GetOwnerInstanceID() const override { return instanceID; }
    const char* GetOwnerName() const override { return name; }
    // Keeps handle current when the scene moves this entry; the first handle, returned by
    // AddRenderer, must be stored by the test.
    void SceneHandleMoved(SceneHandle newHandle) override { handle = newHandle; }
    // The world matrix is the identity, so the same box serves as local and world bounds.
    void UpdateTransformInfo() override
    {
        ++transformUpdates;
        m_Data.transformInfo.worldMatrix.SetIdentity();
        m_Data.transformInfo.worldAABB = bounds;
        m_Data.transformInfo.localAABB = bounds;
        m_Data.transformInfo.transformType = 0;
    }
    // The callback runs last, after the base class and the counter, so it sees this message
    // already counted.
    void RendererBecameVisible() override
    {
        BaseRenderer::RendererBecameVisible();
        ++becameVisible;
        if (onVisible)
            onVisible();
    }
    void RendererBecameInvisible() override
    {
        BaseRenderer::RendererBecameInvisible();
        ++becameInvisible;
        if (onInvisible)
            onInvisible();
    }
    // Replaces the old field instead of merging with it; usage must fit the mask, or its bits
    // spill into neighbouring flags.
    void SetLightProbeUsage(std::uint32_t usage)
    {
        m_Data.SetFlags((m_Data.GetFlags() & ~kLightProbeUsageMask) | (usage << kLightProbeUsageShift));
    }
    void SetFlagBits(std::uint32_t bits) { m_Data.SetFlags(m_Data.GetFlags() | bits); }
    void SetProbeHint(std::int32_t hint) { m_Data.lightProbeHint = hint; }
    void SetProbeVolumeOverride(std::int32_t instanceID) { m_LightProbeVolumeOverride = instanceID; }

    int id;
    std::uint32_t layer = 0;
    std::int32_t instanceID = 0;
    const char* name = nullptr;
    SceneHandle handle = kInvalidSceneHandle;
    AABB bounds;
    std::vector<std::int32_t> materials;
    int transformUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    std::function<void()> onVisible;
    std::function<void()> onInvisible;
};
