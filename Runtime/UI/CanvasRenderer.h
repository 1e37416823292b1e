#pragma once
// UI::CanvasRenderer (class id 222, registered under "CanvasRenderer" with
// base Component): hands one UI element's geometry to the canvas that draws
// it. Scripts give it a mesh, materials, textures, a colour, a clip
// rectangle and a cull flag; it keeps them, remembers in its dirty bits
// what changed and registers itself with the CanvasManager as dirty for its
// canvas. Once per frame the canvas asks it to sync: it copies exactly the
// changed data into its record(s) in the canvas's record list.
//
// A renderer with a pop instruction has a second record, drawn after its
// children with the pop materials.
//
// Main thread only. Created and destroyed through the class registry.
// Material indices outside the count are logged and ignored; meshes with
// more than 8 sub-meshes keep the first 8 (warned); a sub-mesh whose index
// range or indices leave its own vertex range is dropped (warned).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/CanvasRendererRecords.h"

#include <cstdint>

class Texture;

namespace UI
{
class Canvas;

class CanvasRenderer : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(CanvasRenderer, Orvan::Component, 222, "CanvasRenderer", false)
    // Only the component part.
    ORVAN_DECLARE_SERIALIZE(CanvasRenderer)

public:
    enum DirtyBits : std::uint16_t
    {
        kCanvasDirtyBounds = 0x001,
        kCanvasDirtyMatrix = 0x002,
        kCanvasDirtyLocalBounds = 0x004,
        kCanvasDirtyMaterials = 0x008,
        kCanvasDirtyClip = 0x010,
        kCanvasDirtyMesh = 0x020,
        kCanvasDirtyColor = 0x040,
        kCanvasDirtyAlpha = 0x080,
        kCanvasDirtyIndex = 0x100,
        kCanvasDirtyCull = 0x200,
        kCanvasDirtyForceSync = 0x400,
        kCanvasDirtyRebuild = 0x800,
    };

    void CleanupBeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;

    // Script-facing ------------------------------------------------------------

    void SetMesh(const Mesh* mesh);
    void Clear();
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetMaterialCount(int count);
    void SetMaterial(const Object* material, int index);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    void SetPopMaterialCount(int count);
    void SetPopMaterial(const Object* material, int index);
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetTexture(const Texture* texture);
    void SetAlphaTexture(const Texture* texture);
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void SetHasPopInstruction(bool hasPop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    int GetAbsoluteDepth() const { return m_MainHandle.IsValid() ? m_MainHandle.absoluteDepth : -1; }
    bool HasMoved() const { return (GetDirty() & (kCanvasDirtyBounds | kCanvasDirtyMatrix | kCanvasDirtyLocalBounds | kCanvasDirtyForceSync)) != 0; }

    // For the canvas -------------------------------------------------------------

    void AttachToCanvas(Canvas* canvas, bool pop);
    void MarkCanvasMoved() { m_CanvasMoved = true; }
    void SyncToCanvas();

    // Message handlers.
    void HandleTransformChanged(int mask);
    void HandleCanvasGroupChanged() { Mark(kCanvasDirtyAlpha | kCanvasDirtyRebuild); }
    void HandleCanvasHierarchyChanged();

    Canvas* GetCanvas() const;
    // The bits marked since the canvas last synced the renderer.
    std::uint16_t GetDirty() const { return m_Dirty | QuietBits(); }
    // The canvas manager's note of the dirty list this renderer is in.
    bool IsInDirtyList(const Canvas* canvas, std::uint64_t generation) const
    {
        return m_DirtyListCanvas == canvas && m_DirtyListGeneration == generation;
    }
    void SetDirtyList(const Canvas* canvas, std::uint64_t generation)
    {
        m_DirtyListCanvas = canvas;
        m_DirtyListGeneration = generation;
    }
    const CanvasRendererHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasRendererHandle& GetPopHandle() const { return m_PopHandle; }
    std::int32_t GetVertexTotal() const { return m_VertexTotal; }
    std::int32_t GetIndexTotal() const { return m_IndexTotal; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }

protected:
    explicit CanvasRenderer(MemoryLabel label);
    ~CanvasRenderer() override;

private:
    // GetCanvas, in line for the handlers here (a move's handler asks it
    // for each row of a moved list).
    inline Canvas* FindCanvas() const;
    void Mark(std::uint16_t bits);
    // Mark, with the renderer's canvas already looked up; in line, so that
    // the tests of the quiet mark fold where the bits are known.
    inline void MarkFor(Canvas* canvas, std::uint16_t bits);
    // The quiet mark (see m_QuietDirty): whether these bits may be marked
    // so for this canvas, and the marking.
    inline bool MarksQuietly(const Canvas* canvas, std::uint16_t bits) const;
    inline void MarkQuietly(std::uint16_t bits);
    // HandleTransformChanged past the move of a culled row.
    void HandleTransformChangedInFull(int mask);
    // The quiet marks' bits while the canvas has not synced since.
    std::uint16_t QuietBits() const
    {
        if (m_QuietDirty == 0)
            return 0;
        // A detached renderer is synced by no canvas until it is attached
        // again, and attaching takes the bits into m_Dirty.
        if (!m_MainHandle.IsValid())
            return m_QuietDirty;
        return m_MainHandle.records->GetSyncCount() == m_QuietSyncCount ? m_QuietDirty : 0;
    }
    // Moves the quiet marks still pending into m_Dirty: from then on the
    // renderer is dirty as though it had been marked the common way.
    void TakeQuietBits()
    {
        m_Dirty |= QuietBits();
        m_QuietDirty = 0;
    }
    void SetCanvas(Canvas* canvas);
    void ReleaseMeshData();
    void UpdateTotals(Canvas& canvas);
    // The sync actions of the given dirty bits, in their order.
    void SyncRecord(CanvasRendererHandle& handle, bool pop, std::uint16_t bits);
    static void SetMaterialIn(dynamic_array<std::int32_t>& list, const Object* material, int index,
                              CanvasRenderer& renderer);
    static void SetMaterialCountIn(dynamic_array<std::int32_t>& list, int count, CanvasRenderer& renderer);

    // What every frame of a moving list reads and writes for each row (its
    // move, clip and cull, and the sync of the visible ones) comes first,
    // beside the component's own fields, so that a row costs few lines.
    std::uint16_t m_Dirty = 0;
    // Where it lies and what clips it, put off while it is culled (with the
    // rebuild bit they came with): synced when it comes back into view.
    std::uint16_t m_WaitingWhileCulled = 0;
    // A culled renderer marked only for what waits while it is culled, with
    // nothing else pending, has nothing for the sync to do but put those
    // bits with the waiting ones: the mark does that at once and leaves the
    // renderer off the dirty list (the rows of a scrolled list are mostly
    // culled, and all of them move). The bits still count as marked until
    // its canvas next syncs (the records' sync count moves), as a listed
    // renderer's would.
    std::uint16_t m_QuietDirty = 0;
    bool m_Cull = false;
    bool m_Clipping = false;
    bool m_CanvasMoved = false;
    bool m_HasPopInstruction = false;
    // By id: a canvas may go before its renderers.
    PPtr<Canvas> m_Canvas;
    CanvasRendererHandle m_MainHandle;
    std::uint64_t m_QuietSyncCount = 0;
    Rectf m_ClipRect;
    // Only compared, never followed.
    const Canvas* m_DirtyListCanvas = nullptr;
    std::uint64_t m_DirtyListGeneration = 0;

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData = nullptr;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<std::int32_t> m_Materials;
    dynamic_array<std::int32_t> m_PopMaterials;
    std::int32_t m_TextureID = 0;
    std::int32_t m_AlphaTextureID = 0;
    Vector4f m_TexelSize;
    bool m_AlphaOnlyTexture = false;
    std::int32_t m_VertexTotal = 0;
    std::int32_t m_IndexTotal = 0;
    CanvasRendererHandle m_PopHandle;
};
} // namespace UI

void RegisterCanvasRendererClass();
