#pragma once
// The intermediate renderer of one UI canvas batch group (renderer type 9):
// the canvas's shared vertex and index buffers, their layout, and one
// sub-draw per batch (a draw range and the batch's property sheet). It holds
// one reference on each buffer and sheet, so the canvas may rebuild (and
// replace its buffers) while the renderer still waits to be drawn.
//
// The source canvas keeps the renderers made from it in a list (the source
// node); when the canvas goes it calls ReleaseSourceData on each.
//
// Main thread: creation, sub-draws, release and destruction.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/IntrusiveListNode.h"

class Camera;
class SharedGfxBuffer;
class VertexDeclaration;

struct CanvasSubDraw
{
    DrawBuffersRange range;
    ShaderPropertySheet* properties;
};

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    using SourceNode = IntrusiveListNode<CanvasBatchIntermediateRenderer>;

    // A renderer appended to the camera's list (the scene's global list
    // without a camera), linked at the end of sourceList when one is given.
    static CanvasBatchIntermediateRenderer* Create(SourceNode* sourceList, SharedGfxBuffer* vertexBuffer,
                                                   VertexDeclaration* declaration, std::uint32_t stride,
                                                   SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                   std::uint16_t sortValue, const AABB& localBounds,
                                                   std::int32_t material, int layer, int castShadows,
                                                   int receiveShadows, Camera* camera);
    ~CanvasBatchIntermediateRenderer() override;

    // Takes one reference on the sheet (null allowed).
    void AddSubDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    void SetSortingKey(std::uint32_t key) { m_Data.sortingKey = key; }

    // FIXME: canvas batches make no render node yet, so cameras cull them
    // but draw nothing of them.
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override;
    void ReleaseSourceData() override;

    const dynamic_array<CanvasSubDraw>& GetSubDraws() const { return m_SubDraws; }
    SharedGfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    VertexDeclaration* GetVertexDeclaration() const { return m_Declaration; }
    std::uint32_t GetStride() const { return m_Stride; }
    std::uint16_t GetSortValue() const { return m_SortValue; }
    std::uint32_t GetSortingKey() const { return m_Data.sortingKey; }

private:
    CanvasBatchIntermediateRenderer();

    SourceNode m_SourceNode;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    std::uint32_t m_Stride = 0;
    VertexDeclaration* m_Declaration = nullptr;
    std::uint16_t m_SortValue = 0;
    dynamic_array<CanvasSubDraw> m_SubDraws;
};
