/*
 * Queues one UI canvas batch for drawing and keeps its shared buffers and property sheets alive
 * until the draw is over. Create fills a pooled renderer and hands it to a camera's or the scene's
 * list, and AddSubDraw then gives it something to draw. FlattenToRenderNode copies that state into
 * the queue's allocator with references of its own, so DrawNode and CleanupNode work from the node
 * alone and never touch the renderer. References are counted by hand: those of the renderer end in
 * ReleaseSourceData, those of the node in CleanupNode.
 */
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <mutex>
#include <new>

namespace
{
// Guards both allocation and release on the pool, and its creation too, since BatchPool is only
// called with the lock held.
std::mutex s_PoolLock;

// Made on first use and kept for the life of the process: a batch may still
// sit in a list that is cleared after any shutdown step could free the pool.
MemoryPool& BatchPool()
{
    static MemoryPool* s_Pool =
        NewMemoryPool(true, "CanvasBatchIntermediateRenderer", int(sizeof(CanvasBatchIntermediateRenderer)), 65536);
    return *s_Pool;
}
} // namespace

void* CanvasBatchIntermediateRenderer::operator new(std::size_t size)
{
    std::lock_guard<std::mutex> hold(s_PoolLock);
    void* block = BatchPool().Allocate(size);
    // An operator new that may throw must not return null: the new expression would go on to
    // construct the object at that address.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    std::lock_guard<std::mutex> hold(s_PoolLock);
    BatchPool().Deallocate(block);
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : IntermediateRenderer(kRendererCanvasBatch), m_SourceNode(this), m_SubDraws(kMemDynamicArray)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // The canvas may have called this already. The second run then finds no sub-draws and null
    // buffers, so no reference is dropped twice.
    ReleaseSourceData();
    m_SourceNode.Unlink();
    m_Data.flags = std::uint16_t(m_Data.flags & ~kRendererVisibleBit);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    SourceNode* sourceList, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, std::uint32_t stride,
    SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, std::uint16_t sortValue, const AABB& localBounds,
    std::int32_t material, int layer, int castShadows, int receiveShadows, Camera* camera)
{
    // Lists own their renderers and destroy them with delete, which hands
    // the block back to the pool.
    auto* renderer = new CanvasBatchIntermediateRenderer();
    if (sourceList != nullptr)
        renderer->m_SourceNode.InsertBefore(*sourceList);
    renderer->m_SortValue = sortValue;
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    // These references pair with the releases in ReleaseSourceData.
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    renderer->m_Declaration = declaration;
    renderer->m_Stride = stride;
    renderer->Initialize(worldMatrix, localBounds, material, layer, castShadows, receiveShadows);
    IntermediateRenderers& list =
        camera != nullptr ? camera->GetIntermediateRenderers() : GetRendererScene().GetGlobalIntermediateRenderers();
    // Added last, so the list receives a renderer that is fully set up. From here the list owns
    // it; the returned pointer is for adding sub-draws and must not be deleted by the caller.
    list.Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubDraws.push_back(CanvasSubDraw{range, properties});
}

std::uint32_t CanvasBatchIntermediateRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request)
{
    // Also covers a renderer whose source data was released while it still sits in a list: its
    // sub-draws are gone, so it yields no node.
    if (m_SubDraws.empty())
        return kNoRenderNode;
    const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
    if (index == kNoRenderNode)
        return index;
    RenderNode& node = nodes[index];
    const auto count = std::uint32_t(m_SubDraws.size());
    auto* data = static_cast<CanvasBatchNodeData*>(request.allocator->Reserve(sizeof(CanvasBatchNodeData)));
    auto* draws = static_cast<CanvasSubDraw*>(request.allocator->Reserve(count * sizeof(CanvasSubDraw)));
    node.sortTieBreak = m_SortValue;
    // No reference has been taken yet, so leaving here has nothing to undo.
    if (data == nullptr || draws == nullptr)
        return index;
    data->vertexBuffer = m_VertexBuffer;
    data->indexBuffer = m_IndexBuffer;
    // Example: a buffer held once by the canvas and once by this renderer goes from 2 to 3 here.
    // ReleaseSourceData brings it to 2 and CleanupNode to 1, in either order.
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->AddRef();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->AddRef();
    data->stride = m_Stride;
    data->declaration = m_Declaration;
    data->subDrawCount = count;
    data->subDraws = draws;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The struct copy duplicates only the sheet pointer, so the copy needs its own reference.
        draws[i] = m_SubDraws[i];
        if (draws[i].properties != nullptr)
            draws[i].properties->AddRef();
    }
    node.drawData = data;
    node.draw = &kRenderNodeDraw<&CanvasBatchIntermediateRenderer::DrawNode>;
    node.cleanup = &CanvasBatchIntermediateRenderer::CleanupNode;
    return index;
}

void CanvasBatchIntermediateRenderer::DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context,
                                               int)
{
    const auto* data = static_cast<const CanvasBatchNodeData*>(queue.GetNode(nodeIndex).drawData);
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || device == nullptr || context.passChannels == nullptr || data->vertexBuffer == nullptr ||
        data->indexBuffer == nullptr)
        return;
    // One stream serves the whole batch; sub-draws differ only in range and sheet.
    const GfxVertexStream stream{data->vertexBuffer->GetBuffer(), data->stride};
    for (std::uint32_t i = 0; i < data->subDrawCount; ++i)
    {
        const CanvasSubDraw& draw = data->subDraws[i];
        if (draw.properties != nullptr)
            device->SetShaderPropertiesShared(*draw.properties);
        device->DrawBuffers(data->indexBuffer->GetBuffer(), &stream, 1, &draw.range, 1, data->declaration,
                            context.passChannels);
    }
}

void CanvasBatchIntermediateRenderer::CleanupNode(RenderNodeQueue& queue, int nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<CanvasBatchNodeData*>(node.drawData);
    // Null for a node already cleaned, because the pointer is cleared below; a repeated call
    // releases nothing.
    if (data == nullptr)
        return;
    SharedGfxBuffer::Release(data->vertexBuffer);
    SharedGfxBuffer::Release(data->indexBuffer);
    for (std::uint32_t i = 0; i < data->subDrawCount; ++i)
        if (data->subDraws[i].properties != nullptr)
            data->subDraws[i].properties->Release(kMemShader);
    // The allocator memory goes with the queue.
    node.drawData = nullptr;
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
    // Cleared so that a later call, at the latest from the destructor, cannot release the same
    // buffers again.
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}
