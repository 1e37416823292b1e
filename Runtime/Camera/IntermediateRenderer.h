#pragma once
// Renderers that live for one frame or one camera: no component, never in
// the scene's handle arrays, final at creation. A list owns its renderers.
//
// Thread contract: main thread only.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(int rendererType) : BaseRenderer(rendererType) {}
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, std::int32_t material, int layer,
                    int castShadows, int receiveShadows);

    std::uint32_t GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    std::int32_t GetMaterial(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}

    std::uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    // Drops every reference into the source object's data.
    virtual void ReleaseSourceData() = 0;
    virtual void OnSourceBoundsChanged() {}

protected:
    std::int32_t m_Material = 0;
    ShaderPropertySheet* m_SecondSheet = nullptr;
    std::uint32_t m_Layer = 0;
};

// 0 no scale, 1 uniform, 2 non-uniform, judged with tolerance 0.00001.
std::uint32_t ComputeTransformType(const Matrix4x4f& matrix);

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from first to the end.
    void Clear(std::size_t first);

    std::size_t size() const { return m_Entries.size(); }
    const RendererSceneEntry* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    dynamic_array<RendererSceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
};
