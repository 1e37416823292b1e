#pragma once
// Renderer (class id 25, abstract): the component that makes a game object
// drawable. It is both a component (messages, activation, saved form) and a
// BaseRenderer (transform record, bounds, a slot in the renderer scene), and
// keeps what every concrete renderer shares: the material list and the
// subset indices of static batching, the packed render flags, the lightmap
// indices, the sorting layer and order and an optional per-renderer property
// sheet.
//
// Scene membership is lazy: a renderer that becomes eligible is put on a
// process-wide pending queue, drained by ProcessPendingRenderers when
// cameras cull and once per frame; one that stops being eligible leaves the
// scene at once.
//
// Thread contract: main thread only (the queues are unsynchronised). The
// property sheet is shared with the render thread through its count and is
// never written while another holder reads it.
//
// Bad input: material and subset indices outside the lists are the caller's
// to avoid, except SetSubsetIndex, which ignores them.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Material;
class ShaderPropertySheet;
class Transform;

class Renderer : public Orvan::Component, public BaseRenderer
{
    ORVAN_OBJECT_CLASS(Renderer, Orvan::Component, 25, "Renderer", true)
    ORVAN_DECLARE_SERIALIZE(Renderer)

public:
    // Object and component operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void OnReset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateMode mode) override;

    // BaseRenderer operations.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    std::uint32_t GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    std::int32_t GetMaterial(int index) const override { return m_Materials[std::size_t(index)]; }
    int GetSubsetIndex(int index) const override;
    void UpdateTransformInfo() override;
    std::int32_t GetOwnerInstanceID() const override { return GetInstanceID(); }
    const char* GetOwnerName() const override { return GetName(); }
    void SceneHandleMoved(SceneHandle handle) override { SetSceneHandle(handle); }

    // Appended operations, in this slot order.
    // Mesh and sprite renderers compute their local bounds here.
    virtual void UpdateLocalBounds() {}
    virtual void SetSubsetIndex(int index, int subset);
    virtual void RefreshSceneRegistration();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // Materials.
    void SetMaterialCount(int count);
    void SetMaterial(std::int32_t materialInstanceID, int index);
    // The renderer's own copy of the material in the slot, growing the list
    // when index is beyond it. Bit 0 of quiet silences the edit-mode error.
    Material* GetMaterialInstance(int index, int quiet);
    const dynamic_array<std::int32_t>& GetMaterials() const { return m_Materials; }

    // Subset indices of a static batch.
    void FixSubsetIndices();
    void ClearSubsetIndices();
    const dynamic_array<std::uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetStaticBatchRoot(std::int32_t transformInstanceID) { m_StaticBatchRoot = transformInstanceID; }
    // The static batch's transform while batched, else the game object's.
    Transform* GetEffectiveTransform();

    // Sorting.
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }
    std::int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(std::int32_t id) { m_SortingLayerID = id; }
    std::uint32_t GetSortingKey() const { return m_Data.sortingKey; }

    // Property sheet.
    ShaderPropertySheet& GetPropertySheetForWrite();
    void ClearPropertySheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Data.customProperties; }

    // Flags.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    int GetCastShadows() const { return m_Data.GetCastShadows(); }
    bool GetReceiveShadows() const { return (m_Data.GetFlags() & kReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool receive);
    std::uint32_t GetFlags() const { return m_Data.GetFlags(); }
    void SetFlags(std::uint32_t flags) { m_Data.SetFlags(flags); }

    // Lightmaps: the static index in the low half, the dynamic one in the
    // high half.
    std::uint32_t GetLightmapIndexWord() const
    {
        return m_Data.lightmapIndex | (std::uint32_t(m_Data.lightmapIndexDynamic) << 16);
    }
    void SetLightmapIndexWord(std::uint32_t word)
    {
        m_Data.lightmapIndex = std::uint16_t(word);
        m_Data.lightmapIndexDynamic = std::uint16_t(word >> 16);
    }

    // Scene membership.
    bool ShouldBeInScene() const;
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    void SetSceneVisible(bool visible);
    void UpdatePendingQueue(bool active);
    void UpdateSceneRecord();
    void BoundsChanged();
    bool IsQueued() const { return m_Queue != nullptr; }

    // Class start-up and clean-up.
    static void InitializeClass();
    static void CleanupClass();
    // The transform of static batches whose root no longer resolves; made
    // on first use, forgotten (not destroyed) by the class clean-up.
    static Transform* GetDefaultStaticBatchTransform();

    struct Queue
    {
        Renderer* head = nullptr;
        Renderer* tail = nullptr;
    };

protected:
    Renderer(MemoryLabel label, int rendererType);
    ~Renderer() override;

private:
    friend void ProcessPendingRenderers(bool mergeDeferred);
    static void PushFront(Queue& queue, Renderer& renderer);
    static void PushBack(Queue& queue, Renderer& renderer);
    void LeaveQueue();
    void RecomputeSortingKey();

    dynamic_array<std::int32_t> m_Materials;
    dynamic_array<std::uint32_t> m_SubsetIndices;
    std::int32_t m_StaticBatchRoot = 0;
    // Pending-queue links and the queue the renderer is on (null: none).
    Renderer* m_Previous = nullptr;
    Renderer* m_Next = nullptr;
    Queue* m_Queue = nullptr;
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    bool m_Enabled = true;
    bool m_SceneVisible = true;
    std::int32_t m_SortingLayerID = 0;
    std::int16_t m_SortingOrder = 0;
    std::uint16_t m_SortingLayerValue = 0;
};

// Registers the renderers that became eligible since the last call. Without
// mergeDeferred, renderers queued again during an earlier pass keep waiting.
void ProcessPendingRenderers(bool mergeDeferred);
// The sorting key of a layer value and an order, both signed 16-bit.
std::uint32_t ComputeSortingKey(std::uint16_t layerValue, std::int16_t order);

void RegisterRendererClass();
