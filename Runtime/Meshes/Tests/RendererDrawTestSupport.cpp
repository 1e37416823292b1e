/*
 * Gives renderer tests a running object model on a test device, then takes them through drawing in
 * two steps: Flatten fills the queue with render nodes, and DrawAllBatched submits those nodes as
 * one batch. Meshes from NewTestMesh rely on the object model that SetUp starts.
 */
#include "Runtime/Meshes/Tests/RendererDrawTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

void RendererDrawTest::SetUp()
{
    GetMeshMessages().clear();
    SetGfxDevice(&m_Device);
    StartObjectModel();
    InstallTestComponentFactories();
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));
    // The formats the renderers declared get their layouts, as at graphics
    // start-up.
    StaticObjectRegistry::CreateVertexFormats();
}

void RendererDrawTest::TearDown()
{
    m_Queue.Clear();
    StopObjectModel();
    SetGfxDevice(nullptr);
}

void RendererDrawTest::Flatten(std::initializer_list<BaseRenderer*> renderers)
{
    m_Queue.Clear();
    m_Queue.m_Nodes.resize_uninitialized(renderers.size());
    m_Pages.Init(m_Queue.m_Allocator);
    std::uint32_t next = 0;
    for (BaseRenderer* renderer : renderers)
    {
        const RenderNodeRequest request{renderer, 0.0f, next, &m_Pages};
        // A renderer that yields no node leaves next alone, so its slot is reused. If the second
        // of three yields none, the third gets slot 1 and the queue is trimmed to two.
        if (renderer->FlattenToRenderNode(m_Queue.GetNodes(), request) != kNoRenderNode)
            ++next;
    }
    m_Queue.m_Nodes.resize_uninitialized(next);
    m_Queue.m_NodeCount = int(next);
}

void RendererDrawTest::DrawAllBatched(const ChannelAssignments& channels, bool allowDynamicBatching)
{
    std::vector<RenderNodeBatchItem> items;
    for (int i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = m_Queue.GetNode(i);
        items.push_back({i, node.subsetIndices != nullptr ? node.subsetIndices[0] : 0});
    }
    ASSERT_FALSE(items.empty());
    m_Context.passChannels = &channels;
    // The first node's batch function draws every item, so all queued nodes must suit it. The
    // context keeps pointing at channels after the call.
    m_Queue.GetNode(0).draw->batch(m_Queue, items.data(), int(items.size()), allowDynamicBatching, m_Context);
}

Mesh* NewTestMesh()
{
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->SetName("mesh");
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    return mesh;
}
