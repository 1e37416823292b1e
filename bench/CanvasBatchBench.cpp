// A canvas's geometry rebuild of 10,000 UI quads in 10 materials on two job
// workers (element, combine, sort and batch jobs and the buffer write into
// the null device's buffers, waited for), beside a plain loop that writes
// the same 40,000 vertices (transformed, tinted) and 60,000 indices.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Measures UI::Canvas::BuildBatchGeometry against a hand-written fill of the same quads. One
// QuadScene, built by main once the object model is up, holds the shared mesh, the materials and
// one record per quad, and both benchmarks read it through g_Scene. The batch benchmark creates a
// job queue only when its argument asks for workers, and keeps one CanvasBatchData across its
// iterations. The scene has to be destroyed before main takes the registries down.
constexpr int kQuads = 10000;
constexpr int kMaterials = 10;

// Owns the device and the canvas records. The constructor installs the device globally and takes
// one mesh data reference per record, and the destructor undoes both.
struct QuadScene
{
    // The global device pointer refers to this member, so it is valid only while the scene lives.
    // As the first member it is also destroyed last.
    GfxDeviceNull device;
    Mesh* quad = nullptr;
    std::vector<std::int32_t> materials;
    std::vector<CanvasRendererRecord> records;

    QuadScene()
    {
        SetGfxDevice(&device);
        quad = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        quad->Reset();
        quad->FinishLoad(AwakeFromLoadMode::Created);
        const Vector3f corners[4] = {{0, 0, 0}, {0, 8, 0}, {8, 8, 0}, {8, 0, 0}};
        const ColorRGBA32 colors[4] = {{255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        // Two floats per corner, so corner 2 reads elements 4 and 5, which are (1, 1).
        const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        quad->SetVertices(corners, 4);
        quad->SetColors32(colors, 4);
        quad->SetUv(0, uvs, 2, 4);
        quad->SetTriangles(indices, 6, 0, 0, true);
        for (int m = 0; m < kMaterials; ++m)
            materials.push_back(
                Produce(Material::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default)->GetInstanceID());

        // A 100 x 100 grid of quads; materials alternate along the rows.
        SharedMeshData* data = quad->AcquireSharedMeshData();
        records.resize(kQuads);
        // Quad 1234, for example, gets material 4, column 34 and row 12, and so the translation
        // (340, 120, 0). Neighbours in a row differ in material, and each material ends up with
        // 1,000 quads.
        for (int i = 0; i < kQuads; ++i)
        {
            CanvasRendererRecord& record = records[std::size_t(i)];
            // Clears the whole record, so the fields not assigned below are zero.
            std::memset(static_cast<void*>(&record), 0, sizeof(record));
            record.materialIDs[0] = materials[std::size_t(i % kMaterials)];
            record.subMeshes[0] = quad->GetSubMesh(0);
            record.materialSlotCount = 1;
            // Each record holds its own reference, which the destructor gives back.
            data->AddRef();
            record.meshData = data;
            record.recordIndex = i;
            record.matrix.SetTranslate(Vector3f(float(i % 100) * 10.0f, float(i / 100) * 10.0f, 0.0f));
            MinMaxAABB bounds;
            // Moves the 8 by 8 box by the record's matrix. For quad 1234 it runs from (340, 120)
            // to (348, 128).
            TransformMinMaxAABB(MinMaxAABB{Vector3f(0, 0, 0), Vector3f(8, 8, 0)}, record.matrix, bounds);
            SetRecordCanvasBounds(record, bounds);
            // Half alpha makes the tint change the vertex colours, so the multiplication has a
            // visible result.
            record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
            record.inheritedAlpha = 1.0f;
        }
        // Gives back the reference from AcquireSharedMeshData; the records' 10,000 references keep
        // the data alive from here on.
        data->Release(kMemVertexData);
    }

    ~QuadScene()
    {
        // The references go while the global device is still set. The device member itself is
        // destroyed after this body has run.
        for (CanvasRendererRecord& record : records)
            record.meshData->Release(kMemVertexData);
        SetGfxDevice(nullptr);
    }
};

std::unique_ptr<QuadScene> g_Scene;

// The argument is the worker count; 0 runs every job on the calling thread.
void BM_BuildBatchGeometry(benchmark::State& state)
{
    const unsigned workers = unsigned(state.range(0));
    if (workers > 0)
        CreateJobQueue(workers);
    QuadScene& scene = *g_Scene;
    CanvasBatchData data;
    CanvasGeometryParameters parameters;
    parameters.minCellSize = 100;
    for (auto _ : state)
    {
        // The totals handed over are 4 vertices and 6 indices per quad, 40,000 and 60,000 in all,
        // and have to agree with the records.
        UI::Canvas::BuildBatchGeometry(data, scene.records.size(), scene.records.data(), kQuads * 4, kQuads * 6,
                                       parameters, 1.0f);
        // Waiting inside the loop counts the buffer write in the time and keeps the next rebuild
        // from starting while the last one is still writing.
        data.CompleteGeometryWrite();
    }
    state.counters["batches"] = double(data.batches.size());
    // Released while the job queue, if there is one, still exists.
    data.Release();
    if (workers > 0)
        DestroyJobQueue();
}

// The same vertices and indices written by one plain loop.
void BM_PlainVertexFill(benchmark::State& state)
{
    QuadScene& scene = *g_Scene;
    // A vertex takes 60 bytes: position at 0, normal at 12, colour at 24, two UV pairs at 28 and
    // 36, and a four-float tangent at 44.
    std::vector<std::uint8_t> vertices(std::size_t(kQuads) * 4 * 60);
    std::vector<std::uint16_t> indices(std::size_t(kQuads) * 6);
    const SharedMeshData& mesh = *scene.records[0].meshData;
    std::uint32_t stride = 0;
    std::uint32_t colorStride = 0;
    std::uint32_t uvStride = 0;
    // The call also fills in the stride, so corner k is read at k times the stride from the
    // returned pointer, whatever the mesh's vertex layout.
    const std::uint8_t* positions = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, 3, &stride);
    const std::uint8_t* colors = mesh.m_VertexData.GetChannelPointer(kShaderChannelColor, 2, 4, &colorStride);
    const std::uint8_t* uvs = mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, 2, &uvStride);
    const std::uint16_t* source = mesh.GetIndices();
    for (auto _ : state)
    {
        std::uint8_t* out = vertices.data();
        std::uint16_t* index = indices.data();
        // Indices are 16 bits wide. The last quad starts at vertex 39,996, which fits, but more
        // than 16,384 quads would wrap around.
        std::uint16_t base = 0;
        for (const CanvasRendererRecord& record : scene.records)
        {
            for (int k = 0; k < 4; ++k, out += 60)
            {
                Vector3f p;
                std::memcpy(&p, positions + k * stride, 12);
                p = record.matrix.MultiplyPoint3(p);
                std::memcpy(out, &p, 12);
                const Vector3f normal(0.0f, 0.0f, -1.0f);
                std::memcpy(out + 12, &normal, 12);
                const std::uint8_t* c = colors + k * colorStride;
                // Channels are scaled to 0..1, multiplied by the record's colour and packed back
                // into bytes. An alpha of 255 becomes 1.0 and then 0.5.
                const ColorRGBA32 tinted = ConvertToColorRGBA32(
                    ColorRGBAf(c[0] / 255.0f * record.color.r, c[1] / 255.0f * record.color.g,
                               c[2] / 255.0f * record.color.b, c[3] / 255.0f * record.color.a));
                std::memcpy(out + 24, &tinted, 4);
                const float uv[4] = {0, 0, 0, 0};
                std::memcpy(out + 28, uvs + k * uvStride, 8);
                std::memcpy(out + 36, uv, 8);
                const float tangent[4] = {1, 0, 0, -1};
                std::memcpy(out + 44, tangent, 16);
            }
            for (int k = 0; k < 6; ++k)
                *index++ = std::uint16_t(base + source[k]);
            base = std::uint16_t(base + 4);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
}
} // namespace

// Wall-clock time is used because CPU time of the calling thread would leave out work done by the
// job workers.
BENCHMARK(BM_BuildBatchGeometry)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainVertexFill)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RunInitCallbacks();
    // The scene produces a mesh and materials, so their classes have to be registered by now.
    g_Scene = std::make_unique<QuadScene>();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_BuildBatchGeometry/2/real_time", "BM_PlainVertexFill/real_time",
                        "aim: within 5x on 2 workers");
    reporter.PrintRatio("BM_BuildBatchGeometry/0/real_time", "BM_PlainVertexFill/real_time", "on the calling thread");
    // The scene releases its mesh data before the class cleanups and the registries go.
    g_Scene.reset();
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
