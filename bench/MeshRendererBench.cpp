// A batched draw of 300 mesh renderer nodes (300 vertices each: position,
// normal, first texture coordinates) through the device's dynamic batching
// on the null device, beside the bare batch vertex transform of the same
// vertices.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/TransformVertices.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Measures what dynamic batching costs beyond moving the vertices. StartScene builds the game
// objects, each with its own mesh, and flattens their renderers into one node queue; both
// benchmarks then read that queue, one through MeshRenderer::DrawNodeBatch and the other by
// calling TransformVertices node by node. The scene is shared through s_Scene, so it must be built
// before the benchmarks run and taken down while the device and object registry still exist.
constexpr int kNodeCount = 300;
constexpr std::uint32_t kVertexCount = 300;
// Position, normal and two texture coordinates.
constexpr std::uint32_t kOutputStride = 32;

struct Scene
{
    std::vector<MeshRenderer*> renderers;
    std::unique_ptr<RenderNodeQueue> queue;
    // Takes its memory from the queue's allocator, so it is declared after the queue and destroyed
    // ahead of it.
    PageBuffer pages;
    ChannelAssignments channels;
    std::unique_ptr<ShaderPassContext> context;
    std::vector<RenderNodeBatchItem> items;
};
Scene* s_Scene = nullptr;

// Makes a flat 20 x 15 grid and uploads it, so a device must be set. seed becomes the z of every
// vertex, which gives each node's mesh different data.
Mesh* NewMesh(int seed)
{
    Mesh* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    for (std::uint32_t i = 0; i < kVertexCount; ++i)
    {
        // Twenty vertices to a row: vertex 45 lands at (5, 2) with texture coordinates (0.25,
        // 0.133).
        positions.emplace_back(float(i % 20), float(i / 20), float(seed));
        normals.emplace_back(0.0f, 0.0f, 1.0f);
        uvs.push_back(float(i % 20) / 20.0f);
        uvs.push_back(float(i / 20) / 15.0f);
    }
    mesh->SetVertices(positions.data(), kVertexCount);
    mesh->SetNormals(normals.data(), kVertexCount);
    mesh->SetUv(0, uvs.data(), 2, kVertexCount);
    // A grid of 19 x 14 quads.
    std::vector<std::uint32_t> indices;
    // Stops one short of the last row and column, as each quad reaches to the next. The last quad
    // starts at 278 and uses 279, 299 and 298, 299 being the final vertex. In all, 266 quads give
    // 1,596 indices.
    for (std::uint32_t y = 0; y + 1 < 15; ++y)
        for (std::uint32_t x = 0; x + 1 < 20; ++x)
        {
            const std::uint32_t a = y * 20 + x;
            for (std::uint32_t index : {a, a + 1, a + 21, a, a + 21, a + 20})
                indices.push_back(index);
        }
    mesh->SetTriangles(indices.data(), std::uint32_t(indices.size()), 0, 0, true);
    mesh->UploadMeshData();
    return mesh;
}

void StartScene()
{
    s_Scene = new Scene();
    Scene& scene = *s_Scene;
    for (int i = 0; i < kNodeCount; ++i)
    {
        GameObject& gameObject = CreateGameObject("Mesh", {"Transform", "MeshFilter", "MeshRenderer"});
        // Spreads the objects over rows of 17 so their world matrices differ; object 20 sits at
        // (3, 1, 0).
        gameObject.QueryTransform()->SetLocalPosition(Vector3f(float(i % 17), float(i / 17), 0.0f));
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(NewMesh(i)->GetInstanceID());
        scene.renderers.push_back(gameObject.QueryComponent<MeshRenderer>());
    }
    scene.queue = std::make_unique<RenderNodeQueue>(kMemRenderer);
    // The slots hold no valid node until FlattenToRenderNode fills them in the loop below, and the
    // node count is set only after that.
    scene.queue->m_Nodes.resize_uninitialized(kNodeCount);
    scene.pages.Init(scene.queue->m_Allocator);
    for (int i = 0; i < kNodeCount; ++i)
        scene.renderers[std::size_t(i)]->FlattenToRenderNode(
            scene.queue->GetNodes(), {scene.renderers[std::size_t(i)], 0.0f, std::uint32_t(i), &scene.pages});
    scene.queue->m_NodeCount = kNodeCount;
    // Position, normal and first texture coordinates go to inputs 0, 1 and 2, the 12 + 12 + 8
    // bytes of kOutputStride.
    for (int input = 0; int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0})
        scene.channels.Bind(channel, input++);
    scene.context = std::make_unique<ShaderPassContext>(kMemRenderer);
    // The context keeps a pointer to the scene's channels, which are declared earlier and so
    // outlive it.
    scene.context->passChannels = &scene.channels;
    for (int i = 0; i < kNodeCount; ++i)
        scene.items.push_back({i, 0});
}

void StopScene()
{
    // The queue is emptied before the scene's page memory goes and before the objects behind its
    // nodes are destroyed.
    s_Scene->queue->Clear();
    delete s_Scene;
    s_Scene = nullptr;
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
}

void BM_DrawNodeBatch(benchmark::State& state)
{
    Scene& scene = *s_Scene;
    GfxDevice& device = *GetGfxDevice();
    for (auto _ : state)
    {
        MeshRenderer::DrawNodeBatch(*scene.queue, scene.items.data(), kNodeCount, true, *scene.context);
        device.EndDynamicVBOFrame(std::uint16_t(DynamicVBO::NextFrame()));
    }
    // 300 x 300 x 32 bytes, or 2.88 MB an iteration, the same amount the bare transform reports.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kNodeCount * kVertexCount * kOutputStride);
}
BENCHMARK(BM_DrawNodeBatch)->Unit(benchmark::kMicrosecond);

// The same vertices of every node through the transform alone, into one
// buffer.
void BM_TransformVertices(benchmark::State& state)
{
    Scene& scene = *s_Scene;
    // Sized exactly for all nodes; TransformVertices returns the position after what it wrote, so
    // the nodes lie back to back.
    std::vector<std::uint8_t> out(std::size_t(kNodeCount) * kVertexCount * kOutputStride);
    for (auto _ : state)
    {
        std::uint8_t* cursor = out.data();
        for (int i = 0; i < kNodeCount; ++i)
        {
            const RenderNode& node = scene.queue->GetNode(i);
            // The cast holds because every node in this queue was flattened by a MeshRenderer.
            const VertexData& vertices = static_cast<const MeshRenderNodeData*>(node.drawData)->meshData->m_VertexData;
            const std::uint8_t* bytes = vertices.GetData();
            // One stride serves all three channels, which relies on them being interleaved in
            // stream 0.
            const std::uint32_t stride = vertices.GetStream(0).stride;
            cursor = TransformVertices(cursor, node.rendererData.transformInfo.worldMatrix, kVertexCount, bytes,
                                       int(vertices.GetChannel(kShaderChannelNormal).offset), -1, stride,
                                       bytes + vertices.GetChannel(kShaderChannelTexCoord0).offset, 8, stride, 0);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}
BENCHMARK(BM_TransformVertices)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GfxDeviceNull device;
    // NewMesh uploads to the current device, so this has to come before StartScene.
    SetGfxDevice(&device);
    StaticObjectRegistry::CreateVertexFormats();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StartScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DrawNodeBatch", "BM_TransformVertices", "aim: within 1.5x");
    StopScene();
    benchmark::Shutdown();
    // The dynamic buffers are given back before the device stops being current.
    device.ReleaseDynamicVBO();
    SetGfxDevice(nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
