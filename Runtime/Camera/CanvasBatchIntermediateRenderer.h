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
#include "Runtime/Objects/ListElement.h"

class Camera;
class RenderNodeQueue;
struct ShaderPassContext;
class SharedGfxBuffer;
class VertexDeclaration;

struct CanvasSubDraw
{
    DrawBuffersRange range;
    ShaderPropertySheet* properties;
};

// The draw data of a canvas-batch node, in the queue's allocator.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    std::uint32_t stride;
    VertexDeclaration* declaration;
    std::uint32_t subDrawCount;
    CanvasSubDraw* subDraws;
};

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    using SourceNode = ListElement<CanvasBatchIntermediateRenderer>;

    // A renderer appended to the camera's list (the scene's global list
    // without a camera), linked at the end of sourceList when one is given.
    static CanvasBatchIntermediateRenderer* Create(SourceNode* sourceList, SharedGfxBuffer* vertexBuffer,
                                                   VertexDeclaration* declaration, std::uint32_t stride,
                                                   SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                   std::uint16_t sortValue, const AABB& localBounds,
                                                   std::int32_t material, int layer, int castShadows,
                                                   int receiveShadows, Camera* camera);
    ~CanvasBatchIntermediateRenderer() override;

    // Blocks of the batch pool: a frame makes and drops one batch per canvas
    // batch group.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    // Takes one reference on the sheet (null allowed).
    void AddSubDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    void SetSortingKey(std::uint32_t key) { m_Data.sortingKey = key; }

    // No node without sub-draws. The node holds its own references on the
    // buffers and sheets, so it outlives this renderer on a threaded device.
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override;
    void ReleaseSourceData() override;

    const dynamic_array<CanvasSubDraw>& GetSubDraws() const { return m_SubDraws; }
    SharedGfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    VertexDeclaration* GetVertexDeclaration() const { return m_Declaration; }
    std::uint32_t GetStride() const { return m_Stride; }
    std::uint16_t GetSortValue() const { return m_SortValue; }
    std::uint32_t GetSortingKey() const { return m_Data.sortingKey; }

    // Every sub-draw of the node with the pass the caller set: the node's own
    // sheet is not applied, each sub-draw brings its own.
    static void DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex);
    static void CleanupNode(RenderNodeQueue& queue, int nodeIndex);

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
