/*
 * Resolves a renderer's mesh and additional stream mesh to cached pointers, derives local bounds
 * from the mesh and turns the renderer into render nodes. UpdateCachedMesh fills the caches and
 * links a user node to each mesh; handlers for mesh messages then mark the renderer dirty or clear
 * the caches. Extraction passes over a run of renderers on a job or on the main thread, and the
 * job puts what it cannot finish on a deferred list. Each finished node holds references to the
 * shared mesh data until CleanupNode returns them.
 */
#include "Runtime/Meshes/MeshRenderer.h"

#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <type_traits>

void ExtractMeshRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob);

namespace
{
void OnMeshModified(Object* receiver, int, MessageData&)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    // The local box comes from the mesh, so a changed mesh makes both the transform data and the
    // bounds stale.
    renderer.SetTransformDirty();
    renderer.BoundsChanged();
}

void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->ForgetCachedMeshes();
}

Mesh* ResolveMesh(std::int32_t instanceID)
{
    return instanceID != 0 ? PPtr<Mesh>(instanceID).Dereference() : nullptr;
}

void MoveUserNode(MeshObjectUserNode& node, Mesh* mesh)
{
    // Unlinked first, so the node leaves the old mesh's list before it joins another. With a null
    // mesh it stays unlinked.
    node.Unlink();
    if (mesh != nullptr)
        mesh->AddObjectUser(node);
}

void ExtractOnJob(RenderNodeExtractionCursor& cursor)
{
    ExtractMeshRendererNodes(cursor, true);
}

void ExtractOnMainThread(RenderNodeExtractionCursor& cursor)
{
    ExtractMeshRendererNodes(cursor, false);
}
} // namespace

// There are two user nodes because the renderer can be a user of two different meshes at once.
MeshRenderer::MeshRenderer(MemoryLabel label)
    : Renderer(label, kRendererMesh), m_MeshUserNode(this), m_StreamMeshUserNode(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::CleanupBeforeDestroy()
{
    // Both nodes leave the meshes' user lists before the base class tears down, so no mesh still
    // lists a renderer that is going away.
    m_MeshUserNode.Unlink();
    m_StreamMeshUserNode.Unlink();
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetMesh(std::int32_t meshInstanceID)
{
    m_MeshInstanceID = meshInstanceID;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(std::int32_t meshInstanceID)
{
    m_AdditionalVertexStreams = meshInstanceID;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_MeshInstanceID);
    // Compares the resolved pointers, not the ids. Setting the same mesh again therefore keeps the
    // static batch subset and marks nothing dirty.
    if (mesh != m_CachedMesh)
    {
        // A static batch was made for the old mesh's submeshes.
        if (m_CachedMesh != nullptr)
            ClearSubsetIndices();
        m_CachedMesh = mesh;
        SetTransformDirty();
        BoundsChanged();
        MoveUserNode(m_MeshUserNode, mesh);
    }
    Mesh* streamMesh = ResolveMesh(m_AdditionalVertexStreams);
    // No bounds are marked here, since UpdateLocalBounds reads only the main mesh.
    if (streamMesh != m_CachedStreamMesh)
    {
        m_CachedStreamMesh = streamMesh;
        MoveUserNode(m_StreamMeshUserNode, streamMesh);
    }
}

void MeshRenderer::ForgetCachedMeshes()
{
    // Only the pointers go. The instance ids stay, so a later UpdateCachedMesh can resolve them
    // again.
    m_CachedMesh = nullptr;
    m_CachedStreamMesh = nullptr;
}

void MeshRenderer::UpdateLocalBounds()
{
    TransformInfo& info = m_Data.transformInfo;
    if (m_CachedMesh == nullptr)
    {
        info.localAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    // A static batch draws just the submeshes picked for this renderer's materials, so its box is
    // built from those instead of the whole mesh.
    if (!IsStaticallyBatched())
    {
        info.localAABB = m_CachedMesh->GetLocalAABB();
        return;
    }
    const unsigned submeshCount = m_CachedMesh->GetSubMeshCount();
    if (submeshCount == 0)
    {
        info.localAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    auto submeshBounds = [&](int material) {
        // The index is clamped to the last submesh: with 3 submeshes, index 5 reads submesh 2. A
        // negative index turns into a huge unsigned value and ends there too. The early return for
        // no submeshes keeps the subtraction from wrapping.
        const unsigned index = std::min(unsigned(GetSubsetIndex(material)), submeshCount - 1);
        return m_CachedMesh->GetSubMesh(index).localAABB;
    };
    // A renderer without materials is measured as if it had one.
    const int materialCount = std::max(GetMaterialCount(), 1);
    if (materialCount == 1)
    {
        info.localAABB = submeshBounds(0);
        return;
    }
    AABB bounds = submeshBounds(0);
    Vector3f minimum = bounds.GetMin();
    Vector3f maximum = bounds.GetMax();
    // Grows the box corner by corner: (0,0,0)-(1,1,1) joined with (2,-1,0)-(3,0,1) gives
    // (0,-1,0)-(3,1,1).
    for (int i = 1; i < materialCount; ++i)
    {
        bounds = submeshBounds(i);
        minimum = Min(minimum, bounds.GetMin());
        maximum = Max(maximum, bounds.GetMax());
    }
    info.localAABB = AABB::FromMinMax(minimum, maximum);
}

std::int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && IsStaticallyBatched() ? m_CachedMesh->GetInstanceID() : 0;
}

bool MeshRenderer::HasPendingUploads() const
{
    // Only reads flags, so extraction on a job can ask without starting an upload.
    constexpr std::uint8_t kDirty = Mesh::kVerticesDirty | Mesh::kIndicesDirty;
    return (m_CachedMesh != nullptr && (m_CachedMesh->GetStateFlags() & kDirty) != 0) ||
           (m_CachedStreamMesh != nullptr && (m_CachedStreamMesh->GetStateFlags() & kDirty) != 0);
}

// Needs a cached mesh; both callers check for it. On a failed reservation it returns before
// touching the node, and the callers then null drawData, which CleanupNode takes as nothing to
// release.
bool MeshRenderer::FinishNode(RenderNode& node, PageBuffer& allocator) const
{
    auto* data = static_cast<MeshRenderNodeData*>(allocator.Reserve(sizeof(MeshRenderNodeData)));
    if (data == nullptr)
        return false;
    // These references keep the data alive for the node even if the mesh changes or goes away
    // before the draw. CleanupNode releases each of them once.
    data->meshData = m_CachedMesh->AcquireSharedMeshData();
    data->renderingData = m_CachedMesh->AcquireSharedMeshRenderingData();
    data->streamMeshData = m_CachedStreamMesh != nullptr ? m_CachedStreamMesh->AcquireSharedMeshData() : nullptr;
    data->streamRenderingData =
        m_CachedStreamMesh != nullptr ? m_CachedStreamMesh->AcquireSharedMeshRenderingData() : nullptr;
    data->rendererInstanceID = GetInstanceID();
    // Set to null because CleanupNode passes both fields on without a check of its own.
    data->vertexOverride = nullptr;
    data->extraStream = nullptr;

    node.meshSortID = std::int32_t(m_CachedMesh->GetSortingID());
    node.staticBatchMeshID = GetStaticBatchMeshID();
    // A node outside any static batch has batch id 0 and carries the extra flag; one inside has
    // the mesh's id and lacks it.
    node.nodeFlags = kRenderNodeBatchable | (node.staticBatchMeshID == 0 ? kRenderNodeNotStaticBatched : 0u);
    node.drawData = data;
    node.draw = &kRenderNodeDraw<&MeshRenderer::DrawNode, &MeshRenderer::DrawNodeBatch>;
    node.cleanup = &MeshRenderer::CleanupNode;
    return true;
}

std::uint32_t MeshRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request)
{
    if (m_CachedMesh == nullptr)
        return kNoRenderNode;
    // The upload must come before FinishNode takes its references: it may unshare the data, and
    // the node would then hold the older block.
    if ((m_CachedMesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0)
        m_CachedMesh->UploadMeshData();
    const std::uint32_t index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index == kNoRenderNode)
        return index;
    RenderNode& node = nodes[index];
    if (!FinishNode(node, *request.allocator))
        node.drawData = nullptr;
    return index;
}

// One run of type-1 renderers from the cursor. On a job, whatever needs the
// main thread (uploads, a dirty transform, materials not built yet) is left
// to the main-thread pass, which repeats the run one renderer at a time.
void ExtractMeshRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob)
{
    const bool castersOnly = (cursor.GetFlags() & kExtractShadowCastersOnly) != 0;
    const bool probes = (cursor.GetFlags() & kExtractLightingData) != 0;
    while (cursor.position < cursor.end)
    {
        BaseRenderer* base = cursor.CurrentRenderer();
        // Stops without advancing, so the cursor still points at the first renderer of another
        // type.
        if (base == nullptr || base->GetRendererType() != kRendererMesh)
            break;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(static_cast<Renderer*>(base));
        // Remembered before the advance, since a deferred entry must name this renderer. Advancing
        // up front lets every later continue move on to the next one.
        const int position = cursor.position;
        ++cursor.position;
        // Left out altogether: such a renderer gets no node and no deferred entry.
        if ((castersOnly && renderer.GetData().GetCastShadows() == 0) || renderer.m_CachedMesh == nullptr)
            continue;
        const bool dirty = renderer.m_TransformDirty != 0 || renderer.m_BoundsDirty != 0;
        if (onJob && (dirty || renderer.HasPendingUploads()))
        {
            cursor.deferred->push_back({cursor.listNumber, position});
            continue;
        }
        if (!onJob)
        {
            for (Mesh* mesh : {renderer.m_CachedMesh, renderer.m_CachedStreamMesh})
                if (mesh != nullptr && (mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0)
                    mesh->UploadMeshData();
            if (dirty)
            {
                // The stored transform data is brought up to date before the node is filled from
                // it, and the flags are cleared so that the next pass does not repeat the work.
                renderer.UpdateTransformInfo();
                renderer.m_TransformDirty = 0;
                renderer.m_BoundsDirty = 0;
            }
        }
        // The slot counts as used only once nextNode advances at the end. A renderer deferred
        // after this point leaves its half-filled node to be overwritten by the next one.
        RenderNode& node = cursor.nodes[cursor.nextNode];
        // Level-of-detail fading is 0 until groups exist.
        renderer.FillRenderNodeBase(node, 0.0f);
        if (probes)
            renderer.UpdateNodeProbes(node, *cursor.allocator);
        if (onJob)
        {
            if (!renderer.TryFillNodeMaterials(*cursor.allocator, node))
            {
                // The node's references taken so far go back with it.
                if (node.rendererData.customProperties != nullptr)
                    node.rendererData.customProperties->Release(kMemShader);
                cursor.deferred->push_back({cursor.listNumber, position});
                continue;
            }
        }
        else
            renderer.FillNodeMaterials(*cursor.allocator, node);
        // A node without draw data still takes its slot.
        if (!renderer.FinishNode(node, *cursor.allocator))
            node.drawData = nullptr;
        ++cursor.nextNode;
    }
}

void MeshRenderer::CleanupNode(RenderNodeQueue& queue, int nodeIndex)
{
    // The data block came from the page allocator, so only the references in it are given back and
    // the block itself is not freed here.
    auto* data = static_cast<MeshRenderNodeData*>(queue.GetNode(nodeIndex).drawData);
    if (data == nullptr)
        return;
    data->meshData->Release(kMemVertexData);
    data->renderingData->Release(kMemVertexData);
    if (data->streamMeshData != nullptr)
        data->streamMeshData->Release(kMemVertexData);
    if (data->streamRenderingData != nullptr)
        data->streamRenderingData->Release(kMemVertexData);
    SharedGfxBuffer::Release(data->vertexOverride);
    SharedGfxBuffer::Release(data->extraStream);
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &OnMeshModified, kMessageArgNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnMeshModified, kMessageArgNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeleted, Mesh::kClassID);
    // The main-thread function comes first and the job function second; both run the same loop and
    // differ only in the onJob flag.
    RegisterRenderNodeExtractors(kRendererMesh, &ExtractOnMainThread, &ExtractOnJob, nullptr, nullptr);
}

void MeshRenderer::CleanupClass()
{
    // Null entries take the extractors out again for this renderer type.
    RegisterRenderNodeExtractors(kRendererMesh, nullptr, nullptr, nullptr, nullptr);
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the additional streams are transferred here. The id of the main mesh is not; the
    // MeshFilter supplies it through SetMesh.
    PPtr<Mesh> streams(m_AdditionalVertexStreams);
    transfer.Transfer(streams, "m_AdditionalVertexStreams", kHiddenMetaFlag);
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        m_AdditionalVertexStreams = streams.GetInstanceID();
}

ORVAN_IMPLEMENT_SERIALIZE(MeshRenderer)

void RegisterMeshRendererClass()
{
    RegisterEngineClassCallbacks(MeshRenderer::kClassID, &ObjectClass<MeshRenderer>::RegisterRTTI,
                                 &MeshRenderer::InitializeClass, nullptr, &MeshRenderer::CleanupClass);
    RegisterMeshRendererVertexFormats();
}
