#pragma once
// UI::Canvas (class id 223, registered under "Canvas" with base Behaviour):
// turns the hierarchy of canvas renderers below it, down to the next
// canvas, into drawable geometry. A canvas without an active ancestor canvas
// is a root and is listed by the CanvasManager; a canvas below another
// active canvas is nested and is listed by its parent, unless it overrides
// sorting, in which case it keeps its parent but sits in the root list.
//
// The canvas owns its renderers' records (CanvasRendererRecords) and its
// batch data. Geometry of a canvas tree is expressed in the root canvas's
// local space. Effective values (render mode, sorting, pixel perfect, scale)
// are found by walking parent links.
//
// Main thread only. Created and destroyed through the class registry.
// Setters clamp or ignore bad values as documented on each.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Runtime/UI/CanvasRendererRecords.h"

#include <cstdint>

class Camera;
class CanvasBatchIntermediateRenderer;
class Material;
class Transform;

namespace UI
{
class RectTransform;

class Canvas : public Behaviour
{
    ORVAN_OBJECT_CLASS(Canvas, Behaviour, 223, "Canvas", false)
    // Version 2: the behaviour part, "m_RenderMode", "m_Camera",
    // "m_PlaneDistance", "m_PixelPerfect", "m_ReceivesEvents",
    // "m_OverrideSorting", "m_OverridePixelPerfect",
    // "m_SortingBucketNormalizedSize", aligned, "m_SortingLayerID",
    // "m_SortingOrder", "m_TargetDisplay".
    ORVAN_DECLARE_SERIALIZE(Canvas)

public:
    enum RenderMode : int
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };
    static constexpr std::uint16_t kDirtyGeometry = 0x2;
    static constexpr std::uint16_t kDirtyOrder = 0x4;
    static constexpr std::uint16_t kDirtyAll = kDirtyGeometry | kDirtyOrder;

    // Object and behaviour operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The canvas's own slot: drops the batch data and marks everything
    // dirty, so the next update rebuilds it (device resources were lost).
    virtual void ReleaseGraphicsData();

    // Effective values --------------------------------------------------------

    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    // Up while the canvas has a parent and does not override sorting.
    const Canvas* GetSortingRoot() const;
    Canvas* GetSortingRoot();
    // The root's mode; a root in mode 1 whose camera does not resolve
    // counts as overlay.
    int GetRenderMode() const;
    int GetSortingOrder() const;
    int GetSortingLayerID() const;
    // The nearest canvas's up from this one that overrides its parent's, or
    // the root's. In line: each moved row of a list asks it.
    bool GetPixelPerfect() const
    {
        const Canvas* canvas = this;
        while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
            canvas = canvas->m_ParentCanvas;
        return canvas->m_PixelPerfect;
    }
    int GetTargetDisplay() const;
    float GetScaleFactor() const;
    float GetReferencePixelsPerUnit() const;
    Camera* GetCamera() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    int GetRenderOrder() const;

    // The canvas's own stored values.
    int GetStoredRenderMode() const { return m_RenderMode; }
    int GetStoredSortingOrder() const { return m_SortingOrder; }
    int GetStoredSortingLayerID() const { return m_SortingLayerID; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int GetCameraInstanceID() const { return m_Camera.GetInstanceID(); }
    std::int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    // Script-facing setters ---------------------------------------------------

    // On the root; raised to at least 0.0001; NaN or unchanged does nothing.
    void SetScaleFactor(float scale);
    // On the root; raised to at least 0.0001; unchanged does nothing.
    void SetReferencePixelsPerUnit(float pixels);
    // Nested canvases only, when the value changes.
    void SetOverrideSorting(bool overrideSorting);
    // Ignored for overlay canvases and for nested canvases that do not
    // override sorting; an id the tag manager does not know becomes 0.
    void SetSortingLayerID(int id);
    // Ignored for nested canvases that do not override sorting; stored
    // truncated to 16 bits.
    void SetSortingOrder(int order);
    // Stored values as loading would set them; each marks the canvas
    // dirty and keeps the root list in order.
    void SetRenderMode(int mode);
    void SetCamera(Camera* camera);
    void SetPlaneDistance(float distance);
    void SetPixelPerfect(bool pixelPerfect);
    void SetTargetDisplay(int display);

    // For the rest of the canvas system ----------------------------------------

    void UpdateParentCanvas();
    void UpdateOverrideSorting();
    // Sizes and places a root screen-space canvas's RectTransform.
    void UpdateCanvasRectTransform(bool alignWithCamera);
    // Answers the change bits of the placement (position 0x1, rotation
    // 0x2) without sending them.
    int AlignWithCamera();
    void UpdateRendererOrder();
    float GetInheritedAlpha() const;
    int GetSortingGridMinCellSize() const;
    MinMaxAABB GetBoundsRecursive();
    void AddNestedCanvas(Canvas& canvas);
    void RemoveNestedCanvas(Canvas& canvas);
    // The per-frame update of the canvas and, after it, its nested canvases.
    void UpdateBatches(bool updateRectTransformFirst);
    // The "OnTransformChanged" handler (data: the change mask).
    void HandleTransformChanged(int mask);
    // Rebuilds the batch data from the records (none for a canvas faded
    // out): element, combine, sort and batch jobs, then the device's write
    // into the buffers. Returns at once; nothing waits for the jobs until
    // the canvas is drawn or rebuilt again.
    // skipped, when given, holds the records' bytes of
    // CanvasRendererRecords::GetSkippedData; without it the records are read.
    static void BuildBatchGeometry(CanvasBatchData& batchData, std::size_t recordCount,
                                   const CanvasRendererRecord* records, std::uint32_t vertexTotal,
                                   std::uint32_t indexTotal, const CanvasGeometryParameters& parameters,
                                   float inheritedAlpha, const std::uint8_t* skipped = nullptr);
    // Waits for the batch jobs and ends the pending buffer write.
    void CompleteGeometryWrite() { m_BatchData.CompleteGeometryWrite(); }

    // Drawing ------------------------------------------------------------------

    // The canvas's groups in order under the root's orthographic projection,
    // nested canvases at their markers (all of them, in order, for a canvas
    // without groups).
    void DrawOverlay();
    // Every pass of the group's material over all its batches, pass by pass.
    void DrawBatchGroup(const CanvasBatchGroup& group);
    // One intermediate renderer per group for the camera (nested canvases
    // at their markers). Mode 0 skips a camera that is not active and
    // enabled; mode 1 does not look.
    void AddIntermediateRenderers(Camera* camera, std::uint16_t& running, int mode);
    void CreateBatchRenderer(const CanvasBatchGroup& group, Camera* camera, std::uint16_t running);
    // The renderers made from this canvas let go of its buffers and sheets.
    void ReleaseIntermediateRenderers();
    // The root canvas's camera reference.
    int GetRootCameraID() const { return GetRootCanvas()->GetCameraInstanceID(); }

    // The two default UI materials, made on first request and kept until the
    // process ends; a missing shader falls back to the error shader.
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    // Numbers the renderers of this canvas's tree from running on.
    void AssignAbsoluteDepths(int& running);

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetOrderIndex() const { return m_OrderIndex; }
    std::uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirtyFlags(std::uint16_t flags) { m_DirtyFlags |= flags; }
    void ClearDirtyFlags(std::uint16_t flags) { m_DirtyFlags &= static_cast<std::uint16_t>(~flags); }
    void MarkDirty() { m_DirtyFlags |= kDirtyAll; }
    // Sets the order-dirty flag of this canvas and of each enclosing canvas
    // up to and including the first whose record list is not empty.
    void MarkOrderDirtyUpToRecords();
    // Sets the bounds-dirty byte here and on every ancestor.
    void MarkBoundsDirtyUpwards();
    const Matrix4x4f& GetRootWorldToLocal() const { return m_RootWorldToLocal; }
    void CopyRootWorldToLocal();
    CanvasRendererRecords& GetRecords() { return m_Records; }
    const CanvasRendererRecords& GetRecords() const { return m_Records; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    Transform* GetTransform() const;
    RectTransform* GetRectTransform() const;

protected:
    explicit Canvas(MemoryLabel label);
    ~Canvas() override;

private:
    void CollectRenderers(Transform& transform, int& counter);
    void AppendPlaceholder(Canvas& nested, int& counter);
    void RefreshSortingLayerValue();
    void BroadcastToHierarchy(const MessageIdentifier& message);
    void MarkRenderersMoved(Transform& transform);
    // Whether this canvas takes part: enabled and active, in its managers.
    bool IsLive() const { return IsAddedToManager(); }

    // Serialized.
    int m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    int m_SortingLayerID = 0;
    std::int16_t m_SortingOrder = 0;
    std::int8_t m_TargetDisplay = 0;

    // Run-time.
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    Canvas* m_ParentCanvas = nullptr;
    dynamic_array<Canvas*> m_NestedCanvases;
    float m_OrderIndex = 0.0f;
    Matrix4x4f m_RootWorldToLocal;
    std::uint16_t m_DirtyFlags = 0;
    MinMaxAABB m_Bounds = EmptyMinMaxAABB();
    bool m_BoundsDirty = true;
    float m_AppliedPlaneDistance = 100.0f;
    bool m_AppliedPixelPerfect = false;
    bool m_AppliedOverrideSorting = false;
    float m_AppliedSortingBucketSize = 0.0f;
    std::int16_t m_SortingLayerValue = 0;
    CanvasRendererRecords m_Records;
    CanvasBatchData m_BatchData;
    // The intermediate renderers made from this canvas (list head).
    ListElement<CanvasBatchIntermediateRenderer> m_IntermediateRenderers;
};

// Whether a goes strictly before b in a parent's nested-canvas list.
bool CompareNestedCanvases(const Canvas* a, const Canvas* b);
} // namespace UI
