// Mesh filter and mesh renderer: the mesh hand-over and cache, bounds,
// flattening, the device streams, and the single and batched draws.
#include "Runtime/Meshes/Tests/RendererDrawTestSupport.h"

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <vector>

namespace
{
constexpr int kPosition = kShaderChannelVertex;
constexpr int kNormal = kShaderChannelNormal;
constexpr int kUV0 = kShaderChannelTexCoord0;

// vertexCount vertices with positions, normals and first texture
// coordinates, and one triangle-list submesh per index count.
Mesh* NewGridMesh(int vertexCount, std::initializer_list<std::uint32_t> submeshIndexCounts)
{
    Mesh* mesh = NewTestMesh();
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    for (int i = 0; i < vertexCount; ++i)
    {
        // The height repeats every 7 vertices, so the points do not lie on one line and the bounds
        // have a real extent in y.
        positions.emplace_back(float(i), float(i % 7), 0.0f);
        normals.emplace_back(0.0f, 0.0f, 1.0f);
        uvs.push_back(float(i) / float(vertexCount));
        uvs.push_back(0.5f);
    }
    mesh->SetVertices(positions.data(), std::uint32_t(vertexCount));
    mesh->SetNormals(normals.data(), std::uint32_t(vertexCount));
    mesh->SetUv(0, uvs.data(), 2, std::uint32_t(vertexCount));
    // The submeshes must exist before SetTriangles fills them by number.
    mesh->SetSubMeshCount(unsigned(submeshIndexCounts.size()), false);
    int submesh = 0;
    for (std::uint32_t count : submeshIndexCounts)
    {
        std::vector<std::uint32_t> indices(count);
        // Indices wrap around the vertex count, so a submesh may have far more indices than
        // vertices: 15000 indices over 3 vertices run 0, 1, 2, 0, 1, 2 and stay in range.
        for (std::uint32_t i = 0; i < count; ++i)
            indices[i] = i % std::uint32_t(vertexCount);
        EXPECT_TRUE(mesh->SetTriangles(indices.data(), count, submesh++, 0, true));
    }
    return mesh;
}

// Sets the mesh on the filter, not on the renderer, so the tests using this also go through the
// filter's hand-over. A null mesh is passed on as instance ID 0, which stands for none.
MeshRenderer* NewRenderer(Mesh* mesh, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
{
    GameObject& gameObject = CreateGameObject("Mesh", {"Transform", "MeshFilter", "MeshRenderer"});
    gameObject.QueryTransform()->SetLocalScale(scale);
    gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
    return gameObject.QueryComponent<MeshRenderer>();
}
} // namespace

TEST_F(RendererDrawTest, TheFilterHandsItsMeshToTheRenderer)
{
    Mesh* mesh = NewGridMesh(4, {6});
    // Created without a renderer on purpose, so that the mesh is set before there is anyone to
    // hand it to.
    GameObject& gameObject = CreateGameObject("Filtered", {"Transform", "MeshFilter"});
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    filter->SetSharedMesh(mesh->GetInstanceID());
    // A renderer joining later hears of the mesh from the filter.
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID());

    // The mesh going away leaves the renderer without one.
    DestroyObjectHighLevel(mesh);
    // The filter has not been changed at this point; the cached pointer must be dropped by the
    // destruction itself, or the renderer would keep a dangling one.
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);

    // No mesh: no node, and empty bounds.
    filter->SetSharedMesh(0);
    Flatten({renderer});
    EXPECT_EQ(m_Queue.GetNodeCount(), 0);
    AABB bounds;
    // Brings the stored transform info up to date, which the reading on the next line expects to
    // have been done.
    renderer->GetTransformInfo(bounds);
    EXPECT_EQ(renderer->GetTransformInfoExpectUpToDate().localAABB, AABB(Vector3f::zero, Vector3f::zero));
}

TEST_F(RendererDrawTest, OnlyAChangedMeshDirtiesTheBounds)
{
    InitializeRendererScene();
    Mesh* first = NewGridMesh(4, {6});
    Mesh* second = NewGridMesh(5, {6});
    MeshRenderer* renderer = NewRenderer(first);
    // Renderers wait in a pending list until this call puts them into the scene. The bounds are
    // then brought up to date so that the counts below start from zero.
    ProcessPendingRenderers(true);
    ASSERT_TRUE(renderer->IsInScene());
    GetRendererScene().UpdateDirtyBounds();
    ASSERT_EQ(GetRendererScene().GetDirtyBoundsCount(), 0);

    // Additional streams replace vertex data but leave the mesh that defines the bounds, so the
    // renderer is not marked. Setting another mesh marks it once.
    renderer->SetAdditionalVertexStreams(second->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedStreamMesh(), second);
    EXPECT_EQ(GetRendererScene().GetDirtyBoundsCount(), 0);
    renderer->SetMesh(second->GetInstanceID());
    EXPECT_EQ(GetRendererScene().GetDirtyBoundsCount(), 1);

    // Leaves the scene in the reverse order of joining: the renderer is deactivated, the pending
    // removal is carried out, and the scene is torn down last, when it no longer refers to the
    // renderer.
    renderer->Deactivate(DeactivateMode::ComponentDestroyed);
    ProcessPendingRenderers(true);
    CleanupRendererScene();
}

TEST_F(RendererDrawTest, NodesCarryTheMeshAndItsFunctions)
{
    Mesh* mesh = NewGridMesh(4, {6});
    MeshRenderer* renderer = NewRenderer(mesh);
    Flatten({renderer});
    ASSERT_EQ(m_Queue.GetNodeCount(), 1);
    const RenderNode& node = m_Queue.GetNode(0);
    const auto* data = static_cast<const MeshRenderNodeData*>(node.drawData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->meshData, &mesh->GetSharedMeshData());
    EXPECT_EQ(data->rendererInstanceID, renderer->GetInstanceID());
    EXPECT_EQ(node.meshSortID, std::int32_t(mesh->GetSortingID()));
    // 0 marks a renderer that draws a whole mesh of its own. StaticRunsStopBefore49152Indices
    // shows the other case, where the mesh's instance ID stands here.
    EXPECT_EQ(node.staticBatchMeshID, 0);
    EXPECT_EQ(node.nodeFlags, kRenderNodeBatchable | kRenderNodeNotStaticBatched);
    // The node holds its own references until its clean-up.
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 2);
    m_Queue.Clear();
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 1);
}

TEST_F(RendererDrawTest, SubsetPastTheEndDrawsTheLastSubmesh)
{
    Mesh* mesh = NewGridMesh(6, {3, 6});
    MeshRenderer* renderer = NewRenderer(mesh);
    Flatten({renderer});
    const ChannelAssignments pass = PassReading({kPosition});
    // The context keeps just the address, so pass has to live until the last draw of the test.
    m_Context.passChannels = &pass;
    // Subset 5 of a mesh with two submeshes falls back to the last one, number 1 with 6 indices;
    // the first has 3, so the index count tells them apart.
    MeshRenderer::DrawNode(m_Queue, 0, m_Context, 5);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].firstIndexByte, mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(m_Device.draws[0].ranges[0].indexCount, 6u);

    // A mesh that lost its submeshes draws nothing rather than reading
    // before its submesh list.
    mesh->SetSubMeshCount(0, false);
    // Nodes are made anew because the old ones describe the mesh as it was before the submeshes
    // went. The recorded draws are then dropped, or the one above would be counted.
    Flatten({renderer});
    m_Device.Forget();
    MeshRenderer::DrawNode(m_Queue, 0, m_Context, 0);
    DrawAllBatched(pass);
    EXPECT_TRUE(m_Device.draws.empty());
}

TEST_F(RendererDrawTest, SmallMeshesBatchUnlessMirrored)
{
    // 300 vertices read through position, normal and uv0: 900 channel
    // vertices, the most a batched mesh may have.
    Mesh* mesh = NewGridMesh(300, {300});
    const ChannelAssignments pass = PassReading({kPosition, kNormal, kUV0});
    // A negative scale on one axis turns the winding of the triangles round, so mirrored objects
    // are kept out of batches and come out as two draws. Unmirrored ones share one batch and one
    // draw.
    struct Case
    {
        const char* name;
        Vector3f scale;
        std::size_t batches;
        std::size_t draws;
    };
    const Case cases[] = {
        {"unmirrored", Vector3f(1.0f, 1.0f, 1.0f), 1, 1},
        {"mirrored", Vector3f(-1.0f, 1.0f, 1.0f), 0, 2},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* a = NewRenderer(mesh, c.scale);
        MeshRenderer* b = NewRenderer(mesh, c.scale);
        Flatten({a, b});
        m_Device.Forget();
        DrawAllBatched(pass);
        EXPECT_EQ(m_Device.batches.size(), c.batches) << c.name;
        EXPECT_EQ(m_Device.draws.size(), c.draws) << c.name;
        // The mirrored case has no batch to look into.
        if (!m_Device.batches.empty())
        {
            EXPECT_EQ(m_Device.batches[0].meshes, 2) << c.name;
            // The capacities are sums over the two meshes: 2 * 300 vertices and 2 * 300 indices.
            EXPECT_EQ(m_Device.batches[0].vertexCapacity, 600u) << c.name;
            EXPECT_EQ(m_Device.batches[0].indexCapacity, 600u) << c.name;
        }
    }

    // Without permission to batch, each node draws alone.
    MeshRenderer* a = NewRenderer(mesh);
    MeshRenderer* b = NewRenderer(mesh);
    Flatten({a, b});
    m_Device.Forget();
    // The same unmirrored pair that batched above, so the flag is what makes the difference.
    DrawAllBatched(pass, false);
    EXPECT_TRUE(m_Device.batches.empty());
    EXPECT_EQ(m_Device.draws.size(), 2u);
}

// A stored mesh's submesh as read from a damaged file: the loading repairs
// or empties it with one log, and batching never copies past its vertices,
// even when the damage comes after loading.
TEST_F(RendererDrawTest, DamagedSubMeshRangesDrawBatchedWithoutReadingPastTheVertices)
{
    const ChannelAssignments pass = PassReading({kPosition, kNormal, kUV0});
    struct Case
    {
        const char* name;
        std::uint32_t firstVertex, vertexCount;
        std::uint16_t lastIndex;  // the submesh's last index value
        std::uint32_t loadedIndexCount, loadedFirstVertex, loadedVertexCount;
        const char* log;
    };
    // The mesh has 6 vertices and the indices 0 to 5. In the first two cases the indices are
    // sound, so the range is rebuilt from them as 0 and 6. In the third, index 40 points past
    // vertex 5, which no range can mend, so the submesh loses its indices and its range becomes 0
    // and 0.
    const Case cases[] = {
        {"range past the end", 2, 300, 5, 6, 0, 6, "vertex range disagrees"},
        {"first vertex far away", 0x01000000, 6, 5, 6, 0, 6, "vertex range disagrees"},
        {"index past the vertices", 0, 6, 40, 0, 0, 0, "emptied"},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewGridMesh(6, {6});
        // Writes past the mesh's own setters, which work the range out from the indices, so that
        // the record can disagree with its contents.
        auto& data = const_cast<SharedMeshData&>(mesh->GetSharedMeshData());
        data.m_SubMeshes[0].firstVertex = c.firstVertex;
        data.m_SubMeshes[0].vertexCount = c.vertexCount;
        reinterpret_cast<std::uint16_t*>(data.m_IndexBuffer.data())[5] = c.lastIndex;
        {
            ScopedLogCapture log;
            // The loading step is where ranges are compared with the vertices and indices; it must
            // report a damaged submesh once, not once for each wrong field.
            mesh->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
            ASSERT_EQ(log.GetMessages().size(), 1u) << c.name;
            EXPECT_NE(log.GetMessages()[0].find(c.log), std::string::npos) << c.name;
        }
        const SubMesh& loaded = mesh->GetSubMesh(0);
        EXPECT_EQ(loaded.indexCount, c.loadedIndexCount) << c.name;
        EXPECT_EQ(loaded.firstVertex, c.loadedFirstVertex) << c.name;
        EXPECT_EQ(loaded.vertexCount, c.loadedVertexCount) << c.name;
        MeshRenderer* a = NewRenderer(mesh);
        MeshRenderer* b = NewRenderer(mesh);
        Flatten({a, b});
        m_Device.Forget();
        DrawAllBatched(pass);
        // An emptied submesh still goes through the batch path, with a capacity of 2 * 0 = 0
        // vertices; the repaired ones ask for 2 * 6 = 12.
        ASSERT_EQ(m_Device.batches.size(), 1u) << c.name;
        EXPECT_EQ(m_Device.batches[0].vertexCapacity, 2 * c.loadedVertexCount) << c.name;

        // Damaged again after loading: the nodes draw alone, nothing batched.
        if (c.loadedIndexCount == 0)
            continue;
        // A fresh mesh is damaged without FinishLoad afterwards, so nothing has repaired it. The
        // drawing has to notice the bad range itself and leave the copying into a batch out.
        mesh = NewGridMesh(6, {6});
        auto& later = const_cast<SharedMeshData&>(mesh->GetSharedMeshData());
        later.m_SubMeshes[0].firstVertex = c.firstVertex;
        later.m_SubMeshes[0].vertexCount = c.vertexCount;
        // The renderers are kept and get the new mesh directly, without their filters.
        a->SetMesh(mesh->GetInstanceID());
        b->SetMesh(mesh->GetInstanceID());
        Flatten({a, b});
        m_Device.Forget();
        DrawAllBatched(pass);
        EXPECT_TRUE(m_Device.batches.empty()) << c.name;
        EXPECT_EQ(m_Device.draws.size(), 2u) << c.name;
    }
}

TEST_F(RendererDrawTest, StaticRunsStopBefore49152Indices)
{
    // One combined mesh, four submeshes of 15,000 indices, one renderer each.
    Mesh* mesh = NewGridMesh(3, {15000, 15000, 15000, 15000});
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
    {
        MeshRenderer* renderer = NewRenderer(mesh);
        renderer->SetMaterialCount(1);
        // Material slot 0 draws submesh i of the shared mesh. Picking a subset this way is what
        // makes the renderer part of a static batch, and the mesh's ID in the node lets neighbours
        // be joined.
        renderer->SetSubsetIndex(0, i);
        renderers.push_back(renderer);
    }
    Flatten({renderers[0], renderers[1], renderers[2], renderers[3]});
    ASSERT_EQ(m_Queue.GetNodeCount(), 4);
    EXPECT_EQ(m_Queue.GetNode(0).staticBatchMeshID, mesh->GetInstanceID());
    DrawAllBatched(PassReading({kPosition}));
    ASSERT_EQ(m_Device.draws.size(), 2u);
    // Three submeshes make 3 * 15000 = 45000 indices. The fourth would bring the run to 60000,
    // past 49152, so it starts a second draw. The ranges of one run go out in a single call.
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 3u);
    ASSERT_EQ(m_Device.draws[1].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[1].ranges[0].firstIndexByte, mesh->GetSubMesh(3).firstByte);
}

TEST_F(RendererDrawTest, MoreThanFourStreamsDrawNothing)
{
    // Three streams of the mesh and two of the additional-streams mesh.
    const std::uint32_t meshStreams[kMaxVertexStreams] = {1u << kPosition, 1u << kNormal, 1u << kUV0, 0};
    const std::uint32_t extraStreams[kMaxVertexStreams] = {1u << kShaderChannelColor, 1u << kShaderChannelTangent, 0,
                                                           0};
    Mesh* mesh = NewTestMesh();
    // One channel in each stream, so the number of streams equals the number of channels: three
    // here and two in the extra mesh, together five.
    mesh->ResizeVertices(3, (1u << kPosition) | (1u << kNormal) | (1u << kUV0), 0, kDefaultChannelFormats, meshStreams);
    const std::uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, 0, true));
    Mesh* extra = NewTestMesh();
    extra->ResizeVertices(3, (1u << kShaderChannelColor) | (1u << kShaderChannelTangent), 0, kDefaultChannelFormats,
                          extraStreams);
    MeshRenderer* renderer = NewRenderer(mesh);
    renderer->SetAdditionalVertexStreams(extra->GetInstanceID());
    extra->UploadMeshData();
    Flatten({renderer});
    // The pass reads position alone, yet the streams are counted by what the two meshes bring and
    // not by what the pass needs.
    const ChannelAssignments pass = PassReading({kPosition});
    m_Context.passChannels = &pass;
    ScopedLogCapture log;
    MeshRenderer::DrawNode(m_Queue, 0, m_Context, 0);
    EXPECT_TRUE(m_Device.draws.empty());
    EXPECT_TRUE(log.Contains("more than 4 vertex streams"));

    // Two streams of each fit.
    renderer->SetAdditionalVertexStreams(0);
    Flatten({renderer});
    MeshRenderer::DrawNode(m_Queue, 0, m_Context, 0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].streamCount, 3);
}

// A filter saved by an older writer, which called the mesh "m_LodMesh".
struct OldMeshFilter
{
    // Gives the stored data the type name of the real filter, so that the tree describes a
    // MeshFilter and differs from today's in the field name.
    static const char* GetTypeString() { return "MeshFilter"; }
    PPtr<Mesh> mesh;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mesh, "m_LodMesh", 0x800);
    }
};

TEST_F(RendererDrawTest, OldFilesNameTheMeshDifferently)
{
    Mesh* mesh = NewGridMesh(4, {6});
    // In a serialized file a reference is a file and an object number, not an instance ID. The
    // resolver translates between the two and has to stay alive over both the writing and the
    // reading.
    FixedFileReferenceResolver resolver(mesh->GetInstanceID(), FileReference{1, 7});
    OldMeshFilter stored;
    stored.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    GameObject& gameObject = CreateGameObject("Loaded", {"Transform", "MeshFilter"});
    MeshFilter& filter = *gameObject.QueryComponent<MeshFilter>();
    // The filter reads through its own (virtual) type-tree read.
    TypeTree tree;
    // The tree is built from the old struct and tells the reader how the bytes are laid out and
    // which names they go by.
    BuildTree(stored, tree);
    const Bytes bytes = WriteToBytes(stored, kReadWriteFromSerializedFile);
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                 kReadWriteFromSerializedFile, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    // Fields are matched by name against the tree. The mesh arrives just if the filter also
    // accepts the older name; otherwise its reference would stay 0.
    filter.TransferSafeRead(transfer);
    reader.EndRead();
    EXPECT_EQ(filter.GetSharedMeshInstanceID(), mesh->GetInstanceID());
}

TEST_F(RendererDrawTest, ExtractionJobsLeaveMainThreadWorkToTheMainThread)
{
    JobQueue jobs(1, 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Mesh* uploaded = NewGridMesh(4, {6});
    // Uploading in advance leaves this mesh with nothing for the main thread to do. The second
    // mesh stays dirty on purpose.
    uploaded->UploadMeshData();
    Mesh* pending = NewGridMesh(5, {6});
    MeshRenderer* clean = NewRenderer(uploaded);
    MeshRenderer* waitingForUpload = NewRenderer(pending);
    MeshRenderer* empty = NewRenderer(nullptr);
    std::vector<RendererSceneEntry> entries;
    for (MeshRenderer* renderer : {clean, waitingForUpload, empty})
    {
        AABB bounds;
        // Brings each renderer's transform info up to date on the main thread, before a worker may
        // read it.
        renderer->GetTransformInfo(bounds);
        entries.push_back(RendererSceneEntry{renderer, 0, -1, 0, 0, 0, 0, 0, 0});
    }
    const std::vector<std::int32_t> visible = {0, 1, 2};
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visibleLists[kRendererListCount];
    // The lists hold plain pointers, so entries and visible must stay unchanged until the
    // extraction has finished. Just the first list is filled, with the three renderers.
    lists[0] = {entries.data(), nullptr, 3};
    visibleLists[0] = {visible.data(), 3};

    RenderNodeQueue queue(kMemRenderer);
    // Scheduling starts the jobs, and finishing waits for them and then does what they had to
    // leave. The renderer without a mesh adds no node, so two are left of three.
    FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, lists, visibleLists, nullptr, 0, &jobs));
    ASSERT_EQ(queue.GetNodeCount(), 2);
    // The job took the clean renderer; the upload waited for the main thread.
    EXPECT_EQ(queue.GetNode(0).renderer, static_cast<BaseRenderer*>(clean));
    EXPECT_EQ(queue.GetNode(1).renderer, static_cast<BaseRenderer*>(waitingForUpload));
    // The dirty flags are gone, so the upload has happened by the time the extraction finishes.
    EXPECT_EQ(pending->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty), 0);
    EXPECT_EQ(queue.GetNode(1).DrawSingle(), &MeshRenderer::DrawNode);
    // The nodes hold references to the mesh data until the queue is cleared.
    queue.Clear();
}
