#pragma once
// The one registry of the component renderers that may be drawn, in flat
// arrays indexed by SceneHandle so that culling never touches components.
//
// Thread contract: main thread only. Culling and extraction jobs read the
// arrays while the main thread waits or renders; while the rendering count is
// above 0 additions are refused and removals deferred, so nothing moves.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"

#include <cstdint>

struct CullingOutput;
struct SceneCullingParameters;


// The visible indices a culling pass reports: list 0 holds static-partition
// handles, list 1 dynamic-partition indices relative to the static count.
struct CullingOutput
{
    const std::int32_t* visible[2] = {};
    int visibleCount[2] = {};
};

// What the scene needs of an occlusion-culling module; none registers in
// this system, so the static partition stays empty outside tests.
class OcclusionDataSource
{
public:
    virtual ~OcclusionDataSource() = default;
    virtual int GetStaticRendererCount() const = 0;
    virtual std::int32_t GetStaticRendererInstanceID(int index) const = 0;
    virtual void* CreateVisibilityBuffer() = 0;
    virtual void FreeVisibilityBuffer(void* buffer) = 0;
    // The live renderer of an instance id with its handle, or null.
    virtual BaseRenderer* FindRenderer(std::int32_t instanceID, SceneHandle& handle) const = 0;
};

enum : std::uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    SceneHandle AddRenderer(BaseRenderer* renderer);
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void SetRendering(bool rendering) { m_RenderingCount += rendering ? 1 : -1; }
    bool IsRendering() const { return m_RenderingCount != 0; }
    void UpdateDirtyBounds();
    void ApplyPendingRemovals();
    void RebuildIfOcclusionDataChanged();
    void EndOfFrameVisibility();
    void UpdatePreviousWorldMatrices();

    // Occlusion data (only with a module).
    void SetOcclusionData(OcclusionDataSource* source);
    void ClearOcclusionData();

    // The entry operations of the Renderer component.
    void SetDirtyBounds(SceneHandle handle);
    void RefreshEntry(SceneHandle handle, bool willRender, std::uint16_t lodGroupIndex, std::uint32_t lodMask);
    void SetLayer(SceneHandle handle, std::uint32_t layer) { m_Entries[std::size_t(handle)].layer = layer; }
    void SetWillRender(SceneHandle handle, bool value) { m_Entries[std::size_t(handle)].willRender = value; }

    // Culling accessors.
    int GetRendererCount() const { return int(m_Entries.size()); }
    const RendererSceneEntry* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const std::uint8_t* GetVisibility() const { return m_Visibility.data(); }
    int GetStaticCount() const { return m_StaticCount; }
    int GetDynamicCount() const { return GetRendererCount() - m_StaticCount; }
    const RendererSceneEntry* GetDynamicEntries() const { return m_Entries.data() + m_StaticCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticCount; }
    int GetPendingRemovalCount() const { return int(m_PendingRemovals.size()); }
    int GetDirtyBoundsCount() const { return int(m_DirtyBounds.size()); }

    // The after-culling hook: raises visibility and sends "became visible".
    void CullingFinished(const CullingOutput& output);

    // Intermediate renderers drawn by every camera this frame.
    IntermediateRenderers& GetGlobalIntermediateRenderers() { return m_GlobalIntermediateRenderers; }

private:
    void RemoveNow(SceneHandle handle);
    void SwapEntries(SceneHandle a, SceneHandle b);
    void DeferRemoval(SceneHandle handle);

    IntermediateRenderers m_GlobalIntermediateRenderers;
    dynamic_array<std::int32_t> m_PendingRemovals;
    dynamic_array<RendererSceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<std::uint8_t> m_Visibility;
    dynamic_array<std::int32_t> m_DirtyBounds;
    void* m_OcclusionVisibilityBuffer = nullptr;
    OcclusionDataSource* m_OcclusionData = nullptr;
    int m_StaticCount = 0;
    std::int32_t m_RenderingCount = 0;
    // While EndOfFrameVisibility walks, removals wait and additions land
    // past the walked range.
    bool m_InVisibilityWalk = false;
    std::uint8_t m_OcclusionDataChanged = 0;
};

RendererScene& GetRendererScene();
void InitializeRendererScene();
void CleanupRendererScene();
