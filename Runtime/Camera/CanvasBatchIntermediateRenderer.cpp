#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : IntermediateRenderer(kRendererCanvasBatch), m_SourceNode(this), m_SubDraws(kMemDynamicArray)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseSourceData();
    m_SourceNode.Unlink();
    m_Data.flags = std::uint16_t(m_Data.flags & ~kRendererVisibleBit);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    SourceNode* sourceList, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, std::uint32_t stride,
    SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, std::uint16_t sortValue, const AABB& localBounds,
    std::int32_t material, int layer, int castShadows, int receiveShadows, Camera* camera)
{
    // Lists own their renderers and destroy them with delete.
    auto* renderer = new CanvasBatchIntermediateRenderer();
    if (sourceList != nullptr)
        renderer->m_SourceNode.InsertBefore(*sourceList);
    renderer->m_SortValue = sortValue;
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    renderer->m_Declaration = declaration;
    renderer->m_Stride = stride;
    renderer->Initialize(worldMatrix, localBounds, material, layer, castShadows, receiveShadows);
    IntermediateRenderers& list =
        camera != nullptr ? camera->GetIntermediateRenderers() : GetRendererScene().GetGlobalIntermediateRenderers();
    list.Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubDraws.push_back(CanvasSubDraw{range, properties});
}

std::uint32_t CanvasBatchIntermediateRenderer::FlattenToRenderNode(RenderNode*, const RenderNodeRequest&)
{
    return kNoRenderNode;
}

void CanvasBatchIntermediateRenderer::ReleaseSourceData()
{
    for (CanvasSubDraw& draw : m_SubDraws)
        if (draw.properties != nullptr)
            draw.properties->Release(kMemShader);
    m_SubDraws.clear();
    m_SubDraws.shrink_to_fit();
    SharedGfxBuffer::Release(m_VertexBuffer);
    SharedGfxBuffer::Release(m_IndexBuffer);
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}
